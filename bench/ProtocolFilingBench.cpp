// What the save dialog's filing costs, with the user waiting at Stop: a protocol of 1, 20, 200 and 2000 entries,
// each with a picture, filed into a folder that holds none yet, on the work folder's file system and on
// another one (/dev/shm), and one entry written. Prints the time (median of three), the syncs (counted by
// the file-call shim when it is preloaded: fsync, fdatasync, syncfs and sync) and the write-backs started
// ahead of them (sync_file_range), and the bytes written (/proc/self/io's wchar). Built against an older
// checkout of the program, the same file gives that code's figures for a side-by-side run:
//   LD_PRELOAD=<libr9_fault_shim.so> R9_FAULT_DIRS=/tmp:/dev/shm R9_FAULT_LOG=<log> r9_protocol_filing_bench
// With R9_BENCH_WRITER_MBPS set, another process writes that many MB/s to the work folder's file system
// throughout (bench/OtherWriter.h). An argument runs only the cases whose name holds it (a profile of one
// case: "200 entries same"). R9_BENCH_RUNS sets how many runs a case's median is of (3 unless set): a comparison
// of programs runs each once a round, in turn, and takes the median of the rounds itself.
#include "bench/OtherWriter.h"
#include "bench/ShimSyncs.h"
#include "tests/protocols/ProtocolEntryFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

qint64 BytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    io.open(QIODevice::ReadOnly);
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

struct TFigures {
    double Ms = 0;
    qint64 Syncs = 0;
    qint64 Starts = 0;
    qint64 Bytes = 0;
};

TFigures Since(const QElapsedTimer &timer, const TShimSyncs &syncs, qint64 bytes) {
    const TShimSyncs now = ShimSyncs();
    return {double(timer.nsecsElapsed()) / 1e6, now.Waits - syncs.Waits, now.Starts - syncs.Starts,
            BytesWritten() - bytes};
}

// The fixture's program folder, entries and save dialog, driven from main.
class Filing : public ProtocolEntryTest {
public:
    void TestBody() override {}
    void Begin() { SetUp(); }
    void End() { TearDown(); }
    QString Folder(const QString &name) const { return dir.path(name); }

    void Entries(int count) {
        for (int i = 0; i < count; ++i)
            EntryWithPicture(March15(10, i / 60, i % 60));
    }

    TFigures File(const QString &target) {
        QDir().mkpath(target);
        const TShimSyncs syncs = ShimSyncs();
        const qint64 bytes = BytesWritten();
        QElapsedTimer timer;
        timer.start();
        ProtocolDirReport() = target;
        CommentDialogAnswer = [](TForm_Cmt &dialog) {
            dialog.Edit1->setText(QStringLiteral("comment"));
            dialog.BitBtn1->click();
        };
        CloseProtocol(false);
        CommentDialogAnswer = {};
        return Since(timer, syncs, bytes);
    }

    TFigures Entry() {
        const TShimSyncs syncs = ShimSyncs();
        const qint64 bytes = BytesWritten();
        QElapsedTimer timer;
        timer.start();
        EntryWithPicture(March15(11, 0, 0));
        return Since(timer, syncs, bytes);
    }
};

TFigures Median(std::vector<TFigures> runs) {
    std::sort(runs.begin(), runs.end(), [](const TFigures &a, const TFigures &b) { return a.Ms < b.Ms; });
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto writer = TOtherWriter::FromEnvironment(QDir::tempPath());
    const int runsOfACase =
        qEnvironmentVariableIsSet("R9_BENCH_RUNS") ? std::max(1, qEnvironmentVariableIntValue("R9_BENCH_RUNS")) : 3;
    std::printf("%-28s %10s %8s %8s %12s\n", "case", "ms", "syncs", "starts", "bytes");
    const auto print = [](const QString &name, const TFigures &figures) {
        std::printf("%-28s %10.1f %8lld %8lld %12lld\n", qPrintable(name), figures.Ms, qlonglong(figures.Syncs),
                    qlonglong(figures.Starts), qlonglong(figures.Bytes));
    };
    for (const bool other : {false, true}) {
        for (const int entries : {1, 20, 200, 2000}) {
            const QString name =
                QStringLiteral("filing %1 entries %2").arg(entries).arg(other ? "/dev/shm" : "same disk");
            if (!name.contains(only))
                continue;
            std::vector<TFigures> runs;
            for (int run = 0; run < runsOfACase; ++run) {
                Filing filing;
                filing.Begin();
                filing.Entries(entries);
                const QTemporaryDir shm(QStringLiteral("/dev/shm/r9-bench-XXXXXX"));
                const QString target =
                    other ? shm.path() + QStringLiteral("/filed/") : filing.Folder(QStringLiteral("filed/"));
                runs.push_back(filing.File(target));
                filing.End();
            }
            print(name, Median(runs));
        }
    }
    if (!QStringLiteral("entry with a picture").contains(only))
        return 0;
    std::vector<TFigures> runs;
    for (int run = 0; run < runsOfACase; ++run) {
        Filing filing;
        filing.Begin();
        filing.Entries(1);
        runs.push_back(filing.Entry());
        filing.End();
    }
    print(QStringLiteral("entry with a picture"), Median(runs));
    return 0;
}
