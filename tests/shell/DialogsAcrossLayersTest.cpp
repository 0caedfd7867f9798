// A dialog or an editor that changes what is in force stays open while a peer's pairing, a playback with its
// recording's settings or a configuration load comes: what the user chose there lands in the user's settings, asked
// where the owner's rule asks at the moment it is written, or the user is told before the dialog closes; nothing of
// it goes into the peer's or the recording's settings, which their end would take away.
#include "LowerMaskKeys.h"
#include "PeerMessages.h"
#include "PlaybackDemoFixture.h"
#include "SettingsWindowPage.h"
#include "SinTableRows.h"
#include "TimeDiagramLine.h"

#include "chart/ChartSeries.h"
#include "chart/ChartlibChart.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "settings/remote/RemoteMessageParts.h"
#include "settings/window/MeterPage.h"
#include "shell/WindowRegistries.h"
#include "state/FileNameList.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/Configuration.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "support/FileDialogUser.h"
#include "support/PackedValue.h"
#include "support/SaveDialogAnswers.h"
#include "support/WaitUntil.h"
#include "views/Fgraph.h"
#include "views/Form_colorgraph.h"
#include "views/Form_parammeter.h"
#include "views/Form_timediagr.h"
#include "views/GraphSources.h"
#include "views/ParamGridCells.h"
#include "views/Setting.h"
#include "views/masks/ColourSwatch.h"
#include "views/masks/Form_selectmask.h"
#include "views/masks/Mask_colorgraph.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

// A namespace of its own: the suite's sources are built as one.
namespace dialog_layers {

enum class Dialog { MaskChoice, NormEditor, Options, GraphSetAsMask, MaskColour, LineColour };
enum class Arrival { PairingKept, PairingBroken, Playback, Load, PlaybackSettingsOff };

const char *Name(Dialog d) {
    return (const char *[]){"the mask choice of a norm cell",
                            "the norm editor",
                            "the program's options",
                            "a graph window's \"set as mask\" and its file dialog",
                            "a graph window's mask colour dialog",
                            "a time diagram line's colour dialog"}[int(d)];
}
const char *Name(Arrival a) {
    return (const char *[]){
        "a peer's pairing, kept when asked", "a peer's pairing, broken when asked",
        "a playback with its recording's settings", "a configuration load",
        "a playback with its recording's settings, the bar's settings switch then turned off"}[int(a)];
}
constexpr Arrival EveryArrival[] = {Arrival::PairingKept, Arrival::PairingBroken, Arrival::Playback, Arrival::Load,
                                    Arrival::PlaybackSettingsOff};
bool Pairs(Arrival a) {
    return a == Arrival::PairingKept || a == Arrival::PairingBroken;
}
// The bar's settings switch turned off leaves the recording's tables laid: they keep their rule.
bool Plays(Arrival a) {
    return a == Arrival::Playback || a == Arrival::PlaybackSettingsOff;
}

// Whether the dialog's write asks the owner's rule (the analyser's settings and its tables), and whether it writes
// the tables, which a recording's settings keep out. The options, a mask's look and a line's colour are the user's
// under every layer.
bool Asks(Dialog d) {
    return d != Dialog::Options && d != Dialog::MaskColour && d != Dialog::LineColour;
}
bool WritesTables(Dialog d) {
    return d == Dialog::MaskChoice || d == Dialog::NormEditor || d == Dialog::GraphSetAsMask;
}

// The settings of each source, told apart by the signal-to-noise row's lower norm, the mask of the row judged by
// masks and the automatic window change (which a pairing switches on).
struct Source {
    QString Tag;
    float Snr;
    int AutoWindows;
};
const Source Users{QStringLiteral("user"), 30, 0};
const Source Peers{QStringLiteral("peer"), 70, 0};
const Source Recordings{QStringLiteral("rec"), 100, 0};
const Source Files{QStringLiteral("file"), 40, 1};

constexpr float TypedNorm = 55;
// The graph of the selective levels, whose curve each block of the demonstration gives, and whose row is judged by
// an upper mask.
constexpr int LevelsKind = 1;
// The colour the user gives a mask or a time diagram's line (0x00BBGGRR).
constexpr int32_t ChosenColour = 0x3070A0;
// The precision the user gives the options dialog, which no configuration here holds.
constexpr int TypedPrecision = 4;
const QString Refusal = QStringLiteral("Изменение не сохранено");
const QString Question = QStringLiteral("Прервать соединение");

class DialogsAcrossLayersTest : public PlaybackDemoTest {
protected:
    void SetUp() override {
        PlaybackDemoTest::SetUp();
        WindowFactories.MeasPar = installed.MeasPar;
        WindowFactories.Settings = installed.Settings;
        WindowFactories.TimeDiagram = installed.TimeDiagram;
        WindowFactories.SetDev = installed.SetDev;
        ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Masks"))));
    }
    void TearDown() override {
        ResetAllResults();
        PlaybackDemoTest::TearDown();
    }

    QString ConfigOf(const Source &s) { return dir.path(QStringLiteral("Config/%1.cfg").arg(s.Tag)); }
    // A mask file of the masked row's kind.
    QString MaskFile(const QString &stem) {
        const QString pattern = QString::fromUtf8(SinRow(maskRow).FileMask).section(u'\n', 0, 0);
        return dir.path(QStringLiteral("Masks/") + stem + QFileInfo(pattern).completeSuffix().prepend(u'.'));
    }

    // A configuration of `s`, its masked row judged by the mask file named after it.
    void WriteConfiguration(const Source &s, int level) {
        WritableRowSettings(SinRow(snrRow)).LowerNorm = s.Snr;
        WritableProgramSettings().AutoWindowChange = int16_t(s.AutoWindows);
        ASSERT_TRUE(SaveConfiguration(ConfigOf(s), false));
        WriteTestFile(MaskFile(s.Tag), QStringLiteral("0 %1\n100000 %1\n").arg(level).toLatin1());
        TMemIniFile ini(ConfigOf(s));
        WriteLowerMaskKeys(ini, QStringLiteral("Настройка параметров SIN"), SinRow(maskRow), MaskFile(s.Tag));
        ini.UpdateFile();
    }

    static ParamDescriptor &SinRow(int32_t i) { return ParameterTableOf(1).Rows[i]; }

    // The configurations, the peer's messages and the recording; then a fresh program for the rows.
    void Prepare() {
        TMainForm &form = StartSinDemo();
        snrRow = SnrRow();
        maskRow = LowerMaskRow();
        ASSERT_GE(snrRow, 0);
        ASSERT_GE(maskRow, 0);
        levelsRow = FindRow([](const ParamDescriptor &r) {
            return r.GraphKind == LevelsKind && r.MaskSlot >= 0 && r.UpperNormAllowed;
        });
        ASSERT_GE(levelsRow, 0);
        // Every configuration holds the signal-to-noise row's line colour as the program's start has it.
        savedColour = SinRow(snrRow).Settings->Colour;
        int level = -10;
        for (const Source *s : {&Users, &Peers, &Recordings, &Files})
            WriteConfiguration(*s, level -= 10);
        WriteTestFile(MaskFile(QStringLiteral("chosen")), "0 -95\n100000 -95\n");
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Peers)));
        pairing = PeerMessageOf({Sync_R, G9_Change_R, Sin_R, ChangeM9_R, ParamSettings_R});
        letGo = PeerMessageOf({Break_R});
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Recordings)));
        recording = RecordThreeSinBlocks(form);
        ASSERT_FALSE(recording.isEmpty());
    }

    // The stems of the files of a row's mask of `side` in force, or told where the row names others: by default the
    // masked row's lower mask.
    std::string MaskInForce(int32_t rowIndex = -1, int side = MaskLowerSide) {
        const ParamDescriptor &row = SinRow(rowIndex < 0 ? maskRow : rowIndex);
        const TMASK *mask = SlotMask(row.MaskSlot, side);
        const auto stems = [](const QStringList &names) {
            QStringList out;
            for (const QString &name : names)
                if (!name.isEmpty())
                    out << QFileInfo(name).completeBaseName();
            return out.isEmpty() ? QStringLiteral("none") : out.join(u'+');
        };
        const QString judged = stems(mask ? mask->Names : QStringList());
        const int16_t index = side == MaskLowerSide ? row.Settings->LowerMaskName : row.Settings->UpperMaskName;
        const QString named = stems(MaskNameAt(index).split(u';'));
        return (judged + (named == judged ? QString() : QStringLiteral(" (the row names ") + named + u')'))
            .toStdString();
    }
    float SnrInForce() { return SinRow(snrRow).Settings->LowerNorm; }

    // What `d` writes, as it stands in force now.
    std::string Written(Dialog d) {
        switch (d) {
        case Dialog::MaskChoice:
            return MaskInForce();
        case Dialog::GraphSetAsMask:
            return MaskInForce(levelsRow, MaskUpperSide);
        case Dialog::NormEditor:
            return std::to_string(SnrInForce());
        case Dialog::Options:
            return std::to_string(ProgramSettings.Precision);
        case Dialog::MaskColour: {
            // The look is the window's, which every binding gives its masks.
            const auto *graph = qobject_cast<const TForm_Graphic *>(rowWindow.data());
            return graph ? std::to_string(graph->MaskColours[MaskUpperSide]) : "no window";
        }
        case Dialog::LineColour:
            return std::to_string(SinRow(snrRow).Settings->Colour);
        }
        return {};
    }
    // What `d` writes in the settings of `of`: with the user's choice, or as `of` holds it. The mask choice's
    // choice is the list the dialog showed (the user's mask) with the file added.
    std::string Expected(Dialog d, const Source &of, bool chosen) const {
        switch (d) {
        case Dialog::MaskChoice:
            return chosen ? "user+chosen" : of.Tag.toStdString();
        case Dialog::GraphSetAsMask:
            // No configuration here gives the levels' graph a mask.
            return chosen ? "graph" : "none";
        case Dialog::NormEditor:
            return std::to_string(chosen ? TypedNorm : of.Snr);
        case Dialog::Options:
            return std::to_string(TypedPrecision);
        case Dialog::MaskColour:
            return std::to_string(ChosenColour);
        case Dialog::LineColour:
            return std::to_string(chosen ? ChosenColour : savedColour);
        }
        return {};
    }

    TForm_MeasPar *Params(TMainForm &form) {
        form.CurrentIndex = 0;
        return qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
    }

    void Arrive(TMainForm &form, Arrival arrival) {
        switch (arrival) {
        case Arrival::PairingKept:
        case Arrival::PairingBroken:
            answer = arrival == Arrival::PairingBroken ? IdYes : IdNo;
            PeerMessageArrives(pairing);
            ASSERT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1);
            ASSERT_EQ(SnrInForce(), Peers.Snr) << "the peer's settings in force";
            break;
        case Arrival::Playback:
        case Arrival::PlaybackSettingsOff: {
            TPlayForm *bar = OpenPlayback(form, recording);
            ASSERT_NE(bar, nullptr);
            bar->Button_Start->click();
            bar->Button_Stop->click();
            ASSERT_TRUE(bar->PlayData()->Step());
            ASSERT_EQ(SnrInForce(), Recordings.Snr) << "the recording's settings in force";
            // Switched off, the recording's tables stay laid and the meter's settings are the user's to edit.
            if (arrival == Arrival::PlaybackSettingsOff)
                bar->Button_Param->click();
            break;
        }
        case Arrival::Load:
            ASSERT_TRUE(LoadConfiguration(ConfigOf(Files)));
            ASSERT_EQ(SnrInForce(), Files.Snr);
            break;
        }
        arrived = true;
    }

    // The user's edit in `dialog` with `arrival` coming while it is open. False where the dialog offered no edit.
    bool Edit(TMainForm &form, Dialog dialog, Arrival arrival) {
        switch (dialog) {
        case Dialog::MaskChoice: {
            TForm_MeasPar *params = Params(form);
            EXPECT_NE(params, nullptr);
            if (!params || !params->SGSelectCell(ColLowerNorm, maskRow + 1) || !params->MaskButton())
                return false;
            // The real dialog, on screen, driven by its buttons.
            params->RunMaskDialog = [&](TForm_SetMask &chooser) {
                chooser.show();
                EXPECT_EQ(chooser.DstList->count(), 1) << "the user's mask shown";
                Arrive(form, arrival);
                chooser.DirLBoxChange(dir.path(QStringLiteral("Masks/")));
                const auto items = chooser.SrcList->findItems(QFileInfo(MaskFile(QStringLiteral("chosen"))).fileName(),
                                                              Qt::MatchExactly);
                EXPECT_EQ(items.size(), 1);
                if (items.isEmpty())
                    return;
                items.first()->setSelected(true);
                chooser.IncludeBtn->click();
                atWrite = messages.size();
                chooser.Button_SetMask->click();
                // Whatever the write asked or told came before the dialog closed.
                toldBeforeClose = int(messages.size());
            };
            params->MaskButton()->click();
            return true;
        }
        case Dialog::NormEditor: {
            TForm_MeasPar *params = Params(form);
            EXPECT_NE(params, nullptr);
            if (!params || !params->SGSelectCell(ColLowerNorm, snrRow + 1) || !params->SpinEdit())
                return false;
            // The user enters the editor (agreeing to edit), and the layer comes before the typing.
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(params->SpinEdit(), &in);
            Arrive(form, arrival);
            const QPointer<TForm_MeasPar> window(params);
            TZeltCSpinEdit *edit = window ? window->SpinEdit() : nullptr;
            if (!edit || !edit->isEnabled())
                return false;
            atWrite = messages.size();
            edit->SetValue(TypedNorm);
            if (window)
                window->SpEdtExit();
            return true;
        }
        case Dialog::Options: {
            form.findChild<QAction *>(QStringLiteral("N_AnyOpt"))->trigger();
            auto *options = qobject_cast<TForm_Settings *>(Form_Settings.data());
            EXPECT_NE(options, nullptr);
            if (!options)
                return false;
            const auto closed = qScopeGuard([] { delete Form_Settings.data(); });
            auto *precision = options->findChild<QSpinBox *>(QStringLiteral("CSp_Precision"));
            EXPECT_NE(precision, nullptr);
            if (!precision)
                return false;
            EXPECT_NE(precision->value(), TypedPrecision);
            precision->setValue(TypedPrecision);
            Arrive(form, arrival);
            atWrite = messages.size();
            options->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))->click();
            return true;
        }
        case Dialog::GraphSetAsMask: {
            TForm_Graphic *graph = LevelsGraph(form);
            if (!graph)
                return false;
            // The graph shows a measured curve; where the layer to come is a playback, the measurement ends first.
            const bool measuring = !form.Button_Start->isEnabled();
            if (!measuring)
                form.Button_Start->click();
            EXPECT_TRUE(WaitUntil([] {
                const auto curve = GraphCurve(LevelsKind, true);
                return curve && curve->Count > 0;
            })) << "the graph shows a curve";
            if (!measuring)
                EXPECT_TRUE(form.StopMeasurement(QString(), false));
            // The graph's row is the SIN table's, as the last block recognised it.
            SignalKind = 1;
            graph->PopupMenu_ChartPopup();
            if (!graph->N_SetAsMaskUp->isEnabled())
                return false;
            // The save dialog stands in: the layer comes while it asks for the mask file's name.
            bool asked = false;
            SetChartDialogs({[&](QWidget *, const TSaveDialogRequest &) {
                                 asked = true;
                                 Arrive(form, arrival);
                                 atWrite = messages.size();
                                 return dir.path(QStringLiteral("Masks/graph.9sf"));
                             },
                             {},
                             {}});
            const auto restored = qScopeGuard([this] {
                SetChartDialogs({AnswerSaveDialogs(saveRequests, saveAnswers), {}, {}});
            });
            graph->N_SetAsMaskUp->trigger();
            EXPECT_TRUE(asked) << "the file's name asked for";
            return asked;
        }
        case Dialog::MaskColour: {
            TForm_Graphic *graph = LevelsGraph(form);
            if (!graph)
                return false;
            return ChoosesColour<TMask_Color>(form, arrival, [graph] { graph->ShowMaskColourDialog(MaskUpperSide); });
        }
        case Dialog::LineColour: {
            const TLineColourItem line = SwitchOnLineColourItem(Params(form), snrRow);
            if (!line.Item)
                return false;
            rowWindow = line.Diagram;
            QAction *item = line.Item;
            return ChoosesColour<TForm_Color>(form, arrival, [item] { item->trigger(); });
        }
        }
        return false;
    }

    // A fresh program for a row with the user's configuration in force, measuring where `arrival` needs it; the
    // clock is virtual while a pairing may wait for the peer's break, which never comes on this line.
    TMainForm &BeginRow(Arrival arrival, std::optional<VirtualClock> &clock) {
        if (PlayForm)
            delete PlayForm.data();
        PlaybackOn = false;
        window.reset();
        ResetAllResults();
        QFile::remove(dir.path(QStringLiteral("Masks/graph.9sf")));
        TMainForm &form = StartSinDemo();
        WritableProgramSettings().UseRecordedSettings = 1;
        EXPECT_TRUE(LoadConfiguration(ConfigOf(Users)));
        EXPECT_EQ(MaskInForce(), "user");
        const bool pairing = Pairs(arrival);
        if (pairing || arrival == Arrival::Load) {
            form.Button_Start->click();
            EXPECT_FALSE(form.Button_Start->isEnabled()) << "a measurement runs";
        }
        if (pairing)
            clock.emplace();
        arrived = false;
        toldBeforeClose = -1;
        atWrite = messages.size();
        return form;
    }

    // Whether the row named so runs: all of them, or one alone by a part of its name. Which row a crash or a hang
    // cut shows in the log.
    static bool RowRuns(const std::string &name) {
        if (const QByteArray only = qgetenv("R9_DIALOG_ROW"); !only.isEmpty() && name.find(only.data()) == name.npos)
            return false;
        std::printf("row begins: %s\n", name.c_str());
        std::fflush(stdout);
        return true;
    }

    // The boxes since `from` whose text begins with `start`.
    std::ptrdiff_t Told(std::size_t from, const QString &start) const {
        return std::count_if(messages.begin() + std::ptrdiff_t(from), messages.end(),
                             [&](const MessageRequest &m) { return m.text.startsWith(start); });
    }

    // The graph of the selective levels, which stays open until the row's end.
    TForm_Graphic *LevelsGraph(TMainForm &form) {
        SignalKind = 1;
        auto *graph = OpenGraph(form, LevelsKind);
        EXPECT_NE(graph, nullptr);
        rowWindow = graph;
        return graph;
    }

    // `user` at the modal dialog of type D once it is open; another dialog is cancelled and told.
    template <typename D> void WhenOpen(const std::function<void(D &)> &user) {
        QTimer::singleShot(0, [user] {
            QWidget *open = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<D *>(open);
            EXPECT_NE(dialog, nullptr) << "the dialog is open";
            if (dialog)
                user(*dialog);
            else if (auto *other = qobject_cast<QDialog *>(open))
                other->reject();
        });
    }

    // A colour dialog `open` opens: the layer arrives while it is open, then the chosen colour is taken with OK.
    // False where the dialog never opened.
    template <typename ColourDialog>
    bool ChoosesColour(TMainForm &form, Arrival arrival, const std::function<void()> &open) {
        bool met = false;
        WhenOpen<ColourDialog>([&](ColourDialog &colours) {
            met = true;
            Arrive(form, arrival);
            colours.Shape1->SetColour(ChosenColour);
            atWrite = messages.size();
            colours.BitBtn1->click();
        });
        open();
        return met;
    }

    int snrRow = -1, maskRow = -1, levelsRow = -1;
    int32_t savedColour = 0;
    std::vector<uint8_t> pairing, letGo;
    QString recording;
    bool arrived = false;
    int toldBeforeClose = -1;
    // The boxes before the dialog's write: its question comes after them.
    std::size_t atWrite = 0;
    // The window the row opened, closed at its end.
    QPointer<QWidget> rowWindow;
};

TEST_F(DialogsAcrossLayersTest, AChoiceMadeWhileALayerCameLandsInTheUsersSettingsOrIsTold) {
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    for (const Dialog dialog : {Dialog::MaskChoice, Dialog::NormEditor, Dialog::Options, Dialog::GraphSetAsMask,
                                Dialog::MaskColour, Dialog::LineColour})
        for (const Arrival arrival : EveryArrival) {
            // A dialog that asks nothing under a pairing has one row for it.
            if (!Asks(dialog) && arrival == Arrival::PairingKept)
                continue;
            const std::string name = std::string(Name(dialog)) + " × " + Name(arrival);
            if (!RowRuns(name))
                continue;
            SCOPED_TRACE(name);
            std::optional<VirtualClock> clock;
            TMainForm &form = BeginRow(arrival, clock);
            ASSERT_FALSE(HasFatalFailure());
            const int precision = ProgramSettings.Precision;
            const bool pairing = Pairs(arrival);
            const bool playback = Plays(arrival);
            const std::size_t before = messages.size();
            // A file dialog nobody asked for (a file of the peer's or the recording's mask looked for here) is
            // cancelled and counted.
            int fileDialogs = 0;
            QTimer cancel;
            QObject::connect(&cancel, &QTimer::timeout, [&fileDialogs] {
                if (auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                    ++fileDialogs;
                    files->reject();
                }
            });
            cancel.start(50);
            const bool edited = Edit(form, dialog, arrival);
            cancel.stop();
            EXPECT_EQ(fileDialogs, 0) << "no file looked for but the user's";
            ASSERT_TRUE(arrived);
            const auto count = [this](std::size_t from, const QString &start) { return Told(from, start); };
            const auto questions = count(before, Question);
            const auto refusals = count(before, Refusal);
            // A line's colour has nothing to land on where the loaded file has the line's time diagram off.
            const bool lands = (!Asks(dialog) && !(dialog == Dialog::LineColour && arrival == Arrival::Load)) ||
                               (Asks(dialog) && (arrival == Arrival::PairingBroken || arrival == Arrival::Load));
            // The norm editor is locked while a recording's tables lie; every other dialog takes the user's edit.
            EXPECT_EQ(edited, !(dialog == Dialog::NormEditor && playback));

            // While the layer lies: nothing of the choice in the peer's or the recording's settings, and what the
            // owner's rule asks asked as the choice is written, not before.
            const bool stillPaired = ValueOf(DeviceSettings->PeerConnectState) > 0;
            if (Asks(dialog) && edited) {
                EXPECT_EQ(questions, pairing ? 1 : 0) << "asked to break the pairing as the choice was written";
                EXPECT_EQ(count(before, Question) - count(atWrite, Question), 0) << "nothing asked before the write";
                if (pairing)
                    EXPECT_EQ(stillPaired, arrival == Arrival::PairingKept);
                if (arrival == Arrival::PairingKept)
                    EXPECT_EQ(Written(dialog), Expected(dialog, Peers, false)) << "the peer's settings untouched";
                if (playback && WritesTables(dialog)) {
                    EXPECT_EQ(refusals, 1) << "told that the recording's settings keep the choice out";
                    EXPECT_EQ(Written(dialog), Expected(dialog, Recordings, false)) << "the recording's untouched";
                } else {
                    EXPECT_EQ(refusals, 0);
                }
                if (dialog == Dialog::MaskChoice)
                    EXPECT_EQ(toldBeforeClose, int(messages.size())) << "told before the dialog closed";
            }
            if (!Asks(dialog)) {
                EXPECT_TRUE(edited);
                EXPECT_EQ(questions + refusals, 0) << "the user's under every layer";
                EXPECT_EQ(Written(dialog), Expected(dialog, Users, lands)) << "the user's choice in force";
            }
            if (dialog == Dialog::Options) {
                if (pairing)
                    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1)
                        << "the pairing's window change stays in force";
                if (arrival == Arrival::Load)
                    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), Files.AutoWindows) << "the file's, untouched";
            }

            // The layer's end, and the user's settings in force.
            if (ValueOf(DeviceSettings->PeerConnectState) > 0)
                PeerMessageArrives(letGo);
            if (playback)
                form.Button_PlayData->click();
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
            EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
            const Source &users = arrival == Arrival::Load ? Files : Users;
            EXPECT_EQ(Written(dialog), Expected(dialog, users, lands))
                << "the user's settings, with the choice where it landed";
            if (dialog == Dialog::MaskChoice) {
                const TMASK *mask = GetActiveMask(SinRow(maskRow).MaskSlot, MaskLowerSide);
                EXPECT_NE(mask, nullptr) << "the user's mask judges as its row says";
            }
            if (dialog == Dialog::Options)
                EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), users.AutoWindows) << "the user's window change";
            if (dialog != Dialog::Options)
                EXPECT_EQ(ValueOf(ProgramSettings.Precision), precision);
            delete rowWindow.data();
            if (form.Button_Stop->isEnabled() && !form.Button_Start->isEnabled())
                EXPECT_TRUE(form.StopMeasurement(QString(), false));
        }
}

// The settings window open on a page with fields typed and not applied yet while a pairing, a playback with its
// recording's settings or a load comes: the page shows what is then in force with the typed fields kept over it, and
// its apply writes them where the owner's rule sends them at that moment, asking to end a pairing; what a recording's
// settings keep out (the weighting, which is the tables') is told as it is refused and stays typed until the
// layer's end, when the apply lands it.
enum class Page { Meter, Generator };
const char *Name(Page p) {
    return (const char *[]){"the settings window's meter page, the cable velocity typed and a weighting file chosen",
                            "the settings window's generator page, the SIN frequency and level typed"}[int(p)];
}

constexpr double TypedVelocity = 250;
constexpr double TypedSinF = 5;
constexpr double TypedSinLevel = -20;

class SettingsPagesAcrossLayersTest : public DialogsAcrossLayersTest {
protected:
    static std::string WeightingInForce() {
        return WeightingCurve.Count > 0
                   ? QFileInfo(FileNameList.value(DeviceSettings->WeightingIndex)).completeBaseName().toStdString()
                   : "none";
    }
    // What the page writes, as it stands in force now (or in the record `s`, with the weighting in force).
    static std::string Written(Page page, const TDeviceSettings &s = *DeviceSettings) {
        std::ostringstream out;
        if (page == Page::Meter)
            out << "velocity " << s.CableVelocity << " weighting " << WeightingInForce();
        else
            out << "SIN " << s.Sin.F1 << " kHz " << s.Sin.Level << " dB";
        return out.str();
    }
    static std::string Typed(Page page) {
        std::ostringstream out;
        if (page == Page::Meter)
            out << "velocity " << TypedVelocity << " weighting chosen";
        else
            out << "SIN " << TypedSinF << " kHz " << TypedSinLevel << " dB";
        return out.str();
    }
    // What the page's editors hold, in the same words.
    static std::string Shown(const TForm_SetDev &w, Page page) {
        std::ostringstream out;
        if (page == Page::Meter)
            out << "velocity " << w.MeterPage->Edit_M9_VCable->text().toDouble() << " weighting "
                << (w.MeterPage->Edit_FileName->text().isEmpty()
                        ? "none"
                        : QFileInfo(w.MeterPage->Edit_FileName->text()).completeBaseName().toStdString());
        else
            out << "SIN " << w.Edit_SIN_F->GetValue() << " kHz " << w.Edit_SIN_L->GetValue() << " dB";
        return out.str();
    }

    // The user's typing; false where the page locks its fields.
    bool Type(TForm_SetDev &w, Page page) {
        if (page == Page::Generator) {
            if (!w.Edit_SIN_F->isEnabled() || !w.Edit_SIN_L->isEnabled())
                return false;
            w.Edit_SIN_F->SetValue(TypedSinF);
            w.Edit_SIN_L->SetValue(TypedSinLevel);
            return true;
        }
        TMeterPage &meter = *w.MeterPage;
        if (!meter.Edit_M9_VCable->isEnabled() || !meter.Button_OpenFile->isEnabled())
            return false;
        meter.Edit_M9_VCable->setText(QString::number(TypedVelocity));
        // The page's file dialog answered as a user does: the name typed, Enter pressed.
        bool answered = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [this, &answered] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!files || answered)
                return;
            answered = true;
            if (!TypeAndEndFileDialog(*files, dir.path(QStringLiteral("Masks/chosen.9wf")), DialogEnd::Enter))
                files->reject();
        });
        user.start(20);
        meter.Button_OpenFile->click();
        EXPECT_TRUE(answered) << "the weighting file chosen";
        return answered;
    }
    // The page's apply; false where the page locks it.
    static bool Apply(TForm_SetDev &w, Page page) {
        QAbstractButton *apply =
            page == Page::Meter ? static_cast<QAbstractButton *>(w.MeterPage->Button_SetParam) : w.Button_SIN;
        if (!apply->isEnabled())
            return false;
        apply->click();
        return true;
    }
};

TEST_F(SettingsPagesAcrossLayersTest, WhatIsTypedOnAPageOutlivesALayerAndLandsInTheUsersSettingsOrIsTold) {
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    WriteTestFile(dir.path(QStringLiteral("Masks/chosen.9wf")), "0 0\n1000 -3\n100000 -6\n");
    for (const Page page : {Page::Meter, Page::Generator})
        for (const Arrival arrival : EveryArrival) {
            const std::string name = std::string(Name(page)) + " × " + Name(arrival);
            if (!RowRuns(name))
                continue;
            SCOPED_TRACE(name);
            std::optional<VirtualClock> clock;
            TMainForm &form = BeginRow(arrival, clock);
            ASSERT_FALSE(HasFatalFailure());
            const bool pairing = Pairs(arrival);
            const bool playback = Plays(arrival);
            // Every source here holds the same values of the page's fields: what is in force before is what a
            // layer's or a file's settings show as well.
            const std::string users = Written(page);
            ASSERT_NE(users, Typed(page));
            TForm_SetDev *opened =
                OpenSettingsWindow(form, page == Page::Meter ? QStringLiteral("N_Meter") : QStringLiteral("N_Gen"));
            ASSERT_NE(opened, nullptr);
            const QPointer<TForm_SetDev> settings(opened);
            const auto closed = qScopeGuard([&settings] { delete settings.data(); });
            ASSERT_TRUE(Type(*settings, page));
            ASSERT_EQ(Shown(*settings, page), Typed(page));
            ASSERT_EQ(Written(page), users) << "nothing applied yet";

            Arrive(form, arrival);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(settings) << "the window stays open";
            EXPECT_EQ(Shown(*settings, page), Typed(page)) << "the typed fields kept over what came";

            // The apply, as the owner's rule goes now.
            const std::size_t atApply = messages.size();
            const bool applied = Apply(*settings, page);
            const auto questions = Told(atApply, Question);
            const auto refusals = Told(atApply, Refusal);
            // A recording's settings lock the meter's page (the bar's switch turned off opens it) and the generator's,
            // and a peer that holds the analyser locks its generator: the typed fields wait for the layer's end.
            EXPECT_EQ(applied, page == Page::Meter ? arrival != Arrival::Playback : !playback && !pairing);
            if (applied) {
                EXPECT_EQ(questions, pairing ? 1 : 0) << "asked to end the pairing";
                // The recording's tables keep the weighting out, and say so; the velocity is the user's.
                EXPECT_EQ(refusals, playback ? 1 : 0);
                if (arrival == Arrival::PairingKept)
                    EXPECT_EQ(Written(page), users) << "nothing of it in the peer's settings";
                else if (playback)
                    EXPECT_EQ(Written(page), "velocity " + std::to_string(int(TypedVelocity)) + " weighting none")
                        << "the velocity in force and the user's, the recording's weighting";
                else
                    EXPECT_EQ(Written(page), Typed(page)) << "the user's choice in force";
                EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), arrival == Arrival::PairingKept ? 1 : 0);
                if (playback) {
                    const std::size_t atAgain = messages.size();
                    EXPECT_TRUE(Apply(*settings, page));
                    EXPECT_EQ(messages.size(), atAgain) << "told once";
                }
            }
            ASSERT_TRUE(settings);
            EXPECT_EQ(Shown(*settings, page), Typed(page)) << "the page holds what the user typed";

            // The layer's end: what was kept out stays typed and lands with the next apply, asked nothing.
            if (ValueOf(DeviceSettings->PeerConnectState) > 0)
                PeerMessageArrives(letGo);
            if (playback)
                form.Button_PlayData->click();
            EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
            ASSERT_TRUE(settings);
            EXPECT_EQ(Shown(*settings, page), Typed(page)) << "typed over the layer's end";
            const std::size_t atSecond = messages.size();
            EXPECT_TRUE(Apply(*settings, page));
            EXPECT_EQ(Told(atSecond, Question) + Told(atSecond, Refusal), 0);
            EXPECT_EQ(Written(page), Typed(page)) << "the user's choice in force";
            EXPECT_EQ(Written(page, UsersSettingsToSave()), Typed(page)) << "in the user's record, which saves write";
            // Applied, the fields hold the user's settings and nothing typed: a load shows the file's.
            ASSERT_TRUE(LoadConfiguration(ConfigOf(Users)));
            ASSERT_TRUE(settings);
            EXPECT_EQ(Written(page), users);
            EXPECT_EQ(Shown(*settings, page), users) << "the loaded file's shown";
            delete settings.data();
            if (form.Button_Stop->isEnabled() && !form.Button_Start->isEnabled())
                EXPECT_TRUE(form.StopMeasurement(QString(), false));
        }
}

} // namespace dialog_layers
