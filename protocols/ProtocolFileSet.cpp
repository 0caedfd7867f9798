/*
 * Writes a protocol's files as one set that either stands whole or is taken back. WriteNew puts
 * wholly new files in place at once; Stage writes a page to a synced atomic file that Commit later
 * puts in place. When the object is destroyed without a successful Commit, each committed page is
 * restored to its old bytes or removed, newest first, and then the new files are removed. Any
 * failure records its path in failed_.
 */
#include "protocols/ProtocolFileSet.h"

#include "platform/AtomicFile.h"
#include "protocols/ProtocolState.h"

#include <QFile>

TProtocolFileSet::TProtocolFileSet() = default;

TProtocolFileSet::~TProtocolFileSet() {
    if (committed_)
        return;
    // Newest first, so that no page ever links to a picture that is gone already.
    for (auto page = staged_.rbegin(); page != staged_.rend(); ++page)
        if (page->Committed && (page->Old ? !WriteFileAtomically(page->Path, *page->Old) : !QFile::remove(page->Path)))
            ShowProtocolFileFailure(QStringLiteral("Не могу восстановить файл ") + page->Path);
    for (const QString &path : written_)
        QFile::remove(path);
}

bool TProtocolFileSet::Refuse(const QString &path) {
    failed_ = path;
    return false;
}

bool TProtocolFileSet::WriteNew(const QString &path, const QByteArray &bytes) {
    TAtomicFile file(path, TAtomicFile::Target::New);
    if (!file.Open() || file.Device().write(bytes) != bytes.size() || !file.Commit())
        return Refuse(path);
    written_.push_back(path);
    return true;
}

bool TProtocolFileSet::Stage(const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &old) {
    auto file = std::make_unique<TAtomicFile>(path, old ? TAtomicFile::Target::Replace : TAtomicFile::Target::New);
    if (!file->Open() || file->Device().write(bytes) != bytes.size() || !file->Sync())
        return Refuse(path);
    staged_.push_back({path, old, std::move(file)});
    return true;
}

bool TProtocolFileSet::Commit() {
    for (StagedPage &page : staged_) {
        // A failure part way leaves committed_ false, so the destructor takes back the pages
        // committed before it.
        if (!page.File->Commit())
            return Refuse(page.Path);
        page.Committed = true;
    }
    committed_ = true;
    return true;
}
