// Every fuzz target runs in a program folder of its own, a temporary one removed when the target ends:
// what the readers write beside the program (the debug log, R9.ini, the batch log, the mailbox) stays out
// of the build folder and out of the folder the target was started in.
#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct TemporaryProgramFolder {
    TemporaryProgramFolder() {
        if (!folder.isValid())
            std::abort();
        qputenv("R9_PROGRAM_DIR", folder.path().toLocal8Bit());
    }
    QTemporaryDir folder;
};

const TemporaryProgramFolder ProgramFolder;

} // namespace
