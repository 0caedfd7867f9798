/*
 * Checks that opening the instrument starts the link and registers the register channel, that the
 * program file is picked from the program folder, and that every failure status shows one error
 * box and leaves no link objects. ConnectionTest supplies the simulated rig, the temporary program
 * folder, the recorded boxes and the view counters. ConnectionGlobals tests build their own rig,
 * folder and box handler and set the global port and handler back before returning. The
 * status-to-text table, batch mode (a log line instead of a box) and demonstration mode (the
 * emulator) are covered too.
 */
#include "ConnectionFixture.h"

#include "link/Emulator.h"
#include "platform/Cp1251.h"
#include "protocols/BatchLog.h"
#include "protocols/PackageWork.h"
#include "support/PackedValue.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Every open here uses this description; the failure table shows that an unknown description gives
// status 1.
const QString Description = QStringLiteral("Trova R-9");

using OpenInstrumentTest = ConnectionTest;

TEST_F(OpenInstrumentTest, OpensLinkAndRegisterChannel) {
    bool attachedBeforeConnect = false;
    // The first hook runs when the link is attached, so a link that is not yet running there shows
    // it was attached before it connected; the emulator hook stays empty.
    SetLinkEventHooks({[&](TDspIo9 &link) { attachedBeforeConnect = !link.IsRunning(); }, {}});
    EXPECT_EQ(OpenDevice(Description), 0);
    // The hook captures a local by reference, so it is cleared before that local goes out of
    // scope.
    SetLinkEventHooks({});

    ASSERT_NE(DspIo, nullptr);
    ASSERT_NE(FtSpi, nullptr);
    EXPECT_TRUE(DspIo->IsRunning());
    EXPECT_TRUE(attachedBeforeConnect);
    // With RunState at its default the ordinary program file is loaded, not the one with the _sst
    // suffix.
    EXPECT_EQ(DspIo->HexFileName, folder.path(QStringLiteral("r9_307.i00")));
    EXPECT_EQ(MirvakFirmware, 0);
    EXPECT_TRUE(boxes.empty());
    // A successful open beeps twice; the failure table expects no beep at all.
    EXPECT_EQ(view.beeps, 2);
    // The main board is switched on; the board versions reach the identification block.
    EXPECT_EQ(rig.Instrument->ChipRegister(TFT_SPI::MainBoardChip, 0), 64);
    // Versions are compared as hundreds plus remainder: 2*100+11 = 211 for the main board and
    // 1*100+5 = 105 for the other board.
    EXPECT_EQ(ValueOf(InstrumentIdent.MainBoardFirmware), 2 * 100 + 11);
    EXPECT_EQ(ValueOf(InstrumentIdent.BcBoardFirmware), 1 * 100 + 5);
    for (const char *panel : {"Panel_RecvErrCnt", "Panel_SendErrCnt", "Panel_RecvReqCnt", "Panel_SendReqCnt",
                              "Panel_ComRdErrCnt", "Panel_ComWrErrCnt", "Panel_ComOver", "Panel_SSTErr"})
        EXPECT_EQ(view.panels.count(QLatin1String(panel)), 1u) << panel;
    // The error counters are published starting from "0".
    EXPECT_EQ(view.panels[QStringLiteral("Panel_ComOver")], QStringLiteral("0"));
    EXPECT_TRUE(ConnectionOpen());
}

// A second open releases the objects of the first: the instrument is free again (else it would be busy,
// status 1), and the old register channel switched the main board off through its still open channel.
TEST_F(OpenInstrumentTest, ReopenReleasesTheOldObjects) {
    ASSERT_EQ(OpenInstrument(Description), 0);
    // Marks where the second open's I2C traffic begins, so only writes caused by the reopen are
    // inspected.
    const std::size_t firstOpen = rig.Instrument->I2cTransfers().size();
    ASSERT_EQ(OpenInstrument(Description), 0);
    EXPECT_TRUE(boxes.empty());

    const std::vector<SimI2cTransfer> transfers = rig.Instrument->I2cTransfers();
    std::vector<std::vector<std::uint8_t>> mainWrites;
    for (std::size_t i = firstOpen; i < transfers.size(); ++i)
        if (!transfers[i].read && transfers[i].address == TFT_SPI::MainBoardChip && transfers[i].bytes.size() == 2)
            mainWrites.push_back(transfers[i].bytes);
    // At least two writes are needed: one from the old channel and one from the new open.
    ASSERT_GE(mainWrites.size(), 2u);
    // The first two-byte write, {0,0}, is the old channel switching the main board off; the last,
    // {0,64}, is the new open switching it on again, the value the first test reads back.
    EXPECT_EQ(mainWrites.front(), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(mainWrites.back(), (std::vector<std::uint8_t>{0, 64}));
}

TEST_F(OpenInstrumentTest, SelectiveRunLoadsItsOwnProgram) {
    // RunState 1 makes the open look for the program file with the _sst suffix.
    settings.Mirvak.RunState = 1;
    // Only the ordinary program is in the folder.
    EXPECT_EQ(OpenInstrument(Description), 8);
    EXPECT_EQ(MirvakFirmware, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // Below the text, the file and what to do.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не найден файл с кодом загружаемой программы \n") +
                                 folder.path(QStringLiteral("r9_307_sst.i00")) +
                                 QStringLiteral("\nСкопируйте в папку программы файл r9_307_sst.i00 с кодом программы "
                                                "прибора."));

    boxes.clear();
    folder.write(QStringLiteral("r9_307_sst.i00"), FirmwareFolder::SmallProgram());
    // Once the _sst file exists, the same open succeeds and the link loads that file.
    EXPECT_EQ(OpenInstrument(Description), 0);
    EXPECT_EQ(DspIo->HexFileName, folder.path(QStringLiteral("r9_307_sst.i00")));
    EXPECT_TRUE(boxes.empty());
}

// A program file the link cannot take is named below the text, and one that is not there with what to do: a
// newcomer's program folder holds none.
TEST_F(OpenInstrumentTest, AProgramFileThatCannotBeTakenIsNamedWithWhatToDo) {
    // The cases run in their declared order, and each plant undoes what the previous one left: a
    // directory replaces the missing file, then a one-byte file replaces the directory.
    const QString file = folder.path(QStringLiteral("r9_307.i00"));
    const QString copy = QStringLiteral("Скопируйте в папку программы файл r9_307.i00 с кодом программы прибора.");
    const struct {
        const char *what;
        std::function<void()> plant;
        int status;
        QString text;
        QStringList lines;
    } cases[] = {
        {"none there",
         [&] { QFile::remove(file); },
         8,
         QStringLiteral("Не найден файл с кодом загружаемой программы "),
         {file, copy}},
        {"a folder under its name",
         [&] {
             QFile::remove(file);
             // A directory under the program's name gives status 10 (bad structure) rather than 8.
             QDir().mkpath(file);
         },
         10,
         QStringLiteral("Неправильная структура загружаемого файла "),
         {file}},
        {"shorter than any program",
         [&] {
             QDir(file).removeRecursively();
             // One byte is too short to be a program, so the open reports status 10 and names the
             // file without the copy hint.
             folder.write(QStringLiteral("r9_307.i00"), "x");
         },
         10,
         QStringLiteral("Неправильная структура загружаемого файла "),
         {file}},
    };
    for (const auto &c : cases) {
        c.plant();
        // Boxes are cleared after planting, so only the open's own box is counted.
        boxes.clear();
        EXPECT_EQ(OpenInstrument(Description), c.status) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        // The box shows the lines below its text.
        EXPECT_EQ(boxes[0].text, (QStringList{c.text} + c.lines).join(u'\n')) << c.what;
        EXPECT_EQ(DspIo, nullptr) << c.what;
    }
}

struct FailureCase {
    const char *name;
    // Changes a default SimConfig before the rig is built, so each case injects exactly one fault.
    void (*configure)(SimConfig &);
    QString description;
    int status;
    QString text;
};

using OpenInstrumentFailure = ConnectionGlobals;
TEST_F(OpenInstrumentFailure, EachStatusShowsItsTextAndLeavesNoLinkObjects) {
    const FailureCase cases[] = {
        {"description not in the list", [](SimConfig &) {}, QStringLiteral("Trova R-12"), 1,
         QStringLiteral("Trova R-12 недоступен или отсутствует в системе ")},
        {"no device at all", [](SimConfig &c) { c.nodes.clear(); }, Description, 1,
         QStringLiteral("Trova R-9 недоступен или отсутствует в системе ")},
        {"battery absent", [](SimConfig &c) { c.batteryBeforePulse = false; }, Description, 3,
         QStringLiteral("Аккумулятор полностью разряжен или отсутствует ")},
        {"DSR stays low", [](SimConfig &c) { c.dsrRises = false; }, Description, 5,
         QStringLiteral("Устройство отключено от ПК (DSR=0) ")},
        {"CTS stays low", [](SimConfig &c) { c.ctsRises = false; }, Description, 6,
         QStringLiteral("Процессор устройства не работает (CTS=0) ")},
        {"main board reports another identifier", [](SimConfig &c) { c.mainBoardIdent[0] = 0x52; }, Description, 30,
         QStringLiteral("Не совпадает ID C9-A9 (Val=5)")},
    };
    // Kind 1 takes the instrument path; kind 0 starts the emulator instead (see OpenDeviceDemo).
    ConnectionKind = 1;
    TempProgramDir folder;
    // The program file is present, so every failure comes from the configured fault and not from a
    // missing file.
    folder.write(QStringLiteral("r9_307.i00"), FirmwareFolder::SmallProgram());
    std::vector<MessageRequest> boxes;
    SetMessageBoxHandler([&](const MessageRequest &r) {
        boxes.push_back(r);
        // Returning IdOk closes each box at once, so the open carries on to its return.
        return int(IdOk);
    });
    for (const FailureCase &c : cases) {
        SimConfig config;
        c.configure(config);
        // Each case gets a fresh rig. It is destroyed at the end of the iteration, which is why
        // ConnectionPort is reset to nullptr after the loop.
        SimRig rig(config);
        ConnectionPort = &rig.Port;
        boxes.clear();
        // Cleared per case so a beep from any case would show.
        view.beeps = 0;
        EXPECT_EQ(OpenDevice(c.description), c.status) << c.name;
        EXPECT_EQ(DspIo, nullptr) << c.name;
        EXPECT_EQ(FtSpi, nullptr) << c.name;
        EXPECT_EQ(view.beeps, 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.text) << c.name;
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка")) << c.name;
        EXPECT_EQ(boxes[0].icon, MsgIcon::Error) << c.name;
    }
    ConnectionPort = nullptr;
    SetMessageBoxHandler({});
}

// The texts are indexed by status minus 2: status 2 gives texts[0] and status 16 gives texts[14].
TEST(OpenStatusText, EveryStatus) {
    const QString texts[] = {
        QStringLiteral("Системная ошибка "),
        QStringLiteral("Аккумулятор полностью разряжен или отсутствует "),
        QStringLiteral("Аккумулятор разряжен "),
        QStringLiteral("Устройство отключено от ПК (DSR=0) "),
        QStringLiteral("Процессор устройства не работает (CTS=0) "),
        QStringLiteral("Не создан файл протокола отладки "),
        QStringLiteral("Не найден файл с кодом загружаемой программы "),
        QStringLiteral("Ошибка чтения загружаемого файла "),
        QStringLiteral("Неправильная структура загружаемого файла "),
        QStringLiteral("Ошибка записи в порт при загрузке "),
        QStringLiteral("Ошибка чтения порта при загрузке "),
        QStringLiteral("Напряжение питания устройства ниже нормы!\n Необходимо зарядить аккумулятор."),
        QStringLiteral("Несовместимость по протоколу обмена!\n Cвязь с устройством невозможна."),
        QStringLiteral("Устройство отвечает неправильно"),
        QStringLiteral("Устройство не отвечает "),
    };
    for (int status = 2; status <= 16; ++status)
        EXPECT_EQ(OpenStatusText(status, QStringLiteral("x")), texts[status - 2]) << status;
    // The C of "Cвязь" is the Latin letter.
    EXPECT_EQ(OpenStatusText(14, {}).split('\n')[1].at(1), QChar('C'));
    // Status 30 returns the text it was given unchanged, which is how the identifier mismatch box
    // shows its own text.
    EXPECT_EQ(OpenStatusText(30, QStringLiteral("Нет инициализации I2C!")), QStringLiteral("Нет инициализации I2C!"));
    for (int status : {-1, 0, 17, 29, 31})
        EXPECT_EQ(OpenStatusText(status, QStringLiteral("x")), QStringLiteral(" Unknown Error ")) << status;
}

// Under batch control no box may open: the text becomes a line of the batch log.
using OpenInstrumentBatch = ConnectionGlobals;
TEST_F(OpenInstrumentBatch, WritesTheLogInsteadOfABox) {
    ConnectionKind = 1;
    TempProgramDir folder;
    SimConfig config;
    config.nodes.clear();
    SimRig rig(config);
    ConnectionPort = &rig.Port;
    int boxes = 0;
    SetMessageBoxHandler([&](const MessageRequest &) {
        ++boxes;
        return int(IdOk);
    });
    {
        // The log is read inside this block while the batch object still exists.
        TPackageWork batch(folder.path(QStringLiteral("R9.LST")));
        EXPECT_EQ(OpenInstrument(Description), 1);
        QFile log(BatchLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(
            FromCp1251(log.readAll()).contains(QStringLiteral("Trova R-9 недоступен или отсутствует в системе")));
    }
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(DspIo, nullptr);
    SetMessageBoxHandler({});
    ConnectionPort = nullptr;
}

using OpenDeviceDemo = ConnectionGlobals;
TEST_F(OpenDeviceDemo, StartsTheEmulator) {
    ConnectionKind = 0;
    TEmulator *attached = nullptr;
    SetLinkEventHooks({{}, [&](TEmulator &emulator) { attached = &emulator; }});
    // Demonstration mode opens no link (DspIo stays null), but the connection still counts as open
    // and beeps twice as a real open does.
    EXPECT_EQ(OpenDevice(QStringLiteral("Trova R-9")), 0);
    ASSERT_NE(Emulator, nullptr);
    EXPECT_EQ(attached, Emulator);
    EXPECT_TRUE(Emulator->Running());
    EXPECT_EQ(DspIo, nullptr);
    EXPECT_TRUE(ConnectionOpen());
    EXPECT_EQ(view.beeps, 2);
    delete Emulator;
    // The test deletes the emulator itself and clears the global, so later tests start without
    // one.
    Emulator = nullptr;
    SetLinkEventHooks({});
}

} // namespace
