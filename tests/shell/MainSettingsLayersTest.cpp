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
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "settings/SettingsInterlocks.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteMessageParts.h"
#include "settings/window/Form_SetDev.h"
#include "shell/WindowRegistries.h"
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
#include "views/Setting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

enum class Layer { None, PlaybackRecorded, PlaybackPlain, Peer, PlaybackPeer };
enum class Action {
    Nothing,
    Load,
    PartLoad,
    NormEdited,
    MaskAttached,
    MeterEdited,
    GeneratorEdited,
    OptionsEdited,
    PhasogramEdited,
    Stop
};
enum class End { None, Close, Stop, LineBroken, WaitRunOut, ProgramClose };

const char *Name(Layer v) {
    return (const char *[]){"none", "playback with its settings", "playback without its settings", "peer",
                            "a peer during a playback with its settings"}[int(v)];
}
const char *Name(Action v) {
    return (const char *[]){"nothing",
                            "a configuration load",
                            "a load of a configuration with keys missing",
                            "a norm edited",
                            "a mask attached",
                            "a meter value edited",
                            "a generator value edited",
                            "the automatic window change switched off",
                            "the phasogram's reference edited",
                            "Stop"}[int(v)];
}
const char *Name(End v) {
    return (const char *[]){"-", "close", "Stop", "the line broken", "the wait run out", "the program's close"}[int(v)];
}

// The settings each source holds, told apart by every value the rows look at: the signal-to-noise row's
// lower norm and its switch, the mask file of a row judged by masks, the weighting file, the SIN
// generator's frequency, the meter's cable velocity, and the program's automatic window change and
// automatic protocol, which a pairing sets to 1 and 0, and the phasogram's reference frequency.
struct Named {
    std::string Tag;
    float Snr;
    int SnrSwitch;
    std::string Mask;
    std::string Weighting;
    float SinF;
    float Velocity;
    int AutoWindows;
    int AutoProtocol;
    float Phasing;
    bool operator==(const Named &) const = default;
};
const Named Users{"user", 30, 1, "user", "user", 1.5f, 120, 0, 1, 0.06f};
const Named Recordings{"rec", 100, 0, "rec", "rec", 10, 200, 1, 0, 0.1f};
const Named Peers{"peer", 70, 0, "peer", "peer", 3, 180, 1, 0, 0.15f};
const Named Files{"file", 40, 0, "file", "file", 2, 100, 1, 1, 0.2f};
// The file of keys missing holds the file's but the SIN frequency, the signal-to-noise norm and the
// cable velocity: those stay the user's.
const Named PartFile{
    "part",       Users.Snr, 0, "file", "file", Users.SinF, Users.Velocity, Files.AutoWindows, Files.AutoProtocol,
    Files.Phasing};
// The user's settings and the recording's on a coaxial meter alone on the line.
const Named UsersCoaxial = [] {
    Named n = Users;
    n.Tag = "user-coaxial";
    return n;
}();
const Named RecordingsCoaxial = [] {
    Named n = Recordings;
    n.Tag = "rec-coaxial";
    return n;
}();
// `n` as a row sees it: untagged.
Named Seen(Named n) {
    n.Tag.clear();
    return n;
}
constexpr float EditedNorm = 55;
constexpr float EditedVelocity = 250;
constexpr float EditedSinF = 5;
constexpr float EditedPhasing = 0.25f;
// The connection type of every configuration but the coaxial ones: its generator's own (the generator page
// is the user's) and a meter.
constexpr int16_t ConnectionType = 3;
// A coaxial meter alone on the line: the only connection whose phasogram the meter page edits, and during
// a playback without its settings the only part of the recording's record it lets the user edit.
constexpr int16_t CoaxialType = 7;
constexpr bool GeneratorOwn = ConnectionType != 0 && ConnectionType != 2 && ConnectionType != 7;

std::ostream &operator<<(std::ostream &out, const Named &n) {
    return out << "{" << n.Tag << ": snr " << n.Snr << " switch " << n.SnrSwitch << " mask " << n.Mask << " weighting "
               << n.Weighting << " SIN " << n.SinF << " kHz velocity " << n.Velocity << " window change "
               << n.AutoWindows << " protocol " << n.AutoProtocol << " phasogram " << n.Phasing << " kHz}";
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
        WindowFactories.SetDev = installed.SetDev;
        WindowFactories.Settings = installed.Settings;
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
    void WriteConfiguration(const Named &n, int level, int16_t type = ConnectionType) {
        DeviceSettings->ConnectionType = type;
        DeviceSettings->PhasogramRef = n.Phasing;
        DeviceSettings->Sin.F1 = n.SinF;
        DeviceSettings->CableVelocity = n.Velocity;
        ProgramSettings.AutoWindowChange = int16_t(n.AutoWindows);
        ProgramSettings.AutoProtocol = int16_t(n.AutoProtocol);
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
        return {"",
                snr.LowerNorm,
                snr.ApplyLower,
                named == judging ? named : named + "|judging " + judging,
                weighting,
                DeviceSettings->Sin.F1,
                DeviceSettings->CableVelocity,
                ProgramSettings.AutoWindowChange,
                ProgramSettings.AutoProtocol,
                DeviceSettings->PhasogramRef};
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
            ini.ReadString(QStringLiteral("Генератор"), QStringLiteral("SIN частота,кГц"), {}).toFloat(),
            ini.ReadString(QStringLiteral("Измеритель"), VelocityKey.toString(), {}).toFloat(),
            ini.ReadString(Options.toString(), QStringLiteral("Автоматическая смена окон"), {}).toInt(),
            ini.ReadString(Options.toString(), QStringLiteral("Автозапись протокола"), {}).toInt(),
            ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Фазограмма - Опорная частота"), {}).toFloat()};
    }
    static constexpr QStringView Options = u"Дополнительно";
    static constexpr QStringView VelocityKey = u"Скорость распространения, м/мкс";

    // The file's configuration without the keys of the SIN frequency, the signal-to-noise norm and the
    // cable velocity.
    void WritePartConfiguration() {
        ASSERT_TRUE(QFile::copy(ConfigOf(Files), ConfigOf(PartFile)));
        TMemIniFile ini(ConfigOf(PartFile));
        ini.DeleteKey(QStringLiteral("Генератор"), QStringLiteral("SIN частота,кГц"));
        ini.DeleteKey(QStringLiteral("Измеритель"), VelocityKey.toString());
        ini.DeleteKey(QStringLiteral("Настройка параметров SIN"), QStringLiteral("Сигн/шум,дБ Значение нормы снизу"));
        ini.UpdateFile();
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
        WritePartConfiguration();
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Peers)));
        ASSERT_EQ(InForce(), Seen(Peers));
        pairing = SentFrom({Sync_R, G9_Change_R, Sin_R, ChangeM9_R, ParamSettings_R});
        letGo = SentFrom({Break_R});
        ASSERT_FALSE(pairing.empty());
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Recordings)));
        recording = RecordThreeSinBlocks(form);
        ASSERT_FALSE(recording.isEmpty());
        WriteConfiguration(UsersCoaxial, -20, CoaxialType);
        WriteConfiguration(RecordingsCoaxial, -30, CoaxialType);
        ASSERT_TRUE(LoadConfiguration(ConfigOf(RecordingsCoaxial)));
        ASSERT_EQ(ValueOf(DeviceSettings->ConnectionType), CoaxialType);
        coaxialRecording = RecordThreeSinBlocks(form, QStringLiteral("coaxial"));
        ASSERT_FALSE(coaxialRecording.isEmpty());
    }

    // The parameter window of the SIN table.
    TForm_MeasPar *Params(TMainForm &form) {
        form.CurrentIndex = 0;
        return qobject_cast<TForm_MeasPar *>(form.ShowMeasParWindow());
    }

    // Types `value` into a field of the settings window and presses its button; false where the window
    // locks them.
    static bool EditSettings(TMainForm &form, const char *field, double value, const char *button) {
        form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
        auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
        EXPECT_NE(settings, nullptr);
        // The window goes with the row: an open one would be saved among the open windows.
        const auto closed = qScopeGuard([settings] { delete settings; });
        auto *edit = settings ? settings->template findChild<QWidget *>(QLatin1String(field)) : nullptr;
        auto *press = settings ? settings->template findChild<QAbstractButton *>(QLatin1String(button)) : nullptr;
        EXPECT_TRUE(edit && press) << field << " " << button;
        if (!edit || !press || !edit->isEnabled() || !press->isEnabled())
            return false;
        if (auto *spin = qobject_cast<TZeltCSpinEdit *>(edit))
            spin->SetValue(value);
        else if (auto *line = qobject_cast<QLineEdit *>(edit))
            line->setText(QString::number(value));
        else
            return false;
        press->click();
        return true;
    }

    // The automatic window change switched in the program's options dialog and applied.
    static void SwitchAutoWindows(TMainForm &form, bool on) {
        form.findChild<QAction *>(QStringLiteral("N_AnyOpt"))->trigger();
        auto *options = qobject_cast<TForm_Settings *>(Form_Settings.data());
        ASSERT_NE(options, nullptr);
        const auto closed = qScopeGuard([] { delete Form_Settings.data(); });
        auto *box = options->findChild<QCheckBox *>(QStringLiteral("CB_AutoChangeForm"));
        auto *ok = options->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"));
        ASSERT_TRUE(box && ok && box->isEnabled());
        box->setChecked(on);
        ok->click();
    }

    // The user's action; false where the program refuses it (the editors locked while a recording's settings
    // are in force).
    bool Act(TMainForm &form, Action action) {
        switch (action) {
        case Action::Nothing:
            return true;
        case Action::Load:
        case Action::PartLoad: {
            const QString file = ConfigOf(action == Action::Load ? Files : PartFile);
            EXPECT_TRUE(LoadConfiguration(file));
            EXPECT_EQ(form.CaptionText, MainCaptionText(file));
            return true;
        }
        case Action::MeterEdited:
            return EditSettings(form, "Edit_M9_VCable", EditedVelocity, "Button_SetParam");
        case Action::GeneratorEdited:
            return EditSettings(form, "Edit_SIN_F", EditedSinF, "Button_SIN");
        case Action::OptionsEdited:
            SwitchAutoWindows(form, false);
            return true;
        case Action::PhasogramEdited:
            return EditSettings(form, "Edit_M9_Phasing", EditedPhasing, "Button_SetParam");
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
    QString recording, coaxialRecording;
};

struct Row {
    Layer layer;
    Action action;
    End end;
    // "Использовать настройки из файла", which the configuration saves with the user's settings.
    bool fromFile;
    // The user switched the automatic window change on before the layer: a pairing switches it on too.
    bool autoWindows = false;
    // The user's settings and the recording are a coaxial meter's (CoaxialType).
    bool coaxial = false;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    const Action actions[] = {Action::Nothing,         Action::Load,          Action::PartLoad,
                              Action::NormEdited,      Action::MaskAttached,  Action::MeterEdited,
                              Action::GeneratorEdited, Action::OptionsEdited, Action::Stop};
    // The options dialog switches off the automatic window change the user had on.
    const auto on = [](Action action) { return action == Action::OptionsEdited; };
    for (bool fromFile : {true, false})
        for (Action action : actions)
            rows.push_back({Layer::None, action, End::None, fromFile, on(action)});
    for (Layer layer : {Layer::PlaybackRecorded, Layer::PlaybackPlain, Layer::PlaybackPeer})
        for (Action action : actions)
            for (End end : {End::Close, End::ProgramClose})
                rows.push_back({layer, action, end, layer != Layer::PlaybackPlain, on(action)});
    for (Action action : actions)
        for (End end : {End::Close, End::Stop, End::LineBroken, End::WaitRunOut, End::ProgramClose})
            rows.push_back({Layer::Peer, action, end, true, on(action)});
    // The user's automatic window change on, which a pairing's end must not switch off.
    rows.push_back({Layer::None, Action::Nothing, End::None, true, true});
    for (End end : {End::Close, End::Stop, End::LineBroken, End::WaitRunOut, End::ProgramClose})
        rows.push_back({Layer::Peer, Action::Nothing, end, true, true});
    for (End end : {End::Close, End::ProgramClose})
        rows.push_back({Layer::PlaybackPeer, Action::Nothing, end, true, true});
    // The phasogram's reference, a field of the recording's record that a playback without its settings
    // lets the user edit.
    for (Action action : {Action::Nothing, Action::PhasogramEdited}) {
        rows.push_back({Layer::None, action, End::None, false, false, true});
        for (End end : {End::Close, End::ProgramClose})
            rows.push_back({Layer::PlaybackPlain, action, end, false, false, true});
    }
    return rows;
}

// The lines of `a` that `b` lacks, as text, for a message.
std::string LinesOnlyIn(const QByteArray &a, const QByteArray &b) {
    const QList<QByteArray> other = b.split('\n');
    std::string out;
    for (const QByteArray &line : a.split('\n'))
        if (!other.contains(line))
            out += FromCp1251(line).toStdString() + "\n";
    return out;
}

// A configuration's bytes but its windows' placements and the list of those open, which follow the windows
// a row happened to open (a playback opens its results, an editor refused stays open), and the generators
// running at the save ("GenStart", which a pairing's end leaves blocked as the link's rules have it):
// neither is a setting a layer lays.
QByteArray SettingsBytes(const QByteArray &file) {
    QByteArray out, section;
    bool placement = false;
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith('[')) {
            if (!placement)
                out += section;
            section.clear();
            placement = false;
        }
        static const QRegularExpression openWindow(QStringLiteral("^(ActiveMDIChild_Tag|Form_\\w+(\\[\\d+\\])?)="));
        if (!line.contains(" GenStart=") && !openWindow.match(QString::fromLatin1(line)).hasMatch())
            section += line + '\n';
        placement = placement || line.startsWith("FormVersion=");
    }
    if (!placement)
        out += section;
    return out;
}

std::string Text(const Named &n) {
    std::ostringstream out;
    out << n;
    return out.str();
}

TEST_F(SettingsLayersTest, TheUsersSettingsAreInForceAndSavedHoweverALayerEnds) {
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    const bool onlyOne = qEnvironmentVariableIsSet("R9_LAYER_ROW");
    const int only = qEnvironmentVariableIntValue("R9_LAYER_ROW");
    // default1.cfg as the program writes it from the user's settings with no layer ever laid: the rows
    // without a layer, which come first, by the user's settings they end with.
    std::map<std::string, QByteArray> unlaid;
    int index = -1, failedRows = 0, ran = 0;
    for (const Row &row : Rows()) {
        ++index;
        if (onlyOne && index != only && row.layer != Layer::None)
            continue;
        const std::string name = std::to_string(index) + ": " + Name(row.layer) + " × " + Name(row.action) + " × " +
                                 Name(row.end) + (row.fromFile ? "" : " (settings from the file off)") +
                                 (row.coaxial ? " (coaxial)" : "");
        SCOPED_TRACE(name);
        const int failuresBefore =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        ++ran;
        savedByStop = false;
        if (PlayForm)
            delete PlayForm.data();
        if (Form_SetDev)
            delete Form_SetDev.data();
        PlaybackOn = false;
        window.reset();
        QFile::remove(DefaultConfig());
        ResetAllResults();
        TMainForm &form = StartSinDemo();
        const bool playback = row.layer != Layer::None && row.layer != Layer::Peer;
        ProgramSettings.UseRecordedSettings = row.fromFile ? 1 : 0;
        const Named &own = row.coaxial ? UsersCoaxial : Users;
        ASSERT_TRUE(LoadConfiguration(ConfigOf(own)));
        ASSERT_EQ(ValueOf(DeviceSettings->ConnectionType), row.coaxial ? CoaxialType : ConnectionType);
        ASSERT_EQ(InForce(), Seen(Users));
        Named start = Seen(Users);
        if (row.autoWindows) {
            SwitchAutoWindows(form, true);
            ASSERT_FALSE(HasFatalFailure());
            start.AutoWindows = 1;
            ASSERT_EQ(InForce(), start);
        }
        if (!playback) {
            DeviceSettings->Block.State = 0;
            DeviceSettings->Sin.State = 1;
            DeviceSettings->Mode |= 0x08;
            form.Button_Start->click();
            ASSERT_FALSE(form.Button_Start->isEnabled()) << "a measurement runs";
        }

        // The layer, and that it is in force.
        Named laid = start;
        TPlayForm *bar = nullptr;
        if (playback) {
            bar = OpenPlayback(form, row.coaxial ? coaxialRecording : recording);
            ASSERT_NE(bar, nullptr);
            bar->Button_Start->click();
            bar->Button_Stop->click();
            ASSERT_TRUE(bar->PlayData()->Step());
            laid.SinF = Recordings.SinF;
            laid.Phasing = Recordings.Phasing;
            if (row.layer != Layer::PlaybackPlain)
                laid = {"",
                        Recordings.Snr,
                        0,
                        "rec",
                        "rec",
                        Recordings.SinF,
                        Recordings.Velocity,
                        start.AutoWindows,
                        start.AutoProtocol,
                        Recordings.Phasing};
        }
        if (row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer) {
            Arrives(pairing);
            ASSERT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1);
            // A pairing switches the automatic window change on and the automatic protocol off.
            laid = {"", Peers.Snr, 0, "peer", "peer", Peers.SinF, Peers.Velocity, 1, 0, Peers.Phasing};
        }
        ASSERT_EQ(InForce(), laid) << "the layer is in force";

        // What the user does meanwhile, and what the user's settings are then.
        Named users = start;
        std::optional<VirtualClock> clock;
        // The peer's break never comes on this line: every wait for it runs out, in virtual time.
        if (row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer)
            clock.emplace();
        const bool done = Act(form, row.action);
        if (row.action == Action::Load)
            users = Seen(Files);
        if (row.action == Action::PartLoad)
            users = Seen(PartFile);
        // The editors of the tables and the meter are locked while a recording's settings are in force,
        // the generator page during every playback and where the connection has no generator of its own.
        const bool recordedPlays = row.layer == Layer::PlaybackRecorded || row.layer == Layer::PlaybackPeer;
        if (row.action == Action::NormEdited || row.action == Action::MaskAttached ||
            row.action == Action::MeterEdited) {
            EXPECT_EQ(done, !recordedPlays) << "locked exactly while a recording's settings are in force";
        }
        if (row.action == Action::GeneratorEdited) {
            EXPECT_EQ(done, row.layer == Layer::None && GeneratorOwn) << "locked during a playback and a pairing";
        }
        if (row.action == Action::PhasogramEdited) {
            EXPECT_EQ(done, row.coaxial && !recordedPlays) << "open on a coaxial meter's meter page";
        }
        if (done && row.action == Action::NormEdited)
            users.Snr = EditedNorm;
        if (done && row.action == Action::MaskAttached)
            users.Mask = "attached";
        if (done && row.action == Action::MeterEdited)
            users.Velocity = EditedVelocity;
        if (done && row.action == Action::GeneratorEdited)
            users.SinF = EditedSinF;
        if (done && row.action == Action::OptionsEdited)
            users.AutoWindows = 0;
        if (done && row.action == Action::PhasogramEdited)
            users.Phasing = EditedPhasing;
        // Where it is in force at once: everything without a layer and once a peer has let go (every change
        // breaks the pairing first); during a playback the tables, masks and weighting of a load, and an
        // edit the playback lets through.
        const bool changes = done && row.action != Action::Nothing && row.action != Action::Stop;
        const bool peerLays = row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer;
        // Stop ends a pairing with the measurement; during a playback no measurement runs. The program's
        // options are no settings of the analyser: they leave the pairing be.
        const bool endsPeer = peerLays && done && row.action != Action::Nothing &&
                              row.action != Action::OptionsEdited && !(playback && row.action == Action::Stop);
        if (row.layer == Layer::None || (row.layer == Layer::Peer && endsPeer)) {
            EXPECT_EQ(InForce(), users) << "in force at once";
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        } else if (endsPeer) {
            // The peer's end puts back the user's record, over which a load lays its tables during the
            // playback.
            Named now = users;
            now.SinF = Users.SinF;
            now.Phasing = Users.Phasing;
            EXPECT_EQ(InForce(), now) << "the user's in force once the peer has let go";
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        } else if (row.action == Action::OptionsEdited) {
            Named now = laid;
            now.AutoWindows = 0;
            EXPECT_EQ(InForce(), now) << "the option in force at once, under the layer";
        } else if (playback && changes) {
            // The recording's record stays in force; what the user edited and a load's tables and meter view
            // come in.
            Named now = users;
            now.SinF = Recordings.SinF;
            if (row.action != Action::PhasogramEdited)
                now.Phasing = Recordings.Phasing;
            EXPECT_EQ(InForce(), now) << "the user's part in force at once";
        } else {
            EXPECT_EQ(InForce(), laid) << "the layer lies on";
        }

        // The layer's end.
        switch (row.end) {
        case End::None:
            break;
        case End::Close:
            if (row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer)
                Arrives(letGo);
            if (playback) {
                if (row.layer == Layer::PlaybackPeer) {
                    // The recording plays on round to its settings record, which it lays again.
                    for (int step = 0; step < 20 && DeviceSettings->Sin.F1 != Recordings.SinF; ++step)
                        ASSERT_TRUE(bar->PlayData()->Step());
                    EXPECT_EQ(ValueOf(DeviceSettings->Sin.F1), Recordings.SinF) << "the recording lays its settings again";
                    EXPECT_EQ(SettingsLayer(), SettingsLayerKind::Recording);
                }
                form.Button_PlayData->click();
            }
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
        const Named *loaded = row.action == Action::Load ? &Files : row.action == Action::PartLoad ? &PartFile : &own;
        EXPECT_EQ(form.CaptionText, MainCaptionText(savedByStop ? DefaultConfig() : ConfigOf(*loaded)));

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
        if (saved) {
            EXPECT_EQ(*saved, users) << "default1.cfg holds the user's settings";
            QFile file(DefaultConfig());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = SettingsBytes(file.readAll());
            const std::string key = Text(users) + (row.fromFile ? "" : " off") + (row.coaxial ? " coaxial" : "");
            if (row.layer == Layer::None) {
                unlaid.emplace(key, bytes);
            } else if (const auto same = unlaid.find(key); same == unlaid.end()) {
                ADD_FAILURE() << "no row without a layer ends with " << users;
            } else {
                EXPECT_TRUE(bytes == same->second)
                    << "default1.cfg is not what the user's settings write without a layer:\n-- only here:\n"
                    << LinesOnlyIn(bytes, same->second) << "-- only without a layer:\n"
                    << LinesOnlyIn(same->second, bytes);
            }
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
            ++failedRows;
    }
    std::printf("settings layer rows run: %d, rows failed: %d\n", ran, failedRows);
}

} // namespace
