#include "platform/IniFileUpdate.h"

#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QHash>

namespace {

struct PendingFile {
    int depth = 0;
    bool held = false;    // the document stands for the file
    bool missing = false; // there was no file and nothing was written yet
    bool changed = false; // written to since the file was read
    QString fileName;
    IniDocument document;
    QByteArray bytes;
};

QHash<QString, PendingFile> &PendingFiles() {
    thread_local QHash<QString, PendingFile> files;
    return files;
}

QString KeyOf(const QString &fileName) {
    return QFileInfo(fileName).absoluteFilePath();
}

PendingFile *Pending(const QString &fileName) {
    QHash<QString, PendingFile> &files = PendingFiles();
    if (files.isEmpty())
        return nullptr;
    const auto found = files.find(KeyOf(fileName));
    return found == files.end() ? nullptr : &found.value();
}

// Writes the gathered text when it changed; false, with the error number, when it could not be written.
bool WritePending(PendingFile &file, int *error = nullptr) {
    if (!file.changed)
        return true;
    file.changed = false;
    return WriteFileAtomically(file.fileName, file.bytes, error);
}

} // namespace

TIniFileUpdate::TIniFileUpdate(const QString &fileName) : key_(KeyOf(fileName)) {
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

bool Held(const QString &fileName, IniDocument &document, QByteArray &bytes, bool &missing) {
    const PendingFile *file = Pending(fileName);
    if (!file || !file->held)
        return false;
    document = file->document;
    bytes = file->bytes;
    missing = file->missing;
    return true;
}

void Hold(const QString &fileName, const IniDocument &document, const QByteArray &bytes, bool missing) {
    if (PendingFile *file = Pending(fileName)) {
        file->held = true;
        file->missing = missing;
        file->document = document;
        file->bytes = bytes;
    }
}

bool Defer(const QString &fileName, const IniDocument &document) {
    PendingFile *file = Pending(fileName);
    if (!file)
        return false;
    file->held = true;
    file->missing = false;
    file->changed = true;
    file->document = document;
    file->bytes = document.ToBytes();
    return true;
}

} // namespace IniFileUpdates
