#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A comment or header line of a text file of points (a mask, a weighting characteristic): one that holds
// "==", as the program's writers begin them. Every reader of such files takes this one rule, so that a line
// is a point, a comment or damage alike in each; a lone '=' among numbers ("1000 =-3") is no comment but a
// line that is no point.
bool IsPointFileComment(const QString &line);

// A line of a text file of points (a mask, a weighting characteristic) that is no comment reads as one of:
// nothing but blanks; a point, two numbers with '.' and blanks around them and nothing else; or a damaged
// line, text that no point stands for ("1.0 x5", "1,5 2", "7", a number not finite or beyond the type).
enum class PointLineRead { Blank, Point, Damaged };
template <typename Number> PointLineRead ReadPointText(const QString &line, Number &x, Number &y);

extern template PointLineRead ReadPointText<float>(const QString &, float &, float &);
extern template PointLineRead ReadPointText<double>(const QString &, double &, double &);

// A damaged line of a file: its number, counted from 1, and its text.
struct TDamagedLine {
    int Number = 0;
    QString Text;
};

// A damaged line's text as a message shows it: without its line end, cut after the first 80 characters.
QString ShownLineText(const QString &line);

// The lines of a message that names a file's damaged lines ("строка 3: 1.0 x5"): the first few, then how
// many more there are, so that a file of many such lines still gives a message that fits the screen.
QStringList DamagedLineTexts(const std::vector<TDamagedLine> &lines);
