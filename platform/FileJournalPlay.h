#pragma once

#include "platform/FileJournalText.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <utility>
#include <vector>

// The notes of a change's parts in the order they were made: (part, note).
using TJournalSteps = std::vector<std::pair<std::size_t, std::size_t>>;
TJournalSteps StepsOf(const std::vector<TJournalPart> &parts);

// A name a play-back left alone as none of the program's: a kept copy's name holding another user's file (a
// shared folder), a link, a pipe or a folder. The part it stands in, and the name. A page from which what the
// change wrote could not be taken back, as a later writer's work stands over it or after it, ApplyNotes tells
// itself, naming the entry the change wrote.
struct TLeftAlone {
    std::size_t Part = 0;
    QString Name;
};

// Makes the notes come true: rolled back newest first (of the names replaced and created, only the first
// `reached` steps were changed), or finished when committed. `keptHere`: the change itself kept its copies (its
// own rollback or finish), rather than a start finding them, which takes only those of the program's user; taking
// itself back, it still holds its folders' locks, and what follows a page's length before is all its own. The
// names (with their folders) that could not be, and in `failures`, when asked for, their notes with the system's
// reason each; the names left alone, for the caller to tell, in `leftAlone`. A page that may hold a part of what the
// change wrote, which could not be taken out, is told here.
struct TNoteFailure {
    std::size_t Part = 0;
    std::size_t Note = 0;
    int Error = 0;
};
QStringList ApplyNotes(const std::vector<TJournalPart> &parts, const TJournalSteps &steps, bool committed,
                       std::size_t reached, bool keptHere, std::vector<TLeftAlone> &leftAlone,
                       std::vector<TNoteFailure> *failures = nullptr);

// Syncs the folders and files the notes changed (a committed change: the folders of its kept copies and of the
// files it removes), before its journal goes: the ones that could not be, and in `error`, when asked for, the
// system's reason for the first of them.
QStringList SyncTouched(const std::vector<TJournalPart> &parts, bool committed, int *error = nullptr);

// Whether a finished change removed files of its own (the sources of a filing): its journal then goes for
// good, so that a power cut never brings it back to remove names taken again meanwhile.
bool RemovesFiles(const std::vector<TJournalPart> &parts);

// A journal file: its folder (open), its name there, and the journal itself, open and locked.
struct TJournalFile {
    QString Folder;
    int FolderHandle = -1;
    QString Name;
    int Handle = -1;
    void Close();
    // Removes the journal; with `forGood`, synced. The removal, or its sync, that fails is told.
    void Remove(bool forGood) const;
};
