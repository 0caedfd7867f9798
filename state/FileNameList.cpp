#include "state/FileNameList.h"

#include <set>

QStringList FileNameList;

namespace {

// A given-back entry holds this text; it tells a given-back index from one that a replaced list reuses.
const QString &GivenBack() {
    static const QString text(1, QChar(u'\0'));
    return text;
}

std::set<int16_t> &GivenBackEntries() {
    static std::set<int16_t> entries;
    return entries;
}

bool IsGivenBack(int16_t index) {
    return index < FileNameList.size() && FileNameList[index] == GivenBack();
}

} // namespace

int16_t AppendFileName(QStringList &list, const QString &text) {
    if (list.size() >= FileNameListCapacity)
        return -1;
    list.append(text);
    return int16_t(list.size() - 1);
}

int16_t TakeFileNameEntry(const QString &text) {
    std::set<int16_t> &entries = GivenBackEntries();
    while (!entries.empty()) {
        const int16_t index = entries.extract(entries.begin()).value();
        if (IsGivenBack(index)) {
            FileNameList[index] = text;
            return index;
        }
    }
    return AppendFileName(FileNameList, text);
}

void GiveBackFileNameEntry(int index) {
    if (index < 0 || index >= FileNameList.size() || IsGivenBack(int16_t(index)))
        return;
    FileNameList[index] = GivenBack();
    GivenBackEntries().insert(int16_t(index));
}

int FreeFileNameEntries() {
    std::erase_if(GivenBackEntries(), [](int16_t index) { return !IsGivenBack(index); });
    return int(GivenBackEntries().size()) + FileNameListCapacity - int(FileNameList.size());
}
