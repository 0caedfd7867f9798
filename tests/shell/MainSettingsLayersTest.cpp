// What is in force has one owner: a playback (with or without its recorded settings) and a peer that holds
// this analyser lay their settings over the user's, and however the layer ends, whatever the user did
// meanwhile, the user's settings as they stand then are in force, shown in the caption and saved by Stop.
#include "PlaybackDemoFixture.h"

#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArray.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "settings/SettingsInterlocks.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteMessageParts.h"
#include "state/DeviceSettings.h"
#include "state/FileNameList.h"
#include "state/ProgramSettings.h"
#include "state/RemoteMessage.h"
#include "storage/Configuration.h"
#include "storage/MainCaption.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "support/PackedValue.h"
#include "views/Form_parammeter.h"
#include "views/ParamGridCells.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>

#include <cmath>
#include <optional>
#include <string>

namespace {

enum class Layer { None, PlaybackRecorded, PlaybackPlain, Peer };
enum class Action { Nothing, Load, NormEdited, MaskAttached, Stop };
enum class End { None, Close, Stop, LineBroken, WaitRunOut, ProgramClose };

const char *Name(Layer v) {
    return (const char *[]){"none", "playback with its settings", "playback without its settings", "peer"}[int(v)];
}
const char *Name(Action v) {
    return (const char *[]){"nothing", "a configuration load", "a norm edited", "a mask attached", "Stop"}[int(v)];
}
const char *Name(End v) {
    return (const char *[]){"-", "close", "Stop", "the line broken", "the wait run out", "the program's close"}[int(v)];
}

// The settings each source holds, told apart by every value the rows look at: the signal-to-noise row's
// lower norm and its switch, the mask file of a row judged by masks, the weighting file and the SIN
// generator's frequency.
struct Named {
    std::string Tag;
    float Snr;
    int SnrSwitch;
    std::string Mask;
    std::string Weighting;
    float SinF;
    bool operator==(const Named &) const = default;
};
const Named Users{"user", 30, 1, "user", "user", 1.5f};
const Named Recordings{"rec", 100, 0, "rec", "rec", 10};
const Named Peers{"peer", 70, 0, "peer", "peer", 3};
const Named Files{"file", 40, 0, "file", "file", 2};
constexpr float EditedNorm = 55;

std::ostream &operator<<(std::ostream &out, const Named &n) {
    return out << "{" << n.Tag << ": snr " << n.Snr << " switch " << n.SnrSwitch << " mask " << n.Mask << " weighting "
               << n.Weighting << " SIN " << n.SinF << " kHz}";
}

// The stem of a mask or weighting file name ("user" of ".../user.9sf;"), or "none".
std::string Stem(const QString &names) {
    const QString first = names.section(u';', 0, 0);
    return first.isEmpty() ? "none" : QFileInfo(first).completeBaseName().toStdString();
}

int32_t FindRow(bool (*test)(const ParamDescriptor &)) {
    const ParameterTable sin = ParameterTableOf(1);
    for (int32_t i = 0; i < sin.RowCount; ++i)
        if (test(sin.Rows[i]))
            return i;
    return -1;
}
ParamDescriptor &SinRow(int32_t i) {
    return ParameterTableOf(1).Rows[i];
}

class SettingsLayersTest : public PlaybackDemoTest {
protected:
    void SetUp() override {
        PlaybackDemoTest::SetUp();
        WindowFactories.MeasPar = installed.MeasPar;
        ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("Masks"))));
    }
    void TearDown() override {
        ResetAllResults();
        PlaybackDemoTest::TearDown();
    }

    QString ConfigOf(const Named &n) {
        return dir.path(QStringLiteral("Config/%1.cfg").arg(QString::fromStdString(n.Tag)));
    }
    QString DefaultConfig() { return dir.path(QStringLiteral("Config/default1.cfg")); }

    static void WriteFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A configuration holding `n`, written from the program's own save and completed with the mask and
    // weighting files it names.
    void WriteConfiguration(const Named &n, int level) {
        const QString tag = QString::fromStdString(n.Tag);
        DeviceSettings->ConnectionType = 2;
        DeviceSettings->Sin.F1 = n.SinF;
        SinRow(snrRow).Settings.LowerNorm = n.Snr;
        SinRow(snrRow).Settings.ApplyLower = uint8_t(n.SnrSwitch);
        const QString file = ConfigOf(n);
        ASSERT_TRUE(SaveConfiguration(file, false));
        const QString weighting = dir.path(QStringLiteral("Masks/%1.9wf").arg(QString::fromStdString(n.Weighting)));
        WriteFile(weighting, "0.3 " + QByteArray::number(level) + "\n3.4 2\n");
        const QString mask = dir.path(QStringLiteral("Masks/%1.9sf").arg(QString::fromStdString(n.Mask)));
        WriteFile(mask, QStringLiteral("0 %1\n100000 %1\n").arg(level).toLatin1());
        TMemIniFile ini(file);
        ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), weighting);
        const QString section = QStringLiteral("Настройка параметров SIN");
        const QString prefix = QString::fromUtf8(SinRow(maskRow).Caption).remove(u'\n');
        ini.WriteString(section, prefix + QStringLiteral(" Анализ параметра"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Норма снизу"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Количество шаблонов снизу"), QStringLiteral("1"));
        ini.WriteString(section, prefix + QStringLiteral(" Масштаб шаблона снизу"), QStringLiteral("100"));
        ini.WriteString(section, prefix + QStringLiteral(" Имя шаблона снизу #1"), mask);
        ini.UpdateFile();
    }

    // What is in force now, by the values that tell the sources apart.
    Named InForce(bool closed = false) {
        const ParamSettings &snr = SinRow(snrRow).Settings;
        const ParamDescriptor &masked = SinRow(maskRow);
        const TMASK *mask = GetActiveMask(masked.MaskSlot, MaskLowerSide);
        // A mask judges exactly where its row names it and its switch is on.
        const std::string named = Stem(MaskNameAt(masked.Settings.LowerMaskName));
        const std::string judging = mask ? Stem(mask->Names.join(u';')) : "none";
        const std::string weighting =
            WeightingCurve.Count > 0 || closed ? Stem(FileNameList.value(DeviceSettings->WeightingIndex)) : "none";
        return {
            "",        snr.LowerNorm,         snr.ApplyLower, named == judging ? named : named + "|judging " + judging,
            weighting, DeviceSettings->Sin.F1};
    }

    // What default1.cfg holds, by the same values; nullopt without the file.
    std::optional<Named> Saved() {
        if (!QFileInfo::exists(DefaultConfig()))
            return std::nullopt;
        TMemIniFile ini(DefaultConfig());
        const QString section = QStringLiteral("Настройка параметров SIN");
        const QString snr = QStringLiteral("Сигн/шум,дБ");
        const QString masked = QString::fromUtf8(SinRow(maskRow).Caption).remove(u'\n');
        return Named{
            "",
            ini.ReadString(section, snr + QStringLiteral(" Значение нормы снизу"), {}).toFloat(),
            ini.ReadString(section, snr + QStringLiteral(" Норма снизу"), {}).toInt(),
            Stem(ini.ReadString(section, masked + QStringLiteral(" Имя шаблона снизу #1"), {})),
            Stem(ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), {})),
            ini.ReadString(QStringLiteral("Генератор"), QStringLiteral("SIN частота,кГц"), {}).toFloat()};
    }

    // The bytes a peer holding what is in force now puts on the line for a list of records.
    static std::vector<uint8_t> SentFrom(const std::vector<uint8_t> &records) {
        TDeviceSettings sender = *DeviceSettings;
        sender.ConnectState = 2;
        sender.PeerConnectState = 0;
        TDeviceSettings *own = std::exchange(DeviceSettings, &sender);
        TRemoteOutgoing message;
        for (uint8_t record : records)
            EncodeRemoteItem(record, message);
        if (message.Data.size() % 2)
            message.Data.push_back(0);
        DeviceSettings = own;
        return message.Data;
    }
    static void Arrives(const std::vector<uint8_t> &bytes) {
        ParseRemoteMessage(bytes.data(), int32_t(bytes.size()));
        RunOwnProgram();
        DropRemoteMessages();
    }

    // The configurations, the recording made with the recording's in force, and the peer's messages; then
    // a fresh program for the rows.
    void Prepare() {
        TMainForm &form = StartSinDemo();
        snrRow = FindRow([](const ParamDescriptor &r) { return QByteArray(r.Caption) == "Сигн/шум,дБ\n"; });
        maskRow =
            FindRow([](const ParamDescriptor &r) { return r.TextNorms && r.MaskSlot >= 0 && r.LowerNormAllowed; });
        ASSERT_GE(snrRow, 0);
        ASSERT_GE(maskRow, 0);
        int level = -10;
        for (const Named *n : {&Users, &Recordings, &Peers, &Files})
            WriteConfiguration(*n, level -= 10);
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Peers)));
        ASSERT_EQ(InForce(), (Named{"", Peers.Snr, 0, "peer", "peer", Peers.SinF}));
        pairing = SentFrom({Sync_R, G9_Change_R, Sin_R, ChangeM9_R, ParamSettings_R});
        letGo = SentFrom({Break_R});
        ASSERT_FALSE(pairing.empty());
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Recordings)));
        recording = RecordThreeSinBlocks(form);
        ASSERT_FALSE(recording.isEmpty());
    }

    // The parameter window of the SIN table.
    TForm_MeasPar *Params(TMainForm &form) {
        form.CurrentIndex = 0;
        return qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
    }

    // The user's action; false where the program refuses it (the editors locked while a recording's settings
    // are in force).
    bool Act(TMainForm &form, Action action) {
        switch (action) {
        case Action::Nothing:
            return true;
        case Action::Load:
            EXPECT_TRUE(LoadConfiguration(ConfigOf(Files)));
            EXPECT_EQ(form.CaptionText, MainCaptionText(ConfigOf(Files)));
            return true;
        case Action::NormEdited: {
            TForm_MeasPar *params = Params(form);
            EXPECT_NE(params, nullptr);
            if (!params || !params->SGSelectCell(ColLowerNorm, snrRow + 1) || !params->SpinEdit())
                return false;
            if (!params->SpinEdit()->isEnabled())
                return false;
            params->SpinEdit()->SetValue(EditedNorm);
            params->SpEdtExit();
            return true;
        }
        case Action::MaskAttached: {
            TForm_MeasPar *params = Params(form);
            EXPECT_NE(params, nullptr);
            if (!params || !params->SGSelectCell(ColLowerNorm, maskRow + 1) || !params->MaskButton())
                return false;
            if (!params->MaskButton()->isEnabled())
                return false;
            const int slot = SinRow(maskRow).MaskSlot;
            params->RunMaskDialog = [this, slot](TForm_SetMask &) {
                TMASK &mask = *MaskArray[slot][MaskLowerSide];
                mask.Names = {QStringLiteral("attached.9sf")};
                mask.Paths = {dir.path(QStringLiteral("Masks/attached.9sf"))};
                mask.Points = {{0, -90}, {100000, -90}};
            };
            params->MaskButton()->click();
            return true;
        }
        case Action::Stop:
            Stop(form);
            return true;
        }
        return false;
    }

    // Stop; it saves default1.cfg where Start was locked (a measurement, or a playback, ran).
    void Stop(TMainForm &form) {
        savedByStop = savedByStop || !form.Button_Start->isEnabled();
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    int snrRow = -1, maskRow = -1;
    bool savedByStop = false;
    std::vector<uint8_t> pairing, letGo;
    QString recording;
};

struct Row {
    Layer layer;
    Action action;
    End end;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    const Action actions[] = {Action::Nothing, Action::Load, Action::NormEdited, Action::MaskAttached, Action::Stop};
    for (Action action : actions)
        rows.push_back({Layer::None, action, End::None});
    for (Layer layer : {Layer::PlaybackRecorded, Layer::PlaybackPlain})
        for (Action action : actions)
            for (End end : {End::Close, End::ProgramClose})
                rows.push_back({layer, action, end});
    for (Action action : actions)
        for (End end : {End::Close, End::Stop, End::LineBroken, End::WaitRunOut, End::ProgramClose})
            rows.push_back({Layer::Peer, action, end});
    return rows;
}

TEST_F(SettingsLayersTest, TheUsersSettingsAreInForceAndSavedHoweverALayerEnds) {
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    const bool onlyOne = qEnvironmentVariableIsSet("R9_LAYER_ROW");
    const int only = qEnvironmentVariableIntValue("R9_LAYER_ROW");
    int index = -1, failedRows = 0, ran = 0;
    for (const Row &row : Rows()) {
        ++index;
        if (onlyOne && index != only)
            continue;
        const std::string name =
            std::to_string(index) + ": " + Name(row.layer) + " × " + Name(row.action) + " × " + Name(row.end);
        SCOPED_TRACE(name);
        const int failuresBefore =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        ++ran;
        savedByStop = false;
        if (PlayForm)
            delete PlayForm.data();
        PlaybackOn = false;
        window.reset();
        QFile::remove(DefaultConfig());
        ResetAllResults();
        TMainForm &form = StartSinDemo();
        ProgramSettings.UseRecordedSettings = row.layer == Layer::PlaybackPlain ? 0 : 1;
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Users)));
        ASSERT_EQ(InForce(), (Named{"", Users.Snr, 1, "user", "user", Users.SinF}));
        const bool playback = row.layer == Layer::PlaybackRecorded || row.layer == Layer::PlaybackPlain;
        if (!playback) {
            DeviceSettings->Block.State = 0;
            DeviceSettings->Sin.State = 1;
            DeviceSettings->Mode |= 0x08;
            form.Button_Start->click();
            ASSERT_FALSE(form.Button_Start->isEnabled()) << "a measurement runs";
        }

        // The layer, and that it is in force.
        Named laid{"", Users.Snr, 1, "user", "user", Users.SinF};
        if (playback) {
            TPlayForm *bar = OpenPlayback(form, recording);
            ASSERT_NE(bar, nullptr);
            bar->Button_Start->click();
            bar->Button_Stop->click();
            ASSERT_TRUE(bar->PlayData()->Step());
            laid.SinF = Recordings.SinF;
            if (row.layer == Layer::PlaybackRecorded)
                laid = {"", Recordings.Snr, 0, "rec", "rec", Recordings.SinF};
        } else if (row.layer == Layer::Peer) {
            Arrives(pairing);
            ASSERT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1);
            laid = {"", Peers.Snr, 0, "peer", "peer", Peers.SinF};
        }
        ASSERT_EQ(InForce(), laid) << "the layer is in force";

        // What the user does meanwhile, and what the user's settings are then.
        Named users{"", Users.Snr, 1, "user", "user", Users.SinF};
        std::optional<VirtualClock> clock;
        // The peer's break never comes on this line: every wait for it runs out, in virtual time.
        if (row.layer == Layer::Peer)
            clock.emplace();
        const bool done = Act(form, row.action);
        if (row.action == Action::Load)
            users = {"", Files.Snr, 0, "file", "file", Files.SinF};
        if (row.action == Action::NormEdited) {
            EXPECT_EQ(done, row.layer != Layer::PlaybackRecorded) << "the editors are locked only while a "
                                                                     "recording's settings are in force";
            if (done)
                users.Snr = EditedNorm;
        }
        if (row.action == Action::MaskAttached) {
            EXPECT_EQ(done, row.layer != Layer::PlaybackRecorded);
            if (done)
                users.Mask = "attached";
        }
        // Where it is in force at once: everything without a layer and once a peer has let go (every change
        // breaks the pairing first); during a playback the tables, masks and weighting of a load.
        const bool endsPeer = row.layer == Layer::Peer && row.action != Action::Nothing;
        if (row.layer == Layer::None || endsPeer) {
            EXPECT_EQ(InForce(), users) << "in force at once";
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        } else if (playback && row.action == Action::Load) {
            EXPECT_EQ(InForce(), (Named{"", Files.Snr, 0, "file", "file", Recordings.SinF}));
        } else if (playback && done && row.action != Action::Stop && row.action != Action::Nothing) {
            EXPECT_EQ(InForce(), (Named{"", users.Snr, 1, users.Mask, "user", Recordings.SinF}));
        } else {
            EXPECT_EQ(InForce(), laid) << "the layer lies on";
        }

        // The layer's end.
        switch (row.end) {
        case End::None:
            break;
        case End::Close:
            if (playback)
                form.Button_PlayData->click();
            else
                Arrives(letGo);
            break;
        case End::Stop:
            Stop(form);
            break;
        case End::LineBroken:
            // The transmission of the break fails while the program waits for the peer to let go.
            QMetaObject::invokeMethod(
                qApp, [] { RemoteMessageFailed(); }, Qt::QueuedConnection);
            EXPECT_TRUE(ConfirmBreakConnection());
            break;
        case End::WaitRunOut:
            EXPECT_TRUE(ConfirmBreakConnection());
            break;
        case End::ProgramClose:
            savedByStop = savedByStop || MeasurementRunning;
            EXPECT_TRUE(form.close());
            break;
        }
        clock.reset();
        EXPECT_FALSE(PlaybackOn);
        EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
        // The program's close frees the weighting characteristic with the analysis buffers: its name is what
        // stays.
        EXPECT_EQ(InForce(row.end == End::ProgramClose), users) << "the user's settings in force after the layer";
        // The caption names the configuration last loaded or saved: Stop saves default1.cfg.
        EXPECT_EQ(
            form.CaptionText,
            MainCaptionText(savedByStop ? DefaultConfig() : ConfigOf(row.action == Action::Load ? Files : Users)));

        // What Stop saves: the Stop of a measurement during the layer or at its end, else the next one's.
        if (!savedByStop) {
            EXPECT_FALSE(QFileInfo::exists(DefaultConfig())) << "nothing measured, nothing saved";
            if (row.end != End::ProgramClose) {
                if (!MeasurementRunning) {
                    DeviceSettings->Block.State = 0;
                    DeviceSettings->Sin.State = 1;
                    DeviceSettings->Mode |= 0x08;
                    form.Button_Start->click();
                }
                ASSERT_TRUE(MeasurementRunning);
                Stop(form);
            }
        }
        const std::optional<Named> saved = Saved();
        EXPECT_EQ(saved.has_value(), savedByStop);
        if (saved)
            EXPECT_EQ(*saved, users) << "default1.cfg holds the user's settings";
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
            ++failedRows;
    }
    std::printf("settings layer rows run: %d, rows failed: %d\n", ran, failedRows);
}

} // namespace
