/*
 * Takes a snapshot of every editor a settings page holds and writes it back, so that values typed
 * on a page survive a refill of that page from other settings. The constructor records each editor
 * with its value under a guarded pointer. PutBack writes a snapshot back with signals blocked,
 * either every editor or only those differing from a second snapshot of what the page showed.
 * Follow keeps such a shown snapshot current after a partial refill, and ConfirmBreakKeepingTyped
 * combines these around the question that ends a pairing.
 */
#include "settings/window/TypedEntries.h"

#include "controls/RxCheckListBox.h"
#include "controls/Zeltcspinedit.h"
#include "settings/SettingsInterlocks.h"
#include "storage/SettingsLayer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <optional>

// findChildren searches the whole tree of the page, so editors inside group boxes and tabs are
// taken too; each kind keeps its own list.
TTypedEntries::TTypedEntries(const QWidget &page) {
    for (TZeltCSpinEdit *spin : page.findChildren<TZeltCSpinEdit *>())
        spins_.emplace_back(spin, spin->GetValue());
    for (QSpinBox *count : page.findChildren<QSpinBox *>())
        counts_.emplace_back(count, count->value());
    // The text fields of their own, not those inside a spin edit or a list.
    for (QLineEdit *line : page.findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(line->parent()) && !qobject_cast<QComboBox *>(line->parent()))
            lines_.emplace_back(line, line->text());
    for (QAbstractButton *tick : page.findChildren<QAbstractButton *>())
        if (tick->isCheckable())
            ticks_.emplace_back(tick, tick->isChecked());
    for (QComboBox *choice : page.findChildren<QComboBox *>())
        choices_.emplace_back(choice, choice->currentIndex());
    // A check list is stored as all its rows, so PutBack rebuilds it whole rather than row by row.
    for (TRxCheckListBox *list : page.findChildren<TRxCheckListBox *>()) {
        std::vector<std::pair<QString, bool>> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.emplace_back(list->item(i)->text(), list->GetChecked(i));
        lists_.emplace_back(list, std::move(rows));
    }
}

namespace {

// Each editor of `taken` whose value differs from the same editor's in `shown`, or every one without it. Editors are
// matched by themselves, not by their place: a widget raised meanwhile moves among its parent's children.
template <typename Editor, typename Value, typename Put>
void PutEach(const std::vector<std::pair<QPointer<Editor>, Value>> &taken,
             const std::vector<std::pair<QPointer<Editor>, Value>> *shown, const Put &put) {
    for (const auto &entry : taken) {
        const auto &[editor, value] = entry;
        const auto same = [&entry](const auto &other) { return other.first == entry.first; };
        // With no shown snapshot the iterator stays default-made and is never compared, because
        // typed is already true before it is read.
        const auto before = shown ? std::find_if(shown->begin(), shown->end(), same) : decltype(shown->end())();
        const bool typed = !shown || before == shown->end() || before->second != value;
        // An editor deleted since the snapshot reads as null through its QPointer and is skipped;
        // blocked signals keep handlers from reacting as if the user had typed the value.
        if (editor && typed) {
            const QSignalBlocker quiet(editor.data());
            put(*editor, value);
        }
    }
}

// For each editor in after, a value equal to the one in before means the fill left it alone;
// otherwise shown takes the new value, adding the editor if it had none. Example: a tick false
// before and true after becomes true in shown.
template <typename Editor, typename Value>
void FollowEach(std::vector<std::pair<QPointer<Editor>, Value>> &shown,
                const std::vector<std::pair<QPointer<Editor>, Value>> &before,
                const std::vector<std::pair<QPointer<Editor>, Value>> &after) {
    for (const auto &filled : after) {
        const auto same = [&filled](const auto &other) { return other.first == filled.first; };
        const auto was = std::find_if(before.begin(), before.end(), same);
        if (was != before.end() && was->second == filled.second)
            continue;
        if (const auto mine = std::find_if(shown.begin(), shown.end(), same); mine != shown.end())
            mine->second = filled.second;
        else
            shown.push_back(filled);
    }
}

} // namespace

void TTypedEntries::Follow(const TTypedEntries &before, const TTypedEntries &after) {
    FollowEach(spins_, before.spins_, after.spins_);
    FollowEach(counts_, before.counts_, after.counts_);
    FollowEach(lines_, before.lines_, after.lines_);
    FollowEach(ticks_, before.ticks_, after.ticks_);
    FollowEach(choices_, before.choices_, after.choices_);
    FollowEach(lists_, before.lists_, after.lists_);
}

void TTypedEntries::PutBack(const TTypedEntries *shown) const {
    PutEach(spins_, shown ? &shown->spins_ : nullptr, [](TZeltCSpinEdit &e, double v) { e.SetValue(v); });
    PutEach(counts_, shown ? &shown->counts_ : nullptr, [](QSpinBox &e, int v) { e.setValue(v); });
    PutEach(lines_, shown ? &shown->lines_ : nullptr, [](QLineEdit &e, const QString &v) { e.setText(v); });
    PutEach(ticks_, shown ? &shown->ticks_ : nullptr, [](QAbstractButton &e, bool v) { e.setChecked(v); });
    PutEach(choices_, shown ? &shown->choices_ : nullptr, [](QComboBox &e, int v) { e.setCurrentIndex(v); });
    // Each row is marked by its new index, count() - 1, right after it is added.
    PutEach(lists_, shown ? &shown->lists_ : nullptr, [](TRxCheckListBox &e, const auto &rows) {
        e.clear();
        for (const auto &[text, marked] : rows) {
            e.addItem(text);
            e.SetChecked(e.count() - 1, marked);
        }
    });
}

bool ConfirmBreakKeepingTyped(QWidget &page, const std::function<void()> &show) {
    const bool paired = UserWriteOf(LaysRecord) == UserWrite::BreaksPairing;
    const TTypedEntries typed(page);
    // When the write would break the pairing, the page is filled from what is in force and
    // snapshotted, then every typed value is put back, so the question is asked over the page as
    // the user left it.
    std::optional<TTypedEntries> shown;
    if (paired) {
        show();
        shown.emplace(page);
        typed.PutBack();
    }
    // A refusal returns with the typed values already back on the page.
    if (!UserMayWrite(LaysRecord))
        return false;
    // Only editors whose typed value differs from what show had put there are written; the rest
    // keep whatever the page holds by now.
    if (paired)
        typed.PutBack(&*shown);
    return true;
}
