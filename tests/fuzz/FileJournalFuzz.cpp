// Any bytes as a journal a start finds in a folder (a shared result folder is written by others too). The
// reader takes a journal whole or not at all: what it takes names only plain names of its folder, kept copies
// only of their own names and moves only from the journal's folders, and written out again it reads back the
// same. The start then plays the bytes back in a folder of its own beside another one: nothing outside that
// folder changes, and nothing blocks or crashes.
#include "platform/FileFailure.h"
#include "platform/FileJournalText.h"
#include "platform/StartRecovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void Write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool SameNote(const TJournalNote &a, const TJournalNote &b) {
    return a.What == b.What && a.Name == b.Name && a.Other == b.Other && a.OtherPart == b.OtherPart &&
           a.Number == b.Number && a.Bytes == b.Bytes && a.Count == b.Count && a.Sum == b.Sum &&
           a.Beginnings == b.Beginnings && a.Leads == b.Leads && a.Head == b.Head;
}

bool SameJournal(const TJournalText &a, const TJournalText &b) {
    if (a.Folders != b.Folders || a.Committed != b.Committed || a.Parts.size() != b.Parts.size())
        return false;
    for (std::size_t p = 0; p < a.Parts.size(); ++p) {
        const TJournalPart &x = a.Parts[p];
        const TJournalPart &y = b.Parts[p];
        if (x.Folder != y.Folder || x.Label != y.Label || x.Anchor != y.Anchor || x.Notes.size() != y.Notes.size())
            return false;
        for (std::size_t n = 0; n < x.Notes.size(); ++n)
            if (!SameNote(x.Notes[n], y.Notes[n]))
                return false;
    }
    return true;
}

void CheckTaken(const TJournalText &journal, bool current) {
    const int folders = journal.Folders ? int(journal.Parts.size()) : 0;
    for (const TJournalPart &part : journal.Parts) {
        Check(!journal.Folders || part.Folder.startsWith(u'/'));
        for (const TJournalNote &note : part.Notes) {
            Check(IsPlainName(note.Name));
            if (note.What == TJournalNote::Kind::Replaced)
                Check(note.Other.isEmpty() || (IsKeptCopy(note.Other) && note.Other.startsWith(note.Name)));
            for (const QString &page : note.Leads)
                Check(IsPlainName(page) && note.What == TJournalNote::Kind::Length && note.Number < 0);
            if (note.What == TJournalNote::Kind::Moved)
                Check(IsPlainName(note.Other) && note.OtherPart < folders);
        }
    }
    // Written out as a change writes it (its appended notes inside the check), it reads back the same: a change
    // writes the current format only, so a journal of the program before is not written out again.
    if (!current)
        return;
    TJournalText again;
    const QByteArray text = JournalText(journal.Parts, journal.Folders) + (journal.Committed ? CommitMark() : "");
    Check(ReadJournalText(text, again) && SameJournal(journal, again));
}

// The names the corpus's journals use, in the folder the start plays them back in and beside it.
const char *const kNames[] = {"a.html", "b.html", "c.html", "f.jpg", "a.html.~r9-kept~0000abcd"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetFileFailureTeller([](const QString &, const QString &, int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TJournalText journal;
    if (ReadJournalText(bytes, journal))
        CheckTaken(journal, !bytes.startsWith("r9-journal 2\n") && !bytes.startsWith("r9-folders 2\n"));

    const QTemporaryDir root;
    Check(root.isValid());
    const QDir folder(root.filePath(QStringLiteral("set")));
    const QDir beside(root.filePath(QStringLiteral("beside")));
    Check(QDir().mkpath(folder.path()) && QDir().mkpath(beside.path()));
    for (const char *name : kNames) {
        Write(folder.filePath(QString::fromLatin1(name)), QByteArray("in the folder: ") + name);
        Write(beside.filePath(QString::fromLatin1(name)), QByteArray("beside: ") + name);
    }
    Write(folder.filePath(QStringLiteral(".r9-journal~00000000")), bytes);
    TStartRecovery().Folder(folder.path());
    const QStringList besides = beside.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Check(besides.size() == qsizetype(std::size(kNames)));
    for (const char *name : kNames)
        Check(Read(beside.filePath(QString::fromLatin1(name))) == QByteArray("beside: ") + name);
    Check(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() == 2);
    return 0;
}
