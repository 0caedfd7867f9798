// Replaces a file or moves one, as the program's saves and filings do, for a test that fails its syncs one
// by one; prints the error number the call reported (0: none).
#include "platform/AtomicFile.h"
#include "platform/FileMove.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        int error = 0;
        const bool written = WriteFileAtomically(QString::fromLocal8Bit(argv[2]), QByteArray("new"), &error);
        std::printf("%d\n", written ? 0 : error);
        return written ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "move") == 0) {
        QString error;
        const bool moved = MoveFileSafely(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), &error);
        std::printf("%s\n", moved ? "0" : (error == QString::fromLocal8Bit(std::strerror(EIO)) ? "5" : "other"));
        return moved ? 0 : 1;
    }
    return 2;
}
