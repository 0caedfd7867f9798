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
    const int mark = LookAtOwnFile(RecordingMarkPath());
    if (mark == ENOENT)
        return true;
    const QString under = RecordingBaseName(InstanceNumber);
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
    if (staged) {
        files.StageRemoval(RecordingMarkPath());
        staged = files.Commit();
    }
    if (!staged) {
        ShowCannotOpen(files.FailedPath(), files.FailedError());
        for (const QString &path : files.TakeBack())
            ShowCannotRestore(path);
        TellKept(QStringLiteral("Новая запись не начнется, пока запись результатов измерения, прерванного до его "
                                "окончания, нельзя сохранить под другим именем. Она оставлена в файлах "),
                 under, MsgIcon::Warning);
        return false;
    }
    if (!base.isEmpty())
        TellKept(QStringLiteral("Запись результатов измерения, прерванного до его окончания, сохранена в файлах "),
                 base, MsgIcon::Information);
    return true;
}
