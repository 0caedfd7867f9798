#pragma once

#include "engine/masks/TMASK.h"

#include <QByteArray>
#include <QString>

#include <vector>

// What one mask file holds. Error is empty when the file was read; otherwise it says why the file is not
// a mask and Points is empty.
struct TMaskFileContents {
    std::vector<TMaskPoint> Points;
    QString Error;
};

// The data lines of a mask file's bytes (windows-1251): a comment line (IsPointFileComment) or a blank line
// is skipped. Numbers use '.', read as single precision and widened. A curve whose x values all descend is
// turned round so that x ascends; a number that is not finite, or a line holding anything but its two
// numbers and blanks (a single number too), makes the whole file an error that names the line
// ("строка 3: не число: «1000 =-3»"); so does a file without any point.
TMaskFileContents ParseMaskPoints(const QByteArray &bytes);

// ParseMaskPoints of a file; a file that cannot be read is an error.
TMaskFileContents ReadMaskPoints(const QString &path);

// The combined set of the selection dialog: a header with the path, the unit line, one "x y" line per
// point and the closing line. Written whole or not at all; false when the file could not be written.
QByteArray CombinedMaskSetText(const QString &path, const std::vector<TMaskPoint> &points);
bool WriteCombinedMaskSet(const QString &path, const std::vector<TMaskPoint> &points);
