/*
 * Holds the answers the recorder and playback share about the layout: which result slots follow
 * each meter-frame kind, the padded version field that opens a ".set" file, and the names of a
 * recording's files.
 */
#include "storage/recording/RecordingFormat.h"

#include "chartlib/FileNameCase.h"
#include "platform/ProgramDir.h"
#include "state/MainGlobals.h"

#include <cstring>

int32_t MeterFrameEventCount(int32_t frameKind) {
    // Kinds outside 1 to 3, and the unused index 0, give no event values.
    static constexpr int32_t Counts[] = {0, 7, 3, 3};
    return frameKind >= 1 && frameKind <= 3 ? Counts[frameKind] : 0;
}

const int32_t *MeterFrameEventSlots(int32_t frameKind) {
    static constexpr int32_t Sin[] = {12, 13, 14, 15, 16, 17, 18};
    static constexpr int32_t Noise[] = {107, 108, 109};
    static constexpr int32_t Mtts[] = {45, 46, 47};
    static constexpr const int32_t *Slots[] = {nullptr, Sin, Noise, Mtts};
    return frameKind >= 1 && frameKind <= 3 ? Slots[frameKind] : nullptr;
}

QByteArray RecordingVersionField() {
    // A version word of 605 gives "V6.05": the remainder is padded to two digits.
    QByteArray field = QByteArray("V") + QByteArray::number(ProgramVersionWord / 100) + '.' +
                       QByteArray::number(ProgramVersionWord % 100).rightJustified(2, '0');
    field.append(VersionFieldSize - field.size(), '\0');
    return field;
}

QByteArray VersionText(const QByteArray &field) {
    // A field with no NUL comes back whole.
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QString RecordingBaseName(int32_t instance) {
    return ProgramDir() + QStringLiteral("Data/R9_WriteData") + QString::number(instance);
}

bool CarriesMttsAdjustState(int16_t connectionType) {
    return connectionType == 3 || connectionType == 8;
}

QString RecordingFile(const QString &base, const char *extension) {
    return FindFileIgnoringCase(base + QLatin1String(extension));
}
