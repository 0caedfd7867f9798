#include "storage/playback/Tr9_playdata.h"

#include "chartlib/Chartlib.h"
#include "engine/BlockProcessing.h"
#include "engine/Calibration.h"
#include "engine/EngineBuffers.h"
#include "engine/ImpedanceMeasurement.h"
#include "engine/MasterParam.h"
#include "engine/RandomEventAnalysis.h"
#include "engine/ResultSlots.h"
#include "engine/SignalKindChange.h"
#include "engine/SstParam2.h"
#include "engine/SyncMeasurement.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "engine/evaluation/ResultDispatcher.h"
#include "link/InstrumentIdent.h"
#include "link/MeterFrameStore.h"
#include "link/connection/ConnectionServices.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "storage/ServiceCall.h"
#include "storage/SettingsLayer.h"
#include "storage/SettingsSnapshotApply.h"
#include "storage/playback/PlayRecordReaders.h"
#include "storage/playback/PlaybackServices.h"
#include "storage/recording/AnalysisCarryRecord.h"
#include "storage/recording/ImpedanceStateRecord.h"
#include "storage/recording/RecordingServices.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace {

// The files in the order they are opened, as indexes of the data streams (-1 the index file), and
// whether playback needs them.
struct TPlayFile {
    int32_t Stream;
    bool Required;
};
constexpr TPlayFile PlayFiles[] = {
    {-1, true},         {StreamRnd, true},  {StreamAdc, true},  {StreamSet, true},
    {StreamRem, false}, {StreamSst, false}, {StreamAst, false}, {StreamSnc, false},
};

const char *ExtensionName(int32_t stream) {
    return stream < 0 ? IndexExtension : StreamExtensions[std::size_t(stream)];
}

bool SelectiveRunActive() {
    const int32_t state = DeviceSettings->Mirvak.RunState;
    return state == 1 || state == 2;
}

// The first read of a settings record; a larger snapshot is read again with twice as much.
constexpr int64_t SettingsRecordChunk = 1 << 20;

// A time that is no number or an offset before the start of its file: the index record is damaged.
bool IndexRecordFits(const IndexRecord &record) {
    if (!std::isfinite(record.Time))
        return false;
    for (int32_t i = 0; i < RecordStreamCount; ++i)
        if (record.Offsets[i] < 0)
            return false;
    return true;
}

} // namespace

TPlaybackServices &PlaybackServices() {
    static TPlaybackServices services;
    return services;
}

double StopAfterDuration(int32_t index) {
    static constexpr double Seconds[] = {-1, 9.5, 59.5, 299.5, 899.5};
    if (index <= 0 || index >= int32_t(std::size(Seconds)))
        return -1;
    return Seconds[index] / SecondsPerDay;
}

std::unique_ptr<TR9_PlayData> TR9_PlayData::Open(const QString &base) {
    std::unique_ptr<TR9_PlayData> data(new TR9_PlayData);
    for (const TPlayFile &file : PlayFiles) {
        // Named as the playback's check found it; where it found none, as asked, for the message.
        const QString found = RecordingFile(base, ExtensionName(file.Stream));
        const QString name = found.isEmpty() ? base + QLatin1String(ExtensionName(file.Stream)) : found;
        std::unique_ptr<QFile> &slot = data->files_[std::size_t(file.Stream + 1)];
        if (file.Required) {
            if (!OpenFileStream(slot, name, FileOpenMode::OpenReadShared, SeekOrigin::Begin))
                return nullptr;
        } else {
            slot = std::make_unique<QFile>(name);
            if (OpenRegularFileForReading(*slot, name) != 0)
                slot.reset();
        }
    }
    QByteArray header;
    QByteArray eeprom;
    QFile &set = *data->FileOf(StreamSet);
    if (!ReadRecordBytes(set, 0, SetHeaderSize, header) || !DecodeSetHeader(header, data->version_, eeprom)) {
        ShowMessage({QStringLiteral("Файл результатов повреждён: ") + set.fileName(), LoadStr(5), MsgIcon::Warning,
                     MsgButtons::Ok});
        return nullptr;
    }
    std::memcpy(EepromImage, eeprom.constData(), EepromImageLength);
    data->BeginRuns();
    return data;
}

void TR9_PlayData::BeginRuns() {
    // The recording begins as its measurement began: no master's characteristic, neither one an earlier playback
    // or its pass left nor another run's, and a recorded master or SYNC run begins where its state first reads
    // running.
    lastMasterFreqState_ = lastMasterLevState_ = lastSyncState_ = 0;
    CallService(PlaybackServices().ClearMasterGraphs);
    DeleteMasterParams();
}

TR9_PlayData::~TR9_PlayData() = default;

bool TR9_PlayData::Step() {
    if (!ReadPlayRecord())
        return false;
    ShowPlayRecord();
    return true;
}

void TR9_PlayData::RestartFromBeginning() {
    std::fill(std::begin(lastOffset_), std::end(lastOffset_), -1);
    appliedSettings_.clear();
    carriedAt_ = -1;
    carriedAfterBlock_.reset();
    lastPointCount_ = -1;
    lastSubMode_ = -1;
    DropSstGroup();
    ReleaseAllTimeSeries();
    position_ = 0;
    RestartClock = true;
    const TPlaybackServices &services = PlaybackServices();
    ResetImpedanceState();
    CallService(services.InvalidateRemoteResults);
    CallService(ConnectionServices().RecomputeAfterSettings, 0);
    BeginRuns();
}

void TR9_PlayData::ReportDamage(int32_t stream, int64_t offset) {
    damaged_ = true;
    // The next step starts again from the first record.
    position_ = IndexSize();
    ShowMessage({QStringLiteral("Файл результатов повреждён: ") + FileOf(stream)->fileName() +
                     QStringLiteral(", смещение ") + QString::number(offset) +
                     QStringLiteral(".\nПросмотр остановлен."),
                 LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
}

bool TR9_PlayData::ReadPlayRecord() {
    readFlags_ = 0;
    damaged_ = false;
    // Every step may move the impedance meter, what the analysis carries from block to block and the selective work
    // (their recorded states, a loop's reset, the block's own analysis, a selective restart): the live ones go aside
    // before the first, and again after a peer's layer that took their place has ended.
    LayOver(LaysImpedanceMeter | LaysAnalysis | LaysSelectiveWork);
    // A partial record at the end is where the recording stops.
    if (position_ + int64_t(sizeof(IndexRecord)) > IndexSize())
        RestartFromBeginning();
    IndexRecord record{};
    if (!ReadIndexRecord(*files_[0], position_, record))
        return false;
    stepPosition_ = position_;
    if (!IndexRecordFits(record)) {
        ReportDamage(-1, stepPosition_); // -1: the index file itself
        return false;
    }
    position_ += sizeof(IndexRecord);
    NowStamp = record.Time;
    using Reader = bool (TR9_PlayData::*)(int64_t);
    // The order in which one step reads the streams.
    static constexpr std::pair<int32_t, Reader> Readers[] = {
        {StreamSet, &TR9_PlayData::TakeSet}, {StreamAdc, &TR9_PlayData::TakeAdc}, {StreamRnd, &TR9_PlayData::TakeRnd},
        {StreamRem, &TR9_PlayData::TakeRem}, {StreamAst, &TR9_PlayData::TakeAst}, {StreamSst, &TR9_PlayData::TakeSst},
        {StreamSnc, &TR9_PlayData::TakeSnc},
    };
    for (const auto &[stream, read] : Readers) {
        const int32_t offset = record.Offsets[stream];
        if (!FileOf(stream) || offset == lastOffset_[stream] || NothingRecordedYet(stream, offset))
            continue;
        if (!(this->*read)(offset)) {
            if (damaged_)
                return false;
            continue;
        }
    }
    previousPosition_ = stepPosition_;
    return true;
}

bool TR9_PlayData::NothingRecordedYet(int32_t stream, int64_t offset) const {
    // A stream that may be missing may also be empty while its first record is still to come: a step
    // before the first SYNC result points at offset 0 of an empty ".snc". Any other offset at or past the
    // end of a stream is damage.
    const bool optional = std::any_of(std::begin(PlayFiles), std::end(PlayFiles), [stream](const TPlayFile &file) {
        return file.Stream == stream && !file.Required;
    });
    return optional && offset == 0 && FileOf(stream)->size() == 0;
}

bool TR9_PlayData::TakeSet(int64_t offset) {
    QFile &file = *FileOf(StreamSet);
    const int64_t left = file.size() - offset;
    if (offset < SetHeaderSize || left <= 0) {
        ReportDamage(StreamSet, offset);
        return false;
    }
    // The recorder writes a settings record again, settings unchanged, for what rides on it (the impedance meter's
    // state, the level master's step): the settings in force are those, and live nothing was put in force anew,
    // so nothing is here (putting them in force starts the signal's recognition and the results afresh).
    const int64_t applied = appliedSettings_.size();
    QByteArray same;
    if (applied > 0 && applied <= left && ReadRecordBytes(file, offset, applied, same) && same == appliedSettings_)
        return TakeSetTail(offset + applied, offset);
    // The snapshot's length is its own: read a part of the file and more while it is cut short. A
    // snapshot that is refused changes nothing, so it can be read again.
    const bool first = appliedSettings_.isEmpty();
    QByteArray bytes;
    QBuffer record(&bytes);
    for (int64_t chunk = SettingsRecordChunk;; chunk *= 2) {
        if (!ReadRecordBytes(file, offset, std::min(chunk, left), bytes)) {
            ReportDamage(StreamSet, offset);
            return false;
        }
        record.open(QIODevice::ReadOnly);
        if (ApplySettingsSnapshot(record, first ? SnapshotMode::Playback : SnapshotMode::PlaybackChange, version_))
            break;
        record.close();
        if (chunk >= left) {
            ReportDamage(StreamSet, offset);
            return false;
        }
    }
    appliedSettings_ = bytes.left(record.pos());
    return TakeSetTail(offset + record.pos(), offset);
}

bool TR9_PlayData::TakeSetTail(int64_t at, int64_t offset) {
    QFile &file = *FileOf(StreamSet);
    if (!file.seek(at)) {
        ReportDamage(StreamSet, offset);
        return false;
    }
    const TDeviceSettings &s = *DeviceSettings;
    TSetRecordTail tail;
    if (!ReadSetRecordTail(file, CarriesMttsAdjustState(s.ConnectionType) && s.Mtts.State > 0, tail)) {
        ReportDamage(StreamSet, offset);
        return false;
    }
    const int64_t tailEnd = file.pos();
    // The recording's identification, under this program's own version and build date.
    tail.Ident.ProgramVersion = InstrumentIdent.ProgramVersion;
    tail.Ident.ProgramDate = InstrumentIdent.ProgramDate;
    InstrumentIdent = tail.Ident;
    RefreshModeState(true, PendingMode);
    CallService(PlaybackServices().MarkRecordedGenerators);
    if (tail.SettingsChanged)
        CallService(ConnectionServices().RecomputeAfterSettings, 0);
    const TRecordingServices &services = RecordingServices();
    const int32_t freqState = s.MasterF.State;
    const int32_t levState = s.MasterL.State;
    if (freqState > 1 && freqState != lastMasterFreqState_)
        CallService(services.ResetMasterFreqRun);
    if (levState > 1) {
        if (levState != lastMasterLevState_)
            CallService(services.ResetMasterLevRun);
        CallService(services.RestoreLevelMasterStep, tail.LevelMasterStep, NowStamp);
    }
    lastMasterFreqState_ = freqState;
    lastMasterLevState_ = levState;
    // A SYNC run starts with no event counted and no event time, as its start left them live.
    if (s.SyncGenState > 0 && lastSyncState_ <= 0)
        ResetSyncResults();
    lastSyncState_ = s.SyncGenState;
    if (s.Mtts.State < 1)
        ResetImpedanceState();
    if (!tail.MttsAdjustState.isEmpty())
        TakeImpedanceState(tail.MttsAdjustState);
    // Last: putting the settings in force above starts the recognition afresh.
    if (!TakeAnalysisCarry(tailEnd, offset))
        return false;
    // What the record lacks, told once in one message.
    if (!lacking_.isEmpty()) {
        const QString told = std::exchange(lacking_, {}).join(QLatin1Char('\n'));
        ShowMessage({told, LoadStr(5), MsgIcon::Information, MsgButtons::Ok});
    }
    lastOffset_[StreamSet] = int32_t(offset);
    return true;
}

bool TR9_PlayData::TakeAnalysisCarry(int64_t at, int64_t offset) {
    QFile &file = *FileOf(StreamSet);
    bool damaged = false;
    std::optional<TAnalysisCarry> carry;
    std::optional<TAnalysisCarry> afterBlock;
    if (file.seek(at))
        carry = ReadAnalysisCarry(file, damaged);
    else
        damaged = true;
    if (carry && !damaged)
        afterBlock = ReadAnalysisCarry(file, damaged);
    if (damaged) {
        ReportDamage(StreamSet, offset);
        return false;
    }
    // A record read again for its settings (the "use the recorded settings" switch) finds the analysis gone on from
    // what it carries.
    if (std::exchange(carriedAt_, offset) == offset)
        return true;
    if (carry) {
        RestoreAnalysisCarry(*carry);
        carriedAfterBlock_ = std::move(afterBlock);
        return true;
    }
    // Only the recording's first step begins without blocks before it.
    if (offset != SetHeaderSize)
        return true;
    // A recording made before its records carried it: its blocks are read from a start as the program's, with no
    // result of an earlier measurement; told once.
    ResetAnalysisCarry();
    if (std::exchange(analysisCarryLacking_, true))
        return true;
    lacking_.append(QStringLiteral("В записи нет состояния анализа на её начало: усреднение и распознавание "
                                   "сигнала начинаются с её первого блока, а результаты прежних измерений (спектр "
                                   "шума, АЧХ линии, длина кабеля, сопротивление и ёмкость шлейфа) воспроизводятся "
                                   "как не измеренные. Первые блоки могут отличаться от измеренных."));
    return true;
}

void TR9_PlayData::TakeImpedanceState(const QByteArray &bytes) {
    if (const std::optional<TImpedanceMeterState> state = DecodeImpedanceState(bytes)) {
        RestoreImpedanceState(*state);
        return;
    }
    // A recording made before its records carried the meter's state: its blocks are read from the meter's
    // start on, not calibrated, whatever calibration they were read with live; told once.
    if (impedanceStateLacking_)
        return;
    impedanceStateLacking_ = true;
    ResetImpedanceState();
    lacking_.append(QStringLiteral("В записи нет состояния измерителя импеданса: R, X и Z воспроизводятся без "
                                   "его калибровки и могут отличаться от измеренных."));
}

bool TR9_PlayData::TakeAdc(int64_t offset) {
    const int32_t n = DeviceSettings->AdcSize;
    QByteArray bytes;
    if (n <= 0 || n > MaxBlockSize || !EngineBuffers.AdcSampleBuffer ||
        !ReadRecordBytes(*FileOf(StreamAdc), offset, int64_t(n) * 2, bytes)) {
        ReportDamage(StreamAdc, offset);
        return false;
    }
    std::memcpy(EngineBuffers.AdcSampleBuffer, bytes.constData(), std::size_t(bytes.size()));
    lastOffset_[StreamAdc] = int32_t(offset);
    readFlags_ |= FlagAdc;
    return true;
}

bool TR9_PlayData::TakeRnd(int64_t offset) {
    TRndRecord record;
    if (!ReadRndRecord(*FileOf(StreamRnd), offset, record)) {
        ReportDamage(StreamRnd, offset);
        return false;
    }
    MeterFrameStore = record.Frame;
    if (ProgramSettings.UseRecordedSettings) {
        const int32_t *eventSlots = MeterFrameEventSlots(record.Frame.Kind);
        for (int32_t i = 0; i < record.EventCount; ++i)
            SetResult(ResultSlot(eventSlots[i]), record.Events[i]);
    }
    lastOffset_[StreamRnd] = int32_t(offset);
    readFlags_ |= FlagRnd;
    return true;
}

bool TR9_PlayData::TakeRem(int64_t offset) {
    QByteArray block;
    if (!ReadRemRecord(*FileOf(StreamRem), offset, block)) {
        ReportDamage(StreamRem, offset);
        return false;
    }
    const TPlaybackServices &services = PlaybackServices();
    CallService(services.InvalidateRemoteResults);
    if (!block.isEmpty()) {
        TakeRemoteResultRows(reinterpret_cast<const uint8_t *>(block.constData()), block.size());
        CallService(services.ShowRemoteResults);
    }
    lastOffset_[StreamRem] = int32_t(offset);
    return true;
}

bool TR9_PlayData::TakeAst(int64_t offset) {
    if (!SelectiveRunActive())
        return false;
    const TRecordingServices &services = RecordingServices();
    int32_t points = 0;
    if (!ReadAstPointCount(*FileOf(StreamAst), offset, points)) {
        ReportDamage(StreamAst, offset);
        return false;
    }
    const int32_t subMode = DeviceSettings->Mirvak.SubMode;
    if (points != lastPointCount_ || subMode != lastSubMode_ || stepPosition_ < previousPosition_ ||
        (services.SelectivePlanChanged && services.SelectivePlanChanged())) {
        lastPointCount_ = points;
        lastSubMode_ = subMode;
        DropSstGroup();
        CallService(services.RestartSelectiveReplay);
    }
    // The bin arrays have the bin count of the work arrays that the recorded settings built.
    const int32_t bins = services.SelectiveBinCount ? services.SelectiveBinCount() : 0;
    if (!ReadAstRecord(*FileOf(StreamAst), offset, version_, bins, astRecord_)) {
        ReportDamage(StreamAst, offset);
        return false;
    }
    lastOffset_[StreamAst] = int32_t(offset);
    readFlags_ |= FlagAst;
    return true;
}

void TR9_PlayData::DropSstGroup() {
    bufferedSst_ = 0;
}

bool TR9_PlayData::TakeSst(int64_t offset) {
    QByteArray bytes;
    if (!ReadRecordBytes(*FileOf(StreamSst), offset, SstRecordSize, bytes)) {
        ReportDamage(StreamSst, offset);
        return false;
    }
    TSstResultItem item;
    std::memcpy(&item, bytes.constData(), sizeof item);
    lastOffset_[StreamSst] = int32_t(offset);
    const int32_t groupSize = std::clamp<int32_t>(DeviceSettings->Mirvak.DeviceSubMode, 1, int32_t(sstBuffer_.size()));
    auto hand = [this](const TSstResultItem &one) {
        lastSstItem_ = one;
        if (SstParam)
            AddSstResult(SstParam, one);
        readFlags_ |= FlagSst;
    };
    // The mark of results the link lost: the items of the group under way go with them.
    if (IsSstLostItemsMark(item)) {
        DropSstGroup();
        return true;
    }
    // Recordings of every version carry a pass's (or a scan sweep's) end as an item without a frequency.
    if (SelectiveRunActive()) {
        const TRecordingServices &services = RecordingServices();
        CallService(item.FreqCode == 0 ? services.SelectivePassEnded : services.BeginSelectivePass);
    }
    if (groupSize == 1) {
        hand(item);
        return true;
    }
    // A pass's end item: no point's items go on past it.
    if (item.FreqCode == 0) {
        DropSstGroup();
        return true;
    }
    // A multi-item group is handed over only as one point's own items: the newest of them since the last
    // closing item, as many as a point has, the last of them closing it. Items before them are what is left
    // of a point that lost its tail (recordings hold no mark of what a hold took at a frame's boundary).
    if (bufferedSst_ == groupSize) {
        std::shift_left(sstBuffer_.begin(), sstBuffer_.begin() + groupSize, 1);
        --bufferedSst_;
    }
    sstBuffer_[std::size_t(bufferedSst_++)] = item;
    if (item.SstNotScan != 1)
        return true;
    std::array<uint32_t, std::tuple_size_v<decltype(sstBuffer_)>> codes{};
    for (int32_t i = 0; i < bufferedSst_; ++i)
        codes[std::size_t(i)] = sstBuffer_[std::size_t(i)].FreqCode;
    if (bufferedSst_ == groupSize && SstItemsOfOnePoint(std::span(codes.data(), std::size_t(groupSize))))
        for (int32_t i = 0; i < bufferedSst_; ++i)
            hand(sstBuffer_[std::size_t(i)]);
    DropSstGroup();
    return true;
}

bool TR9_PlayData::TakeSnc(int64_t offset) {
    if (DeviceSettings->SyncGenState <= 0)
        return false;
    if (!ReadSncRecord(*FileOf(StreamSnc), offset, syncDuration_, syncEvents_)) {
        ReportDamage(StreamSnc, offset);
        return false;
    }
    lastOffset_[StreamSnc] = int32_t(offset);
    readFlags_ |= FlagSnc;
    return true;
}

void TR9_PlayData::ShowPlayRecord() {
    const TPlaybackServices &services = PlaybackServices();
    if (readFlags_ & FlagAdc)
        ProcessBlock();
    // What the run held once it had read that block and gone on without another until the recording began.
    if (carriedAfterBlock_)
        RestoreAnalysisCarry(*std::exchange(carriedAfterBlock_, std::nullopt));
    // The SYNC results are recorded as they stood once the step was handled live: after its block was analysed
    // (and its event counted) or the instrument's pulse length came. They take the place of what the block's
    // analysis counted here, and a result without a block goes to the views as live, without the fragment's
    // spectrum computed afresh.
    if ((readFlags_ & FlagSnc) && DeviceSettings->SyncGenState > 0) {
        SignalKind = 7;
        SetResult(SlotSyncDuration, syncDuration_);
        SetResult(SlotSyncEvents, syncEvents_);
        if (!(readFlags_ & FlagAdc))
            ResultDispatcher(FromSync);
    }
    if (readFlags_ & FlagRnd) {
        const int16_t kind = MeterFrameStore.Kind;
        if (kind == SignalKind || (kind == 2 && SignalKind == 5))
            AnalyseMeterFrame();
    }
    if ((readFlags_ & FlagSst) && SelectiveRunActive()) {
        SignalKind = 6;
        SstResultItem = lastSstItem_;
        if (SstParam && SstParam->CurrentBin >= 0 && SstParam->LastSlot >= 0 && MirvakResultProcessing)
            MirvakResultProcessing(lastSstItem_.SstNotScan);
        CallService(services.MoveCursorsToSstFrequency);
    }
    // The record holds the work state after the item of its step, which was processed above.
    if ((readFlags_ & FlagAst) && SelectiveRunActive()) {
        CallService(RecordingServices().RestoreSelectiveWorkState, astRecord_);
        CallService(services.StoreSstTraces);
    }
    if (readFlags_ & (FlagAdc | FlagRnd | FlagSst | FlagAst)) {
        RebindTimeSeriesOnKindChange();
        ResultDispatcher(readFlags_ & FlagRnd ? FromMeterFrame : readFlags_ & FlagAdc ? FromBlock : FromSelective);
    }
    RefreshModeState(false, 0);
    if (RestartClock) {
        RestartClock = false;
        startTime_ = NowStamp;
    }
    const double stopAfter = StopAfterDuration(ProgramSettings.PlaybackPauseIndex);
    Paused = stopAfter > 0 && stopAfter <= NowStamp - startTime_;
}
