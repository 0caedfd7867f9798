#pragma once

#include "protocols/Form_scn.h"
#include "support/PackedValue.h"

#include "../ProtocolEntryFixture.h"
#include "ScenarioConfigFixture.h"
#include "chartlib/Chartlib.h"
#include "platform/Clock.h"
#include "platform/RunTime.h"
#include "platform/Cp1251.h"
#include "protocols/Form_cmt.h"
#include "protocols/Form_scncontinue.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "protocols/ScenarioFiles.h"
#include "protocols/ScenarioSummary.h"
#include "state/DeviceSettingsWrite.h"
#include "state/ProgramSettings.h"
#include "support/FileSizeLimit.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QToolButton>

#include <memory>
#include <optional>

// The protocol's globals as a fresh program has them.
struct ProtocolReset : ProtocolEntryTest {
    using ProtocolEntryTest::ResetProtocol;
};
inline void ResetProtocol() {
    ProtocolReset::ResetProtocol();
}

// A scenario run on a virtual clock: the configurations "load" at once, the measurement runs, the
// remote link is a fake whose states the test moves, and the protocol is written in the program folder.
class ScenarioRun : public ScenarioConfigFixture {
protected:
    void SetUp() override {
        ScenarioConfigFixture::SetUp();
        CloseCurrentScenario();
        clock = std::make_unique<VirtualClock>(1000, 1);
        savedHost_ = ScenarioWindowHost();
        savedLink_ = ScenarioRemoteLink();
        ScenarioWindowHost() = {};
        ScenarioWindowHost().MeasurementRunning = [] { return true; };
        ScenarioWindowHost().LoadConfiguration = [this](const QString &path) {
            loaded << QFileInfo(path).fileName();
            return true;
        };
        ScenarioWindowHost().AskOpenFile = [this](QWidget *, const TSaveDialogRequest &) {
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        ScenarioWindowHost().AskSaveFile = [this](QWidget *, const TSaveDialogRequest &) {
            return program.path(QStringLiteral("run.scn"));
        };
        ScenarioRemoteLink().BreakConnection = [this] {
            ++breaks;
            WritableDeviceSettings().ConnectState = 0;
        };
        ScenarioRemoteLink().RequestResults = [this] { ++requests; };
        ResetProtocol();
        InstanceNumber = 1;
        BuildParamCatalogue();
        SetPrecisionZeros(2);
        ProtocolDirReport() = program.path(QStringLiteral("Done/"));
        QDir().mkpath(program.path(QStringLiteral("Config")));
        form = new TForm_Scenario(program.path(QStringLiteral("R9.ini")));
        form->show();
        openAnswers = {WriteIniConfig(MasterSettings(), QStringLiteral("sin master.cfg")),
                       WriteBinaryConfig("V6.11", CountingSettings(), QStringLiteral("mtts.cfg"))};
        form->Tlb_AddCfgClick();
        form->Tlb_AddCfgClick();
        WritableDeviceSettings() = QuietSettings();
        WritableDeviceSettings().ConnectState = 0;
        WritableDeviceSettings().PeerConnectState = 0;
        for (ScenarioRow &row : CurrentScenario->Rows)
            row.Duration = 10;
    }
    void TearDown() override {
        delete form.data();
        ScenarioRunning = 0;
        ResetProtocolSnapshot(LocalProtocolSnapshot, 0);
        ResetProtocolSnapshot(RemoteProtocolSnapshot, 0);
        ResetProtocol();
        ScenarioRemoteLink() = savedLink_;
        ScenarioWindowHost() = savedHost_;
        clock.reset();
        OpenCurrentScenario();
        ScenarioConfigFixture::TearDown();
    }

    static void LocalReady(float quality, uint8_t verdict, int kind = 1) {
        LocalProtocolSnapshot.Results = ResultsBlock(EncodeDate(2013, 3, 15) + EncodeTime(10, 0, 0, 0), kind,
                                                     ParamTableRowCounts[kind], quality, verdict)
                                            .Bytes;
        LocalProtocolSnapshot.HasData = 1;
    }

    // Steps until the row leaves its state (at most a bound of steps), recording each state it takes.
    void Step(int times = 1) {
        for (int i = 0; i < times; ++i) {
            const int row = CurrentScenario->CurrentRow;
            form->StepScenario();
            Record(row);
            if (CurrentScenario && CurrentScenario->CurrentRow != row)
                Record(CurrentScenario->CurrentRow);
        }
    }
    void Record(int row) {
        if (!CurrentScenario || row >= CurrentScenario->RowCount())
            return;
        const int16_t state = CurrentScenario->Rows[std::size_t(row)].State;
        if (states[row].empty() || states[row].back() != state)
            states[row].push_back(state);
    }
    // The protocol's save dialog, when it shows, files into ProtocolDirReport().
    static void FileOnOk() {
        WhenDialogShows([](TForm_Cmt &dialog) { dialog.BitBtn1->click(); });
    }
    // Runs the measurement time of the current row out.
    void RunOut() {
        clock->Advance(10001);
        Step();
    }
    // The first run of a series of three with one row, every ten minutes: its protocol stays unfiled.
    void RunTheFirstOfASeries() {
        form->N2Click();
        CurrentScenario->RepeatCount = 3;
        CurrentScenario->RepeatInterval = 600;
        RunOneRow();
    }
    // A run of the first row alone, measured to its end.
    void RunOneRow() {
        CurrentScenario->Rows.resize(1);
        form->FillGrid(false);
        CurrentScenario->Rows[0].Duration = 10;
        form->Tlb_StartClick();
        Step(3);
        LocalReady(2.5f, 1);
        RunOut();
    }
    QString StateCell(int row) const { return form->Cell(ColState, row + 1); }
    // The batch log's texts without their source and time stamp.
    QStringList LogLines() const {
        static const QRegularExpression stamp(QStringLiteral("^R9_307\\.(mng|exe): [0-9.]+( [0-9:]+)? "));
        QStringList texts;
        for (QString line :
             FromCp1251(program.read(QStringLiteral("R9_307.msg"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            texts << line.remove(stamp).trimmed();
        return texts;
    }
    QString Page(int page) const {
        QFile file(ProtocolFilePaths[std::size_t(page)]);
        return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()) : QString();
    }
    // A page of the protocol filed last, as the save dialog filed it.
    static QString FiledPage(int page) {
        QFile filed(ProtocolDirReport() + ProtocolFileNames[std::size_t(page)]);
        return filed.open(QIODevice::ReadOnly) ? FromCp1251(filed.readAll())
                                               : QStringLiteral("no filed page ") + filed.fileName();
    }
    // The filed data page's line of a grid row in its last summary.
    static QString FiledLine(const QString &firstCell) {
        const QString data = FiledPage(DataPage);
        const QString start = QStringLiteral("<tr align=center><td align=left>") + firstCell + QStringLiteral("</td>");
        const qsizetype at = data.lastIndexOf(start);
        return at < 0 ? QString() : data.mid(at, data.indexOf(QStringLiteral("</tr>"), at) - at);
    }
    // The data page of the frameset the first row's ">>" opens, or what stood in its way.
    QString ShownDataPage() {
        QList<QUrl> opened;
        ScenarioWindowHost().OpenUrl = [&opened](const QUrl &url, const std::function<void()> &) { opened << url; };
        QToolButton *button = form->ResultButton(ColResult, 1);
        if (!button || !button->isEnabled())
            return QStringLiteral("no >>");
        button->click();
        ScenarioWindowHost().OpenUrl = {};
        if (opened.size() != 1)
            return QStringLiteral("nothing opened");
        QFile frameset(opened[0].toLocalFile());
        if (!frameset.open(QIODevice::ReadOnly))
            return QStringLiteral("no frameset");
        const QRegularExpressionMatch data = QRegularExpression(QStringLiteral("src=\"([^\"]+)\" NAME=\"Frame2\""))
                                                 .match(FromCp1251(frameset.readAll()));
        return data.hasMatch() ? QUrl(data.captured(1)).toLocalFile() : QStringLiteral("no data frame");
    }
    // A cell of the window's summary row.
    QString Summary(int column) const { return form->Cell(column, form->GridRowCount() - 1); }

    std::unique_ptr<VirtualClock> clock;
    QPointer<TForm_Scenario> form;
    QStringList openAnswers;
    QStringList loaded;
    std::map<int, std::vector<int16_t>> states;
    int breaks = 0;
    int requests = 0;

private:
    TScenarioWindowHost savedHost_;
    TScenarioRemoteLink savedLink_;
};

// A run whose every protocol is filed through the save dialog, which is counted.
class ScenarioRunFiledByDialog : public ScenarioRun {
protected:
    void SetUp() override {
        ScenarioRun::SetUp();
        CommentDialogAnswer = [this](TForm_Cmt &dialog) {
            ++filings;
            dialog.BitBtn1->click();
        };
    }
    void TearDown() override {
        CommentDialogAnswer = {};
        ScenarioRun::TearDown();
    }
    int filings = 0;
};
