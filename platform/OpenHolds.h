#pragma once

#include <QByteArray>
#include <QString>

// What a running copy of the program has open in a folder others write too (the entries of a protocol it has not
// filed yet), held where another copy's start can test it, so that a start files or takes back only what no running
// program holds. One byte a name of the file kOpenHoldsName in the folder carries a byte-range lock (POSIX, fcntl):
// the network file systems carry it to the server as they carry the folder's lock (NFS through its lock manager, SMB
// as a byte-range lock), and the kernel drops it when its holder ends, however it ends, so a killed program's
// protocol is filed by the next start. Not the folder's lock file: a network file system takes a flock of a whole
// file as a lock of all its bytes, which every byte held here would meet.
inline constexpr char kOpenHoldsName[] = ".r9-open";

// Holds the name in the folder until ReleaseOpen (or the process's end). 0, or the error number: ENOLCK where the file
// system gives no locks at all (nobody holds anything there), else what keeps the lock file from being opened.
int HoldOpen(const QString &folder, const QByteArray &name);
void ReleaseOpen(const QString &folder, const QByteArray &name);

// Whether another process holds the name in the folder (`held`). 0, or the error number as HoldOpen's: a step that
// would file or take back what the name stands for must not take it for free when it cannot be told.
int OpenHeldElsewhere(const QString &folder, const QByteArray &name, bool &held);
