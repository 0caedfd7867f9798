#include "platform/IniFileUpdate.h"

#include "platform/IniFile.h"
#include "platform/IniFileMerge.h"

#include <QFileInfo>
#include <QHash>

#include <utility>

namespace {

struct PendingFile {
    int depth = 0;
    bool held = false;    // the document stands for the file
    bool missing = false; // there was no file and nothing was written yet
    bool changed = false; // written to since the file was read
    bool based = false;   // `base` holds what the gathered changes were made to
    bool stale = false;   // `bytes` are not yet those of the changed document
    QString fileName;
    IniDocument document;
    QByteArray bytes; // the document's text
    QByteArray base; // the file's text as the update first read it
};

QHash<QString, PendingFile> &PendingFiles() {
    thread_local QHash<QString, PendingFile> files;
    return files;
}

QString KeyOf(const QString &fileName) {
    return QFileInfo(fileName).absoluteFilePath();
}

// The file last found by its own path, while no update began or ended since.
struct FoundFile {
    QString fileName;
    PendingFile *file = nullptr;
};

FoundFile &LastFound() {
    thread_local FoundFile found;
    return found;
}

PendingFile *Pending(const QString &fileName) {
    QHash<QString, PendingFile> &files = PendingFiles();
    if (files.isEmpty())
        return nullptr;
    // The stores write key by key under the very path their update was opened with; an absolute path is its
    // file without being resolved again, which cost more than writing the key, and the file found last is
    // taken without going over the table, which costs as much.
    FoundFile &last = LastFound();
    if (last.file && last.fileName == fileName)
        return last.file;
    if (fileName.startsWith(QLatin1Char('/')))
        for (PendingFile &file : files)
            if (file.fileName == fileName) {
                last = {fileName, &file};
                return &file;
            }
    const auto found = files.find(KeyOf(fileName));
    return found == files.end() ? nullptr : &found.value();
}

// Writes the gathered text when it changed; false, with the error number, when it could not be written.
bool WritePending(PendingFile &file, int *error = nullptr) {
    if (!file.changed)
        return true;
    file.changed = false;
    QByteArray bytes;
    std::optional<IniDocument> written = WriteIniChanges(file.fileName, file.base, file.document, error, &bytes);
    if (!written)
        return false;
    // The next reader of the file (the next save of the windows) takes it as written, not parsed again.
    RememberIniText(file.fileName, bytes, *std::move(written));
    return true;
}

const QByteArray &BytesOf(PendingFile &file) {
    if (std::exchange(file.stale, false))
        file.bytes = file.document.ToBytes();
    return file.bytes;
}

void SetBase(PendingFile &file, const QByteArray &base) {
    if (!std::exchange(file.based, true))
        file.base = base;
}

} // namespace

TIniFileUpdate::TIniFileUpdate(const QString &fileName) : key_(KeyOf(fileName)) {
    // A file added to the table may move the others.
    LastFound() = {};
    PendingFile &file = PendingFiles()[key_];
    if (file.depth++ == 0)
        file.fileName = fileName;
}

TIniFileUpdate::~TIniFileUpdate() {
    QHash<QString, PendingFile> &files = PendingFiles();
    const auto found = files.find(key_);
    if (found == files.end() || --found->depth > 0)
        return;
    if (!committed_)
        WritePending(found.value());
    LastFound() = {};
    files.erase(found);
}

void TIniFileUpdate::Commit() {
    committed_ = true;
    PendingFile &file = PendingFiles()[key_];
    int error = 0;
    if (file.depth == 1 && !WritePending(file, &error))
        throw EIniFileException(file.fileName, error);
}

namespace IniFileUpdates {

IniDocument *Held(const QString &fileName, bool &missing) {
    PendingFile *file = Pending(fileName);
    if (!file || !file->held)
        return nullptr;
    missing = file->missing;
    return &file->document;
}

QByteArray HeldBytes(const QString &fileName) {
    PendingFile *file = Pending(fileName);
    return file ? BytesOf(*file) : QByteArray();
}

void Changed(const QString &fileName) {
    if (PendingFile *file = Pending(fileName)) {
        file->missing = false;
        file->changed = true;
        file->stale = true;
    }
}

void Hold(const QString &fileName, const IniDocument &document, const QByteArray &bytes, bool missing) {
    if (PendingFile *file = Pending(fileName)) {
        SetBase(*file, bytes);
        file->held = true;
        file->missing = missing;
        file->document = document;
        file->bytes = bytes;
        file->stale = false;
    }
}

std::optional<IniDocument> Defer(const QString &fileName, const QByteArray &base, const IniDocument &document) {
    PendingFile *file = Pending(fileName);
    if (!file)
        return std::nullopt;
    SetBase(*file, base);
    file->document = file->held ? MergedOver(BytesOf(*file), base, document) : document;
    file->held = true;
    Changed(fileName);
    return file->document;
}

} // namespace IniFileUpdates
