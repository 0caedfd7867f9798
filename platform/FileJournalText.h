#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// One change a journal notes, of a name of the journal's own folder (a plain name, never a path).
struct TJournalNote {
    enum class Kind { Replaced, Created, Length, Bytes, RemovedWhenFinished, Moved };
    Kind What = Kind::Created;
    QString Name;
    QString Other;      // Replaced: the kept copy's name (empty: none); Moved: the name moved from
    int OtherPart = -1; // Moved: the set's folder (its index in the super-journal) the name moved from
                        // stands in; -1 for the journal's own folder
    qint64 Number = -1; // Length: the length before (-1: the change makes the file); Bytes: the offset;
                        // Created: the size of the file the change makes (-1: not known)
    QByteArray Bytes;   // Bytes: what the field held before
};

// One folder of a change and what the change does there: every name a note holds is resolved against the
// folder's descriptor, never followed through a link.
struct TJournalPart {
    QString Folder;        // the folder's path: for messages, and a change of several folders' journal
    int FolderHandle = -1; // the folder, open
    std::vector<TJournalNote> Notes;
    void Close();
};

// What a journal file says. A journal in a folder names only entries of that folder (one part, its Folder
// left empty). A change of several folders (a filing from the work folder) keeps its journal in the program
// folder, which only this program writes: that journal alone names folders, each with the plain names of
// its own entries.
struct TJournalText {
    bool Folders = false;
    std::vector<TJournalPart> Parts;
    bool Committed = false;
};

// The largest journal a start reads: more than any change writes (a filing of thousands of pictures); a
// change whose journal would be larger is refused before it begins.
inline constexpr qint64 kLargestJournal = 16 * 1024 * 1024;

// The journal's text as Begin writes it, ending in its check line (the count of its lines and a checksum):
// with `folders`, the journal of a change of several folders.
QByteArray JournalText(const std::vector<TJournalPart> &parts, bool folders);
// One note appended after the check (a picture an entry makes: a journal of one folder only), and the
// commit mark.
QByteArray AppendedNoteLine(const TJournalNote &note);
QByteArray CommitMark();

// Reads a journal whole. False for one that fails its check (cut short, a bad line: damage), of an older
// format, or naming anything but plain names of its folder: such a journal is never played back.
bool ReadJournalText(const QByteArray &text, TJournalText &journal);

// Whether the name is a plain name of a folder: no separator, not "." or "..".
bool IsPlainName(const QString &name);

// A name for a file's old self kept while a change may need it back: the file's name, a marker of its own
// (never a write temporary's: the start's clean-up of those never takes it) and eight random digits.
QString KeptCopyName(const QString &path);
bool IsKeptCopy(const QString &fileName);
// A new journal's name, and whether a file name is a journal's.
QString FileJournalName();
bool IsFileJournal(const QString &fileName);
