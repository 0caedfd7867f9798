/*
 * Checks the chartlib file helpers in a fresh program folder. The helpers covered are the debug
 * log, opening streams in each mode, writing Windows-1251 text, raw stream reads and writes,
 * appending one file onto another, and moving or clearing a folder's files. The fixture swaps the
 * message box handler for one that records each request and answers OK, so a test can assert the
 * exact warnings shown. ExpectOneMessage then checks and clears them, so later checks start from
 * none. Failures are forced through the file system: a folder where a file belongs, /dev/full, a
 * file-size limit, or a second file system.
 */
#include "chartlib/Chartlib.h"
#include "chartlib/FileNameCase.h"

#include "platform/FileErrorText.h"
#include "platform/MessageService.h"
#include "support/DiskNames.h"
#include "support/FileSizeLimit.h"
#include "support/OtherFileSystem.h"
#include "support/TempProgramDir.h"

#include <QDir>
#include <QRegularExpression>
#include <QTime>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A fresh program folder, and every message the code under test shows, recorded instead of a box.
class ChartlibFiles : public ::testing::Test {
protected:
    // Installing the handler here sends every message raised during the test body into messages.
    // Returning IdOk answers each one as if its OK button were pressed.
    ChartlibFiles() {
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return int(IdOk);
        });
    }
    // An empty handler is set on teardown so the lambda that captures this is not left installed
    // once the fixture is gone.
    ~ChartlibFiles() override { SetMessageBoxHandler({}); }

    // The program's text, and below it the cause of the error number when there is one.
    void ExpectOneMessage(const QString &text, int error = 0) {
        // ASSERT ends the helper on any count other than one, so the indexing below never reads
        // past the vector. The clear at the end lets a loop call this once per case.
        ASSERT_EQ(messages.size(), 1u);
        // With error 0 the text must match exactly. Otherwise the platform's text for that errno
        // follows after a newline, e.g. the open-failure text, then '\n', then
        // FileErrorText(ENOENT).
        EXPECT_EQ(messages[0].text, error ? text + u'\n' + FileErrorText(error) : text);
        EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка!"));
        EXPECT_EQ(messages[0].icon, MsgIcon::Warning);
        EXPECT_EQ(messages[0].buttons, MsgButtons::Ok);
        // The same batchCode 0 and batchLogSource 1 pair is checked on the diverted request in the
        // batch-sink test.
        EXPECT_EQ(messages[0].batchCode, 0);
        EXPECT_EQ(messages[0].batchLogSource, 1);
        messages.clear();
    }

    // Each fixture gets its own program folder, so debug.txt and the data files never carry over
    // between tests.
    TempProgramDir dir;
    // Requests in the order they were shown. Tests that expect silence check that this is empty.
    std::vector<MessageRequest> messages;
};

// Reads the first eight characters of a log line as hh:mm:ss. The result is an invalid QTime when
// the line does not start with a time.
QTime ParseLogTime(const QByteArray &line) {
    return QTime::fromString(QString::fromLatin1(line.left(8)), QStringLiteral("hh:mm:ss"));
}

} // namespace

// The stale line written first must disappear after RestartDebugLog. The two DebugLog calls then
// append, each prefixed by a time and ended with CR LF.
TEST_F(ChartlibFiles, DebugLogEmptiesTheFileOnceThenAppendsTimedCrLfLines) {
    dir.write("debug.txt", "12:00:00: line of an earlier run\r\n");
    RestartDebugLog();
    // Log stamps carry whole seconds only, so the lower bound gets a second of slack and is also
    // cut to whole seconds in the check below; a stamp from the same second then never counts as
    // too early.
    const QTime before = QTime::currentTime().addMSecs(-1000);
    DebugLog(QStringLiteral("first"));
    DebugLog(QStringLiteral("Связь"));
    const QTime after = QTime::currentTime();

    const QByteArray log = dir.read("debug.txt");
    // Reading the bytes as Latin-1 maps each byte to one character. The pattern can then spell the
    // second line's Windows-1251 bytes one by one, and the file must hold exactly these two
    // stamped lines.
    const QRegularExpression shape(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: first\r\n\\d\\d:\\d\\d:\\d\\d: \xD1\xE2\xFF\xE7\xFC\r\n$"));
    EXPECT_TRUE(shape.match(QString::fromLatin1(log)).hasMatch()) << log.toStdString();
    // Only the first line's stamp is parsed; both calls fall inside the same window.
    const QTime stamp = ParseLogTime(log);
    ASSERT_TRUE(stamp.isValid());
    // If the clock passed midnight between the two readings, before is later than after and the
    // range check would wrongly fail, so it is skipped.
    if (before < after) { // not across midnight
        EXPECT_TRUE(stamp >= before.addMSecs(-before.msec()) && stamp <= after) << log.toStdString();
    }

    // A second restart must empty the file again before the next write.
    RestartDebugLog(); // a new run
    // An embedded newline becomes CR LF inside the same entry, with no second stamp, so the file
    // holds exactly two LF characters.
    DebugLog(QStringLiteral("two\nlines"));
    EXPECT_TRUE(dir.read("debug.txt").endsWith(": two\r\nlines\r\n"));
    EXPECT_EQ(dir.read("debug.txt").count('\n'), 2);
}

// With a folder named debug.txt, the restart cannot empty the file and the first write cannot open
// it, so that line is lost. The file created afterwards is still emptied by the next write that
// succeeds, so the pending truncation outlives the failure.
TEST_F(ChartlibFiles, DebugLogDropsALineItCannotWriteAndStillEmptiesTheFileLater) {
    ASSERT_TRUE(QDir().mkdir(dir.path("debug.txt"))); // a folder in the way
    RestartDebugLog();
    DebugLog(QStringLiteral("lost"));
    ASSERT_TRUE(QDir().rmdir(dir.path("debug.txt")));
    dir.write("debug.txt", "old\r\n");
    DebugLog(QStringLiteral("kept"));
    const QByteArray log = dir.read("debug.txt");
    EXPECT_FALSE(log.contains("old"));
    EXPECT_FALSE(log.contains("lost"));
    EXPECT_TRUE(log.endsWith(": kept\r\n"));
}

// Walks one file through each mode. Read modes open at the chosen origin without write access,
// OpenWrite keeps the contents and writes at the origin, and Create truncates or makes the file.
TEST_F(ChartlibFiles, OpenFileStreamModes) {
    dir.write("data.bin", "0123456789");
    std::unique_ptr<QFile> stream;

    // The same unique_ptr is reused. OpenFileStream replaces what it holds, so the previous QFile
    // is destroyed before the next stream is used.
    ASSERT_TRUE(OpenFileStream(stream, dir.path("data.bin"), FileOpenMode::OpenReadShared, SeekOrigin::Begin));
    EXPECT_EQ(stream->readAll(), "0123456789");
    ASSERT_TRUE(OpenFileStream(stream, dir.path("data.bin"), FileOpenMode::OpenRead, SeekOrigin::End));
    // SeekOrigin::End puts the position at the file size, 10 here.
    EXPECT_EQ(stream->pos(), 10);
    EXPECT_FALSE(stream->isWritable());

    ASSERT_TRUE(OpenFileStream(stream, dir.path("data.bin"), FileOpenMode::OpenWrite, SeekOrigin::End));
    EXPECT_EQ(stream->write("ab"), 2);
    // Destroying the QFile closes it, so its buffered bytes reach the disk before the file is read
    // back.
    stream.reset();
    EXPECT_EQ(dir.read("data.bin"), "0123456789ab");

    // Begin overwrites in place: "XY" replaces the first two bytes and the length stays 12.
    ASSERT_TRUE(OpenFileStream(stream, dir.path("data.bin"), FileOpenMode::OpenWrite, SeekOrigin::Begin));
    EXPECT_EQ(stream->write("XY"), 2);
    stream.reset();
    EXPECT_EQ(dir.read("data.bin"), "XY23456789ab");

    // Create on an existing file truncates it to zero bytes, even with End as the origin.
    ASSERT_TRUE(OpenFileStream(stream, dir.path("data.bin"), FileOpenMode::Create, SeekOrigin::End));
    EXPECT_EQ(stream->size(), 0);
    ASSERT_TRUE(OpenFileStream(stream, dir.path("new.bin"), FileOpenMode::Create, SeekOrigin::End));
    EXPECT_TRUE(QFile::exists(dir.path("new.bin")));
    EXPECT_TRUE(messages.empty());
}

// The modes that need an existing file fail on a missing one, and Create fails when its folder is
// missing; every case reports ENOENT.
TEST_F(ChartlibFiles, OpenFileStreamReportsAFileItCannotOpen) {
    struct Case {
        const char *name;
        FileOpenMode mode;
    };
    const Case cases[] = {
        {"missing.bin", FileOpenMode::OpenWrite},
        {"missing.bin", FileOpenMode::OpenRead},
        {"missing.bin", FileOpenMode::OpenReadShared},
        {"no folder/new.bin", FileOpenMode::Create},
    };
    for (const Case &c : cases) {
        // The stream starts non-null to show that a failed open leaves it null rather than
        // untouched.
        std::unique_ptr<QFile> stream = std::make_unique<QFile>();
        EXPECT_FALSE(OpenFileStream(stream, dir.path(c.name), c.mode, SeekOrigin::End)) << c.name;
        EXPECT_EQ(stream, nullptr);
        // The message names the full path, with the errno cause below it.
        ExpectOneMessage(QStringLiteral("Не могу открыть файл ") + dir.path(c.name), ENOENT);
    }
    // None of the failed opens may have created the file.
    EXPECT_FALSE(QFile::exists(dir.path("missing.bin")));
}

// While a batch sink is set, the same failure goes to the sink instead of the message box. The
// cause travels in lines rather than being joined into the text.
TEST_F(ChartlibFiles, OpenFileStreamFailuresGoToTheBatchLogWithCode1WhileBatchControlRuns) {
    std::vector<MessageRequest> diverted;
    SetBatchMessageSink([&](const MessageRequest &request) {
        diverted.push_back(request);
        return int(IdOk);
    });
    std::unique_ptr<QFile> stream;
    EXPECT_FALSE(OpenFileStream(stream, dir.path("missing.bin"), FileOpenMode::OpenRead, SeekOrigin::Begin));
    // The sink is cleared before any assertion, so a failing ASSERT cannot leave it set for later
    // tests.
    SetBatchMessageSink({});
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(diverted.size(), 1u);
    EXPECT_EQ(diverted[0].text, QStringLiteral("Не могу открыть файл ") + dir.path("missing.bin"));
    EXPECT_EQ(diverted[0].lines, QStringList{FileErrorText(ENOENT)}) << "the cause, a line of its own";
    EXPECT_EQ(diverted[0].batchCode, 0);
    EXPECT_EQ(diverted[0].batchLogSource, 1);
}

// The file is read while the stream is still open, so WriteTextToFile has to push each call's text
// to disk rather than leave it in QFile's buffer.
TEST_F(ChartlibFiles, WriteTextToFileWritesWindows1251AndReachesTheDiskAtOnce) {
    std::unique_ptr<QFile> stream;
    ASSERT_TRUE(OpenFileStream(stream, dir.path("page.html"), FileOpenMode::Create, SeekOrigin::End));
    EXPECT_TRUE(WriteTextToFile(*stream, QStringLiteral("Протокол\r\n")));
    EXPECT_EQ(dir.read("page.html"), "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB\r\n"); // still open
    EXPECT_TRUE(messages.empty());
}

// /dev/full opens for writing but fails every write for lack of space. The expected cause line is
// spelled out literally here rather than taken from FileErrorText.
TEST_F(ChartlibFiles, WriteTextToFileReportsAFailedWrite) {
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_FALSE(WriteTextToFile(full, QStringLiteral("text")));
    ExpectOneMessage(QStringLiteral("Не могу открыть файл /dev/full\nНет места на диске"));

    // A handle opened read-only cannot be written at all. Then only the text and path are shown,
    // with no cause line.
    QFile readOnly(dir.path("ro.txt"));
    dir.write("ro.txt", "x");
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(WriteTextToFile(readOnly, QStringLiteral("text")));
    ExpectOneMessage(QStringLiteral("Не могу открыть файл ") + dir.path("ro.txt"));
}

// WriteToStream copies raw bytes, so the int32 lands as 04 03 02 01 on this little-endian
// platform. WriteTextToStream then adds two Windows-1251 bytes with no terminator, six bytes in
// all.
TEST_F(ChartlibFiles, MemoryStreamsRoundTripAndZeroFillAShortRead) {
    QByteArray bytes;
    QBuffer stream(&bytes);
    ASSERT_TRUE(stream.open(QIODevice::ReadWrite));
    const std::int32_t number = 0x01020304;
    EXPECT_TRUE(WriteToStream(stream, &number, sizeof number));
    EXPECT_TRUE(WriteTextToStream(stream, QStringLiteral("Ок")));
    EXPECT_EQ(bytes, QByteArray("\x04\x03\x02\x01\xCE\xEA", 6));

    stream.seek(0);
    std::int32_t back = 0;
    EXPECT_TRUE(ReadFromStream(stream, &back, sizeof back));
    EXPECT_EQ(back, number);

    // The buffer is pre-filled with 0x55 so a short read can be seen to zero the unread tail. Two
    // bytes remain, so the call returns false and the other four become zero.
    char rest[6];
    std::memset(rest, 0x55, sizeof rest);
    EXPECT_FALSE(ReadFromStream(stream, rest, sizeof rest)); // only two bytes left
    EXPECT_EQ(QByteArray(rest, 6), QByteArray("\xCE\xEA\0\0\0\0", 6));
    // At end of stream nothing is read and the whole buffer is zeroed.
    EXPECT_FALSE(ReadFromStream(stream, rest, sizeof rest)); // nothing left
    EXPECT_EQ(QByteArray(rest, 6), QByteArray(6, '\0'));
}

// Unlike ReadFromStream, ReadFromFileStream returns true for a short read and leaves the unfilled
// bytes alone, giving "abc" followed by the two original dots.
TEST_F(ChartlibFiles, ReadFromFileStreamAcceptsAShortReadAndReportsAFailedOne) {
    dir.write("short.bin", "abc");
    std::unique_ptr<QFile> stream;
    ASSERT_TRUE(OpenFileStream(stream, dir.path("short.bin"), FileOpenMode::OpenRead, SeekOrigin::Begin));
    char data[5] = {'.', '.', '.', '.', '.'};
    EXPECT_TRUE(ReadFromFileStream(*stream, data, sizeof data));
    EXPECT_EQ(QByteArray(data, 5), "abc..");
    EXPECT_TRUE(messages.empty());

    // Reading a write-only handle fails outright and shows the read-failure text with the path and
    // no cause line.
    QFile writeOnly(dir.path("w.bin"));
    ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly));
    EXPECT_FALSE(ReadFromFileStream(writeOnly, data, sizeof data));
    ExpectOneMessage(QStringLiteral("Невозможно чтение из файла! ") + dir.path("w.bin"));
}

// With no destination, the source becomes it, either moved or copied. With a destination, the
// source bytes are appended after it, and the source is deleted unless keepSource is set.
TEST_F(ChartlibFiles, AppendFileToMovesCopiesOrAppends) {
    struct Case {
        const char *name;
        bool destinationExists;
        bool keepSource;
        QByteArray destination;
        bool sourceLeft;
    };
    const Case cases[] = {
        {"move onto a missing destination", false, false, "source", false},
        {"copy onto a missing destination", false, true, "source", true},
        {"append and delete", true, false, "dest+source", false},
        {"append and keep", true, true, "dest+source", true},
    };
    for (const Case &c : cases) {
        // Each case starts without dest.html, so the previous case's result does not count as an
        // existing destination.
        QFile::remove(dir.path("dest.html"));
        if (c.destinationExists)
            dir.write("dest.html", "dest+");
        dir.write("src.html", "source");
        EXPECT_TRUE(AppendFileTo(dir.path("dest.html"), dir.path("src.html"), c.keepSource)) << c.name;
        EXPECT_EQ(dir.read("dest.html"), c.destination) << c.name;
        EXPECT_EQ(QFile::exists(dir.path("src.html")), c.sourceLeft) << c.name;
    }
    EXPECT_TRUE(messages.empty());
}

// A missing source returns false, neither creates nor changes the destination, and shows nothing.
TEST_F(ChartlibFiles, AppendFileToWithoutSourceOrWritableDestinationKeepsEverything) {
    EXPECT_FALSE(AppendFileTo(dir.path("dest.html"), dir.path("missing.html"), false));
    EXPECT_FALSE(QFile::exists(dir.path("dest.html")));
    dir.write("dest.html", "dest");
    EXPECT_FALSE(AppendFileTo(dir.path("dest.html"), dir.path("missing.html"), false));
    EXPECT_EQ(dir.read("dest.html"), "dest");
    EXPECT_TRUE(messages.empty());

    // A folder as destination fails to open with EISDIR, and the source must be left whole.
    ASSERT_TRUE(QDir().mkdir(dir.path("folder.html"))); // a destination that cannot be opened
    dir.write("src.html", "source");
    EXPECT_FALSE(AppendFileTo(dir.path("folder.html"), dir.path("src.html"), false));
    EXPECT_EQ(dir.read("src.html"), "source");
    ExpectOneMessage(QStringLiteral("Не могу открыть файл ") + dir.path("folder.html"), EISDIR);
}

// A file-size limit makes the append fail half-way, as a full disk would.
TEST_F(ChartlibFiles, AppendFileToTakesBackAFailedAppendAndKeepsTheSource) {
    // The 60000 bytes fit under the 65536 limit but the extra 10000 do not, so the append breaks
    // part-way. The destination must end at its original 60000 bytes and the source must be kept.
    const QByteArray head(60000, 'd');
    const QByteArray tail(10000, 's');
    dir.write("dest.html", head);
    dir.write("src.html", tail);

    bool appended = true;
    {
        // The limit exists only inside this scope, so the checks below read the files without it.
        const FileSizeLimit limit(65536);
        appended = AppendFileTo(dir.path("dest.html"), dir.path("src.html"), false);
    }

    EXPECT_FALSE(appended);
    EXPECT_EQ(dir.read("dest.html"), head);
    EXPECT_EQ(dir.read("src.html"), tail);
    ExpectOneMessage(QStringLiteral("Не могу открыть файл ") + dir.path("dest.html"), EFBIG);
}

// Text that does not fit leaves no piece behind: a page appended to later ends in whole writes only. Both a
// text within the file's write buffer and one beyond it.
TEST_F(ChartlibFiles, WriteTextToFileTakesBackAWriteThatDoesNotFit) {
    // The limit lets half of each text past head: for 3000 it is 6500 bytes, so 1500 characters
    // would land before EFBIG. The file must still end at head's 5000 bytes.
    for (const int size : {3000, 40000}) {
        const QByteArray head(5000, 'h');
        dir.write("page.html", head);
        std::unique_ptr<QFile> stream;
        ASSERT_TRUE(OpenFileStream(stream, dir.path("page.html"), FileOpenMode::OpenWrite, SeekOrigin::End));
        bool written = true;
        {
            const FileSizeLimit limit(head.size() + size / 2);
            written = WriteTextToFile(*stream, QString(size, QLatin1Char('x')));
        }
        EXPECT_FALSE(written) << size;
        EXPECT_EQ(dir.read("page.html"), head) << size;
        ExpectOneMessage(QStringLiteral("Не могу открыть файл ") + dir.path("page.html"), EFBIG);

        // After the failure, reopening at End and writing must put the new text directly after
        // head.
        ASSERT_TRUE(OpenFileStream(stream, dir.path("page.html"), FileOpenMode::OpenWrite, SeekOrigin::End));
        EXPECT_TRUE(WriteTextToFile(*stream, QStringLiteral("</table>")));
        EXPECT_EQ(dir.read("page.html"), head + "</table>") << size;
    }
}

// Runs once moving and once clearing. In both runs the plain files leave Temp1, while the hidden
// file and the subfolder's file stay.
TEST_F(ChartlibFiles, ClearOrMoveFilesTouchesOnlyPlainVisibleFiles) {
    for (const bool move : {true, false}) {
        TempProgramDir local;
        QDir().mkpath(local.path("Temp1/sub"));
        QDir().mkpath(local.path("Target"));
        for (const char *name : {"Temp1/a.html", "Temp1/b.jpg", "Temp1/.hidden", "Temp1/sub/c.txt", "Target/b.jpg"})
            local.write(name, name);

        // Both folder paths end in a slash.
        EXPECT_TRUE(ClearOrMoveFiles(local.path("Temp1/"), local.path("Target/"), move));

        EXPECT_FALSE(QFile::exists(local.path("Temp1/a.html"))) << move;
        EXPECT_TRUE(QFile::exists(local.path("Temp1/.hidden"))) << move;
        EXPECT_TRUE(QFile::exists(local.path("Temp1/sub/c.txt"))) << move;
        EXPECT_EQ(local.read("Target/a.html"), move ? "Temp1/a.html" : "") << move;
        // A name already taken in the target is not overwritten: both files are kept.
        EXPECT_EQ(local.read("Target/b.jpg"), "Target/b.jpg") << move;
        // The moved b.jpg takes the free name b_2.jpg; when clearing, nothing arrives at the
        // target.
        EXPECT_EQ(local.read("Target/b_2.jpg"), move ? "Temp1/b.jpg" : "") << move;
        EXPECT_FALSE(QFile::exists(local.path("Temp1/b.jpg"))) << move;
    }
}

// A file that could not be moved makes the call return false. With a missing target folder the
// file keeps its place and contents.
TEST_F(ChartlibFiles, ClearOrMoveFilesSaysWhenAFileStayedBehind) {
    TempProgramDir local;
    QDir().mkpath(local.path("Temp1"));
    local.write("Temp1/a.html", "a");
    // A destination that is no folder takes nothing; the file stays where it was.
    EXPECT_FALSE(ClearOrMoveFiles(local.path("Temp1/"), local.path("missing/"), true));
    EXPECT_EQ(local.read("Temp1/a.html"), "a");
}

// A work folder filed onto another file system (a memory stick) that fills up half-way: every page moves
// whole or stays whole where it was, and no empty or cut page is left at the target. Both moves, the
// folder's and a single page's onto a missing destination.
TEST_F(ChartlibFiles, AMoveOntoAFullOtherFileSystemKeepsEveryPageWhole) {
    // The folder lies on a different file system, where a move has to copy rather than rename.
    // Without one, the test is skipped.
    const auto stick = FolderOnOtherFileSystem(dir.path());
    if (!stick)
        GTEST_SKIP() << OtherFileSystemSkipReason();
    QDir().mkpath(dir.path("Temp1"));
    const QByteArray small(3000, 's');
    const QByteArray large(30000, 'l');
    dir.write("Temp1/a.html", small);
    dir.write("Temp1/b.html", large);
    const QString target = stick->path() + '/';
    bool moved = true;
    bool appended = true;
    {
        // 10000 bytes lets a.html (3000) through but not b.html (30000). So the folder move fails
        // on b, and the single append onto the missing c.html fails too.
        const FileSizeLimit limit(10000);
        moved = ClearOrMoveFiles(dir.path("Temp1/"), target, true);
        appended = AppendFileTo(target + "c.html", dir.path("Temp1/b.html"), false);
    }
    EXPECT_FALSE(moved);
    EXPECT_FALSE(appended);
    EXPECT_EQ(dir.read("Temp1/b.html"), large);
    EXPECT_FALSE(QFile::exists(dir.path("Temp1/a.html")));
    // Only a.html may be at the target, with no partial b.html and no empty c.html.
    EXPECT_EQ(QDir(stick->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.html")});
    QFile moved1(target + "a.html");
    ASSERT_TRUE(moved1.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved1.readAll(), small);

    // With the limit gone the same append succeeds: c.html gets all 30000 bytes and the source is
    // removed.
    EXPECT_TRUE(AppendFileTo(target + "c.html", dir.path("Temp1/b.html"), false));
    EXPECT_FALSE(QFile::exists(dir.path("Temp1/b.html")));
    QFile moved2(target + "c.html");
    ASSERT_TRUE(moved2.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved2.readAll(), large);
}

// The names that stand in a folder are its files whatever their characters, a ':' first among them (Qt's mark of
// its resources): a folder's files are moved by their own names, each taking a free name beside a file of its
// name at the target, and a file is found by its name in another case.
TEST_F(ChartlibFiles, AFoldersFilesAreMovedAndFoundByTheirOwnNamesWhateverTheirFirstCharacter) {
    // Upper-cases ASCII letters only, giving a name that differs from the file's only in ASCII
    // case.
    const auto capitals = [](QString name) {
        for (QChar &c : name)
            if (c.unicode() < 0x80)
                c = c.toUpper();
        return name;
    };
    // Returns true when anything goes wrong for one name. That covers a failed move, a file left
    // in Temp1, the wrong count or contents at the target, an overwritten old file, a case-blind
    // lookup that misses the real name, or any message shown.
    const auto fails = [&](const QString &name, bool taken) {
        TempProgramDir local;
        QDir().mkpath(local.path(QStringLiteral("Temp1")));
        QDir().mkpath(local.path(QStringLiteral("Target")));
        local.write(QStringLiteral("Temp1/") + name, "new");
        if (taken)
            local.write(QStringLiteral("Target/") + name, "old");
        const QString target = local.path(QStringLiteral("Target"));
        bool wrong = !ClearOrMoveFiles(local.path(QStringLiteral("Temp1/")), target + u'/', true);
        const QStringList left = QDir(local.path(QStringLiteral("Temp1"))).entryList(QDir::Files | QDir::Hidden);
        QStringList there = QDir(target).entryList(QDir::Files | QDir::Hidden);
        wrong = wrong || !left.isEmpty() || there.size() != (taken ? 2 : 1) || !there.contains(name);
        there.removeOne(name);
        // When the name was taken, the moved file is whatever name is left after removing the
        // original.
        const QString moved = taken ? there.value(0) : name;
        wrong = wrong || local.read(QStringLiteral("Target/") + moved) != "new" ||
                (taken && local.read(QStringLiteral("Target/") + name) != "old");
        wrong = wrong || FindFileIgnoringCase(target + u'/' + capitals(name)) != target + u'/' + name;
        return wrong || !messages.empty();
    };
    // 300 generated names are tried, every second one with a file of its name already at the
    // target.
    DiskNameGenerator names(112);
    for (int i = 0; i < 300; ++i) {
        const QString name = names.Next();
        const bool taken = i % 2 == 1;
        // A hidden file is left in the folder on purpose.
        if (name.startsWith(u'.'))
            continue;
        // On a failure, SmallestFailing shrinks the name to a shorter one that still fails, under
        // the same taken flag and the same hidden-name exclusion. Messages are cleared before each
        // try so an earlier attempt's message does not count.
        if (fails(name, taken)) {
            const QString smallest = SmallestFailing(name, [&](const QString &n) {
                messages.clear();
                return !n.startsWith(u'.') && fails(n, taken);
            });
            ADD_FAILURE() << "the smallest name moved or found wrongly" << (taken ? " beside a file of its name" : "")
                          << ": \"" << smallest.toStdString() << '"';
            return;
        }
    }
}
