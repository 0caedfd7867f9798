#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// Entry anchors stay apart: entries written in the same second (the protocol button right after a
// master run, two batch commands in a row, two program folders filing into one batch result folder) and
// protocols filed into a folder that holds one begun in the same second would otherwise share an anchor,
// and every link would open the first of them.

// Sets the current entry's anchor, ProtocolPageStamp, to the anchor when it is free in the folder of the
// protocol's contents page, else to the anchor with the first free suffix "-2", "-3", ..., which
// ProtocolAnchorSuffix keeps for the entry's picture names. An anchor is free where neither the folder's list
// page nor its contents page names it (as an anchor or as a link's target: the two name every entry written into
// the folder) and no journal waiting there (a cut entry's or filing's) notes it. The anchor is chosen under the
// lock of the folder that the entry keeps until it stands or is taken back (LockProtocolFolder), so that another
// copy of the program writing into the same folder never chooses it too. When the folder, a page or the journals
// cannot be read (anything but a page that is not there), the entry that follows fails, told, and writes nothing.
void SetEntryAnchor(const QString &anchor, const QString &contentsPage);

// A page the program could not read, and why.
struct TPageReadFailure {
    QString Path;
    int Error = 0;
};

// Before the work folder's pages are appended to the same-named pages of the target folder: each anchor
// of the work pages that those target pages hold already, or that a cut entry's journal waiting in the target
// notes, gets a free name, in every page of the protocol, with every link to it. Nothing, with `failure` filled,
// when a page or the target's journals cannot be read (a page that is not there holds no anchor).
using TAnchorRenames = std::map<QByteArray, QByteArray>;
std::optional<TAnchorRenames> ClashingAnchorRenames(const QStringList &workPages, const QString &target,
                                                    TPageReadFailure &failure);
QByteArray WithAnchorRenames(QByteArray page, const TAnchorRenames &renames);
