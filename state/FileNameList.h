#pragma once

#include <QStringList>

#include <cstdint>

// File-name texts referred to by int16 index: the weighting characteristic by DeviceSettings->WeightingIndex,
// a scenario's comment and its rows' configuration paths. Entries are never removed, so an index holds for
// the whole run; stored files carry the texts, not the indexes. Every unit reads the list through this const
// view: the weighting's name is what a playback or a peer lays with the weighting, so it is written only through
// the writing side (state/FileNameListWrite.h), which the units the layers check lists include. A scenario
// writes only the entries it took (TakeFileNameEntry), never one that it did not take.
extern const QStringList &FileNameList;

// The most entries an int16 index can reach.
inline constexpr int FileNameListCapacity = INT16_MAX + 1;

// Appends the text to the list and returns its index; -1, and the list is unchanged, when the list already
// holds FileNameListCapacity entries.
int16_t AppendFileName(QStringList &list, const QString &text);

// A text that one user alone refers to (a scenario's comment, a row's configuration path) takes an entry
// that such a user gave back, or a new one; -1 when FileNameList is full. The user gives the entry back
// when it lets go of the text, so that a long run of loaded scenarios keeps the list bounded.
int16_t TakeFileNameEntry(const QString &text);
// The text of an entry taken by TakeFileNameEntry and not given back becomes `text`; false, and nothing is
// written, for any other index (the weighting's name, an entry given back, one outside the list): the user then
// takes an entry of its own.
bool ReplaceTakenFileNameEntry(int index, const QString &text);
// The entry's text is dropped and its index may be handed out again; an index outside the list, given back
// already or never taken is ignored.
void GiveBackFileNameEntry(int index);
// How many texts TakeFileNameEntry can place before the list is full.
int FreeFileNameEntries();
