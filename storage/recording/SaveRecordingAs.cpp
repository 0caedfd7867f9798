#include "storage/recording/SaveRecordingAs.h"

#include "chart/ChartlibChart.h"
#include "chartlib/Chartlib.h"
#include "controls/FileDialogs.h"
#include "platform/AtomicFile.h"
#include "platform/FileJournalText.h"
#include "platform/FileSet.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/RecordStreams.h"
#include "storage/recording/RecordingFormat.h"
#include "storage/recording/RecordingServices.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// What stands under one of the recording's names in the chosen folder, the name itself looked at, never what
// a link there points to.
struct TStanding {
    bool Exists = false;
    int Refused = 0; // why no recording may be written there: the error number, 0 where it may
};

TStanding StandingAt(const QString &path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {false, errno == ENOENT ? 0 : errno};
    if (S_ISREG(status.st_mode))
        return {true, 0};
    return {true, S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP};
}

// The eight names are the recording's own in the folder chosen: a link there (one that points nowhere too)
// would take the file out of that folder, a pipe or a folder cannot hold it. The first such name, empty when
// there is none.
QString RefusedTarget(const std::array<QString, 8> &targets, int &error) {
    for (const QString &target : targets)
        if ((error = StandingAt(target).Refused) != 0)
            return target;
    return {};
}

// The first of the targets where a file stands, empty when none does.
QString ExistingTarget(const std::array<QString, 8> &targets) {
    for (const QString &target : targets)
        if (StandingAt(target).Exists)
            return target;
    return {};
}

// A target replaced keeps its old self under a longer name (KeptCopyName) until the new set is in place: the
// excess, in bytes, of the first such name its folder does not take; 0 where every one fits.
qsizetype KeptNameExcess(const std::array<QString, 8> &targets) {
    for (const QString &target : targets) {
        if (!StandingAt(target).Exists)
            continue;
        const QFileInfo kept(KeptCopyName(target));
        const qsizetype excess = QFile::encodeName(kept.fileName()).size() - LongestName(kept.absolutePath());
        if (excess > 0)
            return excess;
    }
    return 0;
}

// The eight files are copied beside their targets first and renamed in only once every copy is whole
// on disk, as one set: a copy that fails (a full disk, a write-protected target) or a rename that fails
// part-way leaves the recording being replaced as it was. A file the recording lacks leaves no older file
// of that name beside the new set.
bool ReplaceRecording(const std::array<QString, 8> &sources, const std::array<QString, 8> &targets) {
    TFileSet files;
    bool staged = true;
    for (std::size_t i = 0; staged && i < targets.size(); ++i) {
        if (QFileInfo::exists(sources[i]))
            staged = files.StageCopy(targets[i], sources[i], TAtomicFile::Target::Own);
        else
            files.StageRemoval(targets[i]);
    }
    if (staged && files.Commit())
        return true;
    ShowCannotOpen(files.FailedPath(), files.FailedError());
    for (const QString &path : files.TakeBack())
        ShowCannotRestore(path);
    return false;
}

} // namespace

std::array<QString, 8> RecordingTargets(const QString &chosen) {
    std::array<QString, 8> targets;
    // The index is named as every save names its kind's file; the streams share its base.
    targets[0] = WithOwnExtension(chosen, DefaultSuffix(QLatin1String(IndexExtension)));
    const QString base = targets[0].chopped(qsizetype(std::strlen(IndexExtension)));
    for (int32_t i = 0; i < RecordStreamCount; ++i)
        targets[std::size_t(i) + 1] = base + QLatin1String(StreamExtensions[std::size_t(i)]);
    return targets;
}

void SaveRecordingAs() {
    if (!RecordFilesOpen())
        return;
    CloseRecordFiles();
    // Batch work opens no window: its recording stays in the Data folder, ended.
    if (BatchMessagesDiverted()) {
        EndRecordingMark();
        return;
    }
    const std::array<QString, 8> sources = RecordingFileNames();
    TSaveDialogRequest request;
    request.title = LoadStr(275);
    request.fileName = QStringLiteral("noname");
    request.filters = DialogFilters(LoadStr(276) + QStringLiteral("( *.idx)|*.idx|"));
    request.folder = ProgramDir() + QStringLiteral("Data");
    request.defaultSuffix = QStringLiteral("idx");
    std::array<QString, 8> targets;
    for (;;) {
        const QString chosen = AskSaveFileName(nullptr, request);
        if (chosen.isEmpty()) {
            EndRecordingMark();
            return;
        }
        targets = RecordingTargets(chosen);
        int error = 0;
        const QString refused = RefusedTarget(targets, error);
        if (!refused.isEmpty()) {
            ShowCannotOpen(refused, error);
        } else if (const qsizetype excess = KeptNameExcess(targets); excess > 0) {
            // Told by the name the user gave, before any question and before anything changes.
            ShowMessage({ShownFileName(QFileInfo(targets[0]).fileName()) +
                             QStringLiteral("\nИмя слишком длинное, чтобы заменить запись, сохраненную под ним: "
                                            "сократите его не менее чем на %1 байт или выберите другое.")
                                 .arg(excess),
                         request.title, MsgIcon::Warning});
        } else {
            // The chosen index file was asked about by the dialog; the other seven are asked about here.
            const QString existing = StandingAt(chosen).Exists ? QString() : ExistingTarget(targets);
            if (existing.isEmpty())
                break;
            const QString text = LoadStr(174) + QStringLiteral(" '") + existing + QStringLiteral("' ") + LoadStr(175);
            if (ShowMessage({text, LoadStr(7), MsgIcon::Warning, MsgButtons::YesNo}) == IdYes)
                break;
        }
        request.fileName = QFileInfo(chosen).fileName();
        request.folder = QFileInfo(chosen).absolutePath();
    }
    // The folder of a save that failed is not offered next time: it may be one the user cannot write. Its recording
    // stays under way, for the next recording or start to keep.
    if (!ReplaceRecording(sources, targets))
        return;
    EndRecordingMark();
    if (const auto &remember = RecordingServices().RememberDataFolder)
        remember(QFileInfo(targets[0]).absolutePath() + QLatin1Char('/'));
}
