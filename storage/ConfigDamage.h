#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TCustomIniFile;

// A damaged INI configuration still loads (every key it lacks takes its default, every value out of range
// the nearest one in range, every value that is no number what a missing key takes), but the user is told,
// so that nothing is saved over the file unseen.

struct ConfigDamage {
    bool EndedEarly = false;
    QStringList OutOfRange; // "[section] key" of each value brought into range
    QStringList Unreadable; // "[section] key" of each value that is no number (TCustomIniFile::UnreadableKeys)
};

// Whether the file's text stops before the end its writer gives every file. The writer ends every line
// with a line break and writes the keys of each section in a fixed order, the same key always last: a
// file whose last line has no line break, or whose last section lacks the key always written last in it,
// was cut. Only the last section is judged, so a whole file of an older version that lacks keys or
// sections added since is not taken for a cut one.
bool ConfigEndedEarly(const QByteArray &bytes, TCustomIniFile &ini);

// The first line of every message about a damaged configuration, naming the file.
QString DamagedConfigText(const QString &fileName);

// Tells what the load found, naming the file, as a warning box or while batch control runs as lines of
// its log (the run goes on); nothing when it found nothing. A file is told once while it stays as it is,
// so that a scenario loading it for every row does not stop at each.
void ReportConfigDamage(const QString &fileName, const ConfigDamage &damage);
