/*
 * Lists a folder through OpenFolder's descriptor wrapped by fdopendir, leaving out "." and "..",
 * and returns the names sorted or an error number with no names.
 */
#include "platform/FolderNames.h"

#include "platform/MarkedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

int ReadFolderNames(const QString &folder, QStringList &names) {
    names.clear();
    const int handle = OpenFolder(folder);
    DIR *listing = handle < 0 ? nullptr : ::fdopendir(handle);
    if (!listing) {
        // A failure that left errno at zero still reports EIO, so 0 is returned only on success.
        const int error = errno ? errno : EIO;
        if (handle >= 0)
            ::close(handle);
        return error;
    }
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on error; only errno, reset before each call,
        // tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(listing);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(listing);
    if (error != 0) {
        names.clear();
        return error;
    }
    names.sort();
    return 0;
}
