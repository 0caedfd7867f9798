// Replaces, removes, copies in, moves in and makes files of the folder given as one file set, as the program's
// filings and "save recording as" do, for a test that kills it at each of its file calls.
#include "platform/FileSet.h"

#include <QDir>

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TFileSet files;
    const bool staged = files.Stage(folder.filePath("shown"), "new replaced") &&
                        files.StageCopy(folder.filePath("copied"), folder.filePath("source")) &&
                        files.WriteNew(folder.filePath("created"), "new created") &&
                        files.StageMove(folder.filePath("moved"), folder.filePath("work/picture"));
    files.StageRemoval(folder.filePath("removed"));
    // As a filing leaves its work folder: the moved picture and the page both noted to go.
    files.RemoveWhenCommitted(folder.filePath("work/picture"));
    files.RemoveWhenCommitted(folder.filePath("work/page"));
    return staged && files.Commit() ? 0 : 1;
}
