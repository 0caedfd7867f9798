// Runs a fuzz target over the files of its corpus, so that every test run replays what fuzzing found.
// With clang and -DR9_FUZZ=ON the same target links against libFuzzer instead of this driver. Built with
// R9_FUZZ_GUI it makes the widget application that targets making windows need.
#ifdef R9_FUZZ_GUI
#include "FuzzGuiApplication.h"
#else
#include <QCoreApplication>
#endif
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target's one-time set-up, which libFuzzer's main calls before the first input where the target has it.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// The entries of the folders a target must leave alone, the one it was started in and its own, each with
// its size and time of change.
QMap<QString, QString> FolderEntries() {
    QMap<QString, QString> entries;
    const QSet<QString> folders = {QDir::currentPath(), QCoreApplication::applicationDirPath()};
    for (const QString &folder : folders)
        for (const QFileInfo &entry :
             QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            entries.insert(entry.absoluteFilePath(),
                           QString::number(entry.size()) + u' ' + entry.lastModified().toString(Qt::ISODateWithMs));
    return entries;
}

} // namespace

int main(int argc, char **argv) {
#ifdef R9_FUZZ_GUI
    ChooseFuzzPlatform();
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const QMap<QString, QString> before = FolderEntries();
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            for (const QString &name : QDir(arg).entryList(QDir::Files, QDir::Name))
                files << arg + '/' + name;
        } else {
            files << arg;
        }
        for (const QString &path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs ran\n", inputs);
    bool untouched = true;
    const QMap<QString, QString> after = FolderEntries();
    for (auto entry = after.begin(); entry != after.end(); ++entry)
        if (before.value(entry.key()) != entry.value()) {
            std::fprintf(stderr, "written outside the program folder: %s\n", qPrintable(entry.key()));
            untouched = false;
        }
    return inputs > 0 && untouched ? 0 : 1;
}
