#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The names of the mask templates that curve rows refer to by index (LowerMaskName, UpperMaskName): each
// entry lists the files of one combined mask, every name followed by ";". A playback's settings and a peer
// lay their rows' names over the user's, so the list is read here only; its writing side is
// engine/catalogue/MaskNameListWrite.h.
extern const QStringList &MaskNameList;

// The entry at index; empty for an index outside the list.
QString MaskNameAt(int16_t index);
