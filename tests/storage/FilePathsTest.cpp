#include "storage/FilePaths.h"
#include "storage/MainCaption.h"

#include "platform/DiskPath.h"
#include "platform/MessageService.h"
#include "state/MainGlobals.h"
#include "support/DiskNames.h"
#include "support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace {

// Two folders and the questions and messages of the lookups, recorded instead of shown.
class FilePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("one")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("two")));
        one = root.path() + QStringLiteral("/one");
        two = root.path() + QStringLiteral("/two");
        SetMessageBoxHandler([this](const MessageRequest &request) {
            boxes.push_back(request.text);
            return int(IdOk);
        });
        SetFilePathQuestions({[this](const QString &, const QString &text) {
                                  questions.push_back(text);
                                  return folderAnswer;
                              },
                              [this](const QString &, const QString &folder) {
                                  ++fileDialogs;
                                  dialogFolders.push_back(folder);
                                  return fileAnswer;
                              }});
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetBatchMessageSink({});
        SetFilePathQuestions({});
    }
    QString Touch(const QString &folder, const QString &name) {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    void DivertToBatch() {
        SetBatchMessageSink([this](const MessageRequest &request) {
            batchLines.push_back(request.text);
            batchCodes.push_back(request.batchCode);
            return int(IdOk);
        });
    }

    QTemporaryDir root;
    QString one, two;
    std::vector<QString> boxes, questions, batchLines, dialogFolders;
    std::vector<int> batchCodes;
    int folderAnswer = 0;
    int fileDialogs = 0;
    QString fileAnswer;
};

TEST_F(FilePathsTest, ResolveTakesTheOnlyFolderSilently) {
    Touch(two, QStringLiteral("only2.cfg"));
    QString path = QStringLiteral("only2.cfg");
    EXPECT_TRUE(ResolveFilePath(path, two, one));
    EXPECT_EQ(path, two + QStringLiteral("/only2.cfg"));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(boxes.empty());
}

// Folders are the file system's: names that differ in case alone (also where upper case makes them one text,
// "maße" and "MASSE") are two folders, and a file in each is asked for; one folder spelt two ways ('/' at its
// end, "..", a link) holds one file, taken without a question. Each row answers "2" to a question.
TEST_F(FilePathsTest, ResolveComparesFoldersAsTheFileSystemNamesThem) {
    const QDir base(root.path());
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/Config"), root.path() + QStringLiteral("/Link")));
    struct Case {
        QString folder1, folder2;
        bool asked;
    };
    const Case cases[] = {
        {QStringLiteral("Config"), QStringLiteral("CONFIG"), true},
        {QStringLiteral("CONFIG"), QStringLiteral("Config"), true},
        {QStringLiteral("Config"), QStringLiteral("config"), true},
        {QStringLiteral("maße"), QStringLiteral("MASSE"), true},
        {QStringLiteral("Данные"), QStringLiteral("ДАННЫЕ"), true},
        {QStringLiteral("Config"), QStringLiteral("Config"), false},
        {QStringLiteral("Config"), QStringLiteral("Config/"), false},
        {QStringLiteral("Config"), QStringLiteral("one/../Config"), false},
        {QStringLiteral("Config"), QStringLiteral("Link"), false},
    };
    folderAnswer = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.folder1 + QStringLiteral(" | ") + c.folder2).toStdString());
        for (const QString &folder : {c.folder1, c.folder2})
            if (!QFileInfo(base.filePath(folder)).isDir()) {
                ASSERT_TRUE(base.mkpath(folder));
                Touch(base.filePath(folder), QStringLiteral("x.cfg"));
            }
        const QString folder1 = base.filePath(c.folder1);
        const QString folder2 = base.filePath(c.folder2);
        questions.clear();
        QString path = QStringLiteral("x.cfg");
        EXPECT_TRUE(ResolveFilePath(path, folder2, folder1));
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(path, PathInFolder(c.asked ? folder2 : folder1, QStringLiteral("x.cfg")));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FilePathsTest, ResolveAsksBetweenDifferentFoldersAndKeepsThePathOnCancel) {
    Touch(one, QStringLiteral("s.cfg"));
    Touch(two, QStringLiteral("s.cfg"));
    struct Case {
        int answer;
        bool found;
        QString expected;
    };
    for (const Case &c : {Case{1, true, one + QStringLiteral("/s.cfg")}, Case{2, true, two + QStringLiteral("/s.cfg")},
                          Case{0, false, QStringLiteral("s.cfg")}}) {
        folderAnswer = c.answer;
        QString path = QStringLiteral("s.cfg");
        EXPECT_EQ(ResolveFilePath(path, two, one), c.found);
        EXPECT_EQ(path, c.expected);
    }
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Файл 's.cfg' найден в каталогах: \n\n    №1.  ") + one +
                                        QStringLiteral(" \n    №2.  ") + two + QStringLiteral(" \n\n")));

    // Batch control never asks: the scenario's own folder wins.
    DivertToBatch();
    QString path = QStringLiteral("s.cfg");
    EXPECT_TRUE(ResolveFilePath(path, two, one));
    EXPECT_EQ(path, one + QStringLiteral("/s.cfg"));
    EXPECT_EQ(questions.size(), 3u);
}

TEST_F(FilePathsTest, ResolveMissingAsksForAFileOrEndsTheBatch) {
    const QString replacement = Touch(two, QStringLiteral("other.cfg"));
    fileAnswer = replacement;
    QString path = QStringLiteral("gone.cfg");
    EXPECT_TRUE(ResolveFilePath(path, two, one));
    EXPECT_EQ(path, replacement);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Файл 'gone.cfg' не найден!\nУкажите путь к файлу или его замену!"));

    fileAnswer.clear();
    path = QStringLiteral("/absent/gone.cfg");
    EXPECT_FALSE(ResolveFilePath(path, two, one));
    EXPECT_EQ(path, QStringLiteral("/absent/gone.cfg"));

    DivertToBatch();
    const int dialogsBefore = fileDialogs;
    EXPECT_FALSE(ResolveFilePath(path, two, one));
    EXPECT_EQ(fileDialogs, dialogsBefore);
    ASSERT_EQ(batchLines.size(), 1u);
    EXPECT_EQ(batchLines[0], QStringLiteral("Файл '/absent/gone.cfg' не найден!"));
    EXPECT_EQ(batchCodes[0], -5);
}

// The dialog for a missing file opens where such files are, never in the process's working folder: the
// file's own folder while it is there, else the folders the lookup searched, in its order, else the first of
// them (the dialog starts in its nearest folder that is there). A name the original platform stored names no
// folder here, even where the working folder holds one of its spelling.
TEST_F(FilePathsTest, TheDialogForAMissingFileOpensWhereSuchFilesAre) {
    const QString gone = root.path() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("C:/R9/Config")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("D:/old/w")));
    const WorkingFolder working(root.path());
    struct Case {
        QString path, folder2, folder1, offered;
    };
    for (const Case &c :
         {Case{one + QStringLiteral("/x.cfg"), two, one, one + u'/'},
          Case{QStringLiteral("C:\\R9\\Config\\x.cfg"), two, one, two + u'/'},
          Case{QStringLiteral("x.cfg"), two, one, two + u'/'}, Case{QStringLiteral("w\\x.cfg"), gone, one, one + u'/'},
          Case{gone + QStringLiteral("/x.cfg"), QString(), one, one + u'/'},
          Case{QStringLiteral("x.cfg"), gone, one, one + u'/'}, Case{QStringLiteral("x.cfg"), gone, gone, gone + u'/'},
          Case{QStringLiteral("C:\\R9\\Config\\x.cfg"), QString(), QString(), QString()}}) {
        SCOPED_TRACE(c.path.toStdString());
        dialogFolders.clear();
        QString path = c.path;
        EXPECT_FALSE(ResolveFilePath(path, c.folder2, c.folder1));
        ASSERT_EQ(dialogFolders.size(), 1u);
        EXPECT_EQ(dialogFolders[0], c.offered);
    }
    // A file named inside a configuration: first the folder searched first.
    for (const QString &stored : {QStringLiteral("C:\\old\\w\\a.9wf"), QStringLiteral("D:/old/w/a.9wf")}) {
        dialogFolders.clear();
        QString path = stored;
        EXPECT_FALSE(LocateFile(path, two, one));
        ASSERT_EQ(dialogFolders.size(), 1u);
        EXPECT_EQ(dialogFolders[0], one + u'/');
    }
}

TEST_F(FilePathsTest, LocateLooksInTheLastMaskFolderThenTheMaskFolder) {
    const QString inFirst = Touch(one, QStringLiteral("a.9wf"));
    const QString inSecond = Touch(two, QStringLiteral("a.9wf"));
    Touch(two, QStringLiteral("b.9wf"));
    QString path = QStringLiteral("C:\\old\\w\\a.9wf");
    EXPECT_TRUE(LocateFile(path, two, one));
    EXPECT_EQ(path, inFirst);
    path = QStringLiteral("w\\b.9wf");
    EXPECT_TRUE(LocateFile(path, two, one));
    EXPECT_EQ(path, two + QStringLiteral("/b.9wf"));
    path = inSecond;
    EXPECT_TRUE(LocateFile(path, two, one)); // where it stands
    EXPECT_EQ(path, inSecond);

    path = QStringLiteral("c.9wf");
    EXPECT_FALSE(LocateFile(path, two, one));
    EXPECT_TRUE(path.isEmpty()); // a cancelled search forgets the file
    EXPECT_EQ(fileDialogs, 1);
}

// A stored name is a file of the disk whatever its characters, a ':' first among them (Qt's mark of its
// resources): a scenario row's configuration stored relative is found in the folder that holds it, a file named
// in a configuration whose folder is gone is found by its name where such files are, and a relative name gets
// its folder. ('\' separates folders in a stored name, as the original platform wrote it.)
TEST_F(FilePathsTest, AStoredNameIsAFileOfTheDiskWhateverItsCharacters) {
    const auto fails = [&](const QString &name) {
        const QString file = Touch(two, name);
        QString row = name;
        bool wrong = !ResolveFilePath(row, two, one) || row != file;
        QString named = root.path() + QStringLiteral("/gone/") + name;
        wrong = wrong || !LocateFile(named, two, one) || named != file;
        wrong = wrong || TPathFolder(two + u'/').Absolute(name) != file;
        QFile::remove(file);
        return wrong || !boxes.empty() || !questions.empty() || fileDialogs != 0;
    };
    DiskNameGenerator names(112);
    for (int i = 0; i < 300; ++i) {
        const QString name = names.Next();
        if (name.contains(u'\\'))
            continue;
        if (fails(name)) {
            const QString smallest = SmallestFailing(name, [&](const QString &n) {
                boxes.clear();
                questions.clear();
                fileDialogs = 0;
                return !n.contains(u'\\') && fails(n);
            });
            ADD_FAILURE() << "the smallest stored name not found as its file: \"" << smallest.toStdString() << '"';
            return;
        }
    }
}

// A stored relative name is looked for only in the folders it was stored relative to, never in the process's
// working folder, which here holds a file under every name the rows store: a folder the lookup is given empty
// (not known) holds nothing, and a name no known folder holds is told and asked for. Each row: the stored name,
// the two folders as given (empty: not known), where the real file stands (none: nowhere), for both lookups.
TEST_F(FilePathsTest, ARelativeNameIsNeverTheWorkingFoldersFile) {
    QTemporaryDir workingDir;
    const WorkingFolder working(workingDir.path());
    for (const QString &decoy : {QStringLiteral("a.9wf"), QStringLiteral("sub/a.9wf"), QStringLiteral("C:/R9/a.9wf"),
                                 QStringLiteral(":a.9wf")}) {
        QDir().mkpath(QFileInfo(workingDir.path() + u'/' + decoy).path());
        Touch(QFileInfo(workingDir.path() + u'/' + decoy).path(), QFileInfo(decoy).fileName());
    }
    enum Known { Both, FirstOnly, SecondOnly, Neither };
    enum Where { InFirst, InSecond, Nowhere };
    struct Case {
        const char *stored;
        Known known;
        Where where;
    };
    const Case cases[] = {
        {"a.9wf", Both, InFirst},         {"a.9wf", Both, InSecond},           {"a.9wf", FirstOnly, InFirst},
        {"a.9wf", SecondOnly, InSecond},  {"a.9wf", FirstOnly, Nowhere},       {"a.9wf", SecondOnly, Nowhere},
        {"a.9wf", Neither, Nowhere},      {"sub/a.9wf", Both, InSecond},       {"sub/a.9wf", FirstOnly, Nowhere},
        {"sub\\a.9wf", Neither, Nowhere}, {"C:\\R9\\a.9wf", Neither, Nowhere}, {"C:/R9/a.9wf", FirstOnly, Nowhere},
        {":a.9wf", SecondOnly, InSecond}, {":a.9wf", Neither, Nowhere},
    };
    for (const bool locate : {true, false}) {
        for (const Case &c : cases) {
            const QString stored = QString::fromUtf8(c.stored);
            SCOPED_TRACE((locate ? "LocateFile " : "ResolveFilePath ") + stored.toStdString() + " known " +
                         std::to_string(c.known) + " in " + std::to_string(c.where));
            const QString first = c.known == Both || c.known == FirstOnly ? one : QString();
            const QString second = c.known == Both || c.known == SecondOnly ? two : QString();
            // The file the stored name stands for in the folder that holds it: its path there, or by its name alone
            // where the lookup goes by names (a name the original platform stored, or one whose path is gone).
            QString real;
            if (c.where != Nowhere) {
                const QString folder = c.where == InFirst ? one : two;
                const QString relative = QString(stored).replace(u'\\', u'/');
                const QString name = locate ? QFileInfo(relative).fileName() : relative;
                QDir().mkpath(QFileInfo(folder + u'/' + name).path());
                real = Touch(QFileInfo(folder + u'/' + name).path(), QFileInfo(name).fileName());
            }
            fileDialogs = 0;
            boxes.clear();
            QString path = stored;
            const bool found = locate ? LocateFile(path, second, first) : ResolveFilePath(path, second, first);
            EXPECT_EQ(found, c.where != Nowhere);
            if (c.where != Nowhere)
                EXPECT_EQ(QFileInfo(path).absoluteFilePath(), real);
            EXPECT_EQ(fileDialogs, c.where == Nowhere ? 1 : 0);
            if (!real.isEmpty())
                QFile::remove(real);
        }
    }
}

TEST(MainCaption, KeepsTheDriveAndTheLastComponentsThatFit) {
    ProgramName = QStringLiteral("R9_307");
    const QString caption = MainCaptionText(QStringLiteral("C:\\R9\\Config\\long\\a.cfg"));
    EXPECT_EQ(caption, QStringLiteral("R9_307  C:\\R9\\Config\\long\\a.cfg"));
    const auto chars = [](const QString &text) { return int(text.size()); };
    EXPECT_EQ(FitCaptionText(caption, 100, chars), caption);
    EXPECT_EQ(FitCaptionText(caption, 26, chars), QStringLiteral("R9_307  C:\\...\\long\\a.cfg"));
    EXPECT_EQ(FitCaptionText(caption, 20, chars), QStringLiteral("R9_307  C:\\...\\a.cfg"));
    EXPECT_EQ(FitCaptionText(caption, 5, chars), QStringLiteral("R9_307  C:\\..."));
    EXPECT_EQ(FitCaptionText(QStringLiteral("R9_307  /home/r9/Config/a.cfg"), 22, chars),
              QStringLiteral("R9_307  /.../a.cfg"));
}

} // namespace
