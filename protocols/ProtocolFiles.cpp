#include "protocols/ProtocolFiles.h"

#include "chartlib/Chartlib.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "protocols/Form_cmt.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolAnchors.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolState.h"
#include "state/MainGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>

TProtocolHost &ProtocolHost() {
    static TProtocolHost host;
    return host;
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

// The peer's results kept while the comment dialog is open, in the order they arrived.
struct TKeptEntry {
    int ScenarioRow = 0;
    TProtocolSnapshot Results;
};
bool commentDialogOpen = false;
int entriesWritten = 0;
std::vector<TKeptEntry> keptEntries;

const QByteArray CommentMarker = QByteArrayLiteral("<NOBR/NOBR>");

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

QStringList WorkPages(const QString &folder, const char *pattern) {
    const QDir dir(folder);
    QStringList paths;
    for (const QString &name : dir.entryList({QLatin1String(pattern)}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}

bool IsPage(const QString &name) {
    return name == PageName("_Start_") || name == PageName("cnt0_") || name == PageName("cnt1_") ||
           QDir::match(QStringLiteral("*_data_*.html"), name) || QDir::match(QStringLiteral("*_sett_*.html"), name);
}

// Moves the pictures (every file that is not a page) into the target; one whose name the target holds
// already goes under a free name, and the data pages that show it follow.
void MovePictures(const QString &work, const QString &target) {
    const QDir from(work);
    const QDir to(target);
    const QStringList dataPages = WorkPages(work, "*_data_*.html");
    for (const QString &name : from.entryList(QDir::Files)) {
        if (IsPage(name))
            continue;
        const QString free = FreeName(to, name);
        if (!QFile::rename(from.filePath(name), to.filePath(free)) || free == name)
            continue;
        const QByteArray was = ToCp1251(QStringLiteral("\".\\") + name + '"');
        const QByteArray now = ToCp1251(QStringLiteral("\".\\") + free + '"');
        for (const QString &page : dataPages) {
            QFile file(page);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QByteArray bytes = file.readAll();
            file.close();
            if (bytes.contains(was) && !WriteFileAtomically(page, bytes.replace(was, now)))
                ShowCannotOpen(page);
        }
    }
}

// False, with nothing filed and the protocol still open, when its anchors cannot be renamed in every page.
bool FileProtocol(bool batch) {
    const QString work = QFileInfo(ProtocolFilePaths[ListPage]).absolutePath() + '/';
    const QString target = ProtocolDirReport();
    // Pages already in the chosen folder (the work folder itself chosen) are only given their comment.
    batch = batch || QFileInfo(target).canonicalFilePath() == QFileInfo(work).canonicalFilePath();
    if (!batch && !FreeClashingAnchors(WorkPages(work, "*.html"), target))
        return false;
    AppendToProtocolPage(ContentsPage, {QStringLiteral("</table>\n")});
    if (ProtocolComment.isEmpty())
        ProtocolComment = QStringLiteral(" ");
    if (!batch)
        MovePictures(work, target);
    for (const QString &page : WorkPages(work, "*_data_*.html")) {
        FillCommentField(page);
        if (!batch)
            MergeProtocolPage(page, DataPage);
    }
    if (!batch)
        for (const QString &page : WorkPages(work, "*_sett_*.html"))
            MergeProtocolPage(page, SettingsPage);
    FillCommentField(ProtocolFilePaths[ListPage]);
    FillCommentField(ProtocolFilePaths[ContentsPage]);
    if (!batch) {
        for (int page : {FramesetPage, ListPage, ContentsPage})
            MergeProtocolPage(ProtocolFilePaths[std::size_t(page)], page);
        // Whatever is left (a page that could not be appended) is kept beside the filed pages.
        ClearOrMoveFiles(ReportTempFolder(), target, true);
    }
    ProtocolState = 0;
    return true;
}

// The contents page ends with its closing tag: the protocol was filed where it was built (the batch
// result folder), and a close that finds it again (a Start, the start-up) has nothing left to do.
bool ContentsTableClosed() {
    QFile file(ProtocolFilePaths[ContentsPage]);
    const QByteArray end = QByteArrayLiteral("</table>\n");
    return file.open(QIODevice::ReadOnly) && file.size() >= end.size() && file.seek(file.size() - end.size()) &&
           file.read(end.size()) == end;
}

void CloseNow(bool unattended) {
    if (ProtocolState != 1 || ProtocolFilePaths[ContentsPage].isEmpty() || ContentsTableClosed()) {
        ProtocolState = 0;
        return;
    }
    QString &dirReport = ProtocolDirReport();
    bool filed = true;
    if (unattended || UnderRemoteControl == 1) {
        dirReport =
            ProgramDir() + (unattended ? QStringLiteral("Report/UnsavedProtocol/") : QStringLiteral("Report/Remote/"));
        QDir().mkpath(dirReport);
        ProtocolComment = unattended ? QString() : LoadStr(452);
    } else if (PackageWork) {
        dirReport = ProtocolWorkFolder();
        QDir().mkpath(dirReport);
    } else if (BatchMessagesDiverted()) {
        // The closing program deleted the batch controller and its result folder with it, and still nobody
        // is there to answer a dialog: the pages stay where the run wrote them.
        dirReport = QFileInfo(ProtocolFilePaths[ListPage]).absolutePath() + '/';
    } else {
        filed = AskProtocolDialog(1);
    }
    UnderRemoteControl = 0;
    if (filed) {
        if (!FileProtocol(PackageWork != nullptr))
            ShowProtocolFileFailure(QStringLiteral("Сохранение протокола в каталог ") + dirReport +
                                    QStringLiteral(" не произведено!"));
    } else {
        ClearOrMoveFiles(ReportTempFolder(), QString(), false);
        ProtocolState = -1;
    }
}

// Kept entries wait while a protocol holding a piece of a failed entry is open: they go into the next one.
void AddKeptEntries() {
    // One at a time: the end of each entry adds the next one before it runs a close that waits.
    while (onHold == 0 && !ProtocolHoldsTornEntry && !keptEntries.empty()) {
        TKeptEntry entry = std::move(keptEntries.front());
        keptEntries.erase(keptEntries.begin());
        AddProtocolEntry(1, entry.Results, entry.ScenarioRow, QString());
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
    ++onHold;
    CloseNow(unattended);
    if (ProtocolState != 1)
        ProtocolHoldsTornEntry = false;
    --onHold;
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
    ++onHold;
    const bool comment = mode == 0 && !std::exchange(commentDialogOpen, true);
    const bool ok = RunCommentDialog(mode);
    if (comment)
        commentDialogOpen = false;
    --onHold;
    // What arrived while the dialog was open belongs to the protocol that was open then, before any close
    // asked for meanwhile.
    AddKeptEntries();
    RunDeferredClose();
    return ok;
}

TProtocolEntryHold::TProtocolEntryHold() {
    ++onHold;
    ++entriesWritten;
}

TProtocolEntryHold::~TProtocolEntryHold() {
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
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    QString resolved = QStringLiteral("/");
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part == QStringLiteral("..")) {
            resolved = QFileInfo(resolved).path();
            continue;
        }
        resolved = QDir(resolved).filePath(part);
        const QFileInfo info(resolved);
        if (!info.canonicalFilePath().isEmpty())
            resolved = info.canonicalFilePath();
        else if (info.isSymLink() && linksFollowed < LinkLimit)
            resolved = ResolvedPath(info.symLinkTarget(), ++linksFollowed);
    }
    return resolved;
}

} // namespace

bool IsProtocolWorkFolder(const QString &folder) {
    static const QRegularExpression work(QStringLiteral("^Temp\\d+$"));
    const QString resolved = ResolvedPath(folder);
    const QString report = ResolvedPath(ProgramDir() + QStringLiteral("Report"));
    const QFileInfo info(resolved);
    if (work.match(info.fileName()).hasMatch() && info.absolutePath() == report)
        return true;
    // A work folder may itself be a link or a mount of another folder: that folder is emptied with it.
    struct stat wanted {};
    if (::stat(QFile::encodeName(resolved).constData(), &wanted) != 0)
        return false;
    const QDir reportDir(report);
    for (const QString &name : reportDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        struct stat entry {};
        if (work.match(name).hasMatch() &&
            ::stat(QFile::encodeName(reportDir.filePath(name)).constData(), &entry) == 0 &&
            entry.st_dev == wanted.st_dev && entry.st_ino == wanted.st_ino)
            return true;
    }
    return false;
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

void FillCommentField(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray field = ToCp1251(CommentFieldText(ProtocolComment));
    bool changed = false;
    for (qsizetype at = bytes.indexOf(CommentMarker); at >= 0; at = bytes.indexOf(CommentMarker, at + 1)) {
        const qsizetype length = std::min<qsizetype>(field.size(), bytes.size() - at);
        bytes.replace(at, length, field.left(length));
        changed = true;
    }
    if (changed && !WriteFileAtomically(path, bytes))
        ShowCannotOpen(path);
}

void MergeProtocolPage(const QString &path, int kind) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString target = ProtocolDirReport() + QFileInfo(path).fileName();
    if (kind == FramesetPage) {
        if (QFileInfo::exists(target))
            QFile::remove(path);
        else
            QFile::rename(path, target);
        return;
    }
    if (!QFileInfo::exists(target)) {
        std::unique_ptr<QFile> file;
        if (!OpenFileStream(file, target, FileOpenMode::Create, SeekOrigin::Begin) ||
            !WriteTextToFile(*file, PageHead(kind)))
            return;
    }
    AppendFileTo(target, path, false);
}
