/*
 * Keeps the program's file-name texts in Names, read through the const FileNameList and written
 * through WritableFileNameList. Texts for single users are handed out by TakeFileNameEntry and
 * recorded in TakenEntries; a given-back entry is overwritten with a marker text and its index
 * waits in GivenBackEntries for reuse. Because the writable list can be changed elsewhere, a
 * recorded index is rechecked with IsGivenBack before it is reused or counted.
 */
#include "state/FileNameList.h"

#include "state/FileNameListWrite.h"

#include <set>

namespace {

QStringList Names;

// A given-back entry holds this text; it tells a given-back index from one that a replaced list reuses.
const QString &GivenBack() {
    // A single NUL character; entries are compared with it by value.
    static const QString text(1, QChar(u'\0'));
    return text;
}

std::set<int16_t> &GivenBackEntries() {
    static std::set<int16_t> entries;
    return entries;
}

bool IsGivenBack(int16_t index) {
    // False for an index past the list's end, as after the list was replaced with a shorter one.
    return index < FileNameList.size() && FileNameList[index] == GivenBack();
}

// The entries handed out by TakeFileNameEntry and not given back: the only ones its users may write.
std::set<int16_t> &TakenEntries() {
    static std::set<int16_t> entries;
    return entries;
}

} // namespace

const QStringList &FileNameList = Names;

QStringList &WritableFileNameList() {
    return Names;
}

int16_t AppendFileName(QStringList &list, const QString &text) {
    // A list already holding 32768 entries returns -1; otherwise the new index is at most 32767,
    // so it fits int16.
    if (list.size() >= FileNameListCapacity)
        return -1;
    list.append(text);
    return int16_t(list.size() - 1);
}

int16_t TakeFileNameEntry(const QString &text) {
    std::set<int16_t> &entries = GivenBackEntries();
    int16_t index = -1;
    // The lowest recorded index is tried first; one that no longer holds the marker is dropped,
    // and the next one is tried.
    while (index < 0 && !entries.empty()) {
        const int16_t given = entries.extract(entries.begin()).value();
        if (IsGivenBack(given)) {
            Names[given] = text;
            index = given;
        }
    }
    if (index < 0)
        index = AppendFileName(Names, text);
    if (index >= 0)
        TakenEntries().insert(index);
    return index;
}

bool ReplaceTakenFileNameEntry(int index, const QString &text) {
    // The bounds are checked before the casts to int16, so an out-of-range int never reaches them.
    if (index < 0 || index >= FileNameList.size() || !TakenEntries().contains(int16_t(index)) ||
        IsGivenBack(int16_t(index)))
        return false;
    Names[index] = text;
    return true;
}

void GiveBackFileNameEntry(int index) {
    if (index < 0 || index >= FileNameList.size() || IsGivenBack(int16_t(index)) ||
        TakenEntries().erase(int16_t(index)) == 0)
        return;
    Names[index] = GivenBack();
    GivenBackEntries().insert(int16_t(index));
}

int FreeFileNameEntries() {
    // Stale indexes are purged first so they are not counted: with 2 live given-back entries and
    // 100 in the list, the result is 2 + 32768 - 100.
    std::erase_if(GivenBackEntries(), [](int16_t index) { return !IsGivenBack(index); });
    return int(GivenBackEntries().size()) + FileNameListCapacity - int(FileNameList.size());
}
