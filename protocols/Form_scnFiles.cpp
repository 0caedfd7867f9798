#include "protocols/Form_scn.h"

#include "chart/ChartlibChart.h"
#include "chartlib/Chartlib.h"
#include "controls/EntryLimit.h"
#include "controls/FileDialogs.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/ModalQuestion.h"
#include "platform/StringTable.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioConfigRows.h"
#include "protocols/ScenarioFiles.h"
#include "protocols/ScenarioState.h"
#include "state/FileNameList.h"
#include "storage/FilePaths.h"
#include "storage/FoldersLeftOut.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {

QString *DirCfgFile() {
    static QString unregistered;
    const auto &link = ScenarioWindowHost().DirCfgFile;
    QString *folder = link ? link() : nullptr;
    return folder ? folder : &unregistered;
}

void RememberFolder(const QString &file) {
    *DirCfgFile() = QFileInfo(file).absolutePath() + u'/';
    TellFoldersLeftOut();
}

const QString ScenarioFilter = QStringLiteral("Файлы сценариев( *.scn)|*.scn");
const QString ConfigFilter = QStringLiteral("*.cfg|*.cfg");

} // namespace

// Under batch control nobody is there to choose a file: a file dialog counts as cancelled.
QString TForm_Scenario::AskOpenName(const TSaveDialogRequest &request) {
    if (BatchMessagesDiverted())
        return {};
    // A stand-in for the dialog (a test's answer) is no modal window that the series' wait sees.
    const TModalQuestion asking;
    const auto &ask = ScenarioWindowHost().AskOpenFile;
    if (ask)
        return ask(this, request);
    return ChooseOpenFile(this, request.title, PathInFolder(request.folder, request.fileName),
                          request.filters.join(u";;"), request.defaultSuffix);
}

// The name gets the request's extension in place of its own; an existing file is only taken once the user
// agreed to overwrite it, and the writer replaces it whole.
QString TForm_Scenario::AskSaveName(TSaveDialogRequest request) {
    if (BatchMessagesDiverted())
        return {};
    const TModalQuestion asking;
    for (;;) {
        const auto &ask = ScenarioWindowHost().AskSaveFile;
        const QString chosen =
            ask ? ask(window(), request)
                : ChooseSaveFile(window(), request.title, PathInFolder(request.folder, request.fileName),
                                 request.filters.join(u";;"), request.defaultSuffix, false);
        if (chosen.isEmpty())
            return {};
        const QString file = WithOwnExtension(chosen, request.defaultSuffix);
        if (!QFileInfo::exists(file))
            return file;
        const QString question = QStringLiteral("Имя '") + file + QStringLiteral("' уже существует! Перезаписать?");
        if (ShowMessage({question, QStringLiteral("Внимание!"), MsgIcon::Warning, MsgButtons::YesNo}) == IdYes)
            return file;
        request.folder = *DirCfgFile();
    }
}

bool TForm_Scenario::WriteScenario(const QString &fileName) {
    int error = 0;
    QString unfit;
    if (SaveScenarioIni(*CurrentScenario, fileName, &error, &unfit))
        return true;
    writeFailed_ = true;
    // Refused before anything is written: what the user typed stays in the window to be mended.
    if (!unfit.isEmpty()) {
        ShowMessage({unfit, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
        return false;
    }
    MessageRequest request{LoadStr(413) + u' ' + fileName, LoadStr(5), MsgIcon::Warning, MsgButtons::Ok};
    AddFileErrorCause(request, error);
    ShowMessage(request);
    return false;
}

int TForm_Scenario::AskSaveScenario() {
    const int answer = ShowMessage({QStringLiteral("Сохранить текущий сценарий ?"), QStringLiteral("Внимание!"),
                                    MsgIcon::Warning, MsgButtons::YesNoCancel});
    if (answer == IdYes) {
        writeFailed_ = false;
        Tlb_SaveClick();
        // A save refused or failed keeps the scenario, as a cancel here does: what it would lose was told.
        if (writeFailed_)
            return IdCancel;
    }
    if (answer != IdCancel)
        Modified = false;
    return answer;
}

bool TForm_Scenario::LeaveRun() {
    return Apply(ScenarioEvent::Replace);
}

void TForm_Scenario::Tlb_NewClick() {
    if (ScenarioRunUnderWay(ScenarioRunState().Phase) || (Modified && AskSaveScenario() == IdCancel))
        return;
    LeaveRun();
    ClearScenario(*CurrentScenario);
    ClearGrid();
    ShowRowNames();
    Modified = false;
    UpdateButtons();
}

void TForm_Scenario::Tlb_SaveClick() {
    if (CurrentScenario->Name.isEmpty()) {
        Tlb_SaveAsClick();
        return;
    }
    if (!WriteScenario(CurrentScenario->Name))
        return;
    Modified = false;
    UpdateButtons();
}

void TForm_Scenario::Tlb_SaveAsClick() {
    // A held run or series keeps its name: its runs' protocols and summaries carry it, and every run
    // saves the scenario under it.
    if (!Apply(ScenarioEvent::SaveAs))
        return;
    const QString file = AskSaveName({QStringLiteral("Сохранение сценария"), QStringLiteral("noname"),
                                      DialogFilters(ScenarioFilter), *DirCfgFile(), QStringLiteral("scn")});
    if (file.isEmpty())
        return;
    // The configurations' paths are stored relative to the new name's folder.
    const QString previous = CurrentScenario->Name;
    CurrentScenario->Name = file;
    if (!WriteScenario(file)) {
        CurrentScenario->Name = previous;
        return;
    }
    RememberFolder(file);
    Modified = false;
    UpdateButtons();
}

void TForm_Scenario::Tlb_ImageSaveClick() {
    // The results of a held run or series are not whole, and its pages are filed only at its end, once,
    // together: a file of them would name a protocol that is not there.
    if (!Apply(ScenarioEvent::SaveResults))
        return;
    const QString name =
        CurrentScenario->Name.isEmpty() ? QStringLiteral("noname") : FileNameWithoutExt(CurrentScenario->Name);
    const QString file = AskSaveName({QStringLiteral("Сохранить результаты исполнения сценария"), name,
                                      DialogFilters(QStringLiteral("Результаты исполнения ( *.dat)|*.dat")),
                                      *DirCfgFile(), QStringLiteral("dat")});
    if (file.isEmpty())
        return;
    // The protocol is filed first, so that the file names the folder and frameset it was filed as.
    CloseProtocol(false);
    if (WriteScenario(file))
        RememberFolder(file);
}

void TForm_Scenario::OpenScenario(bool withResults) {
    const bool rows = CurrentScenario->RowCount() > 0;
    if (rows && Modified && AskSaveScenario() == IdCancel)
        return;
    const QString file = withResults
                             ? AskOpenName({QStringLiteral("Загрузка результатов исполнения сценария"), QString(),
                                            DialogFilters(QStringLiteral(" Результаты исполнения ( *.dat)|*.dat")),
                                            *DirCfgFile(), QStringLiteral("dat")})
                             : AskOpenName({QStringLiteral("Открыть сценарий"), QString(),
                                            DialogFilters(ScenarioFilter), *DirCfgFile(), QStringLiteral("scn")});
    if (!file.isEmpty())
        LoadScenarioFile(file, withResults);
}

void TForm_Scenario::LoadScenarioFile(const QString &file, bool withResults) {
    if (!LeaveRun())
        return;
    RememberFolder(file);
    if (CurrentScenario->RowCount() > 0)
        Tlb_NewClick();
    if (!withResults)
        CurrentScenario->Name = file;
    if (LoadScenarioIni(*CurrentScenario, withResults, file)) {
        FillGrid(withResults);
    } else {
        // Nothing of a file that was not read whole stays, not even its name to save over it.
        Modified = false;
        Tlb_NewClick();
    }
    Modified = false;
    UpdateButtons();
    if (!withResults)
        ClearSummaryRow();
}

void TForm_Scenario::Tlb_OpenClick() {
    OpenScenario(false);
}

void TForm_Scenario::Tlb_ImageOpenClick() {
    OpenScenario(true);
}

void TForm_Scenario::OpenScenarioFile(const QString &fileName) {
    LoadScenarioFile(fileName, false);
}

void TForm_Scenario::InsertConfiguration(bool insert) {
    if (!Apply(ScenarioEvent::Edit))
        return;
    const QString file =
        AskOpenName({QString(), QString(), DialogFilters(ConfigFilter), *DirCfgFile(), QStringLiteral("cfg")});
    if (file.isEmpty())
        return;
    for (int i = 0; i < CurrentScenario->RowCount(); ++i)
        ResetRowResults(i);
    ResetSummary();
    RememberFolder(file);
    AddConfiguration(file, insert);
}

void TForm_Scenario::Tlb_InsCfgClick() {
    InsertConfiguration(true);
}

void TForm_Scenario::Tlb_AddCfgClick() {
    InsertConfiguration(false);
}

void TForm_Scenario::AddConfiguration(const QString &fileName, bool insert) {
    TScenarClass &s = *CurrentScenario;
    const int index =
        s.RowCount() == 0 || insert ? std::clamp(SelectedGridRow() - 1, 0, int(s.RowCount())) : int(s.RowCount());
    if (!ReadConfigIntoRow(fileName, true, index))
        return;
    SG->setRowCount(s.RowCount() + 1);
    FillRowsFrom(index);
    SelectGridRow(index + 1);
    ShowRowNames();
    Modified = true;
    UpdateButtons();
    ClearSummaryRow();
}

// A configuration that is not where the scenario says: the user names it or its replacement, or gives up
// (the scenario is emptied then). In batch mode there is nobody to ask.
bool TForm_Scenario::LocateMissingConfiguration(QString &path) {
    while (!QFileInfo(path).isFile()) {
        if (BatchMessagesDiverted()) {
            Modified = false;
            Tlb_NewClick();
            return false;
        }
        ShowMessage({LoadStr(279) + QStringLiteral(" '") + path + QStringLiteral("' ") + LoadStr(280) +
                         QStringLiteral("\nУкажите путь к файлу или его замену!"),
                     LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
        const QString &scenarioFile = CurrentScenario->Name;
        const QString folder = MissingFileFolder(
            path, scenarioFile.isEmpty() ? QString() : QFileInfo(scenarioFile).absolutePath(), ScenarioConfigFolder());
        path = AskOpenName(
            {QString(), FileNameWithoutFolder(path), DialogFilters(ConfigFilter), folder, QStringLiteral("cfg")});
        if (path.isEmpty()) {
            Modified = false;
            Tlb_NewClick();
            return false;
        }
    }
    return true;
}

void TForm_Scenario::FillGrid(bool withResults) {
    TScenarClass &s = *CurrentScenario;
    SG->hide();
    SG->setRowCount(std::max<int>(s.RowCount(), 1) + 1);
    {
        const QSignalBlocker blocker(Edit1);
        // A comment read from a scenario may be longer than one typed here: shown whole, it is edited whole.
        SetEntryText(*Edit1, s.CommentIndex >= 0 ? FileNameList.value(s.CommentIndex) : QString());
    }
    MaskEdit1->setText(SecondsToClock(s.RepeatInterval, true));
    switch (s.RepeatKind) {
    case 1:
        N1Click();
        break;
    case 2:
        N2Click();
        break;
    case 3:
        N3Click();
        break;
    default:
        break;
    }
    TConfigRowReads reads;
    for (int i = 0; i < s.RowCount(); ++i) {
        QString path = FileNameList.value(s.Rows[std::size_t(i)].ConfigIndex);
        if (!LocateMissingConfiguration(path)) {
            SG->show();
            return;
        }
        if (!ReadConfigIntoRow(path, false, i, &reads)) {
            SetCell(ColConfig, i + 1, QStringLiteral("Ошибка!"));
            continue;
        }
        FillRow(i);
        if (withResults)
            ShowRowState(i);
    }
    if (withResults) {
        ClearSummaryRow();
        // The file holds a run that has ended, unless no row of it was ever begun.
        ShowSummary(std::any_of(s.Rows.begin(), s.Rows.end(), [](const ScenarioRow &row) { return row.State != 0; }));
    }
    ShowRowNames();
    if (s.RowCount() > 0)
        SelectGridRow(1);
    SG->show();
}
