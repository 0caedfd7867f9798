#pragma once

#include <QString>

// Paths that configurations, scenarios and results files store are kept relative to a folder of their own (the
// mask folder, the scenario's folder, Config) and joined to it again when read. A path is relative to the folder
// only where the folder, as whole folders, begins it, compared as the file system names them: exactly here, so
// that /r9/MASKS/ or /x/copy/r9/Masks/ is never taken for /r9/Masks/. A path the original platform stored (a
// drive letter, a leading '\') names a file system that ignores case and takes either separator, and is compared
// so against a folder of that platform.

// Absolute: a drive (a Latin letter, ':' and a separator), a leading '\' or a leading '/'. A relative path gets
// its folder put in front at every load, so a Linux path must count as absolute or it would grow at every round
// trip.
bool IsAbsolutePath(const QString &path);

// The original platform's absolute paths: a drive or a leading '\'.
bool IsOriginalPlatformPath(const QString &path);

// Whether the path names a file as it stands: an absolute path of this file system ('/' first). Any other, a
// relative name or a drive path of the original platform, would name a file of the process's working folder:
// it is looked for only within the folders it was stored relative to.
bool NamesFileAsItStands(const QString &path);

// Where the dialog for a missing stored file opens: the path's own folder when it is a folder of this file system
// and still there, else the first of the two folders that is there, else the first given (the dialog starts in
// its nearest folder that is there), each with '/' at its end; empty without a folder. Never the process's
// working folder, which a relative path or one of the original platform (its drive read here as a folder of
// the working folder) would otherwise lead to.
QString MissingFileFolder(const QString &path, const QString &folder, const QString &otherFolder);

class TPathFolder {
public:
    explicit TPathFolder(QString folder);

    // True where the folder begins the path, as whole folders, and a name follows it.
    bool Holds(const QString &path) const;

    // The path as stored: what follows the folder where the folder holds it, else the path as it stands.
    QString Relative(const QString &path) const;

    // The path a stored one names: an empty or absolute one as it stands, any other within the folder (a
    // folder stored ending in '\' read with '/'), a name beginning with ':' a file of the disk.
    QString Absolute(const QString &stored) const;

private:
    QString folder_;
    bool original_;
    qsizetype length_; // the folder without the separators that end it
};
