// Replaces a file (its folder synced after, or not), moves or copies one, or replaces two as one set whose commit
// removes a third, as the program's saves and filings do, for a test that fails its syncs one by one; prints the error
// number the call reported (0: none). What the program tells goes to the error output.
#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"
#include "platform/FileMove.h"
#include "platform/FileSet.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const bool durable = argc == 3 && std::strcmp(argv[1], "write-durable") == 0;
    if (durable || (argc == 3 && std::strcmp(argv[1], "write") == 0)) {
        int error = 0;
        const bool written = WriteFileAtomically(QString::fromLocal8Bit(argv[2]), QByteArray("new"), &error,
                                                 durable ? TAtomicFile::TNames::Durable : TAtomicFile::TNames::Kept);
        std::printf("%d\n", written ? 0 : error);
        return written ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "set") == 0) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        TFileSet files;
        const bool staged = files.Stage(folder.filePath(QStringLiteral("list")), QByteArray("new")) &&
                            files.Stage(folder.filePath(QStringLiteral("contents")), QByteArray("new"));
        files.RemoveWhenCommitted(folder.filePath(QStringLiteral("work")));
        const bool done = staged && files.Commit();
        std::printf("%d\n", done ? 0 : files.FailedError());
        return done ? 0 : 1;
    }
    const bool move = argc == 4 && std::strcmp(argv[1], "move") == 0;
    if (move || (argc == 4 && std::strcmp(argv[1], "copy") == 0)) {
        const QString source = QString::fromLocal8Bit(argv[2]);
        const QString target = QString::fromLocal8Bit(argv[3]);
        QString error;
        const bool done = move ? MoveFileSafely(source, target, &error) : CopyFileSafely(source, target, &error);
        std::printf("%s\n", done ? "0" : (error == FileErrorText(EIO) ? "5" : "other"));
        return done ? 0 : 1;
    }
    return 2;
}
