/*
 * Holds the mask-name list in one private list: the const reference reads it, and only the writing
 * functions change it.
 */
#include "engine/catalogue/MaskNameListWrite.h"

namespace {

QStringList Names;

} // namespace

const QStringList &MaskNameList = Names;

QStringList &WritableMaskNameList() {
    return Names;
}

void StoreMaskName(int16_t &index, const QString &names) {
    // Any index outside the list, negative or too large, appends a new entry and sets the index to
    // name it.
    if (index >= 0 && index < Names.size()) {
        Names[index] = names;
        return;
    }
    Names << names;
    index = int16_t(Names.size() - 1);
}

QString MaskNameAt(int16_t index) {
    return index >= 0 && index < Names.size() ? Names[index] : QString();
}
