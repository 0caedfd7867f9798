#pragma once

#include "engine/masks/PointLine.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The weighting characteristic file *.9wf: text in windows-1251, one point per line, the frequency in kHz
// and the weighting value in dB read like "%f  %f" in the C locale; a comment or header line is one of
// IsPointFileComment. The points keep the order of the file.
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

// ParseWeightingFile of a file (ReadPointFileBytes); nothing when the file cannot be read, and why in `why`.
std::optional<TWeightingPoints> ReadWeightingFile(const QString &path, QString *why = nullptr);

// Whether the points read from the file can be the characteristic in force: not when a line is no point
// (its good lines alone are not the characteristic its user wrote), nor when it holds no point at all (only
// comments and blank lines). A file refused is told, naming the file and its damaged lines.
bool AcceptWeightingFile(const QString &path, const TWeightingPoints &points);

// The points of a file that can be the characteristic in force, or nothing: a file that cannot be read is
// told naming it, one AcceptWeightingFile refuses is told as it tells it. Every place that puts a file in
// force (the meter page, a configuration's load) takes it so, so that none refuses a file unseen.
std::optional<TWeightingPoints> TakeWeightingFile(const QString &path);
