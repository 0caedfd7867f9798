#include "protocols/ProtocolAnchors.h"

#include "platform/Cp1251.h"
#include "platform/FileJournal.h"
#include "platform/OwnFile.h"
#include "protocols/ProtocolState.h"
#include "state/MainGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <map>

namespace {

const QByteArray NameOpen = QByteArrayLiteral("NAME=\"");

// A page, read as the program's own file: 0 and its bytes, a page that is not there empty; else the error
// number (a link, a pipe or a huge file under its name, a page or folder that cannot be read), and the choice
// that needed the page cannot be made.
int ReadPage(const QString &path, QByteArray &bytes) {
    const int error = ReadOwnFile(path, bytes);
    return error == ENOENT ? 0 : error;
}

// The page's anchors in the order they stand.
QList<QByteArray> AnchorsOf(const QByteArray &page) {
    QList<QByteArray> anchors;
    for (qsizetype at = page.indexOf(NameOpen); at >= 0; at = page.indexOf(NameOpen, at + 1)) {
        const qsizetype start = at + NameOpen.size();
        const qsizetype end = page.indexOf('"', start);
        if (end < 0)
            break;
        anchors << page.mid(start, end - start);
    }
    return anchors;
}

bool Names(const QByteArray &page, const QByteArray &anchor) {
    return page.contains(NameOpen + anchor + '"') || page.contains('#' + anchor + '"');
}

// The anchor when it is not taken, else the anchor with the first free suffix. A suffix the anchor carries
// already is dropped first, so that a renamed anchor is named after its base.
QString FreeAnchor(const QString &anchor, const std::function<bool(const QString &)> &taken) {
    static const QRegularExpression suffix(QStringLiteral("-[0-9]+$"));
    const QString base = QString(anchor).remove(suffix);
    QString free = base;
    for (int n = 2; taken(free); ++n)
        free = base + QLatin1Char('-') + QString::number(n);
    return free;
}

} // namespace

void SetEntryAnchor(const QString &anchor, const QString &contentsPage) {
    ProtocolPageStamp = anchor;
    ProtocolAnchorSuffix.clear();
    const QString folder = QFileInfo(contentsPage).path();
    QString failed;
    if (const int error = LockProtocolFolder(folder, failed)) {
        FailNextProtocolEntry(failed, error);
        return;
    }
    // The list and contents pages name every entry that stands in the folder (its data and settings pages take
    // only anchors these name), and a cut entry's or filing's journal waiting there names its own, whose bytes in
    // any page its play-back knows by it, whichever of them it reached.
    QList<QByteArray> pages;
    const QString list = QDir(folder).filePath(QStringLiteral("cnt0_%1.html").arg(InstanceNumber));
    for (const QString &path : {list, contentsPage}) {
        if (const int error = ReadPage(path, pages.emplace_back())) {
            FailNextProtocolEntry(path, error);
            return;
        }
    }
    QList<QByteArray> waiting;
    if (const int error = WaitingEntryAnchors(folder, waiting)) {
        FailNextProtocolEntry(folder, error);
        return;
    }
    ProtocolPageStamp = FreeAnchor(anchor, [&](const QString &name) {
        const QByteArray bytes = ToCp1251(name);
        return waiting.contains(bytes + '"') ||
               std::any_of(pages.begin(), pages.end(), [&](const QByteArray &page) { return Names(page, bytes); });
    });
    ProtocolAnchorSuffix = ProtocolPageStamp.mid(anchor.size());
}

std::optional<TAnchorRenames> ClashingAnchorRenames(const QStringList &workPages, const QString &target,
                                                    TPageReadFailure &failure) {
    const auto anchorsOf = [&failure](const QString &path) -> std::optional<QList<QByteArray>> {
        QByteArray bytes;
        if (const int error = ReadPage(path, bytes)) {
            failure = {path, error};
            return std::nullopt;
        }
        return AnchorsOf(bytes);
    };
    QSet<QByteArray> held;
    for (const QString &path : workPages) {
        const auto anchors = anchorsOf(QDir(target).filePath(QFileInfo(path).fileName()));
        if (!anchors)
            return std::nullopt;
        for (const QByteArray &anchor : *anchors)
            held.insert(anchor);
    }
    // A cut entry's journal waiting in the target knows its bytes there by its anchor, noted with its closing quote.
    QList<QByteArray> waiting;
    if (const int error = WaitingEntryAnchors(target, waiting)) {
        failure = {target, error};
        return std::nullopt;
    }
    for (const QByteArray &anchor : waiting)
        held.insert(anchor.endsWith('"') ? anchor.chopped(1) : anchor);
    // A target that holds no protocol yet (most filings) takes every anchor as it is.
    if (held.isEmpty())
        return TAnchorRenames();
    QSet<QByteArray> own;
    QList<QByteArray> order;
    for (const QString &path : workPages) {
        const auto anchors = anchorsOf(path);
        if (!anchors)
            return std::nullopt;
        for (const QByteArray &anchor : *anchors)
            if (!own.contains(anchor)) {
                own.insert(anchor);
                order << anchor;
            }
    }
    TAnchorRenames renames;
    for (const QByteArray &anchor : order) {
        if (!held.contains(anchor))
            continue;
        const QByteArray free = ToCp1251(FreeAnchor(FromCp1251(anchor), [&](const QString &name) {
            const QByteArray bytes = ToCp1251(name);
            return held.contains(bytes) || own.contains(bytes);
        }));
        own.insert(free);
        renames[anchor] = free;
    }
    return renames;
}

QByteArray WithAnchorRenames(QByteArray page, const TAnchorRenames &renames) {
    for (const auto &[from, to] : renames)
        page.replace(NameOpen + from + '"', NameOpen + to + '"').replace('#' + from + '"', '#' + to + '"');
    return page;
}
