#include "chartlib/Chartlib.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/DiskPath.h"
#include "platform/FileMove.h"
#include "platform/MessageService.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool DebugLogStarted = false;

// The error number of the call that just failed; 0 when it set none (a device refused it by itself).
int LastError() {
    return errno;
}

QIODevice::OpenMode QtOpenMode(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Create:
        return QIODevice::ReadWrite | QIODevice::Truncate;
    case FileOpenMode::OpenWrite:
        // Writing without emptying the file: Qt empties a file opened for writing alone.
        return QIODevice::ReadWrite | QIODevice::ExistingOnly;
    case FileOpenMode::OpenRead:
    case FileOpenMode::OpenReadShared:
        return QIODevice::ReadOnly | QIODevice::ExistingOnly;
    }
    return QIODevice::NotOpen;
}

// Writes the bytes at the file's position and on to the disk; false, with the error number (0: none known),
// when a byte did not get there. A failed write is taken back, so the file never ends in a piece of them and
// nothing written later lands after one; the file is closed first, as bytes still buffered would land after
// the cut.
bool WriteWhole(QFile &file, const QByteArray &bytes, int &error) {
    const qint64 start = file.pos();
    errno = 0;
    if (file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0)
        return true;
    const bool writable = file.isWritable();
    // A file not open for writing is refused by Qt itself, whose warning leaves errno as it likes.
    error = writable ? LastError() : 0;
    const QString name = file.fileName();
    file.close();
    if (writable && QFileInfo(name).isFile())
        QFile::resize(name, start);
    return false;
}

} // namespace

// The debug file is the program's own name in its folder: written only where it is the program's regular file,
// never through a link at its name.
void DebugLog(const QString &text) {
    QFile file;
    if (!OpenOwnFileForWriting(ProgramDir() + QStringLiteral("debug.txt"),
                               O_WRONLY | O_CREAT | (DebugLogStarted ? O_APPEND : 0), file) ||
        (!DebugLogStarted && !file.resize(0)))
        return;
    DebugLogStarted = true;
    // Every line feed, also one inside the text, is written as CR LF.
    QByteArray line = ToCp1251(TimeToText(Now()) + QStringLiteral(": ") + text + QLatin1Char('\n'));
    file.write(line.replace("\n", "\r\n"));
}

void RestartDebugLog() {
    DebugLogStarted = false;
}

int OpenRegularFileForReading(QFile &file, const QString &fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    struct stat named {};
    if (fileName.isEmpty() || ::stat(name.constData(), &named) != 0)
        return fileName.isEmpty() ? ENOENT : errno;
    if (!S_ISREG(named.st_mode))
        return ENOTSUP;
    // Opened by name, so that the file keeps it for the messages that name it; what was opened may have been
    // put there after the look, and is looked at again.
    file.setFileName(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return errno ? errno : EIO;
    struct stat opened {};
    if (::fstat(file.handle(), &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        file.close();
        return ENOTSUP;
    }
    return 0;
}

bool OpenFileStream(std::unique_ptr<QFile> &stream, const QString &fileName, FileOpenMode mode, SeekOrigin origin) {
    stream = std::make_unique<QFile>(fileName);
    errno = 0;
    const bool reading = mode == FileOpenMode::OpenRead || mode == FileOpenMode::OpenReadShared;
    const bool opened =
        reading ? (errno = OpenRegularFileForReading(*stream, fileName)) == 0 : stream->open(QtOpenMode(mode));
    const bool positioned =
        opened && (origin == SeekOrigin::Current || stream->seek(origin == SeekOrigin::End ? stream->size() : 0));
    if (positioned)
        return true;
    const int error = LastError();
    stream.reset();
    ShowCannotOpen(fileName, error);
    return false;
}

bool WriteTextToFile(QFile &file, const QString &text) {
    int error = 0;
    const bool written = WriteWhole(file, ToCp1251(text), error);
    if (!written)
        ShowCannotOpen(file.fileName(), error);
    return written;
}

bool ReplaceFileBytes(const QString &fileName, const QByteArray &bytes) {
    int error = 0;
    if (WriteFileAtomically(fileName, bytes, &error))
        return true;
    ShowCannotOpen(fileName, error);
    return false;
}

bool ReplaceTextFile(const QString &fileName, const QString &text) {
    return ReplaceFileBytes(fileName, ToCp1251(text));
}

bool WriteTextToStream(QBuffer &stream, const QString &text) {
    const QByteArray bytes = ToCp1251(text);
    return WriteToStream(stream, bytes.constData(), bytes.size());
}

bool WriteToStream(QBuffer &stream, const void *data, qint64 size) {
    return size >= 0 && stream.write(static_cast<const char *>(data), size) == size;
}

bool ReadFromStream(QBuffer &stream, void *data, qint64 size) {
    if (size < 0)
        return false;
    const qint64 got = std::max<qint64>(stream.read(static_cast<char *>(data), size), 0);
    if (got == size)
        return true;
    std::memset(static_cast<char *>(data) + got, 0, std::size_t(size - got));
    return false;
}

bool ReadFromFileStream(QFileDevice &stream, void *data, qint64 size) {
    if (stream.read(static_cast<char *>(data), size) >= 0)
        return true;
    ShowFileFailure(QStringLiteral("Невозможно чтение из файла!"), stream.fileName(), 0);
    return false;
}

bool AppendFileTo(const QString &destination, const QString &source, bool keepSource) {
    if (!QFileInfo::exists(source))
        return false;
    if (!QFileInfo::exists(destination))
        return keepSource ? CopyFileSafely(source, destination) : MoveFileSafely(source, destination);

    std::unique_ptr<QFile> target;
    if (!OpenFileStream(target, destination, FileOpenMode::OpenWrite, SeekOrigin::End))
        return false;
    std::unique_ptr<QFile> input;
    if (!OpenFileStream(input, source, FileOpenMode::OpenReadShared, SeekOrigin::Begin))
        return false;
    const QByteArray bytes = input->readAll();
    if (bytes.size() != input->size())
        return false;
    input.reset();
    if (int error = 0; !WriteWhole(*target, bytes, error)) {
        ShowCannotOpen(destination, error);
        return false;
    }
    if (!keepSource)
        QFile::remove(source);
    return true;
}

QString FreeName(const QDir &folder, const QString &name, const QStringList &taken) {
    const auto stands = [&folder](const QString &entry) {
        return QFileInfo::exists(PathInFolder(folder.path(), entry));
    };
    if (!stands(name) && !taken.contains(name))
        return name;
    const QFileInfo info(DiskPath(name));
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    const QString stem = info.suffix().isEmpty() ? name : name.chopped(suffix.size());
    for (int n = 2;; ++n) {
        const QString numbered = stem + '_' + QString::number(n) + suffix;
        if (!stands(numbered) && !taken.contains(numbered))
            return numbered;
    }
}

bool ClearOrMoveFiles(const QString &folder, const QString &destination, bool move) {
    const QDir from(folder);
    const QDir to(destination);
    bool all = true;
    for (const QString &name : from.entryList(QDir::Files)) {
        if (move)
            all = MoveFileSafely(PathInFolder(folder, name), PathInFolder(destination, FreeName(to, name))) && all;
        else
            all = QFile::remove(PathInFolder(folder, name)) && all;
    }
    return all;
}
