#include "storage/FilePaths.h"

#include "chartlib/FileNameCase.h"
#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "platform/StoredPath.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <utility>

namespace {

FilePathQuestions pathQuestions;

// Stored paths may carry backslashes; the file system here only knows '/'. A stored name is a file of the
// disk, whatever its first character.
QString NativeName(const QString &path) {
    return DiskPath(QString(path).replace(u'\\', u'/'));
}

// Only a path that names its file as it stands is looked at: a relative one (a stored name whose folder is
// not known) would be the working folder's file.
bool FileExists(const QString &path) {
    const QString native = NativeName(path);
    if (!NamesFileAsItStands(native))
        return false;
    const QFileInfo info(native);
    return info.exists() && info.isFile();
}

QString FileNameOf(const QString &path) {
    return QFileInfo(NativeName(path)).fileName();
}

QString FolderOf(const QString &path) {
    return QFileInfo(NativeName(path)).path();
}

// One file under two names, as the file system tells: its folder spelt otherwise ('/' at its end, "..", a link),
// or named in another case on a file system that ignores case. Folders whose names differ in case alone are two
// folders here, each with files of its own.
bool SameFile(const QString &a, const QString &b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(NativeName(a)).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(NativeName(b)).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The miss of every lookup: a log line that ends the batch, or the user's choice of a file, offered in
// the folder where such files are. Returns the chosen file, empty when there is none.
QString ReportMissingFile(const QString &path, const QString &folder, const QString &otherFolder) {
    const QString missing = LoadStr(279) + QStringLiteral(" '") + path + QStringLiteral("' ") + LoadStr(280);
    if (BatchMessagesDiverted()) {
        ShowMessage({missing, LoadStr(5), MsgIcon::Error, MsgButtons::Ok, BatchCloseCode, 0});
        return {};
    }
    ShowMessage({missing + QStringLiteral("\nУкажите путь к файлу или его замену!"), LoadStr(5), MsgIcon::Error,
                 MsgButtons::Ok});
    return pathQuestions.AskForFile ? pathQuestions.AskForFile(path, MissingFileFolder(path, folder, otherFolder))
                                    : QString();
}

// The stored path's file name in the first folder, else in the second. A name the original platform stored
// (a drive, a '\\') named its file without regard to case: it is matched so where neither folder has it exactly,
// so that a file either folder holds under the exact name is never passed over for another.
QString FileByName(const QString &path, const QString &firstFolder, const QString &secondFolder) {
    const QString name = FileNameOf(path);
    if (name.isEmpty())
        return {};
    const bool original = IsOriginalPlatformPath(path) || path.contains(u'\\');
    for (const bool ignoringCase : {false, true}) {
        if (ignoringCase && !original)
            break;
        for (const QString &folder : {firstFolder, secondFolder}) {
            const QString candidate = NativeName(TPathFolder(folder).Absolute(name));
            // A folder not known (empty) or not this file system's holds no file here.
            if (!NamesFileAsItStands(candidate))
                continue;
            if (!ignoringCase && FileExists(candidate))
                return candidate;
            if (ignoringCase)
                if (const QString found = FindFileIgnoringCase(candidate); !found.isEmpty())
                    return found;
        }
    }
    return {};
}

int AskWhichFolder(const QString &path, const QString &a, const QString &b) {
    const QString text = LoadStr(279) + QStringLiteral(" '") + path + QStringLiteral("' ") +
                         QStringLiteral("найден в каталогах: \n\n") + QStringLiteral("    №1.  ") + FolderOf(a) +
                         QStringLiteral(" \n") + QStringLiteral("    №2.  ") + FolderOf(b) + QStringLiteral(" \n\n") +
                         QStringLiteral("    - для загрузки файла из каталога №1 нажмите кнопку 1,\n") +
                         QStringLiteral("    - для загрузки файла из каталога №2 нажмите кнопку 2,\n") +
                         QStringLiteral("    - для отмены загрузки данного файла нажмите кнопку 'Отмена'.\n");
    return pathQuestions.ChooseFolder ? pathQuestions.ChooseFolder(QStringLiteral("Внимание!"), text) : 0;
}

} // namespace

void SetFilePathQuestions(FilePathQuestions questions) {
    pathQuestions = std::move(questions);
}

bool LocateFile(QString &path, const QString &secondFolder, const QString &firstFolder) {
    while (!path.isEmpty()) {
        // The path found is given as this file system names it, so that whoever opens it finds it too.
        if (FileExists(path)) {
            path = NativeName(path);
            return true;
        }
        if (const QString found = FileByName(path, firstFolder, secondFolder); !found.isEmpty()) {
            path = found;
            return true;
        }
        path = ReportMissingFile(path, firstFolder, secondFolder);
    }
    return false;
}

bool ResolveFilePath(QString &path, const QString &folder2, const QString &folder1) {
    QString current = path;
    while (!current.isEmpty()) {
        if (!IsAbsolutePath(current)) {
            const QString a = TPathFolder(folder1).Absolute(current);
            const QString b = TPathFolder(folder2).Absolute(current);
            const bool inA = FileExists(a);
            const bool inB = FileExists(b);
            if (inA && inB && !SameFile(a, b) && !BatchMessagesDiverted()) {
                const int choice = AskWhichFolder(current, a, b);
                if (choice != 1 && choice != 2)
                    return false;
                path = choice == 1 ? a : b;
                return true;
            }
            if (inA || inB) {
                path = inA ? a : b;
                return true;
            }
        } else if (FileExists(current)) {
            path = current;
            return true;
        }
        current = ReportMissingFile(current, folder2, folder1);
    }
    return false;
}
