/*
 * Writes and reads a settings snapshot in a fixed order. The order is the raw TDeviceSettings
 * image, a weighting block, every parameter table's row settings with mask-file names for
 * mask-judged rows, and then the masks held in slots. Numbers are stored little-endian, and texts
 * as an int16 length followed by windows-1251 bytes. Reading follows the same order and widens
 * images of older version texts to the current layout. Rows that older files did not carry keep
 * the live settings, and every count is checked against the bytes left, so a short stream ends in
 * an error text.
 */
#include "storage/SettingsSnapshot.h"

#include "chartlib/Chartlib.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/MaskNameList.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/masks/MaskArray.h"
#include "platform/Cp1251.h"
#include "platform/StoredPath.h"
#include "state/FileNameList.h"

#include <QBuffer>

#include <cstring>
#include <limits>
#include <string_view>

namespace {

// The byte counts of the settings image written by older versions.
inline constexpr qint64 ImageSizeV116 = 2112;
inline constexpr qint64 ImageSizeV604 = 12218;

// Parameter rows that files older than a version did not carry: no record is read for them, and the
// working row keeps the live settings.
struct TSkippedRows {
    // Version text below which these rows are absent, compared with CompareVersionText.
    const char *OlderThan;
    int Kind;
    // Inclusive row range within the kind's table.
    int First, Last;
};
// Example: RowSkipped("V2.50", 3, 30) matches {"V3.00", 3, 29, 46}, because 30 lies in 29..46 and
// "V2.50" sorts before "V3.00"; no record is read for that row.
constexpr TSkippedRows SkippedRowTable[] = {
    {"V2.00", 1, 30, 31}, {"V2.00", 3, 19, 20}, {"V2.00", 4, 10, 10}, {"V2.00", 5, 11, 12},
    {"V3.00", 2, 15, 15}, {"V3.00", 3, 9, 9},   {"V3.00", 3, 29, 46}, {"V3.00", 4, 11, 36},
    {"V3.01", 3, 47, 50}, {"V3.01", 4, 37, 40}, {"V6.05", 5, 13, 14},
};

// True when any entry covers the kind and row and the file's version sorts before the entry's.
bool RowSkipped(const QByteArray &version, int kind, int row) {
    for (const TSkippedRows &skip : SkippedRowTable)
        if (skip.Kind == kind && row >= skip.First && row <= skip.Last &&
            CompareVersionText(version, skip.OlderThan) < 0)
            return true;
    return false;
}

// --- writing ---

// Little-endian appends; the platforms we build for are little-endian, checked at compile time.
static_assert(std::endian::native == std::endian::little);

// Appends the value's bytes in memory order, which the static_assert makes little-endian.
void Put(QByteArray &out, const void *data, qsizetype size) {
    out.append(static_cast<const char *>(data), size);
}
void PutInt16(QByteArray &out, int16_t v) {
    Put(out, &v, sizeof v);
}
void PutUInt8(QByteArray &out, uint8_t v) {
    Put(out, &v, sizeof v);
}
void PutFloat(QByteArray &out, float v) {
    Put(out, &v, sizeof v);
}

// int16 counts hold 0..32767; a larger count makes the whole write fail.
bool FitsInt16(qsizetype n) {
    return n >= 0 && n <= std::numeric_limits<int16_t>::max();
}

// The names a windows-1251 snapshot cannot hold as given are noted: the file they name is not found by them.
bool PutText(QByteArray &out, const QString &text, QStringList *unkept) {
    // Each distinct text is noted once. It is written all the same; only the note records that it
    // may not survive the conversion.
    if (unkept && !CharactersNotInCp1251(text).isEmpty() && !unkept->contains(text))
        *unkept << text;
    const QByteArray bytes = ToCp1251(text);
    // The limit applies to the converted bytes, not to the characters.
    if (!FitsInt16(bytes.size()))
        return false;
    PutInt16(out, int16_t(bytes.size()));
    out.append(bytes);
    return true;
}

// An index outside FileNameList yields an empty name.
QString FileNameEntry(int16_t index) {
    return index >= 0 && index < FileNameList.size() ? FileNameList.at(index) : QString();
}

bool PutWeightingBlock(QByteArray &out, const TDeviceSettings &settings, QStringList *unkept) {
    // A negative count is stored as zero. With zero, neither the arrays nor a name follow, and
    // ReadWeightingBlock reads no name either.
    const int32_t count = WeightingCurve.Count > 0 ? WeightingCurve.Count : 0;
    if (!FitsInt16(count))
        return false;
    PutInt16(out, int16_t(count));
    if (count == 0)
        return true;
    // All frequencies come first and then all attenuations, matching the reader's x then y.
    Put(out, WeightingCurve.Frequencies, count * qsizetype(sizeof(float)));
    Put(out, WeightingCurve.Attenuations, count * qsizetype(sizeof(float)));
    // Only the bare file name is stored; ReadFileName puts the mask folder in front on reading.
    return PutText(out, FileNameWithoutFolder(FileNameEntry(settings.WeightingIndex)), unkept);
}

bool PutParamBlock(QByteArray &out, QStringList *unkept) {
    // Every kind from FirstTableKind to LastTableKind, and every row in table order. The reader
    // walks the same order and skips only the rows an older version lacks.
    for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        for (int i = 0; i < table.RowCount; ++i) {
            const ParamDescriptor &row = table.Rows[i];
            Put(out, &row.Settings, sizeof row.Settings);
            // Only rows with TextNorms == 1 carry two names, lower then upper; the reader tests
            // the same condition.
            if (row.TextNorms == 1 && !(PutText(out, MaskNameAt(row.Settings->LowerMaskName), unkept) &&
                                        PutText(out, MaskNameAt(row.Settings->UpperMaskName), unkept)))
                return false;
        }
    }
    return true;
}

// Too many points or names refuse the mask before any byte of it is appended.
bool PutMask(QByteArray &out, int slot, int side, const TMASK &mask, QStringList *unkept) {
    if (!FitsInt16(mask.Count()) || !FitsInt16(mask.Names.size()))
        return false;
    PutInt16(out, int16_t(slot));
    PutInt16(out, int16_t(side));
    // The record is slot, side, upper, active, scale, point count, float x/y pairs, name count,
    // names, then the IsLine and Width bytes; the reader expects the last two only from V6.03 on.
    PutInt16(out, mask.Upper ? 1 : 0);
    PutInt16(out, mask.Active ? 1 : 0);
    PutInt16(out, mask.Scale);
    PutInt16(out, int16_t(mask.Count()));
    for (const TMaskPoint &p : mask.Points) {
        // Coordinates are narrowed to float.
        PutFloat(out, float(p.x));
        PutFloat(out, float(p.y));
    }
    PutInt16(out, int16_t(mask.Names.size()));
    for (const QString &name : mask.Names)
        if (!PutText(out, name, unkept))
            return false;
    PutUInt8(out, mask.IsLine);
    PutUInt8(out, mask.Width);
    return true;
}

bool PutMaskBlock(QByteArray &out, QStringList *unkept) {
    // The first pass counts the occupied places so that the count can precede the records; both
    // passes use the same SlotMask test.
    int count = 0;
    for (int slot = 0; slot < MaskSlotCount; ++slot)
        for (int side = 0; side < 2; ++side)
            count += SlotMask(slot, side) ? 1 : 0;
    PutInt16(out, int16_t(count)); // at most 88 masks
    for (int slot = 0; slot < MaskSlotCount; ++slot)
        for (int side = 0; side < 2; ++side)
            if (const TMASK *mask = SlotMask(slot, side); mask && !PutMask(out, slot, side, *mask, unkept))
                return false;
    return true;
}

// --- reading ---

bool Fail(QString &error, const QString &what) {
    error = QStringLiteral("Снимок настроек повреждён: ") + what;
    return false;
}

// A negative size, or more bytes than remain, fails before anything is read, so a read never falls
// short halfway.
bool ReadBytes(QBuffer &stream, void *data, qint64 size) {
    return size >= 0 && stream.bytesAvailable() >= size && stream.read(static_cast<char *>(data), size) == size;
}

bool ReadInt16(QBuffer &stream, int16_t &v) {
    return ReadBytes(stream, &v, sizeof v);
}

// An int16 count that must be 0 or more and whose items of itemSize bytes must lie within the stream.
bool ReadCount(QBuffer &stream, int16_t &count, qint64 itemSize) {
    // Example: a count of 10 with itemSize 8 needs at least 80 bytes left; a negative count fails.
    return ReadInt16(stream, count) && count >= 0 && stream.bytesAvailable() >= count * itemSize;
}

bool ReadText(QBuffer &stream, QString &text) {
    int16_t length = 0;
    if (!ReadCount(stream, length, 1))
        return false;
    // The length has already been checked against the stream, so the read takes all of its bytes.
    text = FromCp1251(stream.read(length));
    return true;
}

// A stored file name with the mask folder in front unless it is absolute; empty stays empty.
bool ReadFileName(QBuffer &stream, const QString &maskDir, QString &name) {
    if (!ReadText(stream, name))
        return false;
    name = TPathFolder(maskDir).Absolute(name);
    return true;
}

// On failure, error holds the text and false is returned; a mask already stored at the same slot
// and side is replaced by a later record.
bool ReadMaskRecord(QBuffer &stream, const QByteArray &version, const QString &maskDir,
                    std::unique_ptr<TMASK> (&masks)[MaskSlotCount][2], QString &error) {
    int16_t slot = 0, side = 0, upper = 0, active = 0, scale = 0, points = 0, files = 0;
    if (!ReadInt16(stream, slot) || !ReadInt16(stream, side))
        return Fail(error, QStringLiteral("маска обрывается"));
    // Before the master characteristics moved, their masks sat in slots 14 and 15.
    if (CompareVersionText(version, "V1.16") <= 0 && (slot == 14 || slot == 15))
        slot = int16_t(slot + 2);
    // The range is checked after the remapping, so the remapped slot must fit too.
    if (slot < 0 || slot >= MaskSlotCount || side < 0 || side > 1)
        return Fail(error, QStringLiteral("маска для места %1/%2").arg(slot).arg(side));
    if (!ReadInt16(stream, upper) || !ReadInt16(stream, active) || !ReadInt16(stream, scale) ||
        !ReadCount(stream, points, 2 * sizeof(float)))
        return Fail(error, QStringLiteral("точки маски"));
    auto mask = std::make_unique<TMASK>();
    mask->Upper = upper != 0;
    mask->Active = active != 0;
    mask->Scale = scale;
    // The X and Y ranges and the code details come from the slot's parameter, not from the file.
    GetParamDefaultRange(mask->XMin, mask->XMax, slot);
    FindParamDescriptor(mask->YMin, mask->YMax, mask->CodeSteps, mask->WireBytes, slot);
    mask->Points.resize(std::size_t(points));
    for (TMaskPoint &p : mask->Points) {
        float xy[2];
        ReadBytes(stream, xy, sizeof xy); // within the stream: checked with the count
        // Both coordinates pass through RoundFrequency.
        p.x = RoundFrequency(xy[0]);
        p.y = RoundFrequency(xy[1]);
    }
    if (!ReadCount(stream, files, sizeof(int16_t)))
        return Fail(error, QStringLiteral("файлы маски"));
    for (int i = 0; i < files; ++i) {
        QString name;
        if (!ReadText(stream, name))
            return Fail(error, QStringLiteral("имя файла маски"));
        mask->Names << name;
        mask->Paths << TPathFolder(maskDir).Absolute(name);
    }
    // Older records end after the names, and IsLine and Width keep the values a new TMASK has.
    if (CompareVersionText(version, "V6.03") >= 0 &&
        !(ReadBytes(stream, &mask->IsLine, 1) && ReadBytes(stream, &mask->Width, 1)))
        return Fail(error, QStringLiteral("вид маски"));
    masks[slot][side] = std::move(mask);
    return true;
}

} // namespace

// Compares up to VersionTextSize bytes, or up to the first NUL, byte by byte, returning -1, 0 or
// 1. Example: "V6.04" against "V6.05" gives -1.
int CompareVersionText(const QByteArray &version, const char *text) {
    const std::string_view own(
        version.constData(),
        strnlen(version.constData(), std::size_t(std::min<qsizetype>(version.size(), VersionTextSize))));
    const int order = own.compare(std::string_view(text));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void StoreGenStatesForFile(TDeviceSettings &settings) {
    // A state of -1 is stored as 0; every other value is kept.
    const auto stored = [](int32_t state) { return state == -1 ? 0 : state; };
    for (GenBlock *block :
         {&settings.Sin, &settings.Sin2, &settings.Mtts, &settings.Rnd, &settings.Block, &settings.Noise})
        block->State = stored(block->State);
    for (int i = 0; i < 5; ++i)
        settings.RemoteGenState[i] = stored(settings.RemoteGenState[i]);
    settings.RemoteNoiseState = stored(settings.RemoteNoiseState);
    settings.MasterF.State = stored(settings.MasterF.State);
    settings.MasterL.State = stored(settings.MasterL.State);
    settings.Mirvak.RunState = stored(settings.Mirvak.RunState);
    settings.SyncGenState = stored(settings.SyncGenState);
}

// Works on a copy, so the caller's states stay as they are. All blocks are built in memory, and
// nothing reaches the stream unless every one succeeds. Returns the byte count, or 0 on failure.
int32_t WriteSettingsSnapshot(QBuffer &stream, const TDeviceSettings &settings, QStringList *unkept) {
    TDeviceSettings image = settings;
    StoreGenStatesForFile(image);
    QByteArray out;
    Put(out, &image, sizeof image);
    if (!PutWeightingBlock(out, settings, unkept) || !PutParamBlock(out, unkept) || !PutMaskBlock(out, unkept))
        return 0;
    if (!WriteToStream(stream, out.constData(), out.size()))
        return 0;
    return int32_t(out.size());
}

// The buffer starts zeroed, so bytes that are neither read nor filled from live stay zero.
bool ReadSettingsImage(QBuffer &stream, const QByteArray &version, const TDeviceSettings &live, TDeviceSettings &image,
                       QString &error) {
    std::array<uint8_t, sizeof(TDeviceSettings)> buffer{};
    // Copies live's bytes first..last inclusive into the same offsets of the buffer.
    const auto fromLive = [&](std::size_t first, std::size_t last) {
        std::memcpy(buffer.data() + first, reinterpret_cast<const uint8_t *>(&live) + first, last - first + 1);
    };
    if (CompareVersionText(version, "V1.16") <= 0) {
        // No NOISE generator, phasogram or masters yet: gaps opened where they belong, filled from the
        // running program with the masters stopped; the selective and SYNC parts stay zero.
        if (!ReadBytes(stream, buffer.data(), ImageSizeV116))
            return Fail(error, QStringLiteral("настройки прибора"));
        // Both gaps are opened before any fill, so the fills land at the current layout's offsets.
        InsertZeroBytes(buffer.data(), buffer.size(), 189, 32, 12188);
        InsertZeroBytes(buffer.data(), buffer.size(), 290, 6, 12220);
        fromLive(290, 294);
        fromLive(189, 220);
        fromLive(offsetof(TDeviceSettings, MasterF), offsetof(TDeviceSettings, Mirvak) - 1);
        std::memcpy(&image, buffer.data(), buffer.size());
        // The masters taken from live are stored stopped.
        image.MasterF.State = 0;
        image.MasterL.State = 0;
        return true;
    }
    if (CompareVersionText(version, "V6.04") <= 0) {
        // The selective block lacked its last two fields (spectrum-shift frequency, cable length).
        if (!ReadBytes(stream, buffer.data(), ImageSizeV604))
            return Fail(error, QStringLiteral("настройки прибора"));
        // The two missing fields read as zero.
        InsertZeroBytes(buffer.data(), buffer.size(), 12184, 8, std::size_t(ImageSizeV604));
    } else if (!ReadBytes(stream, buffer.data(), qint64(buffer.size()))) {
        return Fail(error, QStringLiteral("настройки прибора"));
    }
    std::memcpy(&image, buffer.data(), buffer.size());
    return true;
}

bool ReadWeightingBlock(QBuffer &stream, const QString &maskDir, std::vector<float> &x, std::vector<float> &y,
                        QString &name, QString &error) {
    int16_t count = 0;
    if (!ReadCount(stream, count, 2 * sizeof(float)))
        return Fail(error, QStringLiteral("весовая характеристика"));
    // The vectors are sized even for zero, and the name is cleared, so an empty name means no
    // weighting.
    x.assign(std::size_t(count), 0.0f);
    y.assign(std::size_t(count), 0.0f);
    name.clear();
    if (count == 0)
        return true;
    // These reads cannot fall short: ReadCount already checked the bytes for both arrays.
    ReadBytes(stream, x.data(), count * qint64(sizeof(float)));
    ReadBytes(stream, y.data(), count * qint64(sizeof(float)));
    if (!ReadFileName(stream, maskDir, name))
        return Fail(error, QStringLiteral("имя файла весовой характеристики"));
    return true;
}

bool ReadParamTableBlock(QBuffer &stream, const QByteArray &version, int kind, const QString &maskDir,
                         std::vector<ParamDescriptor> &rows, QStringList &lowerNames, QStringList &upperNames,
                         QString &error) {
    // Every row gets one entry in each name list, empty for skipped rows and rows without mask
    // files, so a list index equals a row index.
    for (int i = 0; i < int(rows.size()); ++i) {
        QString lower, upper;
        if (!RowSkipped(version, kind, i)) {
            ParamSettings settings;
            if (!ReadBytes(stream, &settings, sizeof settings))
                return Fail(error, QStringLiteral("таблица параметров %1, строка %2").arg(kind).arg(i));
            WritableRowSettings(rows[std::size_t(i)]) = settings;
            if (rows[std::size_t(i)].TextNorms == 1 &&
                !(ReadFileName(stream, maskDir, lower) && ReadFileName(stream, maskDir, upper)))
                return Fail(error, QStringLiteral("маски строки %2 таблицы параметров %1").arg(kind).arg(i));
        }
        lowerNames << lower;
        upperNames << upper;
    }
    return true;
}

bool ReadMaskBlock(QBuffer &stream, const QByteArray &version, const QString &maskDir,
                   std::unique_ptr<TMASK> (&masks)[MaskSlotCount][2], QString &error) {
    int16_t count = 0;
    // The count is not checked against the bytes left here, because each record checks its own
    // fields.
    if (!ReadInt16(stream, count) || count < 0)
        return Fail(error, QStringLiteral("число масок"));
    for (int i = 0; i < count; ++i)
        if (!ReadMaskRecord(stream, version, maskDir, masks, error))
            return false;
    return true;
}

std::unique_ptr<TSettingsSnapshot> ReadSettingsSnapshot(QBuffer &stream, const QByteArray &version,
                                                        const QString &maskDir, QString &error) {
    auto snapshot = std::make_unique<TSettingsSnapshot>();
    // The live DeviceSettings supplies the bytes an old image lacks.
    if (!ReadSettingsImage(stream, version, *DeviceSettings, snapshot->Settings, error) ||
        !ReadWeightingBlock(stream, maskDir, snapshot->WeightingX, snapshot->WeightingY, snapshot->WeightingName,
                            error))
        return nullptr;
    for (int kind = FirstTableKind; kind <= LastTableKind; ++kind) {
        const ParameterTable table = ParameterTableOf(kind);
        // Rows start as copies of the live descriptors, so rows skipped for an older version keep
        // what the live table holds.
        snapshot->Rows[std::size_t(kind)] = std::vector<ParamDescriptor>(table.Rows, table.Rows + table.RowCount);
        if (!ReadParamTableBlock(stream, version, kind, maskDir, snapshot->Rows[std::size_t(kind)],
                                 snapshot->LowerNames[std::size_t(kind)], snapshot->UpperNames[std::size_t(kind)],
                                 error))
            return nullptr;
    }
    // Any failure returns nullptr with error set, and the partly read snapshot is dropped.
    if (!ReadMaskBlock(stream, version, maskDir, snapshot->Masks, error))
        return nullptr;
    return snapshot;
}
