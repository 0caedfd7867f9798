#pragma once

#include <QString>
#include <QStringList>

// Entry anchors stay apart: entries written in the same second (the protocol button right after a
// master run, two batch commands in a row) and protocols filed into a folder that holds one begun in
// the same second would otherwise share an anchor, and every link would open the first of them.

// Sets the current entry's anchor, ProtocolPageStamp, to the anchor when the contents page names it
// nowhere (neither as an anchor nor as a link's target), else to the anchor with the first free suffix
// "-2", "-3", ..., which ProtocolAnchorSuffix keeps for the entry's picture names. The contents page of a
// protocol folder names every entry written into that folder.
void SetEntryAnchor(const QString &anchor, const QString &contentsPage);

// Before the work folder's pages are appended to the same-named pages of the target folder: each anchor
// of the work pages that those target pages hold already is given a free name, in every work page, with
// every link to it. All pages are renamed or none: false, after a message naming the page that could not
// be rewritten, with the pages as they were.
bool FreeClashingAnchors(const QStringList &workPages, const QString &target);
