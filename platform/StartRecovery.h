#pragma once

#include "platform/MarkedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include <sys/stat.h>

// What a start does to the folders a killed write may have left files in, before anything reads them: every
// journal played back (see TFileJournal), then the temporaries of killed writes removed. Only what this
// program wrote is taken: a journal that fails its check, is of an older format or names anything but plain
// names of its folder, any marked name that is no regular file (a pipe, a device, a folder, a link), and a
// journal, kept copy or temporary of another user's (a shared folder), is left as it is and told, once a start
// (another user's journal or temporary, which stays until that user removes it, once for good: the program
// folder remembers it, under a name of its own that is never written through a link); nothing there blocks.
// Each folder is listed and told of once a start, however many ways the start comes to it.
class TStartRecovery {
public:
    // Recovers every folder the program folder records (forgetting, with one sync of the program folder, each
    // played back whole, and each record that names no folder, told), then the program folder itself.
    void RecordedFolders();
    // Recovers the folder, unless this start did already. True when every journal there could be played
    // back (or there was none).
    bool Folder(const QString &folder);

private:
    bool Recover(int folder, const QString &path);
    bool PlayBack(int folder, const QString &path, const QString &name);
    void Tell(int folder, const QString &path, const QString &name, bool othersFile = false);
    // Whether an earlier start told of the other user's file (its key); remembered from now on when not.
    bool ToldBefore(const QByteArray &key);
    // Reads the memory from the first of its names that holds it, or where nothing stands; what stands in the way
    // under a name before it is noted, to be told.
    void ReadToldOthers();
    std::vector<std::pair<TFileIdentity, bool>> folders_; // recovered this start, and whether whole
    std::vector<TFileIdentity> told_;
    QList<QByteArray> toldOthers_; // the program folder's memory of the other users' files told of
    QString toldOthersName_;       // the name it is written under; empty when every one is taken
    std::vector<std::pair<QString, struct stat>> inTheWay_; // what stands under the names before it, not yet told
    bool toldOthersRead_ = false;
};

// Before the program writes into a folder where a start left a journal for later (the folder's lock kept past the
// play-back's wait): the journal is played back now, under that lock, as the start would have, so that nothing is
// written among the cut change's bytes. 0 when nothing waits there any longer; else the error number (EWOULDBLOCK:
// the lock kept past the wait again) with `failed` the file to name, and the write must not go on. The wait was
// told when the start left the journal; a try that fails again is the writer's to tell.
int PlayBackBeforeWrite(const QString &folder, QString &failed);
