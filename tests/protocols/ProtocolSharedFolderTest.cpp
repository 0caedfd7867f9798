// Pages and pictures in a folder that other programs write into too: every name an entry takes there is its
// own, a file under a picture's coming name stays as it is, and a page or folder that cannot be read fails the
// entry or filing that needed it, told once.
#include "ProtocolEntryFixture.h"

#include "ProtocolLinks.h"
#include "RefusedName.h"

#include "chart/HtmlText.h"
#include "platform/FileErrorText.h"
#include "platform/FileJournal.h"
#include "platform/ProgramDir.h"
#include "platform/StartRecovery.h"
#include "protocols/ProtocolDataPage.h"

#include "support/ShimCalls.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The anchors that stand more than once in one page of the folder, as "page: anchor".
QStringList AnchorsTwice(const QString &folder) {
    static const QRegularExpression name(QStringLiteral("<A NAME=\"([^\"]*)\""));
    QStringList twice;
    for (const QString &page : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QSet<QString> seen;
        for (auto it = name.globalMatch(FromCp1251(ReadFile(QDir(folder).filePath(page)))); it.hasNext();) {
            const QString anchor = it.next().captured(1);
            if (seen.contains(anchor))
                twice << page + QStringLiteral(": ") + anchor;
            seen.insert(anchor);
        }
    }
    return twice;
}

// The pictures the folder's data pages show, each as often as it is shown.
QStringList ShownPictures(const QString &folder) {
    static const QRegularExpression picture(QStringLiteral("<IMG SRC=\"\\.\\\\([^\"]*)\""));
    QStringList shown;
    for (const QString &page : QDir(folder).entryList({QStringLiteral("*_data_*.html")}, QDir::Files))
        for (auto it = picture.globalMatch(FromCp1251(ReadFile(QDir(folder).filePath(page)))); it.hasNext();)
            shown << it.next().captured(1);
    return shown;
}

// The contents rows' anchors, in order.
QStringList RowAnchors(const QString &folder) {
    static const QRegularExpression row(
        QStringLiteral("<tr align=center><td align=left><A href=\"\\.\\\\[^\"#]*#([^\"]*)\""));
    QStringList anchors;
    for (auto it = row.globalMatch(FromCp1251(ReadFile(QDir(folder).filePath(QStringLiteral("cnt1_1.html")))));
         it.hasNext();)
        anchors << it.next().captured(1);
    return anchors;
}

// Every file under the folder (hidden ones too) with its bytes, by its path below the folder; the program
// folder's records of where journals may stand and a comment kept for a failed filing left out.
std::map<QString, QByteArray> Snapshot(const QString &folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (!name.startsWith(QStringLiteral(".r9-journals~")) && !name.endsWith(QStringLiteral(".comment")))
            files[QDir(folder).relativeFilePath(path)] = ReadFile(path);
    }
    return files;
}

QStringList Names(const std::map<QString, QByteArray> &files) {
    QStringList names;
    for (const auto &[name, bytes] : files)
        names << name;
    return names;
}

} // namespace

// Two program folders (each instance 1 in its own) write entries of one second, two pictures each, into one
// batch result folder at the same time: every entry has an anchor of its own that its row leads to, each
// protocol a data page of its own, and every picture is kept under a name of its own that one page shows.
TEST_F(ProtocolEntryTest, TwoProgramsWritingIntoOneFolderInOneSecondTakeNamesOfTheirOwn) {
    // Not there yet: the first entries of both make it.
    const QString results = dir.path(QStringLiteral("results/"));
    const QString go = dir.path(QStringLiteral("go"));
    constexpr int entries = 6;
    constexpr int pictures = 2;
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString &name : {QStringLiteral("a/"), QStringLiteral("b/")}) {
        QDir().mkpath(dir.path(name));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("R9_PROGRAM_DIR"), dir.path(name));
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(
            QStringLiteral(R9_PROTOCOL_KILL_CHILD),
            {QStringLiteral("batch-entries"), results, QString::number(entries), QString::number(pictures), go});
        ASSERT_TRUE(program->waitForStarted());
        programs.push_back(std::move(program));
    }
    QFile(go).open(QIODevice::WriteOnly);
    for (const auto &program : programs) {
        ASSERT_TRUE(program->waitForFinished(180000));
        EXPECT_EQ(program->exitCode(), 0) << "every entry stands";
    }
    const QStringList rows = RowAnchors(results);
    EXPECT_EQ(rows.size(), 2 * entries);
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << rows.join(u' ').toStdString();
    EXPECT_EQ(AnchorsTwice(results), QStringList());
    EXPECT_EQ(QDir(results).entryList({QStringLiteral("*_data_1.html")}, QDir::Files).size(), 2)
        << "each protocol begun in that second has a data page of its own";
    const QStringList shown = ShownPictures(results);
    EXPECT_EQ(shown.size(), 2 * entries * pictures);
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << shown.join(u' ').toStdString();
    EXPECT_EQ(QDir(results).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 2 * entries * pictures);
    ExpectLinksResolve({results});
}

// A regular file under the name an entry's picture would take (another program's picture of that second, one
// left when the clock was set back) is kept as it is, wherever the entry writes: the picture takes a free name
// and the entry's data page shows it there.
TEST_F(ProtocolEntryTest, AnEntrysPictureNeverReplacesAFileUnderItsName) {
    struct Case {
        const char *where;
        bool batch;
        bool later; // the protocol holds an entry already
    };
    const Case cases[] = {
        {"a first entry in the work folder", false, false},
        {"a later entry in the work folder", false, true},
        {"a first entry in the batch result folder", true, false},
        {"a later entry in the batch result folder", true, true},
    };
    const ParameterTable sin = ParameterTableOf(1);
    const ParamDescriptor *graph =
        std::find_if(sin.Rows, sin.Rows + sin.RowCount, [](const ParamDescriptor &row) { return row.GraphKind >= 0; });
    ASSERT_NE(graph, sin.Rows + sin.RowCount);
    ProtocolStampText = QStringLiteral("15.03.13 10:22:09 ");
    ProtocolAnchorSuffix.clear();
    const QString picture = GraphPictureName(graph->Caption);
    const QByteArray planted = QByteArrayLiteral("a file of someone else's");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        ResetProtocol();
        messages.clear();
        QDir(dir.path()).removeRecursively();
        const QString folder = c.batch ? dir.path(QStringLiteral("results/")) : Work();
        QDir().mkpath(folder);
        std::unique_ptr<BatchControlForTest> batch;
        if (c.batch)
            batch = std::make_unique<BatchControlForTest>(dir.path(QStringLiteral("none.lst")), folder);
        if (c.later)
            EntryWithPicture(March15(10, 22, 5));
        {
            QFile file(QDir(folder).filePath(picture));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(planted);
        }
        TProtocolSnapshot holder;
        ReadyWithPicture(March15(10, 22, 9), holder);
        AddProtocolEntry(0, holder, 0, {});
        EXPECT_EQ(holder.HasData, 0) << "the entry stands";
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(ReadFile(QDir(folder).filePath(picture)), planted);
        const QStringList shown = ShownPictures(folder);
        ASSERT_EQ(shown.size(), c.later ? 2 : 1);
        EXPECT_NE(shown.last(), HtmlEscaped(picture));
        EXPECT_TRUE(ReadFile(QDir(folder).filePath(shown.last())).startsWith("\xFF\xD8")) << "a JPEG of its own";
        ExpectLinksResolve({folder});
    }
}

namespace {

// Another program folder's run (instance 1 there too) writes one entry of 10:22:05 with a picture into the
// batch result folder, and leaves its protocol open there for its own filing.
void OtherProgramsEntry(const QString &program, const QString &results) {
    QDir().mkpath(program);
    const QString go = program + QStringLiteral("go");
    QFile(go).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("R9_PROGRAM_DIR"), program);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(R9_PROTOCOL_KILL_CHILD),
                {QStringLiteral("batch-entries"), results, QStringLiteral("1"), QStringLiteral("1"), go});
    ASSERT_TRUE(child.waitForFinished(180000));
    ASSERT_EQ(child.exitCode(), 0) << "the other program's entry stands";
}

} // namespace

// An entry refused before it is written (here a page it reads or writes refused; a full disk or a lock not had
// refuse it as well) leaves nothing under its anchor: another program folder's protocol of that second in the
// same batch result folder, open there before the refused entry (whose anchor then was never checked) or begun
// after it under that anchor, keeps its comment fields for its own filing. This run's filing fills only the
// fields of the entries it wrote.
TEST_F(ProtocolEntryTest, ARefusedEntrysAnchorNeverMakesAnotherProgramsProtocolThisRunsOwn) {
    struct Case {
        const char *refused;
        const char *page; // refused while the entry is made
        bool otherFirst;  // the other program's protocol of that second is open before the refused entry
    };
    const Case cases[] = {
        {"the contents page, read for a free anchor, the other protocol open before", "cnt1_1.html", true},
        {"the contents page, read for a free anchor, the other protocol begun after", "cnt1_1.html", false},
        {"the data page the entry appends to, the other protocol begun after", "150313 102201 _data_1.html", false},
    };
    // The field after the anchor's heading, which begins with the entry's time.
    const auto fieldAfter = [](const QString &page, const QString &anchor, const QString &time) {
        const qsizetype at = page.indexOf(QStringLiteral("<A NAME=\"") + anchor + '"');
        const qsizetype start = at < 0 ? -1 : page.indexOf(time + u' ', at);
        return start < 0 ? QString() : page.mid(start + time.size() + 1, ProtocolCommentFieldSize);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        ResetProtocol();
        QDir(dir.path()).removeRecursively();
        InitProtocolFiles(); // the run's start: no entry of its own yet
        const QString results = dir.path(QStringLiteral("results/"));
        const QString other = dir.path(QStringLiteral("other/"));
        QDir().mkpath(results);
        {
            const BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
            EntryWithPicture(March15(10, 22, 1));
            ASSERT_EQ(ProtocolState, 1);
            if (c.otherFirst)
                OtherProgramsEntry(other, results);
            {
                const RefusedName refused(results + QLatin1String(c.page));
                TProtocolSnapshot holder;
                ReadyWithPicture(March15(10, 22, 5), holder);
                AddProtocolEntry(0, holder, 0, {});
                EXPECT_EQ(holder.HasData, 1) << "refused, the results stay ready";
            }
            // Under batch control the messages are lines of the batch log.
            const QString log = FromCp1251(dir.read(QStringLiteral("R9_307.msg")));
            EXPECT_EQ(log.count(QStringLiteral("Не могу открыть файл")), 1) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Не могу открыть файл ") + results + QLatin1String(c.page)))
                << log.toStdString();
            if (!c.otherFirst)
                OtherProgramsEntry(other, results);
            ProtocolComment = QStringLiteral("Кабель 3, пара 2");
            CloseProtocol(false);
            EXPECT_EQ(ProtocolState, 0);
        }
        for (const char *page : {"cnt0_1.html", "cnt1_1.html"}) {
            SCOPED_TRACE(page);
            const QString text = Text(results + QLatin1String(page));
            EXPECT_EQ(fieldAfter(text, QStringLiteral("15.03.13_10:22:01__1"), QStringLiteral("10:22:01")),
                      CommentFieldText(QStringLiteral("Кабель 3, пара 2")));
            EXPECT_EQ(fieldAfter(text, QStringLiteral("15.03.13_10:22:05__1"), QStringLiteral("10:22:05")),
                      ProtocolCommentField())
                << "the other program's protocol keeps its field open for its own filing";
        }
        ExpectLinksResolve({results});
    }
}

namespace {

// The program folder of the protocol's globals and of the children started meanwhile.
class TProgramFolder {
public:
    explicit TProgramFolder(const QString &folder) : previous_(qgetenv("R9_PROGRAM_DIR")) {
        qputenv("R9_PROGRAM_DIR", folder.toLocal8Bit());
    }
    ~TProgramFolder() { qputenv("R9_PROGRAM_DIR", previous_); }
    TProgramFolder(const TProgramFolder &) = delete;
    TProgramFolder &operator=(const TProgramFolder &) = delete;

private:
    QByteArray previous_;
};

// The messages a child showed: those it would have shown in a box (R9_TEST_MESSAGES), and under batch control
// the batch log of its program folder as one message, each cause on a line of its own. The log goes with it.
QStringList Told(const QString &messages, const QString &program) {
    QStringList told;
    for (const QString &message : QString::fromUtf8(ReadFile(messages)).split(QStringLiteral("\n--\n")))
        if (!message.isEmpty())
            told << message;
    const QString log = QDir(program).filePath(QStringLiteral("R9_307.msg"));
    const QStringList lines = FromCp1251(ReadFile(log)).split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        told << lines.join(u'\n');
    QFile::remove(log);
    return told;
}

// The call stacks of every thread of a running process, as the debugger finds them (when there is one).
QString Stacks(qint64 process) {
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(process), QStringLiteral("-batch"),
                                           QStringLiteral("-ex"), QStringLiteral("thread apply all bt")});
    if (!debugger.waitForFinished(120000))
        debugger.kill();
    return QString::fromLocal8Bit(debugger.readAll());
}

// A step of the protocol child in a program folder of its own, prepared in it.
struct TReadStep {
    const char *Name;
    std::function<QStringList()> Arguments; // the child's, in the current program folder
    std::function<QStringList()> Watched;   // the folders whose reads are numbered
    std::function<void()> Prepare;
    bool Filing;
    bool Journals; // journals in its one folder, holding the folder's record meanwhile
};

// The steps of the protocol child that write into the work folder or a batch result folder: entries, filings in
// place and a filing away. Each is prepared in the current program folder by `enter` (an entry of 10:22 and the
// second given, with a picture) and `reset` (the protocol forgotten, as by the program's end).
std::vector<TReadStep> ChildSteps(const std::function<void(int)> &enter, const std::function<void()> &reset) {
    const auto results = [] { return ProgramDir() + QStringLiteral("results/"); };
    const auto work = [] { return ReportTempFolder(); };
    const auto unsaved = [] { return ProgramDir() + QStringLiteral("Report/UnsavedProtocol/"); };
    const auto batchEntries = [=](std::initializer_list<int> seconds, bool file) {
        const BatchControlForTest batch(ProgramDir() + QStringLiteral("none.lst"), results());
        for (const int second : seconds)
            enter(second);
        if (file) {
            ProtocolComment = QStringLiteral("SAVE_PRT");
            CloseProtocol(false);
        }
        reset();
    };
    return {
        {"a first entry", [] { return QStringList{QStringLiteral("entry")}; },
         [=] { return QStringList{work().chopped(1)}; }, [=] { QDir().mkpath(work()); }, false, true},
        {"a later entry of the same second", [] { return QStringList{QStringLiteral("next-entry")}; },
         [=] { return QStringList{work().chopped(1)}; },
         [=] {
             enter(5);
             reset();
         },
         false, true},
        {"a later entry of a batch protocol (a scenario's next row)",
         [=] {
             return QStringList{QStringLiteral("next-entry"), results()};
         },
         [=] { return QStringList{results().chopped(1)}; }, [=] { batchEntries({5}, false); }, false, true},
        {"a filing in place",
         [=] {
             return QStringList{QStringLiteral("batch-close"), results()};
         },
         [=] { return QStringList{results().chopped(1)}; },
         [=] {
             batchEntries({5, 9}, false);
         },
         true, true},
        {"a start's filing of a protocol a killed run left open",
         [=] {
             return QStringList{QStringLiteral("left-open"), results()};
         },
         [=] { return QStringList{results().chopped(1)}; }, [=] { batchEntries({5}, false); }, true, true},
        {"the close of a protocol filed in place already",
         [=] {
             return QStringList{QStringLiteral("batch-close"), results()};
         },
         [=] { return QStringList{results().chopped(1)}; }, [=] { batchEntries({5}, true); }, true, false},
        {"a filing into a folder that holds a protocol of the same second",
         [] { return QStringList{QStringLiteral("close")}; },
         [=] {
             return QStringList{work().chopped(1), unsaved().chopped(1)};
         },
         [=] {
             enter(5);
             CloseProtocol(true);
             enter(5);
             reset();
         },
         true, false},
    };
}

// A run of the protocol child in a program folder of its own, with the variables given added to the test's
// environment: its exit code once it ended and the messages it showed.
class TChildRun {
public:
    TChildRun(const QString &program, const QStringList &arguments, const std::map<QString, QString> &added = {})
        : program_(program) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("R9_PROGRAM_DIR"), program);
        for (const auto &[name, value] : added)
            environment.insert(name, value);
        environment.insert(QStringLiteral("R9_TEST_MESSAGES"), logs_.filePath(QStringLiteral("told")));
        child_.setProcessEnvironment(environment);
        child_.setProcessChannelMode(QProcess::ForwardedChannels);
        child_.start(QStringLiteral(R9_PROTOCOL_KILL_CHILD), arguments);
    }
    // A child that does not end in time is failed with where each of its threads waits, then killed; one that
    // never ran or crashed is failed as such: none tells anything of the step.
    int ExitCode() {
        if (!child_.waitForFinished(300000) && child_.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the child did not end in time; its threads:\n" << qPrintable(Stacks(child_.processId()));
            child_.kill();
            child_.waitForFinished(10000);
            return -1;
        }
        if (child_.error() == QProcess::FailedToStart) {
            ADD_FAILURE() << "the child did not run: " << qPrintable(child_.errorString());
            return -1;
        }
        if (child_.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "the child crashed";
            return -1;
        }
        return child_.exitCode();
    }
    QStringList Messages() { return Told(logs_.filePath(QStringLiteral("told")), program_); }

private:
    QString program_;
    QTemporaryDir logs_;
    QProcess child_;
};

// The step's run with the read numbered `when` failed with `error`, started in the program folder prepared for it.
std::unique_ptr<TChildRun> FailedReadRun(const TReadStep &step, const QString &program, int when, int error) {
    const TProgramFolder folder(program);
    return std::make_unique<TChildRun>(
        program, step.Arguments(),
        std::map<QString, QString>{{QStringLiteral("LD_PRELOAD"),
                                    PreloadFor(QStringLiteral(R9_PROTOCOL_KILL_CHILD), QStringLiteral(R9_FAULT_SHIM))},
                                   {QStringLiteral("R9_FAULT_DIRS"), step.Watched().join(u':')},
                                   {QStringLiteral("R9_FAULT_KIND"), QStringLiteral("read")},
                                   {QStringLiteral("R9_FAULT_WHEN"), QString::number(when)},
                                   {QStringLiteral("R9_FAULT_ERRNO"), QString::number(error)}});
}

} // namespace

// Each read of a page or folder that an entry or a filing makes fails in turn, with no permission and with an
// I/O error: a read whose page or folder the step's choices need (a free anchor, a new page name, whether a
// page holds its head, whether a start finds a protocol left open, the comment fields to fill, the anchors to
// rename, whether the protocol was filed), and every open of the folder itself, fails the step, told once, and
// it is taken back whole; any other leaves the step's outcome as it is with nothing told. No anchor stands twice in a
// page, and a protocol counted as filed keeps no open comment field. The reads of the journal's own files after the
// commit (kept copies, the journal itself) are the next start's play-back's to answer for.
TEST_F(ProtocolEntryTest, APageOrFolderThatCannotBeReadFailsTheStepThatNeedsItToldOnce) {
    const std::vector<TReadStep> steps =
        ChildSteps([this](int second) { EntryWithPicture(March15(10, 22, second)); }, [] { ResetProtocol(); });
    const QByteArray openField = ToCp1251(ProtocolCommentField());
    const int errors[] = {EACCES, EIO};
    // Each failure of a read runs beside the other's, in a program folder of its own.
    const auto slot = [this](int error) { return dir.path(QStringLiteral("slot%1/").arg(error)); };
    // The step's files are prepared once and copied into each run's program folder: the names the
    // preparation writes are relative to that folder.
    const QString prepared = dir.path(QStringLiteral("prepared/"));
    const auto copyPrepared = [&](const QString &program) {
        QDir(program).removeRecursively();
        QDir().mkpath(program);
        QDirIterator it(prepared, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString copy = program + QDir(prepared).relativeFilePath(path);
            if (QFileInfo(path).isDir())
                QDir().mkpath(copy);
            else
                QFile::copy(path, copy);
        }
        return Snapshot(program);
    };
    for (const TReadStep &step : steps) {
        SCOPED_TRACE(step.Name);
        {
            const TProgramFolder folder(prepared);
            ResetProtocol();
            QDir(prepared).removeRecursively();
            QDir().mkpath(prepared);
            step.Prepare();
            messages.clear();
        }
        const QString clean = slot(0);
        copyPrepared(clean);
        TShimRun run;
        const QTemporaryDir logs;
        {
            const TProgramFolder folder(clean);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("R9_FAULT_KIND"), QStringLiteral("read"));
            environment.insert(QStringLiteral("R9_FAULT_WHEN"), QStringLiteral("0"));
            environment.insert(QStringLiteral("R9_TEST_MESSAGES"), logs.filePath(QStringLiteral("told")));
            run = RunUnderShim(QStringLiteral(R9_PROTOCOL_KILL_CHILD), step.Arguments(), step.Watched(), environment);
        }
        ASSERT_EQ(run.ExitCode, 0) << "the step succeeds when every read does";
        ASSERT_EQ(Told(logs.filePath(QStringLiteral("told")), clean), QStringList());
        const auto done = Snapshot(clean);
        std::vector<TShimCall> reads;
        for (const TShimCall &call : run.Calls)
            if (call.Kind == "read")
                reads.push_back(call);
        ASSERT_FALSE(reads.empty());
        const QStringList watched = [&] {
            const TProgramFolder folder(clean);
            return step.Watched();
        }();
        for (int when = 1; when <= int(reads.size()); ++when) {
            const TShimCall &read = reads[std::size_t(when - 1)];
            const QString name = QFileInfo(read.Path).fileName();
            if (!watched.contains(read.Path) && !name.endsWith(QStringLiteral(".html")) &&
                !name.endsWith(QStringLiteral(".jpg")))
                continue;
            std::map<int, std::map<QString, QByteArray>> before;
            std::vector<std::unique_ptr<TChildRun>> runs;
            for (const int error : errors) {
                before[error] = copyPrepared(slot(error));
                runs.push_back(FailedReadRun(step, slot(error), when, error));
            }
            for (std::size_t index = 0; index < runs.size(); ++index) {
                const int error = errors[index];
                SCOPED_TRACE(QStringLiteral("read %1 (%2 %3) failed with %4")
                                 .arg(when)
                                 .arg(QString::fromLatin1(read.Function), read.Path, FileErrorText(error))
                                 .toStdString());
                const int exitCode = runs[index]->ExitCode();
                const QStringList told = runs[index]->Messages();
                const auto after = Snapshot(slot(error));
                // The folder itself not opened (for its lock, its names, a page within it): never taken for a
                // folder that holds nothing, nor passed over.
                if (watched.contains(read.Path)) {
                    EXPECT_FALSE(told.isEmpty()) << "a folder that cannot be opened passed over";
                }
                if (told.isEmpty()) {
                    EXPECT_EQ(exitCode, 0) << "a step that failed said nothing";
                    EXPECT_EQ(Names(after), Names(done));
                    EXPECT_TRUE(after == done) << "a step whose outcome changed said nothing";
                } else {
                    const QString text = told.join(u'\n');
                    EXPECT_EQ(text.count(QStringLiteral("Не могу открыть файл")), 1) << text.toStdString();
                    EXPECT_TRUE(text.contains(FileErrorText(error))) << text.toStdString();
                    EXPECT_EQ(exitCode, 1) << "taken back, the results or the protocol left for another try";
                    EXPECT_EQ(Names(after), Names(before[error]));
                    EXPECT_TRUE(after == before[error]) << "the step is taken back whole";
                }
                for (const QString &folder : watched)
                    EXPECT_EQ(AnchorsTwice(QString(folder).replace(clean, slot(error))), QStringList());
                if (step.Filing && exitCode == 0) {
                    for (const auto &[file, bytes] : after)
                        EXPECT_FALSE(file.endsWith(QStringLiteral(".html")) && bytes.contains(openField))
                            << file.toStdString() << ": a protocol counted as filed with its comment field open";
                }
            }
        }
    }
}

// A start of another copy of the program plays a folder back holding that folder's record in the program folder;
// one that keeps it (stopped, or hung on a share that no longer answers) never holds a step with it. A step that
// journals in one folder waits for that folder's record a while, then fails, told once that the record is taken, and
// is taken back whole. A filing away, whose set spans two folders, journals in the program folder and needs neither
// folder's record, and the close of a protocol filed already writes nothing.
TEST_F(ProtocolEntryTest, AFolderRecordThatAnotherProgramKeepsFailsTheStepToldInsteadOfHoldingIt) {
    const QString program = dir.path(QStringLiteral("held/"));
    for (const TReadStep &step :
         ChildSteps([this](int second) { EntryWithPicture(March15(10, 22, second)); }, [] { ResetProtocol(); })) {
        SCOPED_TRACE(step.Name);
        std::vector<int> held;
        QStringList records;
        QStringList arguments;
        {
            const TProgramFolder folder(program);
            ResetProtocol();
            QDir(program).removeRecursively();
            QDir().mkpath(program);
            step.Prepare();
            messages.clear();
            arguments = step.Arguments();
            for (const QString &written : step.Watched()) {
                ASSERT_TRUE(RecordFolderForStart(written));
                records << program + FolderRecordName(written);
                held.push_back(::open(QFile::encodeName(records.back()).constData(), O_RDONLY | O_CLOEXEC));
                ASSERT_GE(held.back(), 0);
                ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0);
            }
        }
        const auto before = Snapshot(program);
        TChildRun run(program, arguments);
        const int exitCode = run.ExitCode();
        for (const int handle : held)
            ::close(handle);
        const QStringList told = run.Messages();
        if (step.Journals) {
            EXPECT_EQ(exitCode, 1) << "taken back, the results or the protocol left for another try";
            ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
            EXPECT_EQ(told.front().count(QStringLiteral("Не могу открыть файл")), 1) << told.front().toStdString();
            EXPECT_TRUE(told.front().contains(records.front())) << told.front().toStdString();
            EXPECT_TRUE(told.front().contains(FileErrorText(EWOULDBLOCK))) << told.front().toStdString();
            EXPECT_TRUE(Snapshot(program) == before) << "the step is taken back whole";
        } else {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(told, QStringList());
        }
    }
}

// Another program folder's first entry of 10:22:05 in the batch result folder (instance 1 there too), cut by a
// kill: its journal waits for a start, and it reached its list item, its list item and contents heading, or no page
// yet; or a start left a part of it in the list page that it could not take out. This run's entry of that second
// there, or its protocol of that second filed away into that folder, takes an anchor of its own, its filing fills
// only its own protocol's fields, and the start that plays the other's journal back takes out the other's bytes
// whole, and only those.
TEST_F(ProtocolEntryTest, AnEntryNeverTakesTheAnchorOfAnotherProgramsCutEntryInTheFolder) {
    const struct {
        const char *What;
        bool List;
        bool Contents;
        bool Journal;
    } cases[] = {
        {"the list item written, its journal waiting", true, false, true},
        {"the list item and the contents heading written, its journal waiting", true, true, true},
        {"no page reached, its journal waiting", false, false, true},
        {"a part left in the list page, no journal", true, false, false},
    };
    const QString other = QStringLiteral("15.03.13_10:22:05__1");
    const QByteArray field = ToCp1251(ProtocolCommentField());
    const QByteArray head = "<HEAD><META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type></HEAD>\n";
    const QByteArray item = head + "<BASE TARGET=\"Frame2\">\n<LI><A NAME=\"" + other.toLatin1() +
                            "\"></A><A href=\".\\cnt1_1.html#" + other.toLatin1() +
                            "\">\n<NOBR><STRONG><SMALL>15.03.13 10:22:05 " + field +
                            "</SMALL></STRONG></NOBR></A></LI>\n";
    const QByteArray heading = head + "</table><A NAME=\"" + other.toLatin1() +
                               "\"></A>\n<H5 align=left><NOBR>15.03.13 10:22:05 " + field +
                               "</NOBR></H5>\n<table border=\"1\" cellpadding=\"1\" width=\"100%\">";
    // The field after the anchor's heading, which begins with the entry's time.
    const auto fieldAfter = [](const QString &page, const QString &anchor) {
        const qsizetype at = page.indexOf(QStringLiteral("<A NAME=\"") + anchor + '"');
        const qsizetype start = at < 0 ? -1 : page.indexOf(QStringLiteral("10:22:05 "), at);
        return start < 0 ? QString() : page.mid(start + 9, ProtocolCommentFieldSize);
    };
    for (const auto &c : cases) {
        for (const bool away : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (away ? ", filed away into the folder" : ", entered there"));
            ResetProtocol();
            messages.clear();
            QDir(dir.path()).removeRecursively();
            InitProtocolFiles();
            const QString results = dir.path(QStringLiteral("results/"));
            const QString list = results + QStringLiteral("cnt0_1.html");
            const QString contents = results + QStringLiteral("cnt1_1.html");
            QDir().mkpath(results);
            if (c.Journal) {
                TFileJournal journal(results);
                journal.NoteEntry(QStringLiteral("15.03.13 10:22:05"), other.toLatin1() + '"');
                journal.NoteLength(list, -1);
                journal.NoteLength(contents, -1);
                ASSERT_TRUE(journal.AddAppended(list, item));
                ASSERT_TRUE(journal.AddAppended(contents, heading));
                ASSERT_TRUE(journal.Begin());
            } // killed
            if (c.List) {
                QFile page(list);
                ASSERT_TRUE(page.open(QIODevice::WriteOnly));
                page.write(item);
            }
            if (c.Contents) {
                QFile page(contents);
                ASSERT_TRUE(page.open(QIODevice::WriteOnly));
                page.write(heading);
            }
            // The case's state reached: the other's anchor where the case names it, its journal waiting or not.
            QList<QByteArray> waiting;
            ASSERT_EQ(WaitingEntryAnchors(results, waiting), 0);
            ASSERT_EQ(waiting, c.Journal ? QList<QByteArray>{other.toLatin1() + '"'} : QList<QByteArray>());
            ASSERT_EQ(Text(list).contains(other), c.List);
            ASSERT_EQ(Text(contents).contains(other), c.Contents);
            if (away) {
                EntryWithPicture(March15(10, 22, 5));
                ASSERT_EQ(ProtocolState, 1);
                FileInto(results, QStringLiteral("b1"));
                EXPECT_EQ(ProtocolState, 0);
            } else {
                const BatchControlForTest batch(dir.path(QStringLiteral("none.lst")), results);
                EntryWithPicture(March15(10, 22, 5));
                ASSERT_EQ(ProtocolState, 1);
                EXPECT_EQ(ProtocolPageStamp, other + QStringLiteral("-2"));
                ProtocolComment = QStringLiteral("b1");
                CloseProtocol(false);
                EXPECT_EQ(ProtocolState, 0);
            }
            for (const QString &page : {list, contents}) {
                SCOPED_TRACE(page.toStdString());
                EXPECT_EQ(fieldAfter(Text(page), other + QStringLiteral("-2")), CommentFieldText(QStringLiteral("b1")));
                if (Text(page).contains(QStringLiteral("NAME=\"") + other + '"'))
                    EXPECT_EQ(fieldAfter(Text(page), other), ProtocolCommentField())
                        << "the other program's field stays for its own start";
            }
            // The other program's start.
            EXPECT_TRUE(TStartRecovery().Folder(results));
            for (const QString &page : {list, contents}) {
                SCOPED_TRACE(page.toStdString());
                EXPECT_EQ(Text(page).contains(QStringLiteral("NAME=\"") + other + '"'),
                          c.List && !c.Journal && page == list)
                    << "the cut entry taken out whole where its journal waited";
                EXPECT_EQ(fieldAfter(Text(page), other + QStringLiteral("-2")), CommentFieldText(QStringLiteral("b1")));
            }
            EXPECT_EQ(AnchorsTwice(results), QStringList());
            EXPECT_EQ(QDir(results).entryList({QStringLiteral(".r9-journal~*")}, QDir::Files | QDir::Hidden),
                      QStringList());
            // The part a start left leads nowhere, as it did before.
            if (c.Journal)
                ExpectLinksResolve({results});
        }
    }
}
