#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

// Entry anchors stay apart: entries written in the same second (the protocol button right after a
// master run, two batch commands in a row) and protocols filed into a folder that holds one begun in
// the same second would otherwise share an anchor, and every link would open the first of them.

// Sets the current entry's anchor, ProtocolPageStamp, to the anchor when the contents page names it
// nowhere (neither as an anchor nor as a link's target), else to the anchor with the first free suffix
// "-2", "-3", ..., which ProtocolAnchorSuffix keeps for the entry's picture names. The contents page of a
// protocol folder names every entry written into that folder.
void SetEntryAnchor(const QString &anchor, const QString &contentsPage);

// Before the work folder's pages are appended to the same-named pages of the target folder: each anchor
// of the work pages that those target pages hold already gets a free name, in every page of the protocol,
// with every link to it.
using TAnchorRenames = std::map<QByteArray, QByteArray>;
TAnchorRenames ClashingAnchorRenames(const QStringList &workPages, const QString &target);
QByteArray WithAnchorRenames(QByteArray page, const TAnchorRenames &renames);
