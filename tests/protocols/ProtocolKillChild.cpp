// Writes protocol files of the program folder that R9_PROGRAM_DIR names as the program does, for the tests
// that kill it at each of its file calls: "entries" writes the first two entries of a protocol, each with a
// picture; "close" files the protocol left open in the work folder as a start does; "batch-close <folder>"
// files the protocol that batch control left open in its result folder, as STOP_R9 does; "left-open <folder>"
// files what a killed run left open there as a start under batch control does, and ends with 0 when it found
// the protocol there and filed it; "remote-close" files the protocol left open in the work folder as the close of
// a run the peer controlled does (into Report/Remote), and ends with 0 when that failed (the protocol still open,
// its comment kept for a later filing); "counted <n> [p]"
// writes n entries with p pictures each (1 unless given) and files the protocol, making an empty file
// "step-<i>" in the program folder before entry i and "step-<n>" before the filing, so that a test can tell
// each step's calls apart;
// "entry" writes one entry with a picture and ends with 0 when it stands, 1 when it was taken back with its
// results left ready for another try, 3 when it was taken back with its results gone; "next-entry [<folder>]"
// writes a second entry of the same second (10:22:05, two pictures) into the protocol whose first entry stands
// in the work folder (or, under batch control, in the result folder given), and ends as "entry" does;
// "batch-entries <folder> <n> <p> <go>" writes n entries of one second (10:22:05) with p pictures each into the
// batch result folder, once the file <go> stands, and ends with 0 when all stand. With R9_TEST_MESSAGES set, the text
// of every message is appended to that file, each ended by a line "--".
#include "ProtocolEntryFixture.h"

#include "platform/ProgramDir.h"
#include "protocols/PackageWork.h"
#include "state/DeviceSettingsInForce.h"

#include <QApplication>
#include <QThread>

#include <cstdlib>
#include <memory>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    BuildParamCatalogue();
    TDeviceSettings settings = ProtocolTestSettings();
    DeviceSettingsInForce() = &settings;
    InstanceNumber = 1;
    const QString told = qEnvironmentVariable("R9_TEST_MESSAGES");
    SetMessageBoxHandler([told](const MessageRequest &request) {
        QFile file(told);
        if (!told.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(request.text.toUtf8() + "\n--\n");
        return IdOk;
    });
    if (mode == QStringLiteral("entries")) {
        for (const int second : {5, 9}) {
            TProtocolSnapshot holder;
            HolderWithPicture(March15(10, 22, second), holder);
            AddProtocolEntry(0, holder, 0, {});
            if (holder.HasData != 0)
                return 1;
        }
        return 0;
    }
    if (mode == QStringLiteral("entry")) {
        TProtocolSnapshot holder;
        HolderWithPicture(March15(10, 22, 5), holder);
        AddProtocolEntry(0, holder, 0, {});
        if (ProtocolState == 1)
            return holder.HasData == 0 ? 0 : 3;
        return holder.HasData == 1 ? 1 : 3;
    }
    if (mode == QStringLiteral("next-entry") && argc <= 3) {
        std::unique_ptr<TPackageWork> controller;
        if (argc == 3) {
            controller = std::make_unique<TPackageWork>(QDir(ProgramDir()).filePath(QStringLiteral("none.lst")));
            controller->ResultPath = QString::fromLocal8Bit(argv[2]);
            PackageWork = controller.get();
        }
        const QString work = argc == 3 ? controller->ResultPath : ReportTempFolder();
        ProtocolFileNames = {QStringLiteral("_Start_1.html"), QStringLiteral("cnt0_1.html"),
                             QStringLiteral("cnt1_1.html"), QStringLiteral("150313 102205 _data_1.html"),
                             QStringLiteral("150313 102205 _sett_1.html")};
        for (std::size_t page = 0; page < ProtocolFileNames.size(); ++page)
            ProtocolFilePaths[page] = work + ProtocolFileNames[page];
        ProtocolState = 1;
        TProtocolSnapshot holder;
        if (HolderWithPicture(March15(10, 22, 5), holder, 2).empty())
            return 2;
        AddProtocolEntry(0, holder, 0, {});
        PackageWork = nullptr;
        if (holder.HasData == 0)
            return 0;
        return holder.HasData == 1 ? 1 : 3;
    }
    if (mode == QStringLiteral("batch-entries") && argc == 6) {
        TPackageWork controller(QDir(ProgramDir()).filePath(QStringLiteral("none.lst")));
        controller.ResultPath = QString::fromLocal8Bit(argv[2]);
        PackageWork = &controller;
        const QString go = QString::fromLocal8Bit(argv[5]);
        while (!QFileInfo::exists(go))
            QThread::msleep(1);
        int standing = 0;
        const int entries = std::atoi(argv[3]);
        for (int n = 0; n < entries; ++n) {
            TProtocolSnapshot holder;
            if (HolderWithPicture(March15(10, 22, 5), holder, std::atoi(argv[4])).empty())
                return 2;
            AddProtocolEntry(0, holder, 0, {});
            standing += holder.HasData == 0 ? 1 : 0;
        }
        PackageWork = nullptr;
        return standing == entries ? 0 : 1;
    }
    if (mode == QStringLiteral("counted") && (argc == 3 || argc == 4)) {
        const auto step = [](int n) {
            QFile(QDir(ProgramDir()).filePath(QStringLiteral("step-%1").arg(n))).open(QIODevice::WriteOnly);
        };
        const int entries = std::atoi(argv[2]);
        const int pictures = argc == 4 ? std::atoi(argv[3]) : 1;
        for (int n = 0; n < entries; ++n) {
            step(n);
            TProtocolSnapshot holder;
            if (HolderWithPicture(March15(10, 22, n), holder, pictures).empty())
                return 2;
            AddProtocolEntry(0, holder, 0, {});
            if (holder.HasData != 0)
                return 1;
        }
        step(entries);
        CloseProtocol(true);
        return ProtocolState == 0 ? 0 : 1;
    }
    if (mode == QStringLiteral("remote-close")) {
        InitProtocolFiles();
        UnderRemoteControl = 1;
        CloseProtocol(false);
        return ProtocolState == 1 ? 0 : 1;
    }
    if (mode == QStringLiteral("close")) {
        InitProtocolFiles();
        CloseProtocol(true);
        return ProtocolState == 0 ? 0 : 1;
    }
    if (mode == QStringLiteral("left-open") && argc == 3) {
        TPackageWork controller(QDir(ProgramDir()).filePath(QStringLiteral("none.lst")));
        controller.ResultPath = QString::fromLocal8Bit(argv[2]);
        PackageWork = &controller;
        CloseProtocolLeftIn(controller.ResultPath);
        PackageWork = nullptr;
        // Found and filed: the start took it for open and closed it.
        return !ProtocolFilePaths[ContentsPage].isEmpty() && ProtocolState == 0 ? 0 : 1;
    }
    if (mode == QStringLiteral("batch-close") && argc == 3) {
        TPackageWork controller(QDir(ProgramDir()).filePath(QStringLiteral("none.lst")));
        controller.ResultPath = QString::fromLocal8Bit(argv[2]);
        PackageWork = &controller;
        ProtocolComment = QStringLiteral("SAVE_PRT");
        ProtocolFilePaths = {controller.ResultPath + QStringLiteral("_Start_1.html"),
                             controller.ResultPath + QStringLiteral("cnt0_1.html"),
                             controller.ResultPath + QStringLiteral("cnt1_1.html"), QString(), QString()};
        ProtocolState = 1;
        CloseProtocol(false);
        PackageWork = nullptr;
        return ProtocolState == 0 ? 0 : 1;
    }
    return 2;
}
