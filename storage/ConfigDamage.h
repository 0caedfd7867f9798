#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TCustomIniFile;

// A damaged INI configuration still loads (every key it lacks takes its default, every value out of range
// the nearest one in range, every value that is no number what a freshly started program holds for it), but
// the user is told at every load, so that nothing is saved over the file unseen.

struct ConfigDamage {
    bool EndedEarly = false;
    QStringList OutOfRange; // "[section] key" of each value brought into range
    QStringList Unreadable; // "[section] key = value taken" of each value that is no number (UnreadableValues)
};

// Whether the file's text stops before the end its writer gives every file. The writer ends every line
// with a line break and writes the keys of each section in a fixed order, the same key always last: a
// file whose last line has no line break, or whose last section lacks the key always written last in it,
// was cut. Only the last section is judged, so a whole file of an older version that lacks keys or
// sections added since is not taken for a cut one.
bool ConfigEndedEarly(const QByteArray &bytes, TCustomIniFile &ini);

// The keys of the file object whose values were no number, each with the value taken where its reader
// named it.
QStringList UnreadableValues(const TCustomIniFile &ini);

// The line of a message about a damaged file that names the values it held out of range, each replaced by
// the nearest one in range.
QString OutOfRangeValuesLine(const QStringList &named);

// The first line of every message about a damaged configuration, naming the file.
QString DamagedConfigText(const QString &fileName);

// Tells what the load found, naming the file, as a warning box or while batch control runs as lines of
// its log (the run goes on); nothing when it found nothing. Every load tells it: the values put into force
// are the same at each, and the user who loads the file again is to see why they are not the file's.
void ReportConfigDamage(const QString &fileName, const ConfigDamage &damage);
