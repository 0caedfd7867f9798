// What is in force has one owner: a playback (with or without its recorded settings) and a peer that holds
// this analyser lay their settings over the user's, and however the layer ends, whatever the user did
// meanwhile, the user's settings as they stand then are in force, shown in the caption and saved by Stop.
#include "LowerMaskKeys.h"
#include "PeerMessages.h"
#include "PlaybackDemoFixture.h"
#include "SinTableRows.h"
#include "TimeDiagramLine.h"

#include "chart/Chart.h"
#include "chartlib/Chartlib.h"
#include "controls/Zeltcspinedit.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ConnectionTypes.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "engine/masks/TMASK.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "platform/RunTimer.h"
#include "settings/SettingsInterlocks.h"
#include "settings/masters/MasterTimers.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteMessageCodec.h"
#include "settings/remote/RemoteMessageParts.h"
#include "settings/remote/RemoteProgram.h"
#include "settings/window/Form_SetDev.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/DeviceSettingsWrite.h"
#include "state/FileNameList.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/RemoteMessage.h"
#include "storage/Configuration.h"
#include "storage/MainCaption.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsResets.h"
#include "support/FileDialogUser.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"
#include "support/WaitUntil.h"
#include "views/Fgraph.h"
#include "views/Form_parammeter.h"
#include "views/Form_timediagr.h"
#include "views/GraphHost.h"
#include "views/ParamGridCells.h"
#include "views/Setting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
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
    Stop,
    BarSwitched,
    GraphMasksSet,
    GraphMasksCleared,
    WeightingChosen,
    OptionsInScenario,
    LinkLed,
    MasterRunning,
    ControlEditedLinkLed,
    MasterPageEdited,
    SelectivePageEdited,
    PeerStartsMasterF,
    PeerStartsMasterL,
    GraphScaleSet,
    LineColourSet,
    ProtocolSwitched,
    TimeDiagramSwitched,
    TextWindowSwitched,
    MaskScaled,
    MaskShifted,
    PointLineDeleted
};
enum class End { None, Close, Stop, LineBroken, WaitRunOut, ProgramClose, ThisSideBreaks, Answered, PlayedToItsEnd };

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
                            "Stop",
                            "the bar's settings switch turned over, a norm edited, the switch turned back",
                            "a graph window's chart menu sets the graph as both masks",
                            "a graph window's chart menu clears both masks",
                            "a weighting file chosen on the meter page, applied only after the layer's end",
                            "the options dialog applied while a scenario runs",
                            "a link to a peer set up from here and failed",
                            "the frequency master running, then Stop",
                            "a control frequency typed, then a link set up from here and failed",
                            "the frequency master page's SIN level typed",
                            "the selective page's SIN level typed",
                            "the peer starts the frequency master here",
                            "the peer starts the level master here",
                            "a graph's Y scale set on the scale bar",
                            "a time diagram line's colour chosen",
                            "the parameter window's protocol switch turned over",
                            "the parameter window's time diagram switch turned on",
                            "the parameter window's text window switch turned on",
                            "the oscillogram's mask scaled on its bar",
                            "the oscillogram's masks shifted on its bar",
                            "a graph point's time diagram line deleted"}[int(v)];
}
const char *Name(End v) {
    return (const char *[]){"-",
                            "close",
                            "Stop",
                            "the line broken",
                            "the wait run out",
                            "the program's close",
                            "\"Разорвать соединение\"",
                            "the question answered yes",
                            "played past its end, then closed"}[int(v)];
}

// The settings each source holds, told apart by every value the rows look at: the signal-to-noise row's
// lower norm and its switch, the mask file of a row judged by masks, the weighting file, the SIN
// generator's frequency, the meter's cable velocity, and the program's automatic window change and
// automatic protocol, which a pairing sets to 1 and 0, the phasogram's reference frequency, and the first
// frequency of the remote link's control multitone, which a pairing's first record carries.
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
    // The upper mask of the row judged by masks, which no configuration here sets.
    std::string UpperMask = "none";
    float ControlF1 = 40.625f;
    // The SIN levels of the frequency master's page and of the selective page, which every configuration here
    // holds alike: each page stores an edit as it is typed.
    float MasterSin = -10;
    float SelectiveSin = -10;
    // The meter's averaging interval, and the analysis of the two masters' curve rows (bit 0 the frequency
    // master's, bit 1 the level master's), which a master run lends for its time.
    int Averaging = 0;
    int CurveRows = 3;
    // The Y scale's top of the graph of the row judged by masks.
    float YMax = 11;
    // The signal-to-noise row's view: the colour of its time diagram line, and its protocol, time diagram and
    // text window switches. A peer's rows carry the protocol switch alone; a recording's leave the switches as
    // they are in force.
    int32_t Colour = 0x0000FF;
    int Protocol = 1;
    int TimeDiagram = 0;
    int TextWindow = 0;
    // The scale of the oscillogram's lower mask (NOISE), which every configuration here holds at 100 %, and the
    // analysis of the curve row whose graph's point a time diagram draws, on in every configuration here.
    int ScopeScale = 100;
    int PointAnalyse = 1;
    // The fields of the record that the connection type's interlocks set and the sources here tell apart: the
    // impedances and the meter's high-ohm flag. On the connection types here (3, 7) the meter stands apart from the
    // generator's impedance, as a load keeps it, and its high-ohm flag is on.
    float GenImpedance = 135;
    float MeterImpedance = 150;
    int MeterHigh = 1;
    bool operator==(const Named &) const = default;
};
const Named Users{"user", 30, 1, "user", "user", 1.5f, 120, 0, 1, 0.06f};
const Named Recordings = [] {
    Named n{"rec", 100, 0, "rec", "rec", 10, 200, 1, 0, 0.1f};
    n.GenImpedance = 120;
    n.MeterImpedance = 100;
    n.YMax = 22;
    n.Colour = 0x00FF00;
    n.Protocol = 0;
    return n;
}();
const Named Peers = [] {
    Named n{"peer", 70, 0, "peer", "peer", 3, 180, 1, 0, 0.15f, "none", 80.625f};
    n.GenImpedance = 600;
    n.MeterImpedance = 600;
    // The peer's meter settings take the generator off the line here (type 2), which releases the meter's flag.
    n.MeterHigh = 0;
    n.Averaging = 5;
    // The frequency master's curve row is the row judged by masks, which every configuration here analyses.
    n.CurveRows = 1;
    n.YMax = 33;
    n.Colour = 0xFF00FF;
    n.Protocol = 0;
    return n;
}();
const Named Files = [] {
    Named n{"file", 40, 0, "file", "file", 2, 100, 1, 1, 0.2f};
    n.GenImpedance = 100;
    n.MeterImpedance = 120;
    n.YMax = 44;
    n.Colour = 0xFFFF00;
    n.Protocol = 0;
    return n;
}();
// The fields of `from`'s record that the interlocks may set, in `to`.
void CopyRecordInterlocked(Named &to, const Named &from) {
    to.GenImpedance = from.GenImpedance;
    to.MeterImpedance = from.MeterImpedance;
    to.MeterHigh = from.MeterHigh;
}

// The file of keys missing holds the file's but the SIN frequency, the signal-to-noise norm and the
// cable velocity: those stay the user's.
const Named PartFile = [] {
    Named n{
        "part",       Users.Snr, 0, "file", "file", Users.SinF, Users.Velocity, Files.AutoWindows, Files.AutoProtocol,
        Files.Phasing};
    n.YMax = Files.YMax;
    n.Colour = Files.Colour;
    n.Protocol = Files.Protocol;
    CopyRecordInterlocked(n, Files);
    return n;
}();
// The colour a time diagram's line is given (0x00BBGGRR).
constexpr int32_t ChosenColour = 0x3070A0;
// The scale the oscillogram's bar gives its masks, in percent.
constexpr int EditedScopeScale = 50;
// The oscillogram's row of the NOISE table, judged by masks of the oscillogram's slot, and the graph kind of the
// SIN row whose point a time diagram draws (the selective levels).
constexpr int32_t NoiseKind = 5;
constexpr int PointGraphKind = 1;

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
// The band the peer analyses, in kHz.
constexpr float PeersBandF0 = 1.25f;
constexpr float PeersBandF1 = 200;
constexpr float EditedVelocity = 250;
constexpr float EditedSinF = 5;
constexpr float EditedPhasing = 0.25f;
// On the control band's grid (SampleRate / 1024 + k SampleRate / 128), as the edit snaps it.
constexpr float EditedControlF1 = 100.625f;
constexpr float EditedPageSin = -20;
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
               << n.AutoWindows << " protocol " << n.AutoProtocol << " phasogram " << n.Phasing << " kHz upper mask "
               << n.UpperMask << " control " << n.ControlF1 << " kHz master SIN " << n.MasterSin << " selective SIN "
               << n.SelectiveSin << " dBm0 averaging " << n.Averaging << " s curve rows " << n.CurveRows << " Y max "
               << n.YMax << " colour " << n.Colour << " protocol switch " << n.Protocol << " time diagram "
               << n.TimeDiagram << " text window " << n.TextWindow << " oscillogram's mask at " << n.ScopeScale
               << " % point's row analysed " << n.PointAnalyse << " generator " << n.GenImpedance << " Ohm meter "
               << n.MeterImpedance << " Ohm high " << n.MeterHigh << "}";
}

// The stem of a mask or weighting file name ("user" of ".../user.9sf;"), or "none".
std::string Stem(const QString &names) {
    const QString first = names.section(u';', 0, 0);
    return first.isEmpty() ? "none" : QFileInfo(first).completeBaseName().toStdString();
}

// A mask as a row names it and as it judges: its stem where both agree, else both told.
std::string MaskSeen(const std::string &named, const std::string &judging) {
    return named == judging ? named : named + "|judging " + judging;
}

ParamDescriptor &SinRow(int32_t i) {
    return ParameterTableOf(1).Rows[i];
}

// The row of the NOISE table that the oscillogram's masks judge.
ParamDescriptor &ScopeRow() {
    const ParameterTable noise = ParameterTableOf(NoiseKind);
    for (int32_t i = 0; i < noise.RowCount; ++i)
        if (noise.Rows[i].GraphKind == 0)
            return noise.Rows[i];
    return noise.Rows[0];
}

// The SIN row whose curve a master's graph kind (18, 19) draws; -1 for none.
int32_t CurveRowOf(int graphKind) {
    const ParameterTable sin = ParameterTableOf(1);
    for (int32_t i = 0; i < sin.RowCount; ++i)
        if (&sin.Rows[i].Settings == GraphParamSettings[graphKind][1])
            return i;
    return -1;
}

class SettingsLayersTest : public PlaybackDemoTest {
protected:
    void SetUp() override {
        PlaybackDemoTest::SetUp();
        WindowFactories.MeasPar = installed.MeasPar;
        WindowFactories.SetDev = installed.SetDev;
        WindowFactories.Settings = installed.Settings;
        WindowFactories.TimeDiagram = installed.TimeDiagram;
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

    // A configuration holding `n`, written from the program's own save and completed with the mask and
    // weighting files it names.
    void WriteConfiguration(const Named &n, int level, int16_t type = ConnectionType) {
        WritableDeviceSettings().ConnectionType = type;
        WritableDeviceSettings().PhasogramRef = n.Phasing;
        WritableDeviceSettings().Sin.F1 = n.SinF;
        WritableDeviceSettings().CableVelocity = n.Velocity;
        WritableDeviceSettings().ControlF1 = n.ControlF1;
        WritableDeviceSettings().MasterF.SinValue = n.MasterSin;
        WritableDeviceSettings().Mirvak.SinLevel = n.SelectiveSin;
        WritableDeviceSettings().AveragingInterval = n.Averaging;
        WritableDeviceSettings().GenImpedance = n.GenImpedance;
        WritableDeviceSettings().MeterImpedance = n.MeterImpedance;
        WritableDeviceSettings().MeterHighImpedance = uint8_t(n.MeterHigh);
        WritableRowSettings(SinRow(CurveRowOf(18))).Analyse = uint8_t(n.CurveRows & 1);
        WritableRowSettings(SinRow(CurveRowOf(19))).Analyse = uint8_t(n.CurveRows >> 1 & 1);
        WritableRowSettings(SinRow(maskRow)).YScaleMax = n.YMax;
        WritableRowSettings(SinRow(pointRow)).Analyse = uint8_t(n.PointAnalyse);
        ParamSettings &snr = WritableRowSettings(SinRow(snrRow));
        snr.Colour = n.Colour;
        snr.Protocol = uint8_t(n.Protocol);
        snr.TimeDiagram = uint8_t(n.TimeDiagram);
        snr.TextWindow = uint8_t(n.TextWindow);
        snr.LowerNorm = n.Snr;
        snr.ApplyLower = uint8_t(n.SnrSwitch);
        WritableProgramSettings().AutoWindowChange = int16_t(n.AutoWindows);
        WritableProgramSettings().AutoProtocol = int16_t(n.AutoProtocol);
        const QString file = ConfigOf(n);
        ASSERT_TRUE(SaveConfiguration(file, false));
        const QString weighting = dir.path(QStringLiteral("Masks/%1.9wf").arg(QString::fromStdString(n.Weighting)));
        WriteTestFile(weighting, "0.3 " + QByteArray::number(level) + "\n3.4 2\n");
        const QString mask = dir.path(QStringLiteral("Masks/%1.9sf").arg(QString::fromStdString(n.Mask)));
        WriteTestFile(mask, QStringLiteral("0 %1\n100000 %1\n").arg(level).toLatin1());
        TMemIniFile ini(file);
        ini.WriteString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), weighting);
        WriteLowerMaskKeys(ini, QStringLiteral("Настройка параметров SIN"), SinRow(maskRow), mask);
        // The oscillogram's lower mask under a NOISE signal.
        const QString scope = dir.path(QStringLiteral("Masks/%1.9vt").arg(QString::fromStdString(n.Mask)));
        WriteTestFile(scope, "0 2\n100000 2\n");
        WriteLowerMaskKeys(ini, QStringLiteral("Настройка параметров ШУМ"), ScopeRow(), scope, n.ScopeScale);
        ini.UpdateFile();
    }

    // What is in force now, by the values that tell the sources apart.
    Named InForce(bool closed = false) {
        const ParamSettings &snr = SinRow(snrRow).Settings;
        const ParamDescriptor &masked = SinRow(maskRow);
        const TMASK *mask = GetActiveMask(masked.MaskSlot, MaskLowerSide);
        const TMASK *upper = GetActiveMask(masked.MaskSlot, MaskUpperSide);
        // A mask judges exactly where its row names it and its switch is on.
        const std::string named = Stem(MaskNameAt(masked.Settings->LowerMaskName));
        const std::string judging = mask ? Stem(mask->Names.join(u';')) : "none";
        const std::string upperNamed = Stem(MaskNameAt(masked.Settings->UpperMaskName));
        const std::string weighting =
            WeightingCurve.Count > 0 || closed ? Stem(FileNameList.value(DeviceSettings->WeightingIndex)) : "none";
        Named n{"",
                snr.LowerNorm,
                snr.ApplyLower,
                MaskSeen(named, judging),
                weighting,
                DeviceSettings->Sin.F1,
                DeviceSettings->CableVelocity,
                ProgramSettings.AutoWindowChange,
                ProgramSettings.AutoProtocol,
                DeviceSettings->PhasogramRef,
                MaskSeen(upperNamed, upper ? Stem(upper->Names.join(u';')) : "none"),
                DeviceSettings->ControlF1,
                DeviceSettings->MasterF.SinValue,
                DeviceSettings->Mirvak.SinLevel,
                DeviceSettings->AveragingInterval,
                SinRow(CurveRowOf(18)).Settings->Analyse | SinRow(CurveRowOf(19)).Settings->Analyse << 1,
                masked.Settings->YScaleMax,
                snr.Colour,
                snr.Protocol,
                snr.TimeDiagram,
                snr.TextWindow};
        const TMASK *scope = SlotMask(ScopeRow().MaskSlot, MaskLowerSide);
        n.ScopeScale = scope ? scope->Scale : 0;
        n.PointAnalyse = SinRow(pointRow).Settings->Analyse;
        const TDeviceSettings &s = *DeviceSettings;
        n.GenImpedance = s.GenImpedance;
        n.MeterImpedance = s.MeterImpedance;
        n.MeterHigh = s.MeterHighImpedance;
        return n;
    }

    // What default1.cfg holds, by the same values; nullopt without the file.
    std::optional<Named> Saved() {
        if (!QFileInfo::exists(DefaultConfig()))
            return std::nullopt;
        TMemIniFile ini(DefaultConfig());
        const QString section = QStringLiteral("Настройка параметров SIN");
        const QString snr = QStringLiteral("Сигн/шум,дБ");
        const QString masked = QString::fromUtf8(SinRow(maskRow).Caption).remove(u'\n');
        // A mask judges where the row analyses and its norm's switch is on.
        const auto mask = [&](const QString &side, bool allowed) {
            const std::string named =
                Stem(ini.ReadString(section, masked + QStringLiteral(" Имя шаблона ") + side + "#1", {}));
            const bool on = allowed &&
                            ini.ReadString(section, masked + QStringLiteral(" Анализ параметра"), {}) == "1" &&
                            ini.ReadString(section, masked + QStringLiteral(" Норма ") + side.trimmed(), {}) == "1";
            return MaskSeen(named, on ? named : "none");
        };
        Named saved{
            "",
            ini.ReadString(section, snr + QStringLiteral(" Значение нормы снизу"), {}).toFloat(),
            ini.ReadString(section, snr + QStringLiteral(" Норма снизу"), {}).toInt(),
            mask(QStringLiteral("снизу "), SinRow(maskRow).LowerNormAllowed),
            Stem(ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Взвешивающая характеристика"), {})),
            ini.ReadString(QStringLiteral("Генератор"), QStringLiteral("SIN частота,кГц"), {}).toFloat(),
            ini.ReadString(QStringLiteral("Измеритель"), VelocityKey.toString(), {}).toFloat(),
            ini.ReadString(Options.toString(), QStringLiteral("Автоматическая смена окон"), {}).toInt(),
            ini.ReadString(Options.toString(), QStringLiteral("Автозапись протокола"), {}).toInt(),
            ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Фазограмма - Опорная частота"), {}).toFloat()};
        saved.UpperMask = mask(QStringLiteral("сверху "), SinRow(maskRow).UpperNormAllowed);
        const QString remote = QStringLiteral("Управление удаленным R9");
        saved.ControlF1 = ini.ReadString(remote, QStringLiteral("КМЧС частота1,кГц"), {}).toFloat();
        saved.MasterSin =
            ini.ReadString(QStringLiteral("Мастер частоты"), QStringLiteral("SIN уровень,дБм0"), {}).toFloat();
        saved.SelectiveSin = ini.ReadString(QStringLiteral("Мирвак"), QStringLiteral("SIN уровень,дБм0"), {}).toFloat();
        saved.Averaging =
            ini.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"), {}).toInt();
        const auto analysed = [&](int graphKind) {
            const QString caption = QString::fromUtf8(SinRow(CurveRowOf(graphKind)).Caption).remove(u'\n');
            return ini.ReadString(section, caption + QStringLiteral(" Анализ параметра"), {}).toInt();
        };
        saved.CurveRows = analysed(18) | analysed(19) << 1;
        saved.YMax = ini.ReadString(section, masked + QStringLiteral(" Текущий масштаб по Y: максимум"), {}).toFloat();
        saved.Colour =
            ini.ReadString(section, snr + QStringLiteral(" Цвет параметра во временной диаграмме"), {}).toInt();
        saved.Protocol = ini.ReadString(section, snr + QStringLiteral(" Протокол"), {}).toInt();
        saved.TimeDiagram = ini.ReadString(section, snr + QStringLiteral(" Временная диаграмма"), {}).toInt();
        saved.TextWindow = ini.ReadString(section, snr + QStringLiteral(" Текстовое окно"), {}).toInt();
        saved.ScopeScale = ini.ReadString(QStringLiteral("Настройка параметров ШУМ"),
                                          QString::fromUtf8(ScopeRow().Caption).remove(u'\n') +
                                              QStringLiteral(" Масштаб шаблона снизу"),
                                          {})
                               .toInt();
        const QString point = QString::fromUtf8(SinRow(pointRow).Caption).remove(u'\n');
        saved.PointAnalyse = ini.ReadString(section, point + QStringLiteral(" Анализ параметра"), {}).toInt();
        const auto number = [&ini](const char *section, const char *key) {
            return ini.ReadString(QString::fromUtf8(section), QString::fromUtf8(key), {}).toFloat();
        };
        saved.GenImpedance = number("Генератор", "Импеданс,Ом");
        saved.MeterImpedance = number("Измеритель", "Импеданс,Ом");
        saved.MeterHigh = int(number("Измеритель", "Импеданс высокоомно"));
        return saved;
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

    // The configurations, the recording made with the recording's in force, and the peer's messages; then
    // a fresh program for the rows.
    void Prepare() {
        TMainForm &form = StartSinDemo();
        snrRow = SnrRow();
        maskRow = LowerMaskRow();
        pointRow = FindRow([](const ParamDescriptor &r) { return r.GraphKind == PointGraphKind; });
        ASSERT_GE(snrRow, 0);
        ASSERT_GE(maskRow, 0);
        ASSERT_GE(pointRow, 0);
        ASSERT_GE(ScopeRow().MaskSlot, 0);
        ASSERT_EQ(ScopeRow().GraphKind, 0);
        int level = -10;
        for (const Named *n : {&Users, &Recordings, &Peers, &Files})
            WriteConfiguration(*n, level -= 10);
        WritePartConfiguration();
        WriteTestFile(dir.path(QStringLiteral("Masks/graph.9sf")), "0 -95\n100000 -95\n");
        WriteTestFile(dir.path(QStringLiteral("Masks/chosen.9wf")), "0.3 -5\n3.4 2\n");
        ASSERT_GE(CurveRowOf(18), 0);
        ASSERT_GE(CurveRowOf(19), 0);
        ASSERT_TRUE(LoadConfiguration(ConfigOf(Peers)));
        // The peer analyses a band of its own, which its pairing puts in force here (a load's interlocks give the
        // whole range): the signal's recognition moves with it while a dialog of this side is open.
        WritableDeviceSettings().BandF0 = PeersBandF0;
        WritableDeviceSettings().BandF1 = PeersBandF1;
        // The peer's own connection puts its meter high-ohmic.
        Named peers = Seen(Peers);
        peers.MeterHigh = 1;
        ASSERT_EQ(InForce(), peers);
        pairing = PeerMessageOf({Sync_R, G9_Change_R, Sin_R, ChangeM9_R, ParamSettings_R});
        letGo = PeerMessageOf({Break_R});
        // The peer's remote start of a master timed by itself with this side's SIN on: its timers step
        // the generator and the meter here.
        for (MasterBlock *master : {&WritableDeviceSettings().MasterF, &WritableDeviceSettings().MasterL}) {
            master->AutoByTime = 1;
            master->RemoteSinOn = 1;
        }
        peerMasterF = PeerMessageOf({masterF_R});
        peerMasterL = PeerMessageOf({masterL_R});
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

    // Types `value` into a page's edit that stores as it is typed, and ends it by Enter; false where the page
    // locks it.
    static bool TypeOnPage(TMainForm &form, const char *field, double value) {
        form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
        auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
        EXPECT_NE(settings, nullptr);
        const auto closed = qScopeGuard([settings] { delete settings; });
        auto *edit = settings ? settings->template findChild<TZeltCSpinEdit *>(QLatin1String(field)) : nullptr;
        EXPECT_NE(edit, nullptr) << field;
        if (!edit || !edit->isEnabled())
            return false;
        edit->SetValue(value);
        const QPointer<TZeltCSpinEdit> typed(edit);
        QTest::keyClick(edit, Qt::Key_Return);
        // The page shows what is in force: the user's with the edit, once a pairing has ended.
        if (typed)
            EXPECT_EQ(typed->GetValue(), value) << field;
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
            const QPointer<TForm_MeasPar> window(params);
            params->SpinEdit()->SetValue(EditedNorm);
            if (window)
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
        case Action::BarSwitched: {
            auto *bar = qobject_cast<TPlayForm *>(PlayForm.data());
            EXPECT_NE(bar, nullptr);
            if (!bar)
                return false;
            bar->Button_Param->click();
            const bool edited = Act(form, Action::NormEdited);
            bar->Button_Param->click();
            return edited;
        }
        case Action::GraphMasksSet:
        case Action::GraphMasksCleared: {
            TForm_Graphic *graph = OpenMaskRowGraph(form);
            if (!graph)
                return false;
            // The window goes with the row: an open one would be saved among the open windows.
            const auto closed = qScopeGuard([graph] { delete graph; });
            graph->PopupMenu_ChartPopup();
            const bool set = action == Action::GraphMasksSet;
            QAction *lower = set ? graph->N_SetAsMaskDn : graph->N_ClearMaskDn;
            const bool offered = lower->isEnabled();
            for (int side : {MaskUpperSide, MaskLowerSide}) {
                // A pairing the first command broke recognises the signal anew.
                SignalKind = 1;
                // The menu's set writes the graph into a mask file first, then sets the mask from it.
                if (set)
                    graph->SetMaskFromFile(side, dir.path(QStringLiteral("Masks/graph.9sf")));
                else
                    graph->ClearMaskSide(side);
            }
            return offered;
        }
        case Action::WeightingChosen: {
            form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
            auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
            EXPECT_NE(settings, nullptr);
            auto *open = settings ? settings->findChild<QAbstractButton *>(QStringLiteral("Button_OpenFile")) : nullptr;
            EXPECT_NE(open, nullptr);
            if (!open || !open->isEnabled())
                return false;
            // The page's file dialog answered as a user does: the name typed, Enter pressed.
            QTimer answer;
            bool answered = false;
            QObject::connect(&answer, &QTimer::timeout, [this, &answered] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog || answered)
                    return;
                answered = true;
                // A dialog the user could not end fails the row rather than hang it.
                const bool ended =
                    TypeAndEndFileDialog(*dialog, dir.path(QStringLiteral("Masks/chosen.9wf")), DialogEnd::Enter);
                EXPECT_TRUE(ended) << "the file dialog keeps the keyboard while the pairing arranges the windows";
                if (!ended)
                    dialog->reject();
            });
            answer.start(20);
            open->click();
            EXPECT_TRUE(answered) << "the file dialog came";
            return true;
        }
        case Action::OptionsInScenario: {
            // A scenario runs: its run holds the automatic options off, as its run locks do.
            ProgramSettingsHost.ScenarioRunning = [] { return true; };
            HoldAutomaticOptions(true);
            EXPECT_FALSE(AutoWindowChangeInForce());
            EXPECT_FALSE(AutoProtocolInForce());
            form.findChild<QAction *>(QStringLiteral("N_AnyOpt"))->trigger();
            auto *options = qobject_cast<TForm_Settings *>(Form_Settings.data());
            EXPECT_NE(options, nullptr);
            if (options) {
                const auto closed = qScopeGuard([] { delete Form_Settings.data(); });
                EXPECT_FALSE(options->findChild<QCheckBox *>(QStringLiteral("CB_AutoChangeForm"))->isEnabled());
                options->findChild<QAbstractButton *>(QStringLiteral("BitBtn1"))->click();
            }
            ProgramSettingsHost.ScenarioRunning = {};
            HoldAutomaticOptions(false);
            return true;
        }
        case Action::LinkLed:
        case Action::ControlEditedLinkLed: {
            form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
            auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
            EXPECT_NE(settings, nullptr);
            if (!settings)
                return false;
            const auto closed = qScopeGuard([settings] { delete settings; });
            // "Установить соединение" is offered from the settings window's remote group.
            const bool offered = settings->findChild<QWidget *>(QStringLiteral("GB_RemoteControl"))->isEnabled();
            if (!offered)
                return false;
            if (action == Action::ControlEditedLinkLed) {
                auto *f1 = settings->findChild<TZeltCSpinEdit *>(QStringLiteral("Edit_CONNECT_F1"));
                EXPECT_NE(f1, nullptr);
                if (!f1)
                    return false;
                f1->SetValue(EditedControlF1);
            }
            settings->Button_CONNECTClick();
            EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 1) << "this side leads the link";
            EXPECT_FALSE(AutoWindowChangeInForce()) << "no automatic window change while this side leads";
            // The pairing list never reaches a peer.
            RemoteMessageFailed();
            RunOwnProgram();
            DropRemoteMessages();
            EXPECT_LE(ValueOf(DeviceSettings->ConnectState), 0) << "the link failed";
            EXPECT_EQ(AutoWindowChangeInForce(), ProgramSettings.AutoWindowChange != 0) << "the option in force again";
            return true;
        }
        case Action::MasterRunning:
            Stop(form);
            return true;
        case Action::PeerStartsMasterF:
        case Action::PeerStartsMasterL: {
            const bool frequency = action == Action::PeerStartsMasterF;
            PeerMessageArrives(frequency ? peerMasterF : peerMasterL);
            const MasterBlock &master = frequency ? DeviceSettings->MasterF : DeviceSettings->MasterL;
            EXPECT_GT(ValueOf(master.State), 0) << "the peer's master runs here";
            EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), 0) << "it measures without averaging";
            return master.State > 0;
        }
        case Action::GraphScaleSet: {
            TForm_Graphic *graph = OpenMaskRowGraph(form);
            if (!graph)
                return false;
            const auto closed = qScopeGuard([graph] { delete graph; });
            // The scale bar's button that gives the axis its whole range, which the bar stores as the row's.
            form.ScaleChart(1, *graph->Chart1, 1, graph);
            scaled = float(graph->Chart1->LeftAxis().Maximum());
            EXPECT_EQ(scaled, float(SinRow(maskRow).MaxValue)) << "the whole range";
            return true;
        }
        case Action::LineColourSet:
            return ChooseLineColour(form);
        case Action::ProtocolSwitched:
        case Action::TimeDiagramSwitched:
        case Action::TextWindowSwitched: {
            TForm_MeasPar *params = Params(form);
            EXPECT_NE(params, nullptr);
            const int column = action == Action::ProtocolSwitched      ? ColProtocol
                               : action == Action::TimeDiagramSwitched ? ColTimeDiagram
                                                                       : ColTextWindow;
            QWidget *box = params ? params->CheckBoxAt(column, snrRow + 1) : nullptr;
            EXPECT_NE(box, nullptr);
            if (!box || !box->isEnabled())
                return false;
            params->CBoxClick(column, snrRow + 1);
            // The main window with the parameter window as the click left it, for a look by eye.
            SaveScreenshot(form, QStringLiteral("layers_row_switch_%1").arg(column));
            return true;
        }
        case Action::MaskScaled:
        case Action::MaskShifted:
            return EditScopeMasks(form, action == Action::MaskScaled);
        case Action::PointLineDeleted:
            return DeletePointLine(form);
        case Action::MasterPageEdited:
            return TypeOnPage(form, "Edit_SIN_masterF_L", EditedPageSin);
        case Action::SelectivePageEdited:
            return TypeOnPage(form, "Edit_SIN_Mirvak_L", EditedPageSin);
        }
        return false;
    }

    // The signal-to-noise row's time diagram switched on in the parameter window, which draws its line in the
    // time diagram of its unit; the line's item of the diagram's chart menu gives it ChosenColour, and the
    // switch goes off again. False where a step is not offered.
    bool ChooseLineColour(TMainForm &form) {
        TForm_MeasPar *params = Params(form);
        QWidget *box = params ? params->CheckBoxAt(ColTimeDiagram, snrRow + 1) : nullptr;
        if (!box || !box->isEnabled())
            return false;
        QAction *item = SwitchOnLineColourItem(params, snrRow).Item;
        if (item) {
            const auto kept = GraphHost.EditSeriesColour;
            GraphHost.EditSeriesColour = [](QWidget *, int, const std::function<TChartSeries *()> &series) {
                series()->SetColor(WinColor(ChosenColour));
                return true;
            };
            item->trigger();
            GraphHost.EditSeriesColour = kept;
        }
        params->CBoxClick(ColTimeDiagram, snrRow + 1);
        return item != nullptr;
    }

    // The oscillogram's window under a NOISE signal, whose bar scales its masks to EditedScopeScale or shifts them
    // one step right; false where the bar is not offered. The demonstration's SIN blocks are held back meanwhile:
    // one recognised would take the signal the window judges by back to SIN.
    bool EditScopeMasks(TMainForm &form, bool scale) {
        auto deliver = Emulator ? std::exchange(Emulator->OnAdcArray, {}) : decltype(Emulator->OnAdcArray)();
        if (Emulator)
            Emulator->OnAdcArray = [](TEmulator *, const int16_t *, uint32_t, uint32_t) {};
        const int kind = std::exchange(SignalKind, NoiseKind);
        const auto held = qScopeGuard([&deliver, kind] {
            if (Emulator && deliver)
                Emulator->OnAdcArray = deliver;
            SignalKind = kind;
        });
        TForm_Graphic *scope = OpenGraph(form, 0);
        EXPECT_NE(scope, nullptr);
        if (!scope)
            return false;
        const auto closed = qScopeGuard([scope] { delete scope; });
        EXPECT_TRUE(scope->ScrollMask_Panel->isVisibleTo(scope)) << "the oscillogram's masks judge";
        // The window with its bar as the user finds it, for a look by eye.
        SaveScreenshot(*scope, QStringLiteral("layers_scope_bar_%1").arg(int(SettingsLayer())));
        if (!scope->ScrollMask_Panel->isVisibleTo(scope) || !scope->ScrollMask_Panel->isEnabled())
            return false;
        if (scale)
            scope->Edit_ScaleMask->setValue(EditedScopeScale);
        else
            QTest::mouseClick(scope->SBtn_Right, Qt::LeftButton);
        const TMASK *mask = scope->BoundMask(MaskLowerSide);
        EXPECT_NE(mask, nullptr) << "the oscillogram judged by the user's mask";
        if (mask && scale) {
            EXPECT_EQ(mask->Scale, EditedScopeScale);
            EXPECT_EQ(scope->Edit_ScaleMask->value(), EditedScopeScale) << "the bar shows the scale in force";
        }
        shiftedX = mask && !mask->Points.empty() ? double(mask->Points.front().x) : -1;
        if (!scale)
            EXPECT_GT(shiftedX, 0) << "the mask moved right";
        return true;
    }

    // A value cell of the selective levels' graph exported to a time diagram by the table's Ctrl-click; the line
    // it draws is deleted by the diagram's legend menu. False where a step is not offered.
    bool DeletePointLine(TMainForm &form) {
        SignalKind = 1;
        // The value table is shown at every spectrum step.
        const int minStep = std::exchange(SpectrumTableMinStep, 0);
        const auto kept = qScopeGuard([minStep] { SpectrumTableMinStep = minStep; });
        TForm_Graphic *graph = OpenGraph(form, PointGraphKind);
        EXPECT_NE(graph, nullptr);
        if (!graph)
            return false;
        const auto closed = qScopeGuard([graph] { delete graph; });
        // The window draws the curve in force once it is on screen.
        QModelIndex cell;
        const QAbstractItemModel *model = graph->Table1->model();
        const bool shown = WaitUntil([&] {
            graph->RedrawGraph();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    if (graph->ValueTable().PointOfCell(c, r + 1) >= 0) {
                        cell = model->index(r, c);
                        return true;
                    }
            return false;
        });
        EXPECT_TRUE(shown) << "the graph shows values";
        if (!shown)
            return false;
        graph->Table1->scrollTo(cell);
        QTest::mouseClick(graph->Table1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          graph->Table1->visualRect(cell).center());
        auto *diagram =
            qobject_cast<TForm_TimeDiagram *>(TimeDiagramWindows[std::size_t(SinRow(pointRow).UnitGroup)].data());
        EXPECT_NE(diagram, nullptr) << "the point's line is drawn";
        if (!diagram)
            return false;
        EXPECT_EQ(diagram->Menu_Delete->actions().size(), 1) << "the point's line alone";
        if (diagram->Menu_Delete->actions().isEmpty())
            return false;
        diagram->Menu_Delete->actions().first()->trigger();
        EXPECT_TRUE(diagram->Menu_Delete->actions().isEmpty()) << "the line is gone";
        return true;
    }

    // `n` with the view of a row that `action` sets; nothing for another action.
    void SetView(Named &n, Action action) const {
        switch (action) {
        case Action::GraphScaleSet:
            n.YMax = scaled;
            break;
        case Action::LineColourSet:
            n.Colour = ChosenColour;
            break;
        case Action::ProtocolSwitched:
            n.Protocol = 1 - Users.Protocol;
            break;
        case Action::TimeDiagramSwitched:
            n.TimeDiagram = 1;
            break;
        case Action::TextWindowSwitched:
            n.TextWindow = 1;
            break;
        default:
            break;
        }
    }
    static bool SetsRowView(Action action) {
        return action == Action::GraphScaleSet || action == Action::LineColourSet ||
               action == Action::ProtocolSwitched || action == Action::TimeDiagramSwitched ||
               action == Action::TextWindowSwitched;
    }

    // The graph window of the row judged by masks. It offers the row's masks once the kind it shows was
    // recognised: the SIN signal of the demonstration's generator and of the recordings.
    TForm_Graphic *OpenMaskRowGraph(TMainForm &form) {
        SignalKind = 1;
        TForm_Graphic *graph = OpenGraph(form, SinRow(maskRow).GraphKind);
        EXPECT_NE(graph, nullptr);
        return graph;
    }

    TForm_Graphic *OpenGraph(TMainForm &form, int kind) {
        const int index = form.CurrentIndex;
        TForm_Graphic *graph = PlaybackDemoTest::OpenGraph(form, kind);
        form.CurrentIndex = index;
        return graph;
    }

    // Stop; it saves default1.cfg where Start was locked (a measurement, or a playback, ran).
    // The stop's own pauses (its least length, the pause between its beeps) pass in virtual time where the row
    // runs on the real clock: a row checks what the stop leaves, never how long it took.
    void Stop(TMainForm &form) {
        savedByStop = savedByStop || !form.Button_Start->isEnabled();
        std::optional<VirtualClock> pauses;
        if (!rowInVirtualTime)
            pauses.emplace(GetTickCount());
        EXPECT_TRUE(form.StopMeasurement(QString(), false));
    }

    int snrRow = -1, maskRow = -1, pointRow = -1;
    bool savedByStop = false;
    // The row runs on a virtual clock of its own.
    bool rowInVirtualTime = false;
    // The Y scale's top the scale bar stored.
    float scaled = 0;
    // The first x of the oscillogram's mask the bar shifted, -1 without a mask.
    double shiftedX = 0;
    std::vector<uint8_t> pairing, letGo, peerMasterF, peerMasterL;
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
    const Action actions[] = {Action::Nothing,
                              Action::Load,
                              Action::PartLoad,
                              Action::NormEdited,
                              Action::MaskAttached,
                              Action::MeterEdited,
                              Action::GeneratorEdited,
                              Action::OptionsEdited,
                              Action::Stop,
                              Action::GraphMasksSet,
                              Action::GraphMasksCleared,
                              Action::WeightingChosen,
                              Action::OptionsInScenario,
                              Action::LinkLed,
                              Action::MasterRunning,
                              Action::ControlEditedLinkLed,
                              Action::MasterPageEdited,
                              Action::SelectivePageEdited,
                              Action::GraphScaleSet,
                              Action::LineColourSet,
                              Action::ProtocolSwitched,
                              Action::TimeDiagramSwitched,
                              Action::TextWindowSwitched,
                              Action::MaskScaled,
                              Action::MaskShifted,
                              Action::PointLineDeleted};
    // The options dialog switches off the automatic window change the user had on; a scenario and a link
    // led from here hold it off while they last.
    const auto on = [](Action action) {
        return action == Action::OptionsEdited || action == Action::OptionsInScenario || action == Action::LinkLed ||
               action == Action::ControlEditedLinkLed;
    };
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
    // A master the peer started here is the pairing's: it ends with the pairing, by every road, this side's
    // break and the question too, and gives back nothing of the peer's into the user's settings.
    for (Action action : {Action::Nothing, Action::PeerStartsMasterF, Action::PeerStartsMasterL})
        for (End end : {End::Close, End::Stop, End::LineBroken, End::WaitRunOut, End::ProgramClose, End::ThisSideBreaks,
                        End::Answered})
            if (action != Action::Nothing || end == End::ThisSideBreaks || end == End::Answered)
                rows.push_back({Layer::Peer, action, end, true});
    // The user's automatic window change on, which a pairing's end must not switch off.
    rows.push_back({Layer::None, Action::Nothing, End::None, true, true});
    for (End end : {End::Close, End::Stop, End::LineBroken, End::WaitRunOut, End::ProgramClose})
        rows.push_back({Layer::Peer, Action::Nothing, end, true, true});
    for (End end : {End::Close, End::ProgramClose})
        rows.push_back({Layer::PlaybackPeer, Action::Nothing, end, true, true});
    // The playback bar's "settings from the file" turned over and back while the recording plays.
    for (Layer layer : {Layer::PlaybackRecorded, Layer::PlaybackPlain, Layer::PlaybackPeer})
        for (End end : {End::Close, End::ProgramClose})
            rows.push_back({layer, Action::BarSwitched, end, layer != Layer::PlaybackPlain});
    // The phasogram's reference, a field of the recording's record that a playback without its settings
    // lets the user edit.
    for (Action action : {Action::Nothing, Action::PhasogramEdited}) {
        rows.push_back({Layer::None, action, End::None, false, false, true});
        for (End end : {End::Close, End::ProgramClose})
            rows.push_back({Layer::PlaybackPlain, action, end, false, false, true});
    }
    // A recording played past its last record, where it begins again and lays its first settings once more.
    for (Layer layer : {Layer::PlaybackRecorded, Layer::PlaybackPlain})
        rows.push_back({layer, Action::Nothing, End::PlayedToItsEnd, layer != Layer::PlaybackPlain});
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
        // Which row a crash or a hang cut, in the log.
        std::printf("settings layer row begins: %s\n", name.c_str());
        std::fflush(stdout);
        const int failuresBefore =
            ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        ++ran;
        savedByStop = false;
        rowInVirtualTime = false;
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
        WritableProgramSettings().UseRecordedSettings = row.fromFile ? 1 : 0;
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
            WritableDeviceSettings().Block.State = 0;
            WritableDeviceSettings().Sin.State = 1;
            WritableDeviceSettings().Mode |= 0x08;
            form.Button_Start->click();
            ASSERT_FALSE(form.Button_Start->isEnabled()) << "a measurement runs";
        }

        // The user's frequency master runs as the layer comes: its record is the user's.
        if (row.action == Action::MasterRunning)
            WritableDeviceSettings().MasterF.State = 1;

        // The band and the SIN level in force before the layer: a peer's master steps them while it runs, and its
        // pairing lays its own band.
        const float bandF0 = DeviceSettings->BandF0, bandF1 = DeviceSettings->BandF1;
        const float sinLevel = DeviceSettings->Sin.Level;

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
            CopyRecordInterlocked(laid, Recordings);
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
            CopyRecordInterlocked(laid, Recordings);
            // The recording's rows lay their views but the switches in force.
            if (row.layer != Layer::PlaybackPlain) {
                laid.YMax = Recordings.YMax;
                laid.Colour = Recordings.Colour;
                laid.Protocol = start.Protocol;
                laid.TimeDiagram = start.TimeDiagram;
                laid.TextWindow = start.TextWindow;
            }
        }
        if (row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer) {
            PeerMessageArrives(pairing);
            ASSERT_EQ(ValueOf(DeviceSettings->BandF0), PeersBandF0) << "the peer's band in force";
            ASSERT_EQ(ValueOf(DeviceSettings->BandF1), PeersBandF1) << "the peer's band in force";
            ASSERT_EQ(ValueOf(DeviceSettings->PeerConnectState), 1);
            // A pairing switches the automatic window change on and the automatic protocol off. The peer's
            // parameter settings carry no view of a row but the protocol switch: the Y scale, the colour and
            // the other switches stay those in force.
            const Named under = laid;
            laid = {"", Peers.Snr, 0, "peer", "peer", Peers.SinF, Peers.Velocity, 1, 0, Peers.Phasing, "none",
                    Peers.ControlF1};
            laid.Averaging = Peers.Averaging;
            laid.CurveRows = Peers.CurveRows;
            CopyRecordInterlocked(laid, Peers);
            laid.YMax = under.YMax;
            laid.Colour = under.Colour;
            laid.Protocol = Peers.Protocol;
            laid.TimeDiagram = under.TimeDiagram;
            laid.TextWindow = under.TextWindow;
        }
        ASSERT_EQ(InForce(), laid) << "the layer is in force";

        const bool peerMaster = row.action == Action::PeerStartsMasterF || row.action == Action::PeerStartsMasterL;

        // What the user does meanwhile, and what the user's settings are then.
        Named users = start;
        std::optional<VirtualClock> clock;
        // The peer's break never comes on this line: every wait for it runs out, in virtual time.
        if (row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer)
            clock.emplace();
        rowInVirtualTime = clock.has_value();
        const std::size_t boxesBefore = messages.size();
        bool done = Act(form, row.action);
        bool edited = done;
        // The questions that break a pairing the action asked.
        const auto breakQuestions =
            std::count_if(messages.begin() + std::ptrdiff_t(boxesBefore), messages.end(), [](const MessageRequest &m) {
                return m.text.startsWith(QStringLiteral("Прервать соединение"));
            });
        if (row.action == Action::BarSwitched && row.layer == Layer::PlaybackPeer) {
            // The norm editor asked to break the pairing; its end rebuilds or closes the editor's window under
            // the question, and what was typed is the user's all the same.
            done = ValueOf(DeviceSettings->PeerConnectState) == 0;
            edited = SinRow(snrRow).Settings->LowerNorm == EditedNorm;
            EXPECT_TRUE(edited) << "the norm typed once the pairing was ended";
        }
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
        // The switch turned off leaves the recording's tables laid, turned on lays them: the editors stay
        // locked; under a peer the edit asks to break the pairing first.
        if (row.action == Action::BarSwitched) {
            EXPECT_EQ(done, row.layer == Layer::PlaybackPeer) << "locked while the recording's tables lie";
        }
        if (row.action == Action::GraphMasksSet || row.action == Action::GraphMasksCleared ||
            row.action == Action::WeightingChosen) {
            EXPECT_EQ(done, !recordedPlays) << "locked exactly while a recording's settings are in force";
        }
        if (row.action == Action::LinkLed || row.action == Action::ControlEditedLinkLed) {
            EXPECT_EQ(done, !playback) << "no link is set up during a playback";
        }
        // The oscillogram's bar moves the masks in force, which are the tables': locked where their editors are,
        // asked under a peer.
        if (row.action == Action::MaskScaled || row.action == Action::MaskShifted) {
            EXPECT_EQ(done, !recordedPlays) << "locked exactly while a recording's settings are in force";
            EXPECT_EQ(breakQuestions, row.layer == Layer::Peer ? 1 : 0) << "asked to break the pairing first";
        }
        if (done && row.action == Action::MaskScaled)
            users.ScopeScale = EditedScopeScale;
        // A graph point's line goes alone: its curve row's analysis stays as the user's and the layer's are, under
        // every layer, and the pairing stays.
        if (row.action == Action::PointLineDeleted) {
            EXPECT_TRUE(done) << "offered under every layer";
            EXPECT_EQ(breakQuestions, 0) << "a line deleted asks nothing";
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
        if (edited && row.action == Action::BarSwitched)
            users.Snr = EditedNorm;
        // A link led from here takes the control frequencies the group shows and keeps them: the user's own,
        // unmoved, or the one the user typed there, a pairing's end or not.
        if (done && row.action == Action::ControlEditedLinkLed)
            users.ControlF1 = EditedControlF1;
        // A link led from here averages over 5 s at least.
        if (done && (row.action == Action::LinkLed || row.action == Action::ControlEditedLinkLed))
            users.Averaging = std::max(users.Averaging, 5);
        // The master and selective pages store each edit as typed; they are locked during a playback.
        if (row.action == Action::MasterPageEdited || row.action == Action::SelectivePageEdited) {
            EXPECT_EQ(done, !playback) << "locked exactly during a playback";
        }
        if (done && row.action == Action::MasterPageEdited)
            users.MasterSin = EditedPageSin;
        if (done && row.action == Action::SelectivePageEdited)
            users.SelectiveSin = EditedPageSin;
        if (done && row.action == Action::GraphMasksSet) {
            users.Mask = "graph";
            users.UpperMask = MaskSeen("graph", SinRow(maskRow).UpperNormAllowed ? "graph" : "none");
        }
        if (done && row.action == Action::GraphMasksCleared)
            users.Mask = MaskSeen(users.Mask, "none");
        // A row's view is the user's under every layer: in force at once, and the user's after it. The
        // protocol switch asks first to break a pairing, whose rows carry it.
        const bool viewSet = SetsRowView(row.action);
        if (viewSet) {
            EXPECT_TRUE(done) << "a row's view is the user's under every layer";
            if (done)
                SetView(users, row.action);
        }
        // Chosen, not applied: nothing changes until the page's button, after the layer's end.
        const bool inert = row.action == Action::Nothing || row.action == Action::Stop ||
                           row.action == Action::MasterRunning || row.action == Action::OptionsInScenario ||
                           row.action == Action::WeightingChosen || row.action == Action::PointLineDeleted ||
                           peerMaster;
        // Where it is in force at once: everything without a layer and once a peer has let go (every change
        // breaks the pairing first); during a playback the tables, masks and weighting of a load, and an
        // edit the playback lets through.
        const bool changes = done && !inert;
        const bool peerLays = row.layer == Layer::Peer || row.layer == Layer::PlaybackPeer;
        // Stop ends a pairing with the measurement; during a playback no measurement runs. The program's
        // options are no settings of the analyser: they leave the pairing be.
        const bool stops = row.action == Action::Stop || row.action == Action::MasterRunning;
        const bool endsPeer = peerLays && done && (!inert || stops) && row.action != Action::OptionsEdited &&
                              !(viewSet && row.action != Action::ProtocolSwitched) && !(playback && stops);
        if (row.layer == Layer::None || (row.layer == Layer::Peer && endsPeer)) {
            EXPECT_EQ(InForce(), users) << "in force at once";
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        } else if (endsPeer) {
            // The peer's end puts back the user's record, over which a load lays its tables during the
            // playback.
            Named now = users;
            now.SinF = Users.SinF;
            now.Phasing = Users.Phasing;
            CopyRecordInterlocked(now, Users);
            EXPECT_EQ(InForce(), now) << "the user's in force once the peer has let go";
            EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        } else if (row.action == Action::OptionsEdited) {
            Named now = laid;
            now.AutoWindows = 0;
            EXPECT_EQ(InForce(), now) << "the option in force at once, under the layer";
        } else if (viewSet) {
            Named now = laid;
            SetView(now, row.action);
            EXPECT_EQ(InForce(), now) << "the row's view in force at once, under the layer";
        } else if (peerMaster) {
            // The run steps the generator and lends the averaging interval and its curve's row: what is in
            // force is the peer's run's, not told here.
        } else if (playback && changes) {
            // The recording's record stays in force; what the user edited and a load's tables and meter view
            // come in.
            Named now = users;
            now.SinF = Recordings.SinF;
            CopyRecordInterlocked(now, Recordings);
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
                PeerMessageArrives(letGo);
            if (playback) {
                if (row.layer == Layer::PlaybackPeer) {
                    // The recording plays on round to its settings record, which it lays again.
                    for (int step = 0; step < 20 && DeviceSettings->Sin.F1 != Recordings.SinF; ++step)
                        ASSERT_TRUE(bar->PlayData()->Step());
                    EXPECT_EQ(ValueOf(DeviceSettings->Sin.F1), Recordings.SinF)
                        << "the recording lays its settings again";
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
        case End::Answered:
            // The break goes out while the program waits for the peer to let go, and its program (code 6)
            // runs at the transmission's end, which no instrument reports in demo mode.
            QMetaObject::invokeMethod(qApp, EndRemoteLink, Qt::QueuedConnection);
            EXPECT_TRUE(ConfirmBreakConnection());
            break;
        case End::ThisSideBreaks: {
            form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
            auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
            EXPECT_NE(settings, nullptr);
            if (!settings)
                break;
            auto *off = settings->findChild<QAbstractButton *>(QStringLiteral("Button_CONNECT_OFF"));
            EXPECT_TRUE(off && off->isEnabled());
            if (off)
                off->click();
            // The break's program (code 6) runs at the transmission's end, which no instrument reports in demo
            // mode.
            EndRemoteLink();
            break;
        }
        case End::ProgramClose:
            savedByStop = savedByStop || MeasurementRunning;
            EXPECT_TRUE(form.close());
            break;
        case End::PlayedToItsEnd: {
            bool begunAgain = false;
            for (int step = 0; step < 100 && !begunAgain; ++step) {
                const int64_t before = bar->PlayData()->Position();
                ASSERT_TRUE(bar->PlayData()->Step());
                begunAgain = bar->PlayData()->Position() < before;
            }
            EXPECT_TRUE(begunAgain) << "the recording did not begin again";
            EXPECT_EQ(InForce(), laid) << "the recording lies on";
            form.Button_PlayData->click();
            break;
        }
        }
        clock.reset();
        if (peerMaster) {
            EXPECT_EQ(ValueOf(DeviceSettings->MasterF.State), 0) << "the peer's run ended with the pairing";
            EXPECT_EQ(ValueOf(DeviceSettings->MasterL.State), 0) << "the peer's run ended with the pairing";
            // A step of a timer left running would step the user's generator and band.
            for (TRunTimer *timer : {MasterTimers().Timer_G9master, MasterTimers().Timer_M9master})
                if (timer && timer->isActive()) {
                    ADD_FAILURE() << "a master timer runs on after the pairing";
                    QMetaObject::invokeMethod(timer, "timeout");
                }
            if (row.end != End::ProgramClose) {
                EXPECT_EQ(ValueOf(DeviceSettings->BandF0), bandF0) << "the user's band";
                EXPECT_EQ(ValueOf(DeviceSettings->BandF1), bandF1) << "the user's band";
                EXPECT_EQ(ValueOf(DeviceSettings->Sin.Level), sinLevel) << "the user's SIN level";
            }
        }
        // What Stop saved at the layer's end, before the chosen weighting below was applied.
        const Named usersAtStop = users;
        // The weighting file chosen during the layer is applied now: the page held it over the layer's end.
        if (row.action == Action::WeightingChosen && done && row.end != End::ProgramClose) {
            auto *settings = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
            EXPECT_NE(settings, nullptr) << "the settings window stays open";
            if (settings) {
                const auto closed = qScopeGuard([settings] { delete settings; });
                EXPECT_EQ(settings->findChild<QLineEdit *>(QStringLiteral("Edit_FileName"))->text(),
                          QStringLiteral("chosen.9wf"));
                settings->findChild<QAbstractButton *>(QStringLiteral("Button_SetParam"))->click();
                users.Weighting = "chosen";
            }
        }
        if (Form_SetDev)
            delete Form_SetDev.data();
        EXPECT_FALSE(PlaybackOn);
        EXPECT_EQ(ValueOf(DeviceSettings->PeerConnectState), 0);
        EXPECT_EQ(SettingsLayer(), SettingsLayerKind::None);
        // The program's close frees the weighting characteristic with the analysis buffers: its name is what
        // stays. It closes the value windows too, which switches their rows' text windows off as the user's
        // close of one does, after its save.
        Named after = users;
        if (row.end == End::ProgramClose)
            after.TextWindow = 0;
        EXPECT_EQ(InForce(row.end == End::ProgramClose), after) << "the user's settings in force after the layer";
        // A shift is kept in force alone, no configuration stores it.
        if (row.action == Action::MaskShifted) {
            const TMASK *scope = SlotMask(ScopeRow().MaskSlot, MaskLowerSide);
            EXPECT_EQ(scope && !scope->Points.empty() ? scope->Points.front().x : -1.0, done ? shiftedX : 0.0)
                << "the user's oscillogram mask where the bar left it";
        }
        // The caption names the configuration last loaded or saved: Stop saves default1.cfg.
        const Named *loaded = row.action == Action::Load ? &Files : row.action == Action::PartLoad ? &PartFile : &own;
        EXPECT_EQ(form.CaptionText, MainCaptionText(savedByStop ? DefaultConfig() : ConfigOf(*loaded)));

        // What Stop saves: the Stop of a measurement during the layer or at its end, else the next one's.
        const Named &inFile = savedByStop ? usersAtStop : users;
        if (!savedByStop) {
            EXPECT_FALSE(QFileInfo::exists(DefaultConfig())) << "nothing measured, nothing saved";
            if (row.end != End::ProgramClose) {
                if (!MeasurementRunning) {
                    WritableDeviceSettings().Block.State = 0;
                    WritableDeviceSettings().Sin.State = 1;
                    WritableDeviceSettings().Mode |= 0x08;
                    form.Button_Start->click();
                }
                ASSERT_TRUE(MeasurementRunning);
                Stop(form);
            }
        }
        const std::optional<Named> saved = Saved();
        EXPECT_EQ(saved.has_value(), savedByStop);
        // The next start loads what Stop saved: the user's settings.
        if (saved && peerMaster) {
            window.reset();
            StartSinDemo();
            EXPECT_TRUE(LoadConfiguration(DefaultConfig()));
            EXPECT_EQ(InForce(), inFile) << "the user's settings after a restart";
        }
        if (saved) {
            EXPECT_EQ(*saved, inFile) << "default1.cfg holds the user's settings";
            QFile file(DefaultConfig());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = SettingsBytes(file.readAll());
            const std::string key = Text(inFile) + (row.fromFile ? "" : " off") + (row.coaxial ? " coaxial" : "");
            if (row.layer == Layer::None) {
                unlaid.emplace(key, bytes);
            } else if (const auto same = unlaid.find(key); same == unlaid.end()) {
                ADD_FAILURE() << "no row without a layer ends with " << inFile;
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

// A configuration loaded while stopped, for every connection type: both summary buttons name the impedances
// in force, which on the connection types 3 and 8 are the file's meter impedance (150 Ohm) over the generator's
// (135 Ohm) that the interlocks put there while the file is read. The summaries are drawn from the record
// each command is built from, so a command sent with another impedance would show there too.
TEST_F(SettingsLayersTest, AfterALoadWhileStoppedTheSummariesNameTheImpedancesInForce) {
    TMainForm &form = StartSinDemo();
    // The settings window open, as the user has it, follows every interlock.
    form.findChild<QAction *>(QStringLiteral("N_Meter"))->trigger();
    ASSERT_NE(Form_SetDev.data(), nullptr);
    form.StopMeasurement(QString(), false);
    for (int type = 0; type < ConnectionTypeNames.size(); ++type) {
        SCOPED_TRACE(type);
        const QString stored = dir.path(QStringLiteral("Config/type%1.cfg").arg(type));
        WritableDeviceSettings().ConnectionType = int16_t(type);
        WritableDeviceSettings().MeterImpedance = 150;
        WritableDeviceSettings().MeterHighImpedance = 0;
        WritableDeviceSettings().GenImpedance = 135;
        WritableDeviceSettings().GenLowImpedance = 0;
        ASSERT_TRUE(SaveConfiguration(stored, false));
        WritableDeviceSettings().ConnectionType = 0;
        WritableDeviceSettings().MeterImpedance = 600;
        WritableDeviceSettings().GenImpedance = 600;
        ASSERT_TRUE(LoadConfiguration(stored));
        ASSERT_EQ(ValueOf(DeviceSettings->ConnectionType), type);
        if (type == 3 || type == 8)
            EXPECT_EQ(ValueOf(DeviceSettings->MeterImpedance), 150.0f) << "the file's meter impedance";
        const QString ohm = QStringLiteral(" Ом");
        EXPECT_TRUE(form.ToolButton20->text().startsWith(FormatValue(DeviceSettings->MeterImpedance) + ohm))
            << form.ToolButton20->text().toStdString() << " with the meter at "
            << ValueOf(DeviceSettings->MeterImpedance);
        EXPECT_TRUE(form.ToolButton1->text().startsWith(FormatValue(DeviceSettings->GenImpedance) + ohm))
            << form.ToolButton1->text().toStdString() << " with the generator at "
            << ValueOf(DeviceSettings->GenImpedance);
        EXPECT_EQ(ValueOf(DeviceSettings->Mode), 0) << "the configuration's commands were issued";
    }
    delete Form_SetDev.data();
}

} // namespace
