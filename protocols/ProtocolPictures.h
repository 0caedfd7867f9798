#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// The pictures of a protocol's data page: what the filing carries with the page, and what it leaves.

// The pictures the data page shows (each <IMG SRC=".\name">), as the page spells their names. Only a name
// of the page's own folder counts: a reference that is empty, holds a separator or has no closing quote
// names no picture.
QSet<QByteArray> PagePictures(const QByteArray &page);

// A file name as a data page spells it in windows-1251 (the page's escapes in it).
QByteArray PictureSpelling(const QString &name);

// A name the protocol gives an entry's picture: "150313_102205_1_Кнс_%.jpg", "150313_102205_1-2_Кнс_%.jpg".
bool IsProtocolPictureName(const QString &name);

// A page's links to pictures (".\<name>", as the page spells the name) to the names in `renamed`, all in one
// pass, so that a name given to one picture is never taken for another's.
QByteArray WithPictureNames(const QByteArray &page, const QHash<QByteArray, QByteArray> &renamed);
