// A dialog or an editor that changes what is in force stays open while a peer's pairing, a playback with its
// recording's settings or a configuration load comes: what the user chose there lands in the user's settings, asked
// where the owner's rule asks at the moment it is written, or the user is told before the dialog closes; nothing of
// it goes into the peer's or the recording's settings, which their end would take away.
#include "PeerMessages.h"
#include "PlaybackDemoFixture.h"
#include "SinTableRows.h"

#include "controls/Zeltcspinedit.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "settings/remote/RemoteMessageParts.h"
#include "shell/WindowRegistries.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "storage/Configuration.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "support/PackedValue.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"
#include "views/Setting.h"
#include "views/masks/Form_selectmask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

// A namespace of its own: the suite's sources are built as one.
namespace dialog_layers {

enum class Dialog { MaskChoice, NormEditor, Options };
enum class Arrival { PairingKept, PairingBroken, Playback, Load };

const char *Name(Dialog d) {
    return (const char *[]){"the mask choice of a norm cell", "the norm editor", "the program's options"}[int(d)];
}
const char *Name(Arrival a) {
    return (const char *[]){"a peer's pairing, kept when asked", "a peer's pairing, broken when asked",
                            "a playback with its recording's settings", "a configuration load"}[int(a)];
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
// The precision the user gives the options dialog, which no configuration here holds.
constexpr int TypedPrecision = 4;
const QString Refusal = QStringLiteral("Изменение не сохранено");

class DialogsAcrossLayersTest : public PlaybackDemoTest {
protected:
    void SetUp() override {
        PlaybackDemoTest::SetUp();
        WindowFactories.MeasPar = installed.MeasPar;
        WindowFactories.Settings = installed.Settings;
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

    static void WriteFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A configuration of `s`, its masked row judged by the mask file named after it.
    void WriteConfiguration(const Source &s, int level) {
        WritableRowSettings(SinRow(snrRow)).LowerNorm = s.Snr;
        WritableProgramSettings().AutoWindowChange = int16_t(s.AutoWindows);
        ASSERT_TRUE(SaveConfiguration(ConfigOf(s), false));
        WriteFile(MaskFile(s.Tag), QStringLiteral("0 %1\n100000 %1\n").arg(level).toLatin1());
        TMemIniFile ini(ConfigOf(s));
        const QString section = QStringLiteral("Настройка параметров SIN");
        const QString prefix = QString::fromUtf8(SinRow(maskRow).Caption).remove(u'\n');
        ini.WriteString(section, prefix + QStringLiteral(" Анализ параметра"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Норма снизу"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Количество шаблонов снизу"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Масштаб шаблона снизу"), QStringLiteral("100"));
        ini.WriteString(section, prefix + QStringLiteral(" Имя шаблона снизу #1"), MaskFile(s.Tag));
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
        int level = -10;
        for (const Source *s : {&Users, &Peers, &Recordings, &Files})
            WriteConfiguration(*s, level -= 10);
        WriteFile(MaskFile(QStringLiteral("chosen")), "0 -95\n100000 -95\n");
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Peers)));
        pairing = PeerMessageOf({Sync_R, G9_Change_R, Sin_R, ChangeM9_R, ParamSettings_R});
        letGo = PeerMessageOf({Break_R});
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Recordings)));
        recording = RecordThreeSinBlocks(form);
        ASSERT_FALSE(recording.isEmpty());
    }

    // The stems of the files of the masked row's lower mask in force, or told where its row names others.
    std::string MaskInForce() {
        const TMASK *mask = SlotMask(SinRow(maskRow).MaskSlot, MaskLowerSide);
        const auto stems = [](const QStringList &names) {
            QStringList out;
            for (const QString &name : names)
                if (!name.isEmpty())
                    out << QFileInfo(name).completeBaseName();
            return out.join(u'+');
        };
        const QString judged = stems(mask ? mask->Names : QStringList());
        const QString named = stems(MaskNameAt(SinRow(maskRow).Settings->LowerMaskName).split(u';'));
        return (judged + (named == judged ? QString() : QStringLiteral(" (the row names ") + named + u')'))
            .toStdString();
    }
    float SnrInForce() { return SinRow(snrRow).Settings->LowerNorm; }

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
        case Arrival::Playback: {
            TPlayForm *bar = OpenPlayback(form, recording);
            ASSERT_NE(bar, nullptr);
            bar->Button_Start->click();
            bar->Button_Stop->click();
            ASSERT_TRUE(bar->PlayData()->Step());
            ASSERT_EQ(SnrInForce(), Recordings.Snr) << "the recording's settings in force";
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
            options->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))->click();
            return true;
        }
        }
        return false;
    }

    int snrRow = -1, maskRow = -1;
    std::vector<uint8_t> pairing, letGo;
    QString recording;
    bool arrived = false;
    int toldBeforeClose = -1;
};

TEST_F(DialogsAcrossLayersTest, AChoiceMadeWhileALayerCameLandsInTheUsersSettingsOrIsTold) {
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    for (const Dialog dialog : {Dialog::MaskChoice, Dialog::NormEditor, Dialog::Options})
        for (const Arrival arrival : {Arrival::PairingKept, Arrival::PairingBroken, Arrival::Playback, Arrival::Load}) {
            // The options are no settings of the analyser: a pairing asks nothing for them.
            if (dialog == Dialog::Options && arrival == Arrival::PairingKept)
                continue;
            const std::string name = std::string(Name(dialog)) + " × " + Name(arrival);
            SCOPED_TRACE(name);
            // Which row a crash or a hang cut, in the log.
            std::printf("dialog row begins: %s\n", name.c_str());
            std::fflush(stdout);
            if (PlayForm)
                delete PlayForm.data();
            PlaybackOn = false;
            window.reset();
            ResetAllResults();
            TMainForm &form = StartSinDemo();
            WritableProgramSettings().UseRecordedSettings = 1;
            ASSERT_TRUE(LoadConfiguration(ConfigOf(Users)));
            ASSERT_EQ(MaskInForce(), "user");
            const int precision = ProgramSettings.Precision;
            const bool pairing = arrival == Arrival::PairingKept || arrival == Arrival::PairingBroken;
            if (pairing || arrival == Arrival::Load) {
                form.Button_Start->click();
                ASSERT_FALSE(form.Button_Start->isEnabled()) << "a measurement runs";
            }
            // The peer's break never comes on this line: every wait for it runs out, in virtual time.
            std::optional<VirtualClock> clock;
            if (pairing)
                clock.emplace();
            arrived = false;
            toldBeforeClose = -1;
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
            const auto count = [&](const QString &start) {
                return std::count_if(messages.begin() + std::ptrdiff_t(before), messages.end(),
                                     [&](const MessageRequest &m) { return m.text.startsWith(start); });
            };
            const auto questions = count(QStringLiteral("Прервать соединение"));
            const auto refusals = count(Refusal);

            // While the layer lies: nothing of the choice in the peer's or the recording's settings.
            const bool stillPaired = ValueOf(DeviceSettings->PeerConnectState) > 0;
            if (dialog != Dialog::Options && edited) {
                if (arrival == Arrival::PairingKept || arrival == Arrival::PairingBroken) {
                    EXPECT_EQ(questions, 1) << "asked to break the pairing as the choice was written";
                    EXPECT_EQ(stillPaired, arrival == Arrival::PairingKept);
                } else {
                    EXPECT_EQ(questions, 0);
                }
                if (arrival == Arrival::PairingKept) {
                    EXPECT_EQ(SnrInForce(), Peers.Snr) << "the peer's norm untouched";
                    EXPECT_EQ(MaskInForce(), "peer") << "the peer's mask untouched";
                }
                if (arrival == Arrival::Playback) {
                    EXPECT_EQ(refusals, 1) << "told that the recording's settings keep the choice out";
                    EXPECT_EQ(SnrInForce(), Recordings.Snr) << "the recording's norm untouched";
                    EXPECT_EQ(MaskInForce(), "rec") << "the recording's mask untouched";
                }
                if (dialog == Dialog::MaskChoice)
                    EXPECT_EQ(toldBeforeClose, int(messages.size())) << "told before the dialog closed";
            }
            if (dialog == Dialog::NormEditor && arrival == Arrival::Playback)
                EXPECT_FALSE(edited) << "the editor locked while the recording's tables lie";
            if (dialog == Dialog::Options) {
                EXPECT_TRUE(edited);
                EXPECT_EQ(questions + refusals, 0) << "the options are the user's under every layer";
                EXPECT_EQ(ValueOf(ProgramSettings.Precision), TypedPrecision) << "the typed precision in force";
                if (pairing)
                    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), 1)
                        << "the pairing's window change stays in force";
                if (arrival == Arrival::Load)
                    EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), Files.AutoWindows) << "the file's, untouched";
            }

            // The layer's end, and the user's settings in force.
            if (ValueOf(DeviceSettings->PeerConnectState) > 0)
                PeerMessageArrives(letGo);
            if (arrival == Arrival::Playback)
                form.Button_PlayData->click();
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
            EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
            const Source &users = arrival == Arrival::Load ? Files : Users;
            const bool lands = arrival == Arrival::PairingBroken || arrival == Arrival::Load;
            if (dialog == Dialog::MaskChoice) {
                // The choice is the dialog's list as the user left it: the user's mask it showed and the file added.
                EXPECT_EQ(MaskInForce(), lands ? "user+chosen" : "user");
                const TMASK *mask = GetActiveMask(SinRow(maskRow).MaskSlot, MaskLowerSide);
                EXPECT_NE(mask, nullptr) << "the user's mask judges as its row says";
            }
            if (dialog == Dialog::NormEditor)
                EXPECT_EQ(SnrInForce(), lands ? TypedNorm : users.Snr);
            if (dialog == Dialog::Options) {
                EXPECT_EQ(ValueOf(ProgramSettings.Precision), TypedPrecision);
                EXPECT_EQ(ValueOf(ProgramSettings.AutoWindowChange), users.AutoWindows) << "the user's window change";
            }
            EXPECT_NE(precision, TypedPrecision);
            if (form.Button_Stop->isEnabled() && !form.Button_Start->isEnabled())
                EXPECT_TRUE(form.StopMeasurement(QString(), false));
        }
}

} // namespace dialog_layers
