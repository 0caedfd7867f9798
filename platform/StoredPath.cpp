#include "platform/StoredPath.h"

#include "platform/DiskPath.h"

#include <QFileInfo>

#include <utility>

namespace {

bool IsSeparator(QChar c, bool original) {
    return c == u'/' || (original && c == u'\\');
}

// The original platform's file system ignores case and reads either separator as one; this one compares names
// exactly and knows only '/'.
bool SameName(QChar a, QChar b, bool original) {
    if (!original)
        return a == b;
    if (IsSeparator(a, true) && IsSeparator(b, true))
        return true;
    return a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool IsAbsolutePath(const QString &path) {
    return path.startsWith(u'/') || IsOriginalPlatformPath(path);
}

bool IsOriginalPlatformPath(const QString &path) {
    if (path.startsWith(u'\\'))
        return true;
    // A drive of the original platform is a Latin letter, ':' and a separator: "л:x.cfg" or "a:b.cfg" is a name
    // of a file here.
    const auto latin = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    return path.size() >= 3 && latin(path[0]) && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

bool NamesFileAsItStands(const QString &path) {
    return path.startsWith(u'/');
}

QString MissingFileFolder(const QString &path, const QString &folder, const QString &otherFolder) {
    const auto native = [](const QString &name) { return DiskPath(QString(name).replace(u'\\', u'/')); };
    if (IsAbsolutePath(path) && !IsOriginalPlatformPath(path))
        if (const QString own = QFileInfo(native(path)).path(); QFileInfo(own).isDir())
            return PathInFolder(own, QString());
    for (const QString &candidate : {folder, otherFolder})
        if (!candidate.isEmpty() && QFileInfo(native(candidate)).isDir())
            return PathInFolder(native(candidate), QString());
    for (const QString &candidate : {folder, otherFolder})
        if (!candidate.isEmpty())
            return PathInFolder(native(candidate), QString());
    return {};
}

TPathFolder::TPathFolder(QString folder)
    : folder_(std::move(folder)), original_(IsOriginalPlatformPath(folder_)), length_(folder_.size()) {
    while (length_ > 0 && IsSeparator(folder_[length_ - 1], original_))
        --length_;
}

bool TPathFolder::Holds(const QString &path) const {
    if (folder_.isEmpty() || original_ != IsOriginalPlatformPath(path))
        return false;
    // The folder's separator, then a name: a second separator would make the rest an absolute path.
    if (path.size() < length_ + 2 || !IsSeparator(path[length_], original_) ||
        IsSeparator(path[length_ + 1], original_))
        return false;
    for (qsizetype i = 0; i < length_; ++i)
        if (!SameName(path[i], folder_[i], original_))
            return false;
    return true;
}

QString TPathFolder::Relative(const QString &path) const {
    return Holds(path) ? path.mid(length_ + 1) : path;
}

QString TPathFolder::Absolute(const QString &stored) const {
    if (stored.isEmpty() || IsAbsolutePath(stored))
        return stored;
    if (folder_.isEmpty())
        return DiskPath(stored);
    // A folder stored by the original platform may end in '\\', which is no separator here.
    QString folder = folder_.left(length_);
    if (folder.endsWith(u'\\'))
        folder.chop(1);
    return PathInFolder(folder + u'/', stored);
}
