#include "RecordingFixture.h"
#include "support/DiskNames.h"
#include "support/FileDialogUser.h"
#include "support/FileSizeLimit.h"
#include "support/FullFileSystem.h"
#include "support/PermissionsEnforced.h"
#include "support/SaveDialogAnswers.h"
#include "support/ShimCalls.h"

#include "storage/recording/SaveRecordingAs.h"

#include "platform/FileErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SaveRecordingAsTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        SetChartDialogs({AnswerSaveDialogs(requests, chosen), {}, {}});
        RecordingServices().RememberDataFolder = [this](const QString &folder) { dataFolder = folder; };
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("saved")));
    }
    void TearDown() override {
        SetChartDialogs({});
        RecordingTest::TearDown();
    }

    void RecordTwoSteps() {
        RecordingOn = true;
        BlockStep(1.0, 1);
        BlockStep(2.0, 2);
    }

    std::vector<TSaveDialogRequest> requests;
    std::vector<QString> chosen;
    QString dataFolder;
};

// The eight files are copied under the chosen name, of which only the part after the last dot is
// replaced; the dialog proposes "noname" in the Data folder and the recording is closed first.
TEST_F(SaveRecordingAsTest, TheEightFilesAreCopiedUnderTheChosenName) {
    RecordTwoSteps();
    chosen = {dir.path(QStringLiteral("saved/line.a.b.idx"))};
    SaveRecordingAs();
    EXPECT_FALSE(RecordFilesOpen());
    EXPECT_FALSE(RecordingOn);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, QStringLiteral("Сохранить файл результатов"));
    EXPECT_EQ(requests[0].fileName, QStringLiteral("noname"));
    EXPECT_EQ(requests[0].folder, dir.path(QStringLiteral("Data")));
    for (const char *extension : {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"}) {
        const QByteArray saved = dir.read(QStringLiteral("saved/line.a.b") + QLatin1String(extension));
        EXPECT_EQ(saved, File(extension)) << extension;
        EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("saved/line.a.b") + QLatin1String(extension))));
    }
    EXPECT_EQ(File(".idx").size(), 72);
    EXPECT_EQ(dataFolder, dir.path(QStringLiteral("saved/")));
    EXPECT_TRUE(messages.empty());
}

// The real dialog starts in the Data folder of the program folder, whatever the first character of that folder's
// name (Qt's resources ':', '~', '-', '.', a space) and however long, proposing "noname"; the next name typed,
// ':' first, takes the recording there.
TEST_F(SaveRecordingAsTest, TheRealDialogStartsInTheDataFolderWhateverTheProgramFoldersName) {
    SetChartDialogs({});
    for (const QString &name : StartNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString program = QFileInfo(dir.path(name)).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Data")));
        qputenv("R9_PROGRAM_DIR", QFile::encodeName(program));
        RecordTwoSteps();
        FileDialogStart start;
        {
            FileDialogUser user({QStringLiteral(":next")}, start.Look());
            SaveRecordingAs();
            EXPECT_EQ(user.offered, 1);
        }
        qputenv("R9_PROGRAM_DIR", QFile::encodeName(dir.path()));
        EXPECT_EQ(start.folder, program + QStringLiteral("/Data"));
        EXPECT_EQ(start.proposed, QStringLiteral("noname"));
        EXPECT_EQ(dir.read(name + QStringLiteral("/Data/:next.idx")).size(), 72);
    }
    EXPECT_TRUE(messages.empty());
}

// Any existing target is asked about; No shows the dialog again, Cancel copies nothing and leaves the
// recording in the Data folder; without open files nothing is asked at all.
TEST_F(SaveRecordingAsTest, AnExistingTargetIsReplacedOnlyAfterYes) {
    RecordTwoSteps();
    dir.write(QStringLiteral("saved/old.rnd"), "old");
    chosen = {dir.path(QStringLiteral("saved/old.idx"))};
    int asked = 0;
    SetMessageBoxHandler([&asked, this](const MessageRequest &request) {
        messages.push_back(request.text);
        return ++asked == 1 ? int(IdNo) : int(IdYes);
    });
    SaveRecordingAs();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Имя '" + dir.path(QStringLiteral("saved/old.rnd")) + "' уже существует! Перезаписать?");
    EXPECT_EQ(requests.size(), 2u) << "No reopens the dialog, which the test then cancels";
    EXPECT_EQ(dir.read(QStringLiteral("saved/old.rnd")), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("saved/old.idx"))));
    EXPECT_EQ(File(".idx").size(), 72) << "the recording stays in the Data folder";

    requests.clear();
    SaveRecordingAs();
    EXPECT_TRUE(requests.empty()) << "no recording open: nothing to save";

    RecordTwoSteps();
    chosen = {dir.path(QStringLiteral("saved/old.idx"))};
    SaveRecordingAs();
    EXPECT_EQ(dir.read(QStringLiteral("saved/old.rnd")), File(".rnd"));
}

// A recording replaced where one of the eight cannot be written (here a write-protected file stands under
// its name) keeps the older recording whole, every file of it, and says which file could not be written;
// nothing else is left in the folder.
TEST_F(SaveRecordingAsTest, ARecordingThatCannotBeWrittenWholeLeavesTheOldOneWhole) {
    RecordTwoSteps();
    std::map<QString, QByteArray> old;
    for (const char *extension : {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"}) {
        old[QLatin1String(extension)] = QByteArray("old ") + extension;
        dir.write(QStringLiteral("saved/old") + QLatin1String(extension), old[QLatin1String(extension)]);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path(QStringLiteral("saved/old.sst"))).constData(), 0444), 0);
    chosen = {dir.path(QStringLiteral("saved/old.idx"))};
    SaveRecordingAs();
    ASSERT_FALSE(messages.empty()); // after the question about the files there, answered Yes
    EXPECT_EQ(messages.back(),
              "Не могу открыть файл " + dir.path(QStringLiteral("saved/old.sst")) + u'\n' + FileErrorText(EACCES));
    for (const auto &[extension, bytes] : old)
        EXPECT_EQ(dir.read(QStringLiteral("saved/old") + extension), bytes) << extension.toStdString();
    EXPECT_EQ(QDir(dir.path(QStringLiteral("saved")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              8);
    EXPECT_EQ(File(".idx").size(), 72) << "the recording stays in the Data folder";
    EXPECT_TRUE(dataFolder.isEmpty()) << "the folder of a save that failed is not offered again";
}

// The eight names are the recording's own in the folder chosen, the one typed in the dialog as well as the
// seven beside it: a link there (pointing nowhere or to a file elsewhere), a pipe or a folder is refused and
// named before anything is written, the dialog comes again, and nothing is made or changed outside the folder.
TEST_F(SaveRecordingAsTest, ANameThatIsNoFileInTheChosenFolderIsRefused) {
    enum class Kind { DanglingLink, LinkToAFile, Pipe, Folder };
    const std::pair<Kind, const char *> kinds[] = {{Kind::DanglingLink, "a link that points nowhere"},
                                                   {Kind::LinkToAFile, "a link to a file elsewhere"},
                                                   {Kind::Pipe, "a pipe"},
                                                   {Kind::Folder, "a folder"}};
    const char *extensions[] = {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"};
    int round = 0;
    for (const auto &[kind, what] : kinds) {
        for (const char *extension : extensions) {
            SCOPED_TRACE(std::string(what) + " under " + extension);
            const QString saved = dir.path(QStringLiteral("saved%1").arg(++round));
            const QString outside = dir.path(QStringLiteral("outside%1").arg(round));
            ASSERT_TRUE(QDir().mkpath(saved) && QDir().mkpath(outside));
            dir.write(QStringLiteral("outside%1/file").arg(round), "theirs");
            const QString planted = saved + QStringLiteral("/rec") + QLatin1String(extension);
            const QByteArray name = QFile::encodeName(planted);
            switch (kind) {
            case Kind::DanglingLink:
                ASSERT_TRUE(QFile::link(outside + QStringLiteral("/nothing"), planted));
                break;
            case Kind::LinkToAFile:
                ASSERT_TRUE(QFile::link(outside + QStringLiteral("/file"), planted));
                break;
            case Kind::Pipe:
                ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
                break;
            case Kind::Folder:
                ASSERT_TRUE(QDir().mkdir(planted));
                break;
            }
            RecordTwoSteps();
            messages.clear();
            requests.clear();
            chosen = {saved + QStringLiteral("/rec.idx"), saved + QStringLiteral("/good.idx")};
            SaveRecordingAs();

            // The typed name, where something stands, was asked about by the dialog; the seven never are.
            std::vector<QString> told;
            if (QLatin1String(extension) == QLatin1String(".idx") && kind != Kind::DanglingLink)
                told.push_back("Имя '" + planted + "' уже существует! Перезаписать?");
            told.push_back("Не могу открыть файл " + planted + u'\n' +
                           FileErrorText(kind == Kind::Folder ? EISDIR : ENOTSUP));
            EXPECT_EQ(QStringList(messages.begin(), messages.end()).join(u'|').toStdString(),
                      QStringList(told.begin(), told.end()).join(u'|').toStdString());
            EXPECT_EQ(requests.size(), 2u) << "the dialog comes again";
            EXPECT_EQ(requests.size() > 1 ? requests[1].fileName : QString(), QStringLiteral("rec.idx"));
            EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{"file"});
            EXPECT_EQ(dir.read(QStringLiteral("outside%1/file").arg(round)), QByteArray("theirs"));
            struct stat status {};
            ASSERT_EQ(::lstat(name.constData(), &status), 0);
            const QFileInfo standing(planted);
            switch (kind) {
            case Kind::DanglingLink:
                EXPECT_EQ(standing.symLinkTarget(), outside + QStringLiteral("/nothing"));
                break;
            case Kind::LinkToAFile:
                EXPECT_EQ(standing.symLinkTarget(), outside + QStringLiteral("/file"));
                break;
            case Kind::Pipe:
                EXPECT_TRUE(S_ISFIFO(status.st_mode));
                break;
            case Kind::Folder:
                EXPECT_TRUE(S_ISDIR(status.st_mode) && QDir(planted).isEmpty());
                break;
            }
            // The name chosen next holds the recording, and the folder nothing else of it.
            QStringList expected{QStringLiteral("rec") + QLatin1String(extension)};
            for (const char *each : extensions) {
                expected << QStringLiteral("good") + QLatin1String(each);
                EXPECT_EQ(dir.read(QStringLiteral("saved%1/good").arg(round) + QLatin1String(each)), File(each))
                    << each;
            }
            expected.sort();
            EXPECT_EQ(QDir(saved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      expected);
        }
    }
}

// On a full disk (a file-size limit as a service manager sets one, a full file system) the save names the
// file it could not write and, on a line of its own, why; nothing of the recording is left there.
TEST_F(SaveRecordingAsTest, ARecordingThatDoesNotFitTellsWhy) {
    RecordTwoSteps();
    chosen = {dir.path(QStringLiteral("saved/rec.idx"))};
    {
        const FileSizeLimit limit(40);
        SaveRecordingAs();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(),
              "Не могу открыть файл " + dir.path(QStringLiteral("saved/rec.idx")) + u'\n' + FileErrorText(EFBIG));
    EXPECT_EQ(QDir(dir.path(QStringLiteral("saved"))).entryList(QDir::Files | QDir::Hidden), QStringList{});

    const FullFileSystem full;
    if (!full.Valid())
        GTEST_SKIP() << FullFileSystem::SkipReason();
    ASSERT_TRUE(full.Fill());
    RecordTwoSteps();
    chosen = {full.Path(QStringLiteral("rec.idx"))};
    messages.clear();
    SaveRecordingAs();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(),
              "Не могу открыть файл " + full.Path(QStringLiteral("rec.idx")) + QStringLiteral("\nНет места на диске"));
    EXPECT_FALSE(QFileInfo::exists(full.Path(QStringLiteral("rec.idx"))));
}

// A rename that fails part-way through the eight (here the fifth: in a folder with the sticky bit, a file of
// another user cannot be replaced) takes back the four renamed in before it: every old file is as it was.
TEST_F(SaveRecordingAsTest, ARecordingWhoseRenameFailsPartWayLeavesTheOldOneWhole) {
    RecordTwoSteps();
    const QString saved = dir.path(QStringLiteral("saved"));
    const char *extensions[] = {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"};
    std::map<QString, QByteArray> old;
    for (const char *extension : extensions) {
        old[QLatin1String(extension)] = QByteArray("old ") + extension;
        dir.write(QStringLiteral("saved/old") + QLatin1String(extension), old[QLatin1String(extension)]);
    }
    constexpr uid_t otherUser = 4321;
    const QString foreign = saved + QStringLiteral("/old.rem");
    if (::chown(QFile::encodeName(foreign).constData(), otherUser, otherUser) != 0 ||
        ::chown(QFile::encodeName(saved).constData(), otherUser, otherUser) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(saved).constData(), 01777), 0);
    chosen = {saved + QStringLiteral("/old.idx")};
    {
        const PermissionsEnforced enforced;
        SaveRecordingAs();
    }
    ASSERT_FALSE(messages.empty()); // after the question about the files there, answered Yes
    EXPECT_EQ(messages.back(), "Не могу открыть файл " + foreign + QStringLiteral("\nНет прав на запись"));
    for (const auto &[extension, bytes] : old)
        EXPECT_EQ(dir.read(QStringLiteral("saved/old") + extension), bytes) << extension.toStdString();
    EXPECT_EQ(QDir(saved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);

    // Once the file may be replaced, the recording replaces the old one whole.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), ::geteuid(), ::getegid()), 0);
    RecordTwoSteps();
    chosen = {saved + QStringLiteral("/old.idx")};
    {
        const PermissionsEnforced enforced;
        SaveRecordingAs();
    }
    for (const char *extension : extensions)
        EXPECT_EQ(dir.read(QStringLiteral("saved/old") + QLatin1String(extension)), File(extension)) << extension;
}

} // namespace

namespace {

// Batch work opens no window: its recording is closed and stays in the Data folder.
TEST_F(SaveRecordingAsTest, BatchWorkClosesTheRecordingWithoutADialog) {
    RecordTwoSteps();
    SetBatchMessageSink([](const MessageRequest &) { return int(IdOk); });
    SaveRecordingAs();
    SetBatchMessageSink({});
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(RecordFilesOpen());
    EXPECT_EQ(File(".idx").size(), 72);
}

// "Save recording as" over an older recording, run in a child under the file-call shim: it syncs the eight
// copies it wrote (their write-backs all started before the first wait), the journal and the folders it
// changed, nothing else (never the recording it copied from) and never the whole file system.
TEST(SaveRecordingAsSyncs, SyncsTheEightCopiesItWroteAndNeverTheWholeFileSystem) {
    const QTemporaryDir root;
    const QDir saved(root.filePath(QStringLiteral("saved")));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("tmp"))));
    ASSERT_TRUE(QDir().mkpath(saved.path()));
    QFile old(saved.filePath(QStringLiteral("line.rnd")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // The child's program folder lies under the watched folder too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    const TShimRun run =
        RunUnderShim(QStringLiteral(R9_SAVE_RECORDING_CHILD), {saved.path()}, {root.path()}, environment);
    ASSERT_EQ(run.ExitCode, 0);
    const auto marker = std::find_if(run.Calls.begin(), run.Calls.end(), [](const TShimCall &call) {
        return call.Kind == "open" && call.Path.endsWith(QStringLiteral("/step-save"));
    });
    ASSERT_NE(marker, run.Calls.end());
    const std::vector<TShimCall> save(marker + 1, run.Calls.end());
    const TSyncFaults faults = SyncFaults(save);
    EXPECT_EQ(faults.Whole.join(u'\n').toStdString(), "");
    EXPECT_EQ(faults.NotWritten.join(u'\n').toStdString(), "");
    EXPECT_EQ(faults.StartedLate.join(u'\n').toStdString(), "");
    QStringList synced;
    bool folderSynced = false;
    for (const TShimCall &call : save) {
        if (call.Function == "fdatasync" || call.Function == "sync_file_range") {
            const QFileInfo file(call.Path);
            // Besides the copies and the journal beside them, only the program folder's record of the folder.
            EXPECT_TRUE(file.path() == saved.path() || file.fileName().startsWith(QStringLiteral(".r9-journals~")))
                << call.Function.constData() << ' ' << call.Path.toStdString();
            if (call.Function == "fdatasync")
                synced << file.fileName();
        }
        folderSynced |= call.Function == "fsync" && call.Path == saved.path();
    }
    for (const char *extension : {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"}) {
        const QString copy = QStringLiteral("line") + QLatin1String(extension) + QStringLiteral(".~r9-write~");
        EXPECT_EQ(
            std::count_if(synced.begin(), synced.end(), [&](const QString &name) { return name.startsWith(copy); }), 1)
            << extension;
    }
    EXPECT_TRUE(folderSynced);
    EXPECT_NE(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray("old"), QByteArray("old"));
}

} // namespace
