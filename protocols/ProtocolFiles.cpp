#include "protocols/ProtocolFiles.h"

#include "chartlib/Chartlib.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/DiskPath.h"
#include "platform/FileFailure.h"
#include "platform/FileJournal.h"
#include "platform/FileJournalText.h"
#include "platform/FileLock.h"
#include "platform/FileSet.h"
#include "platform/FolderMake.h"
#include "platform/FolderNames.h"
#include "platform/MessageService.h"
#include "platform/OpenHolds.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"
#include "platform/StartRecovery.h"
#include "platform/StringTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolAnchors.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolPictures.h"
#include "protocols/ProtocolState.h"
#include "state/MainGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TProtocolHost &ProtocolHost() {
    static TProtocolHost host;
    return host;
}

std::function<void(const QString &dataPage)> &ProtocolPagesDropped() {
    static std::function<void(const QString &)> told;
    return told;
}

QString &ProtocolDirReport() {
    static QString own;
    QString *registered = ProtocolHost().DirReport ? ProtocolHost().DirReport() : nullptr;
    return registered ? *registered : own;
}

namespace {

// A dialog of the protocol is open, a close runs or an entry is written; closes asked for meanwhile wait
// in deferred*.
int onHold = 0;
bool deferredClose = false;
bool deferredUnattended = false;

// A hold on the protocol, released on every way out of its scope.
struct THold {
    THold() { ++onHold; }
    ~THold() { --onHold; }
    THold(const THold &) = delete;
    THold &operator=(const THold &) = delete;
};

// The peer's results kept while the comment dialog is open, in the order they arrived.
struct TKeptEntry {
    int ScenarioRow = 0;
    TProtocolSnapshot Results;
};
bool commentDialogOpen = false;
int entriesWritten = 0;
std::vector<TKeptEntry> keptEntries;

// The anchors of the entries (and scenario summaries) this run wrote since its last filing, in
// windows-1251: every protocol a filing files (a series' runs too) opened with one of them. Another program
// folder filing into the same batch result folder writes pages of the same names; a field after an anchor
// of its own is its protocol's. Empty for a protocol an earlier run left open, which is all the filing
// then knows of the folder.
QSet<QByteArray> ownAnchors;
// The batch result folder this run's anchors are held open in (OpenHolds), empty while none is.
QString heldIn;

void ForgetOwnAnchors() {
    if (!heldIn.isEmpty())
        for (const QByteArray &anchor : std::as_const(ownAnchors))
            ReleaseOpen(heldIn, anchor);
    ownAnchors.clear();
}

// An entry written into a batch result folder, which another analyser's program may share, is held open there from
// before its bytes stand until its protocol is filed: that program's start leaves its fields and its table to this
// run's filing. A hold that cannot be had fails the entry, told, as the folder's lock does; on a file system without
// locks there is none for anyone.
void HoldEntryOpen(const QByteArray &anchor) {
    const QString folder = PackageWork ? ProtocolWorkFolder() : QString();
    // An entry refused before it began (the folder's lock not had) makes nothing in the folder, not even the hold.
    if (folder.isEmpty() || NextProtocolEntryFails())
        return;
    const int error = HoldOpen(folder, anchor);
    if (error == 0)
        heldIn = folder;
    else if (error != ENOLCK)
        FailNextProtocolEntry(QDir(folder).filePath(QLatin1String(kOpenHoldsName)), error);
}

const QByteArray CommentMarker = QByteArrayLiteral("<NOBR/NOBR>");
const QByteArray AnchorStart = QByteArrayLiteral("<A NAME=\"");

QString PageName(const char *stem) {
    return QString::fromLatin1(stem) + QString::number(InstanceNumber) + QStringLiteral(".html");
}

QString Head(const QString &title, const QString &body, const QString &after) {
    return QStringLiteral("<HTML><HEAD><TITLE>") + title + QStringLiteral("</TITLE>\n") +
           QStringLiteral("<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type>\n") + body +
           QStringLiteral("</HEAD>\n<BODY>\n") + after;
}

const QString HeadingStyle =
    QStringLiteral("<style type=\"text/css\"> h5 { margin-top: 1em; margin-bottom: 0.5em;} </style>\n");

QString PageHead(int kind) {
    switch (kind) {
    case ListPage:
        return Head(LoadStr(449),
                    QStringLiteral("<BODY aLink=#0000ff bgColor=#A9A9A9 text=#000000 vLink=#0000ff>\n"
                                   "<BASE TARGET=\"Frame2\">\n"),
                    QStringLiteral("<H5 align=left><NOBR>") + LoadStr(444) + QStringLiteral("</NOBR></H5>\n"));
    case ContentsPage:
        return Head(LoadStr(449), QStringLiteral("<BODY aLink=#0000ff bgColor=\"white\" text=#000000 vLink=#0000ff>\n"),
                    QString());
    case DataPage:
        return Head(LoadStr(449), QStringLiteral("<BODY aLink=#0000ff vLink=#0000ff>\n"), HeadingStyle);
    default:
        return Head(LoadStr(446), QStringLiteral("<BODY aLink=#0000ff vLink=#0000ff>\n"),
                    HeadingStyle + QStringLiteral("<style type=\"text/css\"> table { page-break-after: always; "
                                                  "margin-top: 0.5em; margin-bottom: 0.5em; } </style>\n"));
    }
}

// Every name of the folder that the pattern matches, whatever stands there: a pipe or a folder under a page's
// name is refused by the filing that reads it, never passed over. Nothing, with `failure` filled, when the
// folder cannot be read: a filing that missed a page would count the protocol filed with that page's comment
// field open. A folder that is not there holds no page.
std::optional<QStringList> WorkPages(const QString &folder, const QString &pattern, TPageReadFailure &failure) {
    QStringList names;
    const int error = ReadFolderNames(folder, names);
    if (error != 0 && error != ENOENT) {
        failure = {folder, error};
        return std::nullopt;
    }
    const QRegularExpression wanted(QRegularExpression::wildcardToRegularExpression(pattern));
    QStringList paths;
    for (const QString &name : names)
        if (!name.startsWith(u'.') && wanted.match(name).hasMatch())
            paths << PathInFolder(folder, name);
    return paths;
}

bool IsPage(const QString &name) {
    // Made once: a filing asks it of every picture of the protocol.
    static const QRegularExpression entryPage(QStringLiteral("\\A[^/]*_(?:data|sett)_[^/]*\\.html\\z"),
                                              QRegularExpression::CaseInsensitiveOption);
    return name == PageName("_Start_") || name == PageName("cnt0_") || name == PageName("cnt1_") ||
           entryPage.match(name).hasMatch();
}

// A page's bytes, or nothing (errno telling why) when it cannot be read: a page is the program's own file, and
// a link, a pipe, a folder or a file larger than any protocol under its name is refused. A page that is not
// there reads as empty: the filing writes it all the same, as the appends that built it would have.
std::optional<QByteArray> PageBytes(const QString &path) {
    QByteArray bytes;
    const int error = ReadOwnFile(path, bytes);
    if (error == ENOENT)
        return QByteArray();
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return bytes;
}

// A page of the open protocol and its kind.
struct TFiledPage {
    QString Path;
    int Kind = DataPage;
};

// A comment field of a page: where it begins, and the anchor of the entry it belongs to, the one that stands last
// before it (a list item, a contents heading, a summary heading on a data page): where that begins (-1: none) and
// its name.
struct TCommentField {
    qsizetype At = 0;
    qsizetype Anchor = -1;
    QByteArray Name;
};

TCommentField FieldAt(const QByteArray &page, qsizetype at) {
    const qsizetype anchor = page.lastIndexOf(AnchorStart, at);
    if (anchor < 0)
        return TCommentField{.At = at};
    const qsizetype start = anchor + AnchorStart.size();
    const qsizetype end = page.indexOf('"', start);
    return end < 0 || end > at ? TCommentField{.At = at} : TCommentField{at, anchor, page.mid(start, end - start)};
}

// The anchor of the entry a field at `at` belongs to. Empty where none stands before it.
QByteArray FieldAnchor(const QByteArray &page, qsizetype at) { return FieldAt(page, at).Name; }

// The label a start names a filed protocol by where it could not take all of a cut filing back: its first entry's
// time, which its anchor begins with ("dd.mm.yy_hh:mm:ss"), and its comment.
QString FiledProtocolLabel(const QByteArray &anchor) {
    const QString time = QString::fromLatin1(anchor.left(17)).replace(u'_', u' ');
    return (time + u' ' + ProtocolComment).simplified();
}

// The heading ends a list item's and a contents heading's comment field stands right before.
const QByteArray HeadingEnds[] = {QByteArrayLiteral("</SMALL></STRONG></NOBR></A></LI>"),
                                  QByteArrayLiteral("</NOBR></H5>")};

// The fields of this run's protocols in a list or contents page that another program's start filled all the same
// (an older program's, or one that could not test what this run holds open): a start fills them blank. Found by what
// they are, the field before the first heading end after one of this run's anchors, where no other anchor stands
// between. `lost`: this run's fields that hold another comment, which this run's filing cannot give back.
std::vector<qsizetype> OwnFieldsFilledBlank(const QByteArray &page, const QByteArray &field, int &lost) {
    std::vector<qsizetype> offsets;
    const QByteArray blank(ProtocolCommentFieldSize, ' ');
    for (qsizetype anchor = page.indexOf(AnchorStart); anchor >= 0; anchor = page.indexOf(AnchorStart, anchor + 1)) {
        const qsizetype start = anchor + AnchorStart.size();
        const qsizetype quote = page.indexOf('"', start);
        if (quote < 0 || !ownAnchors.contains(page.mid(start, quote - start)))
            continue;
        const qsizetype next = page.indexOf(AnchorStart, quote);
        qsizetype end = -1;
        for (const QByteArray &heading : HeadingEnds) {
            const qsizetype at = page.indexOf(heading, quote);
            if (at >= 0 && (end < 0 || at < end))
                end = at;
        }
        const qsizetype at = end - ProtocolCommentFieldSize;
        if (end < 0 || (next >= 0 && end > next) || at <= quote)
            continue;
        const QByteArray now = page.mid(at, ProtocolCommentFieldSize);
        if (now == blank)
            offsets.push_back(at);
        else if (!now.startsWith(CommentMarker) && now != field)
            ++lost;
    }
    return offsets;
}

// The comment fields a filing fills in one page. This run's filing: the fields of this run's protocols (each field
// belongs to the entry whose anchor stands last before it, a list item, a contents heading, a summary heading on a
// data page), those another start filled blank all the same too. A start's filing of a protocol an earlier run left
// open: every field but those of a protocol another running program holds open, whose fields and table are that
// program's to file, and those of a protocol whose cut entry's journal still waits in the folder (another start holds
// it to play it back): taken back, the entry would leave whatever this filing wrote into its protocol behind, a table
// closed after nobody's rows; played forward, its protocol is filed by the start that plays it or the next one.
// `held` is set for either. 0, or the error number where what is held cannot be told.
int FieldsToFill(const QString &path, const QByteArray &page, int kind, const QByteArray &field,
                 std::vector<qsizetype> &offsets, bool &held, int &lost) {
    offsets = CommentFieldOffsets(page);
    if (!ownAnchors.isEmpty()) {
        std::erase_if(offsets, [&page](qsizetype at) { return !ownAnchors.contains(FieldAnchor(page, at)); });
        if (kind == ListPage || kind == ContentsPage) {
            const std::vector<qsizetype> blank = OwnFieldsFilledBlank(page, field, lost);
            offsets.insert(offsets.end(), blank.begin(), blank.end());
        }
        return 0;
    }
    const QString folder = QFileInfo(path).absolutePath();
    QList<QByteArray> waiting;
    int error = WaitingEntryAnchors(folder, waiting);
    std::erase_if(offsets, [&](qsizetype at) {
        const QByteArray anchor = FieldAnchor(page, at);
        // A journal notes its entry's anchor with the closing quote.
        bool elsewhere = waiting.contains(anchor + '"');
        const int tested = error == 0 && !elsewhere ? OpenHeldElsewhere(folder, anchor, elsewhere) : error;
        // Without locks on the file system nobody holds anything there.
        if (tested != 0 && tested != ENOLCK)
            error = tested;
        held = held || elsewhere;
        return elsewhere;
    });
    return error;
}

// Fills the comment fields of the protocols the filing files in one page in place (the field keeps its length, so the
// page needs no room on the disk), each field's old bytes kept by the set's journal to put back, with what stands
// from its anchor on, by which a start finds the field where another program's cut change, played back first, moved
// it. `first`: the anchor of the page's first field filled, when there is one.
bool FillCommentField(const TFiledPage &filed, TFileSet &files, bool &held, int &lost, QByteArray &first) {
    const std::optional<QByteArray> page = PageBytes(filed.Path);
    if (!page)
        return files.Refuse(filed.Path, errno);
    const QByteArray field = ToCp1251(CommentFieldText(ProtocolComment));
    std::vector<qsizetype> offsets;
    if (const int error = FieldsToFill(filed.Path, *page, filed.Kind, field, offsets, held, lost))
        return files.Refuse(QDir(QFileInfo(filed.Path).absolutePath()).filePath(QLatin1String(kOpenHoldsName)), error);
    for (const qsizetype at : offsets) {
        const TCommentField own = FieldAt(*page, at);
        const qsizetype length = std::min<qsizetype>(field.size(), page->size() - at);
        const bool led = own.Anchor >= 0 && at - own.Anchor <= kJournalLead;
        files.OverwriteInPlace(filed.Path, at, page->mid(at, length), field.left(length),
                               led ? page->mid(own.Anchor, at - own.Anchor) : QByteArray());
        if (first.isEmpty())
            first = own.Name;
    }
    return true;
}

// The pages filed where they are (the batch result folder, where the run wrote them): their comment fields filled
// and the contents table closed, in place; left open while another running program holds a protocol there, whose
// next rows would stand after its end, and not closed a second time where it is closed already: another filing
// closed it meanwhile (another program's start that took the protocol for one left open in its result folder too,
// and filed it first), as the folder's lock, which the filing holds, shows it now. The filing is named by its
// contents heading's anchor. `lost`: this run's fields that hold another comment.
bool FillInPlace(const std::vector<TFiledPage> &pages, TFileSet &files, int &lost) {
    bool held = false;
    std::vector<QByteArray> firsts(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        if (!FillCommentField(pages[i], files, held, lost, firsts[i]))
            return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].Kind != ContentsPage)
            continue;
        bool closed = false;
        if (const int error = ContentsTableClosed(closed))
            return files.Refuse(pages[i].Path, error);
        if (!held && !closed)
            files.AppendInPlace(pages[i].Path, "</table>\n");
        if (!firsts[i].isEmpty())
            files.NoteEntry(QFileInfo(pages[i].Path).absolutePath(), FiledProtocolLabel(firsts[i]), QByteArray());
    }
    return true;
}

// Stages the files of the work folder that go with the pages into the target, each that the target holds
// already under a free name; returns the names changed, as the data pages spell them. A picture goes only
// when a data page shows it: one that no page names (an entry taken back after a power cut can leave its
// picture, cut short) stays behind and is removed with the work folder's files at the commit. The value
// windows' files go as ever. A link goes nowhere: nothing is taken from outside the work folder. `workFiles`:
// the paths of the work folder's names.
std::optional<QHash<QByteArray, QByteArray>> WritePictures(const std::vector<TFiledPage> &pages,
                                                           const QStringList &workFiles, const QString &target,
                                                           TFileSet &files) {
    QSet<QByteArray> shown;
    for (const TFiledPage &page : pages) {
        if (page.Kind != DataPage)
            continue;
        const std::optional<QByteArray> bytes = PageBytes(page.Path);
        if (!bytes) {
            files.Refuse(page.Path, errno);
            return std::nullopt;
        }
        shown.unite(PagePictures(*bytes));
    }
    const QDir to(target);
    QHash<QByteArray, QByteArray> renamed;
    QStringList staged;
    for (const QString &path : workFiles) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.isFile() || info.isSymLink() || IsPage(name) ||
            (IsProtocolPictureName(name) && !shown.contains(PictureSpelling(name))))
            continue;
        // The pictures staged before this one hold their names already.
        const QString free = FreeName(to, name, staged);
        staged << free;
        // Moved in where the target shares the work folder's file system (the entry synced the picture),
        // copied elsewhere.
        if (!files.StageMove(PathInFolder(to.path(), free), path))
            return std::nullopt;
        if (free != name)
            renamed.insert(PictureSpelling(name), PictureSpelling(free));
    }
    return renamed;
}

// The protocol filed away, named in the set as an entry is, from its contents page as the target will hold it: its
// first anchor stands in every page the filing appends to and in no other writer's bytes, so that a start taking
// back a cut filing knows its bytes there by it, and names the protocol by its first entry's time and its comment
// where a part of it may be left. A contents page that names no anchor leaves the filing unnamed.
void NoteFiledProtocol(const QByteArray &contents, const QString &target, TFileSet &files) {
    const qsizetype start = contents.indexOf(AnchorStart);
    const qsizetype end = start < 0 ? -1 : contents.indexOf('"', start + AnchorStart.size());
    if (end < 0)
        return;
    const QByteArray anchor = contents.mid(start + AnchorStart.size(), end - start - AnchorStart.size());
    files.NoteEntry(target, FiledProtocolLabel(anchor), anchor + '"');
}

// Stages a work page appended to its namesake in the target (given its head where the target has none), its
// anchors and pictures under the names the target leaves them; the frameset only where the target has none. A page
// the target holds is appended to where it stands, as an entry appends: another program filing into the same folder
// opens it meanwhile, and a kept second self of it would make that program refuse it, while a cut filing taken back
// takes out its own bytes only, whatever that program changed or appended around them.
bool MergeProtocolPage(const TFiledPage &page, const QString &target, const TAnchorRenames &anchors,
                       const QHash<QByteArray, QByteArray> &renamed, TFileSet &files) {
    const QString there = QDir(target).filePath(QFileInfo(page.Path).fileName());
    // The namesake in the target is the program's own page too: a link there is never written through.
    const int found = LookAtOwnFile(there);
    if (found != 0 && found != ENOENT)
        return files.Refuse(there, found);
    const bool exists = found == 0;
    if (page.Kind == FramesetPage && exists)
        return true;
    std::optional<QByteArray> bytes = PageBytes(page.Path);
    if (!bytes)
        return files.Refuse(page.Path, errno);
    *bytes = WithAnchorRenames(*bytes, anchors);
    if (page.Kind == ContentsPage) {
        NoteFiledProtocol(*bytes, target, files);
        *bytes += "</table>\n";
    }
    if (page.Kind == DataPage)
        *bytes = WithPictureNames(*bytes, renamed);
    if (page.Kind != SettingsPage && page.Kind != FramesetPage)
        *bytes = WithCommentFields(*bytes);
    if (exists) {
        files.AppendInPlace(there, *bytes);
        return true;
    }
    const QByteArray start = page.Kind == FramesetPage ? QByteArray() : ToCp1251(PageHead(page.Kind));
    // A frameset the filing makes leads to the list and the contents: another program's protocol entered there
    // meanwhile relies on it (StartEntryJournal).
    const QDir to(target);
    const QStringList frames = page.Kind == FramesetPage ? QStringList{to.filePath(ProtocolFileNames[ListPage]),
                                                                       to.filePath(ProtocolFileNames[ContentsPage])}
                                                         : QStringList();
    return files.Stage(there, start + *bytes, TAtomicFile::Target::New, frames);
}

// The pages of the open protocol in the order they are filed: the pages the list and contents link to
// come before them. Nothing, with `failure` filled, when the folder cannot be read.
std::optional<std::vector<TFiledPage>> FiledPages(const QString &work, bool batch, TPageReadFailure &failure) {
    std::vector<TFiledPage> pages;
    // This copy's data pages only: another copy writing into the same batch result folder keeps pages of
    // its own there (an open scenario summary with its comment field among them), for its own filing.
    // This copy's earlier protocols there had their fields filled when they were filed. A copy of the same
    // number in another program folder writes pages of these names: the filing fills only its own fields.
    const auto data = WorkPages(work, PageName("*_data_"), failure);
    if (!data)
        return std::nullopt;
    for (const QString &page : *data)
        pages.push_back({page, DataPage});
    if (!batch) {
        const auto settings = WorkPages(work, QStringLiteral("*_sett_*.html"), failure);
        if (!settings)
            return std::nullopt;
        for (const QString &page : *settings)
            pages.push_back({page, SettingsPage});
        pages.push_back({ProtocolFilePaths[FramesetPage], FramesetPage});
    }
    pages.push_back({ProtocolFilePaths[ListPage], ListPage});
    pages.push_back({ProtocolFilePaths[ContentsPage], ContentsPage});
    return pages;
}

// A filed protocol whose pages stay in the work folder (they cannot be removed: a folder made read-only
// meanwhile) is told, and has its contents table closed there, as a filing in place closes it: no start
// then takes it for a protocol left open and files it a second time. The contents page, which makes a start take
// the folder for a protocol left open, is looked at by its name: a listing of the folder that fails (taken for an
// empty folder) cannot hide it.
void MarkFiledInWorkFolder(const QString &work) {
    const QStringList left = QDir(work).entryList(QDir::Files, QDir::Name);
    const bool contentsLeft = QFileInfo::exists(ProtocolFilePaths[ContentsPage]);
    if (!left.isEmpty() || contentsLeft)
        ShowCannotRemove(left.isEmpty() ? ProtocolFilePaths[ContentsPage] : PathInFolder(work, left.first()));
    if (contentsLeft)
        AppendToProtocolPage(ContentsPage, {QStringLiteral("</table>\n")});
}

// A filing that failed: the file that failed and its cause, and the files that could not be put back.
struct TFilingFailure {
    QString Path;
    int Error = 0;
    QStringList NotRestored;
};

// Files the protocol whole or not at all: false, with `failure` filled, the target folder as it was and
// the protocol open and whole in the work folder.
bool FileProtocol(TFilingFailure &failure) {
    const QString work = QFileInfo(ProtocolFilePaths[ListPage]).absolutePath() + '/';
    const QString target = ProtocolDirReport();
    const auto same = [](const QString &a, const QString &b) {
        return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
    };
    // Pages built in the batch result folder, or already in the chosen folder (the work folder itself
    // chosen), are only given their comment. A protocol an earlier run left in the work folder is filed
    // away as ever, also when the program starts under batch control.
    const bool batch = (PackageWork && same(work, ProtocolWorkFolder())) || same(target, work);
    if (ProtocolComment.isEmpty())
        ProtocolComment = QStringLiteral(" ");
    // Two copies of the program filing into one folder would each append to the pages the other replaces.
    // Another copy's entry or filing holds the folder a second or two; one that keeps it longer fails this filing,
    // told, and the protocol stays open for a later one. A folder not there yet is made by the filing unlocked;
    // one that cannot be opened for its lock (no rights, an I/O error) fails the filing as well, and so does
    // anything in the way of its lock file (named then, for the user to mend), while a folder on a file system
    // that gives no lock at all (a share mounted without locks) is filed into unlocked, told.
    // Pages given their comment where they were built change there, whatever folder was chosen.
    const QString changed = batch ? work : target;
    // A cut change of the program's own that a start left there for later is taken out first.
    if (QString waiting; const int error = PlayBackBeforeWrite(changed, waiting)) {
        failure = {waiting, error, {}};
        return false;
    }
    // A filing in place journals in the folder it changes, holding that folder's record: held before the folder's
    // lock, as a start of another copy of this program folder takes them, so that a wait for such a start keeps no
    // other analyser out of the folder. A filing away journals in the program folder and needs no folder's record.
    errno = 0;
    const TOwnHandle record(batch ? HoldFolderRecord(changed) : -1);
    if (batch && record.Get() < 0) {
        failure = {FolderRecordPath(changed), errno ? errno : EIO, {}};
        return false;
    }
    const TFileLock lock(changed, TFileLock::Kind::Folder);
    if (lock.Error() != 0 && lock.Error() != ENOENT && !lock.Refused()) {
        failure = {lock.Error() == EWOULDBLOCK ? changed : lock.Path(), lock.Error(), {}};
        return false;
    }
    TellRefusedLock(lock);
    TPageReadFailure unread;
    const auto pages = FiledPages(work, batch, unread);
    TFileSet files;
    bool staged = false;
    int lost = 0;
    // The work folder's names, listed once: what a filing away stages and removes.
    const auto workFiles = pages && !batch ? WorkPages(work, QStringLiteral("*"), unread) : std::nullopt;
    if (!pages || (!batch && !workFiles)) {
        files.Refuse(unread.Path, unread.Error);
    } else if (batch) {
        staged = FillInPlace(*pages, files, lost);
    } else if (const auto renamed = WritePictures(*pages, *workFiles, target, files)) {
        const auto workPages = WorkPages(work, QStringLiteral("*.html"), unread);
        const auto anchors = workPages ? ClashingAnchorRenames(*workPages, target, unread) : std::nullopt;
        if (!anchors)
            files.Refuse(unread.Path, unread.Error);
        staged = anchors && std::all_of(pages->begin(), pages->end(), [&](const TFiledPage &page) {
                     return MergeProtocolPage(page, target, *anchors, *renamed, files);
                 });
        // The work folder's files go with the commit, also when a kill follows it: a start never files the
        // protocol a second time.
        for (const QString &path : *workFiles)
            if (QFileInfo(path).isFile())
                files.RemoveWhenCommitted(path);
    }
    if (!staged || !files.Commit()) {
        failure = {files.FailedPath(), files.FailedError(), files.TakeBack()};
        return false;
    }
    if (!batch)
        MarkFiledInWorkFolder(work);
    // Another program's start filled fields of this run's protocols with a comment of its own: the comment given is
    // not in them, and the filing is no success for them.
    if (lost > 0)
        ShowProtocolFileFailure(QStringLiteral("Комментарий \"") + ProtocolComment +
                                QStringLiteral("\" не записан в протокол каталога ") + work +
                                QStringLiteral(": его поле заполнено другой программой."));
    ProtocolState = 0;
    ForgetOwnAnchors();
    return true;
}

// FileProtocol, where the memory a filing takes (its pages read whole, each at most kLargestOwnFile) may run
// out: a filing that cannot be held in memory fails as one that cannot be written does.
bool FileProtocolOrFail(TFilingFailure &failure) {
    try {
        return FileProtocol(failure);
    } catch (const std::bad_alloc &) {
        failure = {ProtocolFilePaths[ContentsPage], ENOMEM, {}};
        return false;
    }
}

} // namespace

int ContentsTableClosed(bool &closed) {
    closed = false;
    const TOwnHandle file(OpenOwnFile(ProtocolFilePaths[ContentsPage], O_RDONLY));
    const QByteArray end = QByteArrayLiteral("</table>\n");
    struct stat status {};
    if (file.Get() < 0)
        return errno == ENOENT || errno == ENOTSUP || errno == EFBIG ? 0 : errno ? errno : EIO;
    if (::fstat(file.Get(), &status) != 0)
        return errno ? errno : EIO;
    if (status.st_size < end.size())
        return 0;
    QByteArray last(end.size(), Qt::Uninitialized);
    const ssize_t count = ::pread(file.Get(), last.data(), std::size_t(last.size()), status.st_size - end.size());
    if (count < 0)
        return errno ? errno : EIO;
    closed = count == end.size() && last == end;
    return 0;
}

namespace {

// Whether a protocol whose contents table is closed has comment fields open all the same: a run killed after its
// entry, or a cut filing in place that a start took back, left them open, and another program filing into the same
// folder closed the table after it meanwhile. Filed now, its fields are filled; left, they would stay open for good.
// 0, or the error number with `unread` the page that could not be read (one that is not there holds no field).
int FieldsLeftOpen(bool &open, QString &unread) {
    open = false;
    for (const int page : {ListPage, ContentsPage}) {
        const QString &path = ProtocolFilePaths[std::size_t(page)];
        const std::optional<QByteArray> bytes = PageBytes(path);
        if (!bytes) {
            unread = path;
            return errno ? errno : EIO;
        }
        open = open || bytes->contains(CommentMarker);
    }
    return 0;
}

// Where a protocol of a batch run went or stayed, as a line of the batch log.
void TellProtocolFolder(const QString &text) {
    MessageRequest request{text, LoadStr(7), MsgIcon::Information, MsgButtons::Ok};
    request.batchLogSource = 1; // the files' source, as the filing's own messages
    ShowMessage(request);
}

// The comment a filing that failed was to give the open protocol, kept with the contents page it belongs
// to beside this copy's work folder (Report/Temp<n>.comment: nothing that empties or files the work folder
// takes it), so that the filing that finally succeeds, after a restart too, gives it: its name is synced, as
// nothing else holds the comment once the program is gone.
QString KeptCommentPath() {
    return ReportTempFolder().chopped(1) + QStringLiteral(".comment");
}

// 0, or the error number of a keep that could not be written (most often on the full disk that failed the
// filing): the comment then lives only as long as the program.
int KeepComment() {
    const QByteArray kept = ProtocolFilePaths[ContentsPage].toUtf8() + '\n' + ProtocolComment.toUtf8();
    if (PageBytes(KeptCommentPath()) == kept)
        return 0;
    errno = 0;
    if (!MakeFolderPath(QFileInfo(KeptCommentPath()).absolutePath()))
        return errno ? errno : EIO;
    int error = 0;
    if (WriteFileAtomically(KeptCommentPath(), kept, &error, TAtomicFile::TNames::Durable, TAtomicFile::Target::Own))
        return 0;
    return error ? error : EIO;
}

// A keep that failed, told after the filing's failure and as often as that is: the comment is named, as nothing
// else holds it should the program be cut off before a filing succeeds.
QString toldKeep;

void TellCommentNotKept(int error, bool asked) {
    const QString cause = error == 0 ? QString() : QString::number(error) + u'|' + ProtocolComment;
    if (!asked && cause == toldKeep)
        return;
    toldKeep = cause;
    if (error == 0)
        return;
    ShowCannotOpen(KeptCommentPath(), error);
    ShowProtocolFileFailure(QStringLiteral("Комментарий протокола \"") + ProtocolComment +
                            QStringLiteral("\" не сохранен: если работа программы прервется до сохранения "
                                           "протокола, он будет сохранен без комментария."));
}

// A keep left standing would give its comment to the next protocol that a cut leaves open in the work folder,
// whose contents page has the same name: one that cannot be removed is emptied, and told when it cannot be either.
void ForgetKeptComment() {
    toldKeep.clear();
    if (RemoveOrEmptyOwnFile(KeptCommentPath()) == TOwnFileGone::Stays)
        ShowCannotRemove(KeptCommentPath(), errno);
}

// The comment kept for the protocol whose contents page is `contents`; empty when none was kept for it. Nothing,
// errno telling why, when the keep cannot be read: the user's comment may stand there, and a protocol filed
// without it would lose it.
std::optional<QString> KeptComment(const QString &contents) {
    const std::optional<QByteArray> kept = PageBytes(KeptCommentPath());
    if (!kept)
        return std::nullopt;
    const qsizetype end = kept->indexOf('\n');
    if (end < 0 || QString::fromUtf8(kept->left(end)) != contents)
        return QString();
    return QString::fromUtf8(kept->mid(end + 1));
}

// A failure the user did not ask for (the retries of a protocol left open: at the next run, while the
// program closes) is told once for one cause: the folder of the file that failed, its error and the target
// folder. A failure of a filing the user chose the folder for is told each time.
QString toldFailure;

void TellFilingFailure(const TFilingFailure &failure, const QString &target, const QString &pages, bool asked) {
    const QString cause =
        QFileInfo(failure.Path).absolutePath() + u'|' + QString::number(failure.Error) + u'|' + target;
    if (!asked && failure.NotRestored.isEmpty() && cause == toldFailure)
        return;
    toldFailure = cause;
    ShowProtocolCannotOpen(failure.Path, failure.Error);
    for (const QString &path : failure.NotRestored)
        ShowCannotRestore(path);
    ShowProtocolFileFailure(QStringLiteral("Сохранение протокола в каталог ") + target +
                            QStringLiteral(" не произведено!"));
    // Nobody sees the work folder unless the log names it: named also where that cannot be known.
    bool inWorkFolder = false;
    if (BatchMessagesDiverted() && (IsProtocolWorkFolder(pages, inWorkFolder) != 0 || inWorkFolder))
        TellProtocolFolder(QStringLiteral("Протокол оставлен в каталоге ") + pages);
}

void CloseNow(bool unattended) {
    // A protocol with entries of this run is still open (its filing clears them); the contents table's end
    // tells only of one an earlier run left, since another program folder filing into the same batch result
    // folder closes the shared contents page too.
    if (ProtocolState != 1 || ProtocolFilePaths[ContentsPage].isEmpty()) {
        ProtocolState = 0;
        return;
    }
    QString &dirReport = ProtocolDirReport();
    const QString pages = QFileInfo(ProtocolFilePaths[ListPage]).absolutePath() + '/';
    bool closed = false;
    bool fieldsOpen = false;
    if (ownAnchors.isEmpty()) {
        QString unread = ProtocolFilePaths[ContentsPage];
        // Whether it was filed is not known: it stays open, with the comment it was to get, for a later close.
        int error = ContentsTableClosed(closed);
        if (error == 0 && closed)
            error = FieldsLeftOpen(fieldsOpen, unread);
        if (error != 0) {
            const int notKept = KeepComment();
            TellFilingFailure({unread, error, {}}, pages, pages, false);
            TellCommentNotKept(notKept, false);
            return;
        }
        if (closed && !fieldsOpen) {
            ProtocolState = 0;
            return;
        }
    }
    // Where the protocol goes depends on whether it is in a work folder: not known, it stays open, told.
    bool inWorkFolder = false;
    if (IsProtocolWorkFolder(pages, inWorkFolder) != 0)
        return;
    // A work folder's table is closed only by a filing away whose pages could not leave it (MarkFiledInWorkFolder):
    // that protocol is filed, its work pages keep their fields as written.
    if (closed && inWorkFolder) {
        ProtocolState = 0;
        return;
    }
    bool filed = true;
    bool asked = false;
    // A protocol the start could not file away, under a schedule that names no result folder: it goes where
    // the start files it, not into the program folder beside R9.ini, and the log says where it went.
    const bool filedAway =
        PackageWork && !unattended && UnderRemoteControl != 1 && inWorkFolder && ProtocolWorkFolder().isEmpty();
    if (unattended || UnderRemoteControl == 1 || filedAway) {
        dirReport = ProgramDir() + (unattended || filedAway ? QStringLiteral("Report/UnsavedProtocol/")
                                                            : QStringLiteral("Report/Remote/"));
        MakeFolderPath(dirReport);
        if (unattended || filedAway) {
            const std::optional<QString> kept = KeptComment(ProtocolFilePaths[ContentsPage]);
            if (!kept) {
                const int error = errno;
                TellFilingFailure({KeptCommentPath(), error, {}}, dirReport, pages, false);
                return;
            }
            ProtocolComment = *kept;
        } else {
            ProtocolComment = LoadStr(452);
        }
    } else if (PackageWork) {
        dirReport = ProtocolWorkFolder();
        MakeFolderPath(dirReport);
    } else if (BatchMessagesDiverted()) {
        // The closing program deleted the batch controller and its result folder with it, and still nobody
        // is there to answer a dialog: the pages stay where the run wrote them. A protocol in the work
        // folder (one the start could not file away) stays open there, for the next start to file.
        if (inWorkFolder)
            return;
        dirReport = pages;
    } else {
        asked = true;
        filed = AskProtocolDialog(1);
    }
    UnderRemoteControl = 0;
    if (filed) {
        TFilingFailure failure;
        if (!FileProtocolOrFail(failure)) {
            const int notKept = KeepComment();
            TellFilingFailure(failure, dirReport, pages, asked);
            TellCommentNotKept(notKept, asked);
            return;
        }
        if (filedAway)
            TellProtocolFolder(QStringLiteral("Протокол сохранен в каталоге ") + dirReport);
    } else {
        const QString dataPage = ProtocolFileNames[DataPage];
        ClearOrMoveFiles(ReportTempFolder(), QString(), false);
        ProtocolState = -1;
        ForgetOwnAnchors();
        if (ProtocolPagesDropped() && !dataPage.isEmpty())
            ProtocolPagesDropped()(dataPage);
    }
    ForgetKeptComment();
    toldFailure.clear();
}

// A protocol an earlier run left open that the start could not file or could not look at: the batch result folder
// it stands in, empty for the work folder (filed away unattended). Its data and settings pages were named by its
// first entry, which this run does not know: no entry joins it, and each entry tries its filing again first.
std::optional<QString> leftOpenIn;

// Kept entries wait while a protocol holding a piece of a failed entry is open: they go into the next one.
void AddKeptEntries() {
    // One at a time: the end of each entry adds the next one before it runs a close that waits.
    while (onHold == 0 && !ProtocolHoldsTornEntry && !keptEntries.empty()) {
        TKeptEntry entry = std::move(keptEntries.front());
        keptEntries.erase(keptEntries.begin());
        AddProtocolEntry(1, entry.Results, entry.ScenarioRow, QString());
        // Not written (a full disk), its results still ready: like an own entry's holder, they wait for
        // the next try, still ahead of what came later. Trying again at once would fail the same way.
        if (entry.Results.HasData != 0) {
            keptEntries.insert(keptEntries.begin(), std::move(entry));
            return;
        }
    }
}

void RunDeferredClose() {
    if (onHold > 0 || !deferredClose)
        return;
    const bool unattended = deferredUnattended;
    deferredClose = false;
    deferredUnattended = false;
    CloseProtocol(unattended);
}

} // namespace

void InitProtocolFiles() {
    const QString folder = ReportTempFolder();
    ProtocolFileNames = {PageName("_Start_"), PageName("cnt0_"), PageName("cnt1_"), QString(), QString()};
    bool all = true;
    for (int page : {FramesetPage, ListPage, ContentsPage}) {
        ProtocolFilePaths[std::size_t(page)] = folder + ProtocolFileNames[std::size_t(page)];
        all = all && QFileInfo::exists(ProtocolFilePaths[std::size_t(page)]);
    }
    ProtocolState = all ? 1 : 0;
    if (!all)
        ProtocolFilePaths = {};
    ForgetOwnAnchors();
    leftOpenIn = all ? std::optional<QString>(QString()) : std::nullopt;
}

void CloseProtocolLeftIn(const QString &folder) {
    // Only a contents page of the program's is a protocol left open: a link, a pipe or a huge file under its
    // name is none, and the first entry that would write there refuses it and tells. A page that cannot be read
    // may be one: told, and the next start looks again.
    if (ProtocolState == 1 || folder.isEmpty())
        return;
    // Until it is filed, or known to be none, the folder takes no new protocol of this run (FileProtocolLeftOpen).
    leftOpenIn = folder;
    // What it holds is known only once a cut change a start left there for later has been taken out.
    if (QString waiting; const int error = PlayBackBeforeWrite(folder, waiting)) {
        TellFilingFailure({waiting, error, {}}, folder, folder, false);
        return;
    }
    if (const int found = LookAtOwnFile(folder + PageName("cnt1_"))) {
        if (found != ENOENT && found != ENOTSUP && found != EFBIG)
            ShowCannotOpen(folder + PageName("cnt1_"), found);
        else
            leftOpenIn.reset();
        return;
    }
    // A comment kept for it that cannot be read leaves it open, as a page that cannot be read does: told, and the
    // next start looks again.
    const std::optional<QString> kept = KeptComment(folder + PageName("cnt1_"));
    if (!kept) {
        const int error = errno;
        TellFilingFailure({KeptCommentPath(), error, {}}, folder, folder, false);
        return;
    }
    ProtocolFileNames = {PageName("_Start_"), PageName("cnt0_"), PageName("cnt1_"), QString(), QString()};
    for (int page : {FramesetPage, ListPage, ContentsPage})
        ProtocolFilePaths[std::size_t(page)] = folder + ProtocolFileNames[std::size_t(page)];
    ProtocolState = 1;
    ForgetOwnAnchors();
    const QString comment = std::exchange(ProtocolComment, *kept);
    CloseProtocol(false);
    ProtocolComment = comment;
}

bool FileProtocolLeftOpen() {
    // The filing's end adds the peer's kept entries, which come back here: they wait for the next try.
    static bool trying = false;
    if (!leftOpenIn)
        return true;
    if (trying)
        return false;
    const QScopedValueRollback<bool> once(trying, true);
    if (leftOpenIn->isEmpty()) {
        // Filed away as the start files it; one that is no longer open (emptied with the work folder) is gone.
        if (ProtocolState == 1)
            CloseProtocol(true);
        else
            leftOpenIn.reset();
    } else {
        // Looked at afresh, as at the start: what stood in its way then may be gone, or the protocol filed by now.
        const QString folder = *leftOpenIn;
        ProtocolState = 0;
        CloseProtocolLeftIn(folder);
    }
    if (!leftOpenIn)
        return true;
    ShowProtocolFileFailure(
        QStringLiteral("Запись в протокол не произведена: сначала должен быть сохранен протокол, оставленный "
                       "открытым в каталоге ") +
        (leftOpenIn->isEmpty() ? ReportTempFolder() : *leftOpenIn));
    return false;
}

bool ProtocolClosing() {
    return onHold > 0;
}

void CloseProtocol(bool unattended) {
    if (onHold > 0) {
        deferredClose = true;
        deferredUnattended = deferredUnattended || unattended;
        return;
    }
    {
        const THold hold;
        const bool open = ProtocolState == 1;
        CloseNow(unattended);
        if (ProtocolState != 1) {
            ProtocolHoldsTornEntry = false;
            if (open)
                leftOpenIn.reset();
        }
    }
    AddKeptEntries();
    RunDeferredClose();
}

void KeepPeerEntry(int remote, TProtocolSnapshot &holder, int scenarioRow) {
    if (remote != 1 || !(commentDialogOpen || entriesWritten > 0 || ProtocolHoldsTornEntry) || holder.HasData == 0)
        return;
    TKeptEntry &kept = keptEntries.emplace_back();
    kept.ScenarioRow = scenarioRow;
    kept.Results.HasData = std::exchange(holder.HasData, int16_t(0));
    kept.Results.MasterDone = std::exchange(holder.MasterDone, 0);
    kept.Results.Results = std::exchange(holder.Results, {});
    kept.Results.Curves = std::exchange(holder.Curves, {});
    kept.Results.Pictures = std::exchange(holder.Pictures, {});
}

bool AskProtocolDialog(int mode) {
    bool ok = false;
    {
        const THold hold;
        const bool comment = mode == 0 && !std::exchange(commentDialogOpen, true);
        const auto closed = qScopeGuard([comment] {
            if (comment)
                commentDialogOpen = false;
        });
        ok = RunCommentDialog(mode);
    }
    // What arrived while the dialog was open belongs to the protocol that was open then, before any close
    // asked for meanwhile.
    AddKeptEntries();
    RunDeferredClose();
    return ok;
}

TProtocolEntryHold::TProtocolEntryHold() : anchor_(ToCp1251(ProtocolPageStamp)) {
    ++onHold;
    ++entriesWritten;
    HoldEntryOpen(anchor_);
}

TProtocolEntryHold::~TProtocolEntryHold() {
    // Taken back whole, or never written (its names not chosen: the anchor then is not even checked), the
    // entry leaves nothing under its anchor.
    if (stands_ || ProtocolHoldsTornEntry)
        ownAnchors.insert(anchor_);
    else if (!heldIn.isEmpty())
        ReleaseOpen(heldIn, anchor_);
    --entriesWritten;
    --onHold;
    AddKeptEntries();
    RunDeferredClose();
}

namespace {

// The absolute path a folder is reached by, whether or not it exists yet: every link along the way
// followed (one that leads to nothing yet as well), "." and ".." taken as the file system takes them
// (after the link before them), no trailing separator. Two spellings of one folder give the same text.
QString ResolvedPath(const QString &path, int linksFollowed = 0) {
    constexpr int LinkLimit = 40; // as the system's, so that a loop of links ends
    // Not QFileInfo's absolute path: it takes ".." away before the links are followed.
    const QString absolute = PathInFolder(QDir::currentPath(), path);
    QString resolved = QStringLiteral("/");
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part == QStringLiteral("..")) {
            resolved = QFileInfo(resolved).path();
            continue;
        }
        resolved = PathInFolder(resolved, part);
        const QFileInfo info(resolved);
        if (!info.canonicalFilePath().isEmpty())
            resolved = info.canonicalFilePath();
        else if (info.isSymLink() && linksFollowed < LinkLimit)
            resolved = ResolvedPath(info.symLinkTarget(), ++linksFollowed);
    }
    return resolved;
}

} // namespace

int IsProtocolWorkFolder(const QString &folder, bool &isWork) {
    static const QRegularExpression work(QStringLiteral("^Temp\\d+$"));
    isWork = false;
    const QString resolved = ResolvedPath(folder);
    const QString report = ResolvedPath(ProgramDir() + QStringLiteral("Report"));
    const QFileInfo info(resolved);
    if (work.match(info.fileName()).hasMatch() && info.absolutePath() == report) {
        isWork = true;
        return 0;
    }
    // A work folder may itself be a link or a mount of another folder: that folder is emptied with it.
    struct stat wanted {};
    if (::stat(QFile::encodeName(resolved).constData(), &wanted) != 0)
        return 0;
    // Report listed in part, or not at all, might hide the very work folder asked about: that is no answer.
    QStringList names;
    if (const int error = ReadFolderNames(report, names); error != 0 && error != ENOENT) {
        ShowCannotOpen(report, error);
        return error;
    }
    const QDir reportDir(report);
    for (const QString &name : names) {
        struct stat entry {};
        if (work.match(name).hasMatch() &&
            ::stat(QFile::encodeName(reportDir.filePath(name)).constData(), &entry) == 0 && S_ISDIR(entry.st_mode) &&
            entry.st_dev == wanted.st_dev && entry.st_ino == wanted.st_ino) {
            isWork = true;
            return 0;
        }
    }
    return 0;
}

QStringList ProtocolStartFolders() {
    const QString report = ProgramDir() + QStringLiteral("Report/");
    return {report, ReportTempFolder(), report + QStringLiteral("UnsavedProtocol/"),
            report + QStringLiteral("Remote/")};
}

void ClearWorkFolderForStart() {
    const QString work = ReportTempFolder();
    if (ProtocolState == 1 && ProtocolFilePaths[ContentsPage].startsWith(work))
        return;
    ClearOrMoveFiles(work, QString(), false);
}

QString CommentFieldText(const QString &comment) {
    return ProtocolCommentText(comment).leftJustified(ProtocolCommentFieldSize, QLatin1Char(' '));
}

std::vector<qsizetype> CommentFieldOffsets(const QByteArray &page) {
    std::vector<qsizetype> offsets;
    for (qsizetype at = page.indexOf(CommentMarker); at >= 0; at = page.indexOf(CommentMarker, at + 1))
        offsets.push_back(at);
    return offsets;
}

QByteArray WithCommentFields(QByteArray page) {
    const QByteArray field = ToCp1251(CommentFieldText(ProtocolComment));
    // Written over the page's own bytes: a replace would move the rest of the page once per field.
    char *bytes = page.data();
    for (const qsizetype at : CommentFieldOffsets(page)) {
        const qsizetype length = std::min<qsizetype>(field.size(), page.size() - at);
        std::copy_n(field.constData(), length, bytes + at);
    }
    return page;
}
