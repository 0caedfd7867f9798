#include "storage/recording/CutRecording.h"

#include "platform/AtomicFile.h"
#include "platform/FileFailure.h"
#include "platform/FileSet.h"
#include "platform/MessageService.h"
#include "platform/OwnFile.h"
#include "platform/StringTable.h"
#include "state/MainGlobals.h"
#include "storage/recording/RecordingFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>

#include <sys/stat.h>

namespace {

std::array<QString, 8> RecordingNames(const QString &base) {
    std::array<QString, 8> names;
    names[0] = base + QLatin1String(IndexExtension);
    for (int32_t i = 0; i < RecordStreamCount; ++i)
        names[std::size_t(i) + 1] = base + QLatin1String(StreamExtensions[std::size_t(i)]);
    return names;
}

// Whether anything at all stands under the name, a link that leads nowhere too.
bool Taken(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

// The kept recording's base name: the time its files were last written, made free of every name of a recording
// (another cut recording kept in the same second takes "-2").
QString KeptBase(const std::array<QString, 8> &names) {
    QDateTime written;
    for (const QString &name : names)
        written = std::max(written, QFileInfo(name).lastModified());
    if (!written.isValid())
        written = QDateTime::currentDateTime();
    const QString first = RecordingBaseName(InstanceNumber) + written.toString(QStringLiteral("_yyyy-MM-dd_hh-mm-ss"));
    for (int n = 1;; ++n) {
        const QString base = n == 1 ? first : first + u'-' + QString::number(n);
        const std::array<QString, 8> kept = RecordingNames(base);
        if (std::none_of(kept.begin(), kept.end(), Taken))
            return base;
    }
}

void TellKept(const QString &text, const QString &base, MsgIcon icon) {
    ShowMessage({text + base + QStringLiteral(".*"), LoadStr(7), icon, MsgButtons::Ok});
}

void TellKeptWhere(const QString &base) {
    TellKept(QStringLiteral("Запись результатов измерения, прерванного до его окончания, сохранена в файлах "), base,
             MsgIcon::Information);
}

// A mark names no more than a kept base name: anything longer is no such name.
constexpr qint64 kLargestKeptName = 1024;

// The kept base a committed keep left in the mark (its file name in the Data folder), until it is told: the keep
// and the mark's new bytes are one set, so a kill or a power cut anywhere after the set's commit leaves the name
// to tell, whoever finishes the set (the keep, or a start playing its journal forward). Empty for a mark of a
// recording under way (empty) and for bytes that name no kept recording of this copy (a damaged mark).
QString KeptNamedByMark(const QString &under, qint64 size) {
    QByteArray bytes;
    if (size <= 0 || size > kLargestKeptName || ReadOwnFile(RecordingMarkPath(), bytes) != 0)
        return {};
    const QString name = QString::fromUtf8(bytes);
    const QFileInfo recording(under);
    if (name.toUtf8() != bytes || !name.startsWith(recording.fileName() + u'_') || name.contains(u'/') ||
        name.contains(QChar(0)))
        return {};
    return recording.dir().filePath(name);
}

} // namespace

QString RecordingMarkPath() {
    return RecordingBaseName(InstanceNumber) + QStringLiteral(".run");
}

bool MarkRecordingUnderWay() {
    int error = 0;
    if (WriteFileAtomically(RecordingMarkPath(), QByteArray(), &error, TAtomicFile::TNames::Durable,
                            TAtomicFile::Target::Own))
        return true;
    ShowCannotOpen(RecordingMarkPath(), error);
    return false;
}

void EndRecordingMark() {
    if (RemoveOrEmptyOwnFile(RecordingMarkPath()) == TOwnFileGone::Stays && errno != ENOENT)
        ShowCannotRemove(RecordingMarkPath(), errno);
}

bool KeepCutRecording() {
    qint64 size = 0;
    const int mark = LookAtOwnFile(RecordingMarkPath(), &size);
    if (mark == ENOENT)
        return true;
    const QString under = RecordingBaseName(InstanceNumber);
    // A keep committed and cut before it was told (or told and cut before its mark went): told now, as the keep
    // tells it; then the mark goes.
    if (const QString kept = mark == 0 ? KeptNamedByMark(under, size) : QString(); !kept.isEmpty()) {
        TellKeptWhere(kept);
        EndRecordingMark();
        return true;
    }
    const std::array<QString, 8> names = RecordingNames(under);
    TFileSet files;
    QString base;
    bool staged = mark == 0;
    if (!staged)
        files.Refuse(RecordingMarkPath(), mark);
    for (std::size_t i = 0; staged && i < names.size(); ++i) {
        if (!Taken(names[i]))
            continue;
        if (base.isEmpty())
            base = KeptBase(names);
        staged = files.StageMove(RecordingNames(base)[i], names[i]);
    }
    // With the files moved the mark names where, until that is told.
    if (staged && base.isEmpty())
        files.StageRemoval(RecordingMarkPath());
    else if (staged)
        staged = files.Stage(RecordingMarkPath(), QFileInfo(base).fileName().toUtf8(), TAtomicFile::Target::Own);
    if (staged)
        staged = files.Commit();
    if (!staged) {
        ShowCannotOpen(files.FailedPath(), files.FailedError());
        for (const QString &path : files.TakeBack())
            ShowCannotRestore(path);
        TellKept(QStringLiteral("Новая запись не начнется, пока запись результатов измерения, прерванного до его "
                                "окончания, нельзя сохранить под другим именем. Она оставлена в файлах "),
                 under, MsgIcon::Warning);
        return false;
    }
    if (!base.isEmpty()) {
        TellKeptWhere(base);
        EndRecordingMark();
    }
    return true;
}
