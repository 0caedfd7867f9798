#include "RecordingFixture.h"

#include "support/KillEachCall.h"
#include "support/PermissionsEnforced.h"

#include "chart/ChartlibChart.h"
#include "platform/StartRecovery.h"
#include "storage/recording/CutRecording.h"
#include "storage/recording/SaveRecordingAs.h"

#include <QDirIterator>
#include <QProcessEnvironment>

#include <bit>
#include <map>

namespace {

const std::array<const char *, 8> Extensions = {".idx", ".adc", ".rnd", ".set", ".rem", ".sst", ".ast", ".snc"};

// The files of the Data folder by name, with their bytes.
std::map<QString, QByteArray> DataFiles(const TempProgramDir &dir) {
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(dir.path(QStringLiteral("Data"))).entryList(QDir::Files | QDir::Hidden))
        files[name] = dir.read(QStringLiteral("Data/") + name);
    return files;
}

// The base names of the recordings a start kept, as the Data folder shows them.
QStringList KeptBases(const std::map<QString, QByteArray> &files) {
    QStringList bases;
    for (const auto &[name, bytes] : files)
        if (name.startsWith(QStringLiteral("R9_WriteData1_")))
            bases << QFileInfo(name).completeBaseName();
    bases.removeDuplicates();
    return bases;
}

class CutRecordingTest : public RecordingTest {
protected:
    void SetUp() override {
        QDir(dir.path(QStringLiteral("Data"))).removeRecursively();
        RecordingTest::SetUp();
    }

    // A recording a kill cut off: the files the mask names (bit i: Extensions[i]), each with bytes of its own, and the
    // mark of the recording under way.
    std::map<QString, QByteArray> LayCutRecording(int mask) {
        std::map<QString, QByteArray> laid;
        for (std::size_t i = 0; i < Extensions.size(); ++i) {
            if (!(mask & (1 << i)))
                continue;
            const QByteArray bytes = QByteArray("cut ") + Extensions[i] + QByteArray(int(i) * 37 + 5, char('a' + i));
            dir.write(QStringLiteral("Data/R9_WriteData1") + QLatin1String(Extensions[i]), bytes);
            laid[QLatin1String(Extensions[i])] = bytes;
        }
        dir.write(QStringLiteral("Data/R9_WriteData1.run"), {});
        return laid;
    }

    // What a start does to the Data folder.
    bool StartAgain() {
        TStartRecovery recovery;
        recovery.RecordedFolders();
        recovery.Folder(dir.path(QStringLiteral("Data/")));
        return KeepCutRecording();
    }

    // The cut recording's files stand, each with its own bytes, under one kept base name and nowhere else; its mark
    // and its old names are gone, and the message named the kept files (`told` messages before it; -1: kept by an
    // earlier start, told then). None laid: nothing kept, nothing told.
    void ExpectKept(const std::map<QString, QByteArray> &laid, int told) {
        const std::map<QString, QByteArray> files = DataFiles(dir);
        EXPECT_EQ(files.count(QStringLiteral("R9_WriteData1.run")), 0u);
        for (const char *extension : Extensions)
            EXPECT_EQ(files.count(QStringLiteral("R9_WriteData1") + QLatin1String(extension)), 0u) << extension;
        const QStringList bases = KeptBases(files);
        if (laid.empty()) {
            EXPECT_TRUE(bases.isEmpty());
            EXPECT_EQ(messages.size(), std::size_t(std::max(told, 0)));
            return;
        }
        ASSERT_EQ(bases.size(), 1) << bases.join(' ').toStdString();
        for (const char *extension : Extensions) {
            const auto it = laid.find(QLatin1String(extension));
            const QString kept = bases[0] + QLatin1String(extension);
            if (it == laid.end())
                EXPECT_EQ(files.count(kept), 0u) << extension;
            else
                EXPECT_EQ(files.count(kept) ? files.at(kept) : QByteArray("(none)"), it->second) << extension;
        }
        if (told < 0) {
            EXPECT_TRUE(messages.empty());
            return;
        }
        ASSERT_EQ(messages.size(), std::size_t(told) + 1);
        ExpectToldKept(messages.back(), bases[0]);
    }

    // The message of a keep: the cut recording kept, under the base name in the Data folder.
    void ExpectToldKept(const QString &message, const QString &base) {
        EXPECT_TRUE(message.contains(QStringLiteral("прерванного до его окончания, сохранена")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(dir.path(QStringLiteral("Data/")) + base + QStringLiteral(".*")))
            << message.toStdString();
    }

    // What the child told, one message a line (told.txt in the program folder).
    QStringList ChildTold() const {
        const QString told = QString::fromUtf8(dir.read(QStringLiteral("told.txt")));
        return told.split(u'\n', Qt::SkipEmptyParts);
    }
};

// The sets of the recording's files a cut may leave (each of the eight there or not): with R9_CUT_RECORDING_ALL set all
// 256, else each file alone, each file missing, none, all and a spread of the rest.
std::vector<int> FileSets() {
    std::vector<int> sets;
    for (int mask = 0; mask < 256; ++mask)
        if (qEnvironmentVariableIsSet("R9_CUT_RECORDING_ALL") || mask % 29 == 0 || mask == 255 ||
            std::popcount(unsigned(mask)) == 1 || std::popcount(unsigned(mask)) == 7)
            sets.push_back(mask);
    return sets;
}

// Every set of the recording's files a cut may leave: the start keeps exactly those, under a name of their own, told
// once; a second start tells and moves nothing; the next recording makes its own files and leaves the kept ones.
TEST_F(CutRecordingTest, AStartKeepsWhateverFilesACutRecordingLeftAndTellsWhere) {
    for (const int mask : FileSets()) {
        SCOPED_TRACE(mask);
        SetUp();
        messages.clear();
        const std::map<QString, QByteArray> laid = LayCutRecording(mask);
        EXPECT_TRUE(StartAgain());
        ExpectKept(laid, 0);
        const std::map<QString, QByteArray> kept = DataFiles(dir);
        EXPECT_TRUE(StartAgain());
        EXPECT_EQ(DataFiles(dir), kept);
        EXPECT_EQ(messages.size(), laid.empty() ? 0u : 1u);
        // The next recording, on a sample of the sets.
        if (mask % 3 == 0) {
            RecordingOn = true;
            BlockStep(1.0, 1);
            EXPECT_EQ(IndexRecords().size(), 1u);
            std::map<QString, QByteArray> after = DataFiles(dir);
            for (const auto &[name, bytes] : kept)
                EXPECT_EQ(after.count(name) ? after.at(name) : QByteArray("(gone)"), bytes) << name.toStdString();
            EXPECT_EQ(messages.size(), laid.empty() ? 0u : 1u);
        }
        TearDown();
    }
}

// A recording cut off with no start between it and the next recording (or one the start could not keep) is kept by
// the next recording before that one makes its files; a recording that ended as the measurement did (its save
// cancelled) is not, and the next recording takes its names as ever.
TEST_F(CutRecordingTest, TheNextRecordingKeepsARecordingCutOffButNotOneThatEnded) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        SetUp();
        messages.clear();
        RecordingOn = true;
        BlockStep(1.0, 1);
        BlockStep(2.0, 2);
        const QByteArray idx = File(".idx");
        const QByteArray adc = File(".adc");
        ASSERT_EQ(idx.size(), qsizetype(2 * sizeof(IndexRecord)));
        if (ended) {
            SetChartDialogs({[](QWidget *, const TSaveDialogRequest &) { return QString(); }, {}, {}});
            SaveRecordingAs();
            SetChartDialogs({});
        } else {
            CloseRecordFiles(); // what a kill leaves: the files, closed, and nothing ended
        }
        RecordingOn = true;
        BlockStep(3.0, 3);
        EXPECT_EQ(IndexRecords().size(), 1u);
        const std::map<QString, QByteArray> files = DataFiles(dir);
        const QStringList bases = KeptBases(files);
        if (ended) {
            EXPECT_TRUE(bases.isEmpty());
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(bases.size(), 1);
            EXPECT_EQ(files.at(bases[0] + QStringLiteral(".idx")), idx);
            EXPECT_EQ(files.at(bases[0] + QStringLiteral(".adc")), adc);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].contains(bases[0]));
        }
        TearDown();
    }
}

// A recording whose kept name cannot be had (the Data folder may not be written) is not removed by the next
// recording: that recording does not start, told, and the cut one stays whole under its names.
TEST_F(CutRecordingTest, ACutRecordingThatCannotBeKeptStopsTheNextRecordingNotItsFiles) {
    const std::map<QString, QByteArray> laid = LayCutRecording(0xFF);
    const std::map<QString, QByteArray> before = DataFiles(dir);
    QFile::setPermissions(dir.path(QStringLiteral("Data")), QFile::ReadOwner | QFile::ExeOwner);
    {
        const PermissionsEnforced asAUser;
        EXPECT_FALSE(StartAgain());
        RecordingOn = true;
        BlockStep(1.0, 1);
    }
    EXPECT_FALSE(RecordFilesOpen());
    EXPECT_FALSE(RecordingOn);
    QFile::setPermissions(dir.path(QStringLiteral("Data")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(DataFiles(dir), before);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages.back().contains(QStringLiteral("оставлена")));
    // Once the folder may be written again the start keeps it.
    messages.clear();
    EXPECT_TRUE(StartAgain());
    ExpectKept(laid, 0);
}

// A recording killed at each of its file calls, then a start: whatever the cut left of it is kept whole under a name
// of its own and told, and nothing else is removed; then the start's keep itself killed at each of its calls, and a
// start after it: the recording stands whole under exactly one name.
TEST_F(CutRecordingTest, WhatARecordingKilledAtEachCallLeftIsKeptWholeByTheNextStart) {
    const QString child = QStringLiteral(R9_CUT_RECORDING_CHILD);
    const QString data = dir.path(QStringLiteral("Data"));
    const auto clear = [&] {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
    };
    int told = 0;
    const TKilledCalls recorded =
        KillAtEachCall(child, {QStringLiteral("record")}, {data}, clear, [&](bool, const QString &call) {
            SCOPED_TRACE(call.toStdString());
            messages.clear();
            std::map<QString, QByteArray> laid;
            const bool marked = QFile::exists(dir.path(QStringLiteral("Data/R9_WriteData1.run")));
            for (const char *extension : Extensions)
                if (QFile::exists(data + QStringLiteral("/R9_WriteData1") + QLatin1String(extension)))
                    laid[QLatin1String(extension)] = File(extension);
            EXPECT_TRUE(StartAgain());
            // Files without the mark are only the empty ones of a recording not yet marked: there are none here.
            if (!marked) {
                EXPECT_TRUE(laid.empty());
            }
            ExpectKept(marked ? laid : std::map<QString, QByteArray>{}, 0);
            told += messages.empty() ? 0 : 1;
        });
    EXPECT_TRUE(recorded.Completed); // the last run ends as a kill would, its recording under way
    EXPECT_GT(recorded.Calls.size(), 10);
    EXPECT_GT(told, 5);

    std::map<QString, QByteArray> laid;
    const TKilledCalls kept = KillAtEachCall(
        child, {QStringLiteral("start")}, {data},
        [&] {
            clear();
            QFile::remove(dir.path(QStringLiteral("told.txt")));
            laid = LayCutRecording(0xFF);
        },
        [&](bool, const QString &call) {
            SCOPED_TRACE(call.toStdString());
            messages.clear();
            EXPECT_TRUE(StartAgain());
            // Told here where the cut child had not kept it yet or not told it, else by the child; by both where the
            // child was cut once it told, before its mark went: told twice rather than never.
            ExpectKept(laid, messages.empty() ? -1 : 0);
            const QStringList byChild = ChildTold();
            const QStringList bases = KeptBases(DataFiles(dir));
            ASSERT_EQ(bases.size(), 1);
            ASSERT_LE(byChild.size(), 1) << byChild.join(u'|').toStdString();
            if (messages.empty())
                ASSERT_EQ(byChild.size(), 1) << "kept by the child, told by nobody";
            for (const QString &message : byChild)
                ExpectToldKept(message, bases[0]);
        });
    EXPECT_TRUE(kept.Completed);
    EXPECT_GT(kept.Calls.size(), 8);
}

} // namespace
