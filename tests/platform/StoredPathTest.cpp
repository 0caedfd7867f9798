#include "platform/StoredPath.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredPath, AbsoluteIsADriveALeadingBackslashOrALeadingSlash) {
    struct Case {
        const char *path;
        bool absolute, original;
    };
    for (const Case &c : {Case{"C:\\R9\\a.9wf", true, true}, Case{"\\\\server\\a.9wf", true, true},
                          Case{"/home/r9/a.9wf", true, false}, Case{"w\\a.9wf", false, false},
                          Case{"a.9wf", false, false}, Case{"", false, false}, Case{"C:/R9/a.9wf", true, true},
                          // A letter of another script, or no separator after the ':', makes no drive.
                          Case{"л:\\a.9wf", false, false}, Case{"a:b.9wf", false, false}, Case{":a.9wf", false, false}}) {
        EXPECT_EQ(IsAbsolutePath(QString::fromUtf8(c.path)), c.absolute) << c.path;
        EXPECT_EQ(IsOriginalPlatformPath(QString::fromUtf8(c.path)), c.original) << c.path;
    }
}

// A path is stored relative only where its folder, as whole folders, begins it, compared as the file system
// compares names: here exactly, on the original platform without regard to case and with either separator. Any
// other path is stored as it stands, and every stored path is read back as the path it was.
TEST(StoredPath, APathIsRelativeOnlyWithinItsOwnFolder) {
    struct Case {
        const char *what, *folder, *path, *stored;
    };
    const Case cases[] = {
        {"inside", "/r9/Masks/", "/r9/Masks/w.9wf", "w.9wf"},
        {"in a sub-folder", "/r9/Masks/", "/r9/Masks/sub/w.9wf", "sub/w.9wf"},
        {"a folder given without its separator", "/r9/Masks", "/r9/Masks/w.9wf", "w.9wf"},
        {"a folder given with two separators", "/r9/Masks//", "/r9/Masks/w.9wf", "w.9wf"},
        {"a folder differing in case", "/r9/Masks/", "/r9/MASKS/w.9wf", "/r9/MASKS/w.9wf"},
        {"a name differing in case only", "/r9/masks/", "/r9/Masks/w.9wf", "/r9/Masks/w.9wf"},
        {"the folder's text in the middle", "/r9/Masks/", "/x/copy/r9/Masks/w.9wf", "/x/copy/r9/Masks/w.9wf"},
        {"a longer folder of the same beginning", "/r9/Masks/", "/r9/Masks2/w.9wf", "/r9/Masks2/w.9wf"},
        {"the folder's name without a separator", "/r9/Masks", "/r9/Masksw.9wf", "/r9/Masksw.9wf"},
        {"another root", "/r9/Masks/", "/mnt/usb/w.9wf", "/mnt/usb/w.9wf"},
        {"the folder itself", "/r9/Masks/", "/r9/Masks/", "/r9/Masks/"},
        // What follows two separators would be read back as a path of the root.
        {"two separators after the folder", "/r9/Masks/", "/r9/Masks//w.9wf", "/r9/Masks//w.9wf"},
        {"a name beginning with ':'", "/r9/Masks/", "/r9/Masks/:w.9wf", ":w.9wf"},
        {"a '\\' is a character of a name here", "/r9/Masks/", "/r9/Masks\\w.9wf", "/r9/Masks\\w.9wf"},
        {"the root as the folder", "/", "/w.9wf", "w.9wf"},
        {"no folder", "", "/r9/Masks/w.9wf", "/r9/Masks/w.9wf"},
        {"an empty path", "/r9/Masks/", "", ""},
        {"a relative path", "/r9/Masks/", "w.9wf", "w.9wf"},
        // The original platform's paths against its own folders.
        {"original: either case, either separator", "C:\\R9\\Masks\\", "c:/r9/MASKS/sub\\w.9wf", "sub\\w.9wf"},
        {"original: the folder's text in the middle", "C:\\R9\\Masks\\", "D:\\C\\R9\\Masks\\w.9wf",
         "D:\\C\\R9\\Masks\\w.9wf"},
        {"original: another drive", "C:\\R9\\Masks\\", "D:\\R9\\Masks\\w.9wf", "D:\\R9\\Masks\\w.9wf"},
        {"original path, folder of here", "/r9/Masks/", "C:\\r9\\Masks\\w.9wf", "C:\\r9\\Masks\\w.9wf"},
        {"path of here, original folder", "C:\\r9\\Masks\\", "/r9/Masks/w.9wf", "/r9/Masks/w.9wf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TPathFolder folder(QString::fromUtf8(c.folder));
        const QString path = QString::fromUtf8(c.path);
        const QString stored = folder.Relative(path);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
        EXPECT_EQ(folder.Holds(path), stored != path);
        // Read back, a path of here is the path it was; the original platform's relative paths stay theirs.
        if (path.startsWith(u'/') && !QString::fromUtf8(c.folder).isEmpty())
            EXPECT_EQ(TPathFolder(QString::fromUtf8(c.folder)).Absolute(stored), path);
    }
}

TEST(StoredPath, AStoredPathIsReadWithinItsFolder) {
    struct Case {
        const char *folder, *stored, *path;
    };
    const Case cases[] = {
        {"/r9/Masks/", "w.9wf", "/r9/Masks/w.9wf"},
        {"/r9/Masks", "sub/w.9wf", "/r9/Masks/sub/w.9wf"},
        {"/r9/Masks/", ":w.9wf", "/r9/Masks/:w.9wf"},
        {"/r9/Masks/", "/elsewhere/w.9wf", "/elsewhere/w.9wf"},
        {"/r9/Masks/", "D:\\w\\a.9wf", "D:\\w\\a.9wf"},
        {"/r9/Masks/", "", ""},
        // A folder the original platform stored ends in '\', which is no separator here.
        {"/r9/Masks\\", "w.9wf", "/r9/Masks/w.9wf"},
        // No folder: the working folder's file, never one of Qt's resources.
        {"", ":w.9wf", "./:w.9wf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPathFolder(QString::fromUtf8(c.folder)).Absolute(QString::fromUtf8(c.stored)),
                  QString::fromUtf8(c.path))
            << c.folder << " + " << c.stored;
}

} // namespace
