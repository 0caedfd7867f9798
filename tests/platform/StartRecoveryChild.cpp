// A start's recovery on its own, for the tests that watch its file calls or run it as another user: the
// folders the program folder (R9_PROGRAM_DIR) records and the program folder, then each folder given. Prints
// what it told, "text name" a line.
#include "platform/FileFailure.h"
#include "platform/StartRecovery.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv) {
    SetFileFailureTeller([](const QString &text, const QString &name, int) {
        std::printf("%s %s\n", qUtf8Printable(text), qUtf8Printable(name));
        std::fflush(stdout);
    });
    TStartRecovery start;
    start.RecordedFolders();
    for (int i = 1; i < argc; ++i)
        start.Folder(QString::fromLocal8Bit(argv[i]));
    return 0;
}
