/*
 * Holds the scenario window's single scenario and the operations on its rows. OpenCurrentScenario
 * creates the owned scenario, resets the insert index and points the snapshot service and the
 * protocol's scenario callbacks at it. CloseCurrentScenario gives back its FileNameList entries
 * and clears those hooks before the object is freed. Each row's path and the comment are
 * FileNameList indexes, given back when their row or the scenario goes. The fixed-width helpers
 * convert between QString and zero-padded windows-1251 fields.
 */
#include "protocols/ScenarClass.h"

#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ScenarioRowEstimate.h"
#include "state/FileNameList.h"
#include "storage/SettingsSnapshotApply.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

const ScenarioRow ScenarioRowTemplate{};

bool IsRowState(int state) {
    // A linear search; any state not in this list is rejected.
    static constexpr int16_t states[] = {0, 13, 1, 7, 4, 2, 5, 6, -6, -12, 3, -1, -2, -14, 9, 15};
    return std::find(std::begin(states), std::end(states), state) != std::end(states);
}

TScenarClass *CurrentScenario = nullptr;
int ScenarioInsertIndex = 0;

namespace {

std::unique_ptr<TScenarClass> &OwnedScenario() {
    // The function-local static owns the scenario, and CurrentScenario is only a raw view of it.
    static std::unique_ptr<TScenarClass> scenario;
    return scenario;
}

} // namespace

void OpenCurrentScenario() {
    OwnedScenario() = std::make_unique<TScenarClass>();
    CurrentScenario = OwnedScenario().get();
    ScenarioInsertIndex = 0;
    SnapshotServices().SetScenarioRowFromConfig = SetRowFromConfig;
    // The protocol's scenario entries name the scenario, its pass and the current row's configuration.
    TProtocolScenario &protocol = ProtocolScenario();
    // These lambdas dereference CurrentScenario unchecked, so they hold only between open and
    // close; a CurrentRow outside the rows, such as -1, gives an empty path.
    protocol.RowConfigPath = [] {
        const TScenarClass &s = *CurrentScenario;
        return s.CurrentRow >= 0 && s.CurrentRow < s.RowCount()
                   ? FileNameList.value(s.Rows[std::size_t(s.CurrentRow)].ConfigIndex)
                   : QString();
    };
    protocol.ScenarioPath = [] { return CurrentScenario->Name; };
    protocol.RepeatNumber = [] { return int32_t(CurrentScenario->RepeatNumber); };
}

void CloseCurrentScenario() {
    if (CurrentScenario) {
        ClearScenario(*CurrentScenario);
        GiveBackFileNameEntry(CurrentScenario->CommentIndex);
    }
    // The hooks are cleared before the reset below frees the scenario they reach.
    ProtocolScenario() = {};
    SnapshotServices().SetScenarioRowFromConfig = nullptr;
    CurrentScenario = nullptr;
    OwnedScenario().reset();
}

bool InsertConfigRow(TScenarClass &scenario, int index) {
    if (index < 0 || index > scenario.RowCount())
        return false;
    try {
        scenario.Rows.insert(scenario.Rows.begin() + index, ScenarioRowTemplate);
    } catch (const std::bad_alloc &) {
        ShowMessage({QStringLiteral("Нет памяти для расширения сценария!"), QStringLiteral("Ошибка!"), MsgIcon::Error,
                     MsgButtons::Ok});
        return false;
    }
    return true;
}

void DeleteConfigRow(TScenarClass &scenario, int index) {
    // An out-of-range index is ignored and leaves the list unchanged.
    if (index < 0 || index >= scenario.RowCount())
        return;
    GiveBackFileNameEntry(scenario.Rows[std::size_t(index)].ConfigIndex);
    scenario.Rows.erase(scenario.Rows.begin() + index);
}

void ClearScenario(TScenarClass &scenario) {
    for (const ScenarioRow &row : scenario.Rows)
        GiveBackFileNameEntry(row.ConfigIndex);
    scenario.Rows.clear();
    scenario.CurrentRow = 0;
    scenario.RepeatNumber = 0;
}

void StoreScenarioComment(TScenarClass &scenario, const QString &comment) {
    // When the scenario's own entry cannot be replaced, it takes a new entry and keeps that
    // entry's index.
    if (!ReplaceTakenFileNameEntry(scenario.CommentIndex, comment))
        scenario.CommentIndex = TakeFileNameEntry(comment);
}

int MaxScenarioRows(const TScenarClass &scenario) {
    const bool commentStored = scenario.CommentIndex >= 0 && scenario.CommentIndex < FileNameList.size();
    // Every row needs an entry, and an unstored comment needs one more: 10 rows and 5 free entries
    // without a comment give 10 + 5 - 1 = 14. The cap follows from RowCount being int16_t.
    return std::min(INT16_MAX, scenario.RowCount() + FreeFileNameEntries() - (commentStored ? 0 : 1));
}

bool RefuseRowCount(const TScenarClass &scenario, int rows) {
    const int most = MaxScenarioRows(scenario);
    if (rows <= most)
        return false;
    ShowMessage({QStringLiteral("Сценарий не может содержать ") + QString::number(rows) +
                     QStringLiteral(" конфигураций: не более ") + QString::number(std::max(most, 0)) + u'.',
                 QStringLiteral("Ошибка!"), MsgIcon::Error, MsgButtons::Ok, BatchCloseCode, 1});
    return true;
}

void FindLastRemoteRow(TScenarClass &scenario) {
    scenario.LastRemoteRow = -1;
    // Each match overwrites the previous one, so the highest index wins.
    for (int i = 0; i < scenario.RowCount(); ++i)
        if (scenario.Rows[std::size_t(i)].RemotePrt == 1)
            scenario.LastRemoteRow = int16_t(i);
}

void SetFixedText(char *field, std::size_t size, const QString &text) {
    const QByteArray bytes = ToCp1251(text);
    // The field is zeroed first, so a shorter text is padded; a text of exactly size bytes keeps
    // no terminator, and a longer one is cut.
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), std::min(size, std::size_t(bytes.size())));
}

bool FitsFixedText(const QString &text, std::size_t size) {
    // Both checks are needed: an unencodable character would still fit once written as '?'.
    return std::all_of(text.cbegin(), text.cend(), EncodableInCp1251) && std::size_t(ToCp1251(text).size()) <= size;
}

QString FixedText(const char *field, std::size_t size) {
    // Without a zero byte, the whole field is read as the text.
    const auto end = static_cast<const char *>(std::memchr(field, 0, size));
    return FromCp1251(QByteArray(field, end ? end - field : qsizetype(size)));
}
