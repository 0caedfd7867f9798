#pragma once

#include "platform/JournalSum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
                        // Created: the size of the file the change makes (-1: not known); Replaced: the size of
                        // the file the change puts in its place (-1: not known, a journal of an older program)
    QByteArray Bytes;   // Bytes: what the field held before
    // Length: how many bytes the change appends at the length before (0: none); -1 in a journal of an older
    // program, which noted the length alone.
    qint64 Count = 0;
    // Length: the checksum of the bytes appended (JournalChecksum); Bytes: of the bytes written over the field;
    // Replaced: of the file put in the name's place. Empty in a journal of an older program.
    QByteArray Sum{};
    // Length: the checksums of the appended bytes' beginnings that end where a page of the file's cache ends
    // (kJournalCachePage), by their lengths: an append cut short by a kill or a power cut leaves such a beginning.
    std::vector<std::pair<qint64, QByteArray>> Beginnings{};
    // Created, and Length for a page the change makes: the pages of its folder it leads to (a frameset's frames).
    // A later writer that found it standing relies on it while one of them stands: a roll-back that leaves one
    // standing leaves this page too.
    QStringList Leads{};
    // Length: the appended bytes' first ones (kJournalHead at most), to find them by what they are where they
    // stand earlier than they were written: the play-back of another cut change of the page took its bytes out
    // from before them. Empty in a journal of an older program.
    QByteArray Head{};
    // Bytes: what stands right before the field (its entry's anchor onward), to find the field by what it is where
    // the play-back of another cut change of the page moved it. Empty: the field is looked for at its offset only.
    QByteArray Lead{};
};

// The longest lead a journal keeps for a field.
inline constexpr qsizetype kJournalLead = 4096;

// The granularity at which the system writes a file's cache out, and so at which a kill or a power cut may cut
// an append short.
inline constexpr qint64 kJournalCachePage = 4096;
// The most bytes of an append a journal keeps as they are.
inline constexpr qsizetype kJournalHead = 32;

// One folder of a change and what the change does there: every name a note holds is resolved against the
// folder's descriptor, never followed through a link.
struct TJournalPart {
    QString Folder;        // the folder's path: for messages, and a change of several folders' journal
    int FolderHandle = -1; // the folder, open
    std::vector<TJournalNote> Notes;
    // The entry the change writes there, when it is one: its label (its time and comment), which a start names
    // where it leaves a part of it in a page, and its anchor, which every part of it a page holds and no other
    // writer's bytes do. Empty for other changes and in a journal of an older program; a protocol filed in place
    // names its label only, as what it appends (the contents table's end) holds no anchor.
    QString Label;
    QByteArray Anchor;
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
// One note appended after the check (a picture an entry makes, or what it appends to a page noted before: a
// journal of one folder only), and the commit mark.
QByteArray AppendedNoteLine(const TJournalNote &note);
// The bytes a change appends to a page, as its Length note's line after the check says them.
QByteArray AppendedBytesLine(const TJournalNote &note);
QByteArray CommitMark();

// Reads a journal whole. False for one that fails its check (cut short, a bad line: damage), of a format this
// program does not know, or naming anything but plain names of its folder: such a journal is never played back.
// A journal of the program before (format 2) knows of an append only the page's length before it: its notes
// read with Count -1, and of an overwrite only the old bytes: Sum empty. One of format 3 without the entry, the
// appends' heads or this program's checksums (HasJournalChecksum) reads with them empty.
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
