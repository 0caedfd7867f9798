#include "storage/recording/RecordStreams.h"

#include "chartlib/Chartlib.h"
#include "engine/Calibration.h"
#include "engine/EngineBuffers.h"
#include "engine/ResultSlots.h"
#include "engine/SstResultItem.h"
#include "link/InstrumentIdent.h"
#include "link/MeterFrameStore.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "storage/SettingsSnapshot.h"
#include "storage/recording/AnalysisCarryRecord.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/ImpedanceStateRecord.h"
#include "storage/recording/RecordingFormat.h"
#include "storage/recording/RecordingServices.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

struct TRecordStream {
    std::unique_ptr<QFile> File;
    QByteArray Pending; // the record of the current step
    int32_t Offset = 0; // where the newest record of the stream starts
};

struct TRecorder {
    bool FilesOpen = false;
    bool Failed = false;
    int16_t ImpedanceStateCarried = -2; // the impedance meter's state the last settings record carried
    bool AnalysisCarryDue = true;       // the recording begins, or goes on after steps it left out
    QStringList UnkeptTold;             // the names in force its settings records cannot hold, as last told
    TRecordStream Index;
    std::array<TRecordStream, RecordStreamCount> Streams;
};

TRecorder Recorder;

template <typename T> void Append(QByteArray &out, const T &value) {
    out.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof(T)));
}

TRecordStream &StreamOf(RecordStream stream) {
    return Recorder.Streams[std::size_t(stream)];
}

// Recording ends through the main window's switch, so that its button and menu item follow.
void SwitchRecordingOff() {
    if (!RecordingOn)
        return;
    if (const auto &toggle = RecordingServices().ToggleRecording)
        toggle();
    RecordingOn = false;
}

void StopRecording(const QString &text) {
    Recorder.Failed = true;
    for (TRecordStream &stream : Recorder.Streams)
        stream.Pending.clear();
    Recorder.Index.Pending.clear();
    RecordChangeMask = 0;
    SwitchRecordingOff();
    ShowMessage(
        {text + QStringLiteral("\nЗапись результатов остановлена."), LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
}

bool Flush(TRecordStream &stream) {
    if (stream.Pending.isEmpty())
        return true;
    QFile &file = *stream.File;
    const qint64 start = file.size();
    if (!file.seek(start) || file.write(stream.Pending) != stream.Pending.size() || !file.flush()) {
        StopRecording(QStringLiteral("Ошибка записи в файл ") + file.fileName());
        return false;
    }
    stream.Offset = int32_t(start);
    stream.Pending.clear();
    return true;
}

// The settings records keep windows-1251, which the analyser's other programs read: a file name in force that it
// cannot hold leads the recording's playback to no file. The recording goes on; told once, and again when such
// names change, never by a box the measurement would wait on.
void TellUnkeptNames(const QStringList &unkept) {
    if (unkept == std::exchange(Recorder.UnkeptTold, unkept) || unkept.isEmpty())
        return;
    if (const auto &tell = RecordingServices().Tell)
        tell(QStringLiteral("Запись результатов: символов \"%1\" нет в кодировке записи (windows-1251), и ее просмотр "
                            "не найдет по имени файлы: %2")
                 .arg(CharactersNotInCp1251(unkept.join(QString())), unkept.join(QStringLiteral(", "))));
}

bool FitsOffsets(const TRecordStream &stream) {
    if (stream.File->size() + stream.Pending.size() <= MaxStreamFileSize)
        return true;
    StopRecording(QStringLiteral("Файл ") + stream.File->fileName() +
                  QStringLiteral(" достиг предельного размера 2 ГБ."));
    return false;
}

} // namespace

bool RecordFilesOpen() {
    return Recorder.FilesOpen;
}

bool RecordingFailed() {
    return Recorder.Failed;
}

std::array<QString, 8> RecordingFileNames() {
    const QString base = RecordingBaseName(InstanceNumber);
    std::array<QString, 8> names;
    names[0] = base + QLatin1String(IndexExtension);
    for (int32_t i = 0; i < RecordStreamCount; ++i)
        names[std::size_t(i) + 1] = base + QLatin1String(StreamExtensions[std::size_t(i)]);
    return names;
}

bool OpenRecordFiles() {
    const std::array<QString, 8> names = RecordingFileNames();
    Recorder = {};
    // What a recording cut off under these names left is kept first; this one is under way before its files go.
    if (!KeepCutRecording() || !MarkRecordingUnderWay()) {
        SwitchRecordingOff();
        return false;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        QFile::remove(names[i]);
        TRecordStream &stream = i == 0 ? Recorder.Index : Recorder.Streams[i - 1];
        if (!OpenFileStream(stream.File, names[i], FileOpenMode::Create, SeekOrigin::End)) {
            Recorder = {};
            EndRecordingMark();
            SwitchRecordingOff();
            return false;
        }
    }
    Recorder.FilesOpen = true;
    RecordChangeMask |= 0x6F;
    TRecordStream &set = StreamOf(StreamSet);
    set.Pending = RecordingVersionField();
    set.Pending.append(reinterpret_cast<const char *>(EepromImage), EepromImageLength);
    return Flush(set);
}

bool WriteAdcRecord() {
    const int32_t n = std::clamp(int32_t(DeviceSettings->AdcSize), 0, MaxBlockSize);
    if (EngineBuffers.AdcSampleBuffer)
        StreamOf(StreamAdc).Pending.append(reinterpret_cast<const char *>(EngineBuffers.AdcSampleBuffer),
                                           qsizetype(n) * 2);
    return true;
}

bool WriteRndRecord() {
    QByteArray &out = StreamOf(StreamRnd).Pending;
    const TMeterFrameStore &frame = MeterFrameStore;
    Append(out, frame.Kind);
    Append(out, frame.Q0);
    Append(out, frame.Q1);
    Append(out, frame.Q2);
    Append(out, frame.Q3);
    const int32_t *eventSlots = MeterFrameEventSlots(frame.Kind);
    for (int32_t i = 0; i < MeterFrameEventCount(frame.Kind); ++i)
        Append(out, ResultValue(ResultSlot(eventSlots[i])));
    return true;
}

bool WriteSstRecord() {
    Append(StreamOf(StreamSst).Pending, SstResultItem);
    return true;
}

bool WriteAstRecord() {
    const auto &state = RecordingServices().SelectiveWorkState;
    StreamOf(StreamAst).Pending.append(EncodeAstRecord(state ? state() : TAstRecord()));
    return true;
}

bool WriteSncRecord() {
    QByteArray &out = StreamOf(StreamSnc).Pending;
    Append(out, ResultValue(SlotSyncDuration));
    Append(out, ResultValue(SlotSyncEvents));
    return true;
}

bool WriteSetRecord() {
    QByteArray &out = StreamOf(StreamSet).Pending;
    QBuffer snapshot(&out);
    snapshot.open(QIODevice::WriteOnly | QIODevice::Append);
    QStringList unkept;
    if (WriteSettingsSnapshot(snapshot, *DeviceSettings, &unkept) == 0) {
        StopRecording(QStringLiteral("Настройки не помещаются в запись файла ") + StreamOf(StreamSet).File->fileName());
        return false;
    }
    snapshot.close();
    TellUnkeptNames(unkept);
    Append(out, InstrumentIdent);
    Append(out, uint8_t(RecordChangeMask & 0x10));
    const TRecordingServices &services = RecordingServices();
    Append(out, services.LevelMasterStepLevel ? services.LevelMasterStepLevel() : NoValue);
    const TDeviceSettings &s = *DeviceSettings;
    // The impedance meter's state the newest block was read with: the next block of a playback is read with it.
    if (CarriesMttsAdjustState(s.ConnectionType) && s.Mtts.State > 0) {
        out.append(EncodeImpedanceState(ImpedanceStateAtBlockStart()));
        Recorder.ImpedanceStateCarried = ImpedanceStateAtBlockStart().State;
    }
    // What the analysis of the newest block began with, where the blocks before it are not in the recording, and
    // what it holds now, after that block and whatever changed since without one (a command, a selective run's
    // items): the playback reads the block with the one and goes on with the other, as the run went on.
    if (std::exchange(Recorder.AnalysisCarryDue, false)) {
        const QByteArray atBlockStart = EncodeAnalysisCarry(AnalysisCarryAtBlockStart());
        const QByteArray inForce = EncodeAnalysisCarry(AnalysisCarryInForce());
        out.append(atBlockStart);
        if (inForce != atBlockStart)
            out.append(inForce);
    }
    return true;
}

bool WriteRemRecord() {
    const auto &block = RecordingServices().LastRemoteResultsBlock;
    const QByteArray bytes = block ? block() : QByteArray();
    QByteArray &out = StreamOf(StreamRem).Pending;
    Append(out, int32_t(bytes.size()));
    out.append(bytes);
    return true;
}

bool WriteIndexRecord() {
    for (const TRecordStream &stream : Recorder.Streams)
        if (!FitsOffsets(stream))
            return false;
    if (!FitsOffsets(Recorder.Index))
        return false;
    IndexRecord record{};
    record.Time = NowStamp;
    for (int32_t i = 0; i < RecordStreamCount; ++i) {
        TRecordStream &stream = Recorder.Streams[std::size_t(i)];
        if (!Flush(stream))
            return false;
        record.Offsets[i] = stream.Offset;
    }
    Append(Recorder.Index.Pending, record);
    if (!Flush(Recorder.Index))
        return false;
    RecordChangeMask = 0;
    return true;
}

void NoteStepLeftOut() {
    if (Recorder.FilesOpen)
        Recorder.AnalysisCarryDue = true;
}

void WriteRecordingStep() {
    // The first step of a recording, or the first after steps it left out: its settings record carries what the
    // newest block's analysis began with, and that block with it (a step of a meter frame writes none else).
    if (Recorder.AnalysisCarryDue)
        RecordChangeMask |= 0x03;
    // The impedance meter's state changed since a settings record last carried it (set from outside: the settings,
    // the status bar's wait, a calibration started; or by its own calibration): this step's record carries it.
    const TDeviceSettings &s = *DeviceSettings;
    if (CarriesMttsAdjustState(s.ConnectionType) && s.Mtts.State > 0 &&
        ImpedanceStateAtBlockStart().State != Recorder.ImpedanceStateCarried)
        RecordChangeMask |= 0x01;
    // The order in which the streams of one step are written.
    static constexpr std::pair<int32_t, bool (*)()> Writers[] = {
        {0x02, WriteAdcRecord}, {0x04, WriteRndRecord}, {0x20, WriteSstRecord}, {0x40, WriteAstRecord},
        {0x80, WriteSncRecord}, {0x01, WriteSetRecord}, {0x08, WriteRemRecord},
    };
    for (const auto &[bit, write] : Writers)
        if ((RecordChangeMask & bit) && !write())
            return;
    if (RecordChangeMask != 0)
        WriteIndexRecord();
}

void CloseRecordFiles() {
    Recorder = {};
    RecordChangeMask = 0;
    RecordingOn = false;
}
