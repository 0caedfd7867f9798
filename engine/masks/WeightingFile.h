#pragma once

#include "engine/masks/PointLine.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The weighting characteristic file *.9wf: text in windows-1251, one point per line, the frequency in kHz
// and the weighting value in dB read like "%f  %f" in the C locale; a line holding "==" is a comment or
// header. The points keep the order of the file.
struct TWeightingPoints {
    std::vector<float> X; // kHz
    std::vector<float> Y; // dB
    // Lines that are no point (text, one number, "1,5 2", a number beyond single precision): a file with
    // such a line is not the characteristic its user wrote, and its reader says so.
    std::vector<TDamagedLine> Damaged;
};

// The points of a file's bytes. A blank line is nothing; a damaged line adds no point and is named in
// Damaged, so it can neither add an undefined point nor hide the points around it.
TWeightingPoints ParseWeightingFile(const QByteArray &bytes);

// ParseWeightingFile of a file; nothing when the file cannot be read.
std::optional<TWeightingPoints> ReadWeightingFile(const QString &path);

// Tells that the file has lines that are no points and is not taken as the characteristic, naming each line.
void TellDamagedWeightingFile(const QString &path, const std::vector<TDamagedLine> &damaged);
