/*
 * Tests TFT_SPI, which reaches I2C chips through a USB bridge's channel A, against a simulated
 * instrument. Each write call to the port is recorded and compared with hand-assembled bytes.
 * Faults and reply timing come from SimConfig or SimBridgeFaults, and a VirtualClock measures the
 * waits in ticks. A register write ends with the Checked() group of an INT poll, a status request
 * and a one-byte clock-in. Further cases cover the LastError texts, the Busy refusal of nested
 * calls, bus BC selection, the power-reading timer, ShowI2CError through the global FtSpi, and
 * CheckBoardIds.
 */
#include "SpiTestRig.h"

#include "link/PowerReadings.h"

#include <QCoreApplication>
#include <QTimer>

#include <string>

namespace {

// Hand-assembled channel-A traffic of the register channel, one element per write call.
const Bytes IntPoll = {0x81, 0x87};
const Bytes StatusRequest = {0x80, 0x13, 0xDB, 0x10, 0x02, 0x00, 0x21, 0x04, 0x00, 0x87};
const Bytes ClockOneByteIn = {0x20, 0x00, 0x00, 0x80, 0x1B, 0xDB, 0x87};

// The closing group while bus BC is off; with BC selected the GPIO bytes differ, so
// LeavingSwitchesTheBoardsOff writes that group out in full.
std::vector<Bytes> Checked() {
    return {IntPoll, StatusRequest, ClockOneByteIn};
}

// Flattens groups of write calls into one ordered list, so expected traffic can be built from the
// named pieces.
std::vector<Bytes> Join(std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> all;
    for (const std::vector<Bytes> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Error-text head for device 0x5D, printed in decimal as 93, and register 0; each failure appends
// a reason and, in most cases, a ResultI2C line.
const QString Base = QStringLiteral(u"Ошибка на интерфейсе I2C\r\nDevAddress = 93\r\nRegAddress = 0");

} // namespace

TEST(FtSpi, ConstructionSetsTheClockAndResetsTheBridge) {
    VirtualClock clock{500};
    auto instrument = InstrumentOnTicks(SpiRig::NoDelay());
    TappedPort port(instrument);
    UsbHandle a = 0;
    ASSERT_EQ(port.OpenByLocation(0x3011, a), UsbOk);
    ASSERT_EQ(port.SetBitMode(a, 0, UsbBitModeMpsse), UsbOk);
    // The constructor's waits are measured from here: at least 200 ticks pass before it returns.
    const std::uint32_t start = GetTickCount();
    {
        TFT_SPI spi(a, &port);
        EXPECT_TRUE(spi.Initialised());
        EXPECT_EQ(spi.Busy, 0);
        EXPECT_GE(TicksSince(start), 200u);
        const std::vector<Bytes> expected = {
            {0x86, 0x06, 0x00, 0x85, 0x80, 0x00, 0xDB, 0x87},
            {0x80, 0x13, 0xDB, 0x87},
            {0x82, 0x00, 0x07, 0x87},
            {0x80, 0x13, 0xDB, 0x10, 0x02, 0x00, 0x20, 0x02, 0x0A, 0x80, 0x1B, 0xDB, 0x87},
            {0x80, 0x13, 0xDB, 0x10, 0x02, 0x00, 0x20, 0x03, 0xFF, 0x80, 0x1B, 0xDB, 0x87},
        };
        EXPECT_EQ(port.writes, expected);
        EXPECT_EQ(instrument->BridgeRegister(2), 10);
        EXPECT_EQ(instrument->BridgeRegister(3), 255);
        // Cleared inside the scope, so what remains after the brace is only the destructor's
        // traffic.
        port.writes.clear();
    }
    // Leaving: high GPIO byte 0, then the main board's register 0 := 0.
    ASSERT_GE(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], (Bytes{0x82, 0x00, 0x07, 0x87}));
    EXPECT_EQ(port.writes[1],
              (Bytes{0x80, 0x13, 0xDB, 0x10, 0x04, 0x00, 0x00, 0x02, 0xBA, 0x00, 0x00, 0x80, 0x1B, 0xDB, 0x87}));

    // A channel that takes no writes: construction reports it.
    UsbHandle b = 0;
    SimConfig failing = SpiRig::NoDelay();
    // With every write on channel A failing, construction still returns and reports the failure
    // through Initialised.
    failing.failing = {SimCall::WriteA};
    TappedPort broken(InstrumentOnTicks(failing));
    ASSERT_EQ(broken.OpenByLocation(0x3011, b), UsbOk);
    EXPECT_FALSE(TFT_SPI(b, &broken).Initialised());
}

// The bridge's replies may reach the port a byte at a time.
TEST(FtSpi, RepliesInPieces) {
    SimConfig config = SpiRig::NoDelay();
    // replyPieceA = 1 hands the bridge's reply over one byte per read, yet ReadRegs still gets
    // both values.
    config.replyPieceA = 1;
    SpiRig rig(config);
    std::int32_t out[2] = {};
    ASSERT_TRUE(rig.spi->ReadRegs(37, 0x5D, 2, out)) << rig.spi->LastError.toStdString();
    EXPECT_EQ(out[0], 0x62);
    EXPECT_EQ(out[1], 11);
}

TEST(FtSpi, WriteRegGoldenBytes) {
    SpiRig rig;
    ASSERT_TRUE(rig.spi->WriteReg(0, 0x5D, 64));
    const std::vector<Bytes> expected = Join({
        {{0x80, 0x13, 0xDB, 0x10, 0x04, 0x00, 0x00, 0x02, 0xBA, 0x00, 0x40, 0x80, 0x1B, 0xDB, 0x87}},
        Checked(),
    });
    // The whole list is compared, so any extra, missing or reordered write call fails the test.
    EXPECT_EQ(rig.port.writes, expected);
    EXPECT_EQ(rig.instrument->ChipRegister(0x5D, 0), 64);
    EXPECT_EQ(rig.spi->LastResult, 0);
    EXPECT_TRUE(rig.spi->LastError.isEmpty());
    EXPECT_EQ(rig.spi->Busy, 0);
}

TEST(FtSpi, ReadRegsGoldenBytes) {
    SpiRig rig;
    std::int32_t out[2] = {-1, -1};
    ASSERT_TRUE(rig.spi->ReadRegs(37, 0x5D, 2, out));
    EXPECT_EQ(out[0], 0x62);
    EXPECT_EQ(out[1], 11);
    // The read goes out as several request groups, some closed by Checked(); the expected list
    // holds them in the order they are written.
    const std::vector<Bytes> expected = Join({
        {{0x80, 0x13, 0xDB, 0x10, 0x03, 0x00, 0x00, 0x01, 0xBA, 0x25, 0x80, 0x1B, 0xDB, 0x87}},
        Checked(),
        {{0x80, 0x13, 0xDB, 0x10, 0x02, 0x00, 0x01, 0x02, 0xBB, 0x80, 0x1B, 0xDB, 0x87}},
        Checked(),
        {{0x80, 0x13, 0xDB, 0x10, 0x02, 0x00, 0x21, 0x06, 0x00, 0x87}, ClockOneByteIn},
        {{0x80, 0x13, 0xDB, 0x10, 0x01, 0x00, 0x06, 0x00, 0x87}, {0x20, 0x01, 0x00, 0x80, 0x1B, 0xDB, 0x87}},
        Checked(),
    });
    EXPECT_EQ(rig.port.writes, expected);

    // Bytes above 127 stay positive, and the BC bus select rides on every GPIO write while it is on.
    rig.instrument->SetChipRegister(0x61, 20, 0xE2);
    ASSERT_TRUE(rig.spi->SelectBusBC(true));
    // BusBC holds 0x40 while the bus is selected, and it is added to the GPIO bytes: 0x13 and 0x1B
    // become 0x53 and 0x5B in the next request.
    EXPECT_EQ(rig.spi->BusBC, 0x40);
    rig.port.writes.clear();
    std::int32_t temp[1] = {0};
    ASSERT_TRUE(rig.spi->ReadRegs(20, 0x61, 1, temp));
    // out holds int32 values, so 0xE2 reads back as 226, not as a negative byte.
    EXPECT_EQ(temp[0], 0xE2);
    EXPECT_EQ(rig.port.writes[0],
              (Bytes{0x80, 0x53, 0xDB, 0x10, 0x03, 0x00, 0x00, 0x01, 0xC2, 0x14, 0x80, 0x5B, 0xDB, 0x87}));
}

TEST(FtSpi, SelectBusBcWritesTheDeselectedLinesAndSettles) {
    SpiRig rig;
    const std::uint32_t start = GetTickCount();
    ASSERT_TRUE(rig.spi->SelectBusBC(true));
    // Selecting the bus waits at least 700 ticks to settle; both calls write only the GPIO lines,
    // first with 0x40 and then without.
    EXPECT_GE(TicksSince(start), 700u);
    ASSERT_TRUE(rig.spi->SelectBusBC(false));
    EXPECT_EQ(rig.spi->BusBC, 0);
    EXPECT_EQ(rig.port.writes, (std::vector<Bytes>{{0x80, 0x5B, 0xDB, 0x87}, {0x80, 0x1B, 0xDB, 0x87}}));
    // The BC chip is out of reach again.
    std::int32_t out[1] = {0};
    EXPECT_FALSE(rig.spi->ReadRegs(37, 0x61, 1, out));
    EXPECT_EQ(rig.spi->LastResult, 1);
}

TEST(FtSpi, StatusCodesAndTheirTexts) {
    struct Case {
        SimForcedStatus forced;
        std::uint8_t result;
        const char16_t *text; // null: success
    };
    // With {3, 100} the first read and 99 retries are busy and the 100th retry clears, so the
    // write succeeds; 101 busy reads outlast all 100 retries and fail with 3.
    const Case cases[] = {
        {{1, 0}, 1, u"\r\nУстройство не найдено. Нет ACK."},
        {{2, 0}, 2, u"\r\nРегистр не найден. Нет ACK."},
        {{3, 101}, 3, u"\r\nI2C занят.Исполняется транзакция."},
        {{8, 101}, 8, u"\r\nТранзакция I2C прекращена по таймауту."},
        {{9, 0}, 9, u"\r\nОшибка данных."},
        {{10, 0}, 10, u"\r\nI2C SCL = Low таймаут по I2CTO2."},
        {{11, 0}, 11, u"\r\nI2C шина не освобождена.Возможно FREN = 0."},
        {{5, 0}, 5, u"\r\nНедокументированный статус."},
        {{15, 0}, 15, u"\r\nНедокументированный статус."},
        {{3, 100}, 0, nullptr}, // busy for the first read and 99 of the 100 retries
        {{8, 3}, 0, nullptr},
    };
    for (const Case &c : cases) {
        // Trace key is status x 1000 + reads, e.g. 3101 for status 3 forced on 101 reads.
        SCOPED_TRACE(int(c.forced.status) * 1000 + int(c.forced.reads));
        SimBridgeFaults faults;
        faults.statuses = {c.forced};
        SpiRig rig(SpiRig::WithFaults(faults));
        const std::uint32_t start = GetTickCount();
        EXPECT_EQ(rig.spi->WriteReg(0, 0x5D, 1), c.text == nullptr);
        EXPECT_EQ(rig.spi->LastResult, c.result);
        // Base, the status line, then "\r\nResultI2C = " with the code; a success leaves LastError
        // empty.
        const QString expected =
            c.text ? Base + QString::fromUtf16(c.text) + QStringLiteral("\r\nResultI2C = ") + QString::number(c.result)
                   : QString();
        EXPECT_EQ(rig.spi->LastError, expected);
        // Busy and time-out are asked again every 10 ms, at most 100 times.
        if (c.forced.reads > 0) {
            // Each retry costs 10 ticks and at most 100 are made: 3 forced reads cost 30 ticks,
            // while 100 or 101 cost 1000.
            EXPECT_EQ(TicksSince(start), std::min<std::uint32_t>(c.forced.reads, 100) * 10);
        }
    }
}

TEST(FtSpi, ChipsThatDoNotAnswer) {
    SpiRig rig;
    std::int32_t out[2] = {7, 7};
    // Device 0x61 answers only while bus BC is selected: result 1, the address printed as 97, and
    // out keeps its values.
    EXPECT_FALSE(rig.spi->ReadRegs(37, 0x61, 2, out)); // BC bus not selected
    EXPECT_EQ(rig.spi->LastResult, 1);
    EXPECT_EQ(rig.spi->LastError, QStringLiteral(u"Ошибка на интерфейсе I2C\r\nDevAddress = 97\r\nRegAddress = 37"
                                                 u"\r\nУстройство не найдено. Нет ACK.\r\nResultI2C = 1"));
    EXPECT_EQ(out[0], 7);                          // untouched
    // Register 200 lies past the simulated chip's registers, which gives 2.
    EXPECT_FALSE(rig.spi->WriteReg(200, 0x5D, 0)); // past the chip's registers
    EXPECT_EQ(rig.spi->LastResult, 2);
    EXPECT_TRUE(rig.spi->WriteReg(1, 0x5D, 0)); // a success empties the text
    EXPECT_TRUE(rig.spi->LastError.isEmpty());
}

TEST(FtSpi, StuckIntGivesUpAfterFiveSeconds) {
    SimBridgeFaults faults;
    faults.stuckInt = true;
    SpiRig rig(SpiRig::WithFaults(faults));
    const std::uint32_t start = GetTickCount();
    EXPECT_FALSE(rig.spi->WriteReg(0, 0x5D, 64));
    const std::uint32_t spent = TicksSince(start);
    // INT never clears: the wait gives up after 5000 ticks, at most 5010, sets IntTimeout and
    // fails with 255.
    EXPECT_GE(spent, 5000u);
    EXPECT_LE(spent, 5010u);
    EXPECT_EQ(rig.spi->IntTimeout, 1);
    EXPECT_EQ(rig.spi->LastResult, 255);
    EXPECT_EQ(rig.spi->LastError,
              Base + QStringLiteral(u"\r\nСигнал INT на SPI = 1") + QStringLiteral("\r\nResultI2C = 255"));
    // Polls sleep a millisecond each: about one poll per millisecond, not a busy spin.
    EXPECT_NEAR(double(rig.port.writes.size()), 5001.0, 5.0);
}

TEST(FtSpi, IntIsPolledAboutOnceAMillisecond) {
    // INT clears after 30 ticks: it is polled at 0 and after each of the 30 one-tick sleeps, 31
    // polls in all, and WriteReg takes exactly 30 ticks.
    SpiRig rig(SpiRig::WithFaults(SimBridgeFaults(), 30));
    const std::uint32_t start = GetTickCount();
    ASSERT_TRUE(rig.spi->WriteReg(0, 0x5D, 64));
    EXPECT_EQ(TicksSince(start), 30u);
    EXPECT_EQ(std::count(rig.port.writes.begin(), rig.port.writes.end(), IntPoll), 31);
}

TEST(FtSpi, DriverFailuresAreReported) {
    // Reads of channel A fail: no INT reply.
    SimConfig config = SpiRig::NoDelay();
    // Every read on channel A fails, so no INT reply comes; the text carries the USB status and
    // ResultI2C 255.
    config.failing = {SimCall::ReadA};
    SpiRig failing(config);
    EXPECT_FALSE(failing.spi->WriteReg(0, 0x5D, 64));
    EXPECT_EQ(failing.spi->LastError,
              Base + QStringLiteral(u"\r\nОшибка USB = 4") + QStringLiteral("\r\nResultI2C = 255"));
}

TEST(FtSpi, ByteCountOfTheBridgeIsBounded) {
    struct Case {
        int skew;
        bool ok;
        const char16_t *text;
    };
    const Case cases[] = {
        {-1, false, u"\r\nПринято байт: 1 из 2."},
        {-2, false, u"\r\nПринято байт: 0 из 2."},
        {+3, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.skew);
        SimBridgeFaults faults;
        // rxCountSkew shifts the byte count the bridge reports. Fewer than asked fails with 255,
        // naming the count received. More than asked succeeds, and the surplus is thrown away, as
        // the following read of register 75 shows.
        faults.rxCountSkew = c.skew;
        SpiRig rig(SpiRig::WithFaults(faults));
        std::int32_t out[2] = {-1, -1};
        EXPECT_EQ(rig.spi->ReadRegs(37, 0x5D, 2, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out[0], 0x62);
            EXPECT_EQ(out[1], 11);
            // Nothing of the surplus is left to spoil the next answer.
            std::int32_t battery[2] = {0, 0};
            ASSERT_TRUE(rig.spi->ReadRegs(75, 0x5D, 2, battery));
            EXPECT_EQ(battery[0], 0x60);
            EXPECT_EQ(battery[1], 85);
        } else {
            EXPECT_EQ(out[0], -1);
            EXPECT_EQ(rig.spi->LastError,
                      QStringLiteral(u"Ошибка на интерфейсе I2C\r\nDevAddress = 93\r\nRegAddress = 37") +
                          QString::fromUtf16(c.text) + QStringLiteral("\r\nResultI2C = 255"));
        }
    }
    SpiRig rig;
    std::int32_t out[65] = {};
    // Counts 1 to 64 are accepted; 65 and 0 are refused before anything is written.
    EXPECT_FALSE(rig.spi->ReadRegs(0, 0x5D, 65, out));
    EXPECT_FALSE(rig.spi->ReadRegs(0, 0x5D, 0, out));
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.spi->ReadRegs(0, 0x5D, 64, out));
}

// A caller that arrives while a transaction waits (a timer, say) is refused at once: it writes nothing,
// the running transaction goes on unchanged, and nothing hangs.
TEST(FtSpi, ACallDuringATransactionNeitherInterleavesNorHangs) {
    SpiRig plain;
    std::int32_t expectedOut[2] = {};
    ASSERT_TRUE(plain.spi->ReadRegs(37, 0x5D, 2, expectedOut));
    // The same read on an undisturbed rig gives the reference traffic and values.
    const std::vector<Bytes> alone = plain.port.writes;

    SpiRig rig;
    // Sets the power timer's alternation to its start, so the end of the test knows which group
    // the next tick reads.
    RestartPowerReadings();
    int nested = 0;
    std::vector<QString> nestedErrors;
    // Runs before every write; it acts only with three writes recorded, before the fourth. Every
    // nested call is refused without writing, so it acts once.
    rig.port.beforeWrite = [&] {
        if (rig.port.writes.size() != 3)
            return;
        ++nested;
        const std::size_t before = rig.port.writes.size();
        std::int32_t out[2] = {-5, -5};
        EXPECT_FALSE(rig.spi->ReadRegs(75, 0x5D, 2, out));
        EXPECT_EQ(out[0], -5);
        nestedErrors.push_back(rig.spi->LastError);
        EXPECT_FALSE(rig.spi->WriteReg(0, 0x5D, 1));
        EXPECT_FALSE(rig.spi->SelectBusBC(true));
        EXPECT_EQ(rig.spi->BusBC, 0);
        ReadC9A9Status(); // the power timer skips its tick
        ReadBCStatus();
        EXPECT_EQ(rig.port.writes.size(), before);
    };
    std::int32_t out[2] = {};
    ASSERT_TRUE(rig.spi->ReadRegs(37, 0x5D, 2, out));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(out[0], expectedOut[0]);
    EXPECT_EQ(out[1], expectedOut[1]);
    EXPECT_EQ(rig.port.writes, alone);
    EXPECT_TRUE(rig.spi->LastError.isEmpty());
    EXPECT_EQ(rig.spi->Busy, 0);
    ASSERT_EQ(nestedErrors.size(), 1u);
    // The nested refusal has the busy text but no ResultI2C line.
    EXPECT_EQ(nestedErrors[0], QStringLiteral(u"Ошибка на интерфейсе I2C\r\nDevAddress = 93\r\nRegAddress = 75"
                                              u"\r\nI2C занят.Исполняется транзакция."));
    EXPECT_TRUE(rig.boxes.empty()); // the skipped power tick shows nothing

    // The skipped tick did not advance the alternation: the next one reads the battery group.
    rig.port.beforeWrite = nullptr;
    const std::size_t transfers = rig.instrument->I2cTransfers().size();
    ReadC9A9Status();
    const std::vector<SimI2cTransfer> after = rig.instrument->I2cTransfers();
    ASSERT_GT(after.size(), transfers);
    EXPECT_EQ(after[transfers].bytes, (Bytes{75}));
}

// While a transaction waits for the bridge, posted work (the windows' painting goes the same way) is
// served; a register read that a timer starts meanwhile runs after the transaction, not inside it.
TEST(FtSpi, WaitsServeTheWindowsAndATimersReadRunsAfterTheTransaction) {
    SpiRig rig(SpiRig::WithFaults(SimBridgeFaults(), 30));
    std::vector<std::string> log;
    std::int32_t out[2] = {};
    // The posted call and the timer end with the test: neither runs in a later one.
    QObject scope;
    QMetaObject::invokeMethod(
        &scope, [&] { log.push_back(rig.spi->Busy ? "served while busy" : "served after"); }, Qt::QueuedConnection);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        log.push_back(rig.spi->Busy ? "timer while busy" : "timer after");
        log.push_back(rig.spi->ReadRegs(37, 0x5D, 2, out) ? "read" : "refused");
    });
    // A zero-interval timer is due at once, yet it does not fire during WriteReg's 30-tick wait,
    // while the posted call does. The timer runs when WaitUntil serves events afterwards, finds
    // Busy at 0 and reads.
    timer.start(0);
    ASSERT_TRUE(rig.spi->WriteReg(0, 0x5D, 64));
    EXPECT_EQ(log, std::vector<std::string>{"served while busy"});
    ASSERT_TRUE(WaitUntil([&] { return log.size() >= 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"served while busy", "timer after", "read"}));
    EXPECT_EQ(out[0], 0x62);
}

TEST(FtSpi, ShowI2CErrorShowsTheLastErrorOnce) {
    SpiRig rig;
    // With no failure yet nothing is shown; after a failed read, LastError appears once in a
    // warning box.
    ShowI2CError();
    EXPECT_TRUE(rig.boxes.empty()); // nothing failed
    std::int32_t out[1] = {};
    EXPECT_FALSE(rig.spi->ReadRegs(37, 0x61, 1, out));
    ShowI2CError();
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(rig.boxes[0].text, rig.spi->LastError);
    EXPECT_EQ(rig.boxes[0].caption, QStringLiteral(u"Ошибка!"));
    EXPECT_EQ(rig.boxes[0].icon, MsgIcon::Warning);

    // In batch mode the text goes to the batch log instead of a box.
    std::vector<QString> log;
    // While a batch sink is set the text goes to it, answered with IdOk, and no box is added; the
    // sink is cleared right after.
    SetBatchMessageSink([&](const MessageRequest &request) {
        log.push_back(request.text);
        return int(IdOk);
    });
    ShowI2CError();
    SetBatchMessageSink({});
    EXPECT_EQ(rig.boxes.size(), 1u);
    EXPECT_EQ(log, std::vector<QString>{rig.spi->LastError});

    // With the global FtSpi null there is nothing to report, and no box appears.
    FtSpi = nullptr;
    ShowI2CError();
    EXPECT_EQ(rig.boxes.size(), 1u);
}

TEST(FtSpi, LeavingSwitchesTheBoardsOff) {
    SpiRig rig;
    ASSERT_TRUE(rig.spi->WriteReg(0, 0x5D, 64));
    ASSERT_TRUE(rig.spi->SelectBusBC(true));
    ASSERT_TRUE(rig.spi->WriteReg(40, 0x61, 3));
    // The global is cleared before the instance goes, and the log is emptied so only the
    // destructor's traffic is compared.
    FtSpi = nullptr;
    rig.port.writes.clear();
    rig.spi.reset();
    EXPECT_EQ(rig.instrument->ChipRegister(0x61, 40), 0);
    EXPECT_EQ(rig.instrument->ChipRegister(0x5D, 0), 0);
    // In order: high GPIO byte 0, BC register 40 while the bus is still selected, bus off, main register 0.
    const std::vector<Bytes> expected = Join({
        {{0x82, 0x00, 0x07, 0x87}},
        {{0x80, 0x53, 0xDB, 0x10, 0x04, 0x00, 0x00, 0x02, 0xC2, 0x28, 0x00, 0x80, 0x5B, 0xDB, 0x87}},
        {IntPoll,
         {0x80, 0x53, 0xDB, 0x10, 0x02, 0x00, 0x21, 0x04, 0x00, 0x87},
         {0x20, 0x00, 0x00, 0x80, 0x5B, 0xDB, 0x87}},
        {{0x80, 0x1B, 0xDB, 0x87}},
        {{0x80, 0x13, 0xDB, 0x10, 0x04, 0x00, 0x00, 0x02, 0xBA, 0x00, 0x00, 0x80, 0x1B, 0xDB, 0x87}},
        Checked(),
    });
    EXPECT_EQ(rig.port.writes, expected);
}

TEST(FtSpi, BoardCheck) {
    struct Case {
        const char *what;
        std::uint8_t main[2];
        std::uint8_t bc[2];
        bool service;
        bool result;
        const char16_t *text;
        bool bcRead;
    };
    // Versions are (first & 15) x 100 + second: {0x62, 11} gives 211 and {0x71, 5} gives 105. The
    // identifier compared is the high four bits, 6 for the main board and 7 for BC, shown as Val
    // in the text.
    const Case cases[] = {
        {"both right", {0x62, 11}, {0x71, 5}, false, true, u"", true},
        {"main board 5", {0x52, 11}, {0x71, 5}, false, false, u"Не совпадает ID C9-A9 (Val=5)", false},
        {"main board 5, service", {0x52, 11}, {0x71, 5}, true, true, u"Не совпадает ID C9-A9 (Val=5)", true},
        {"BC board 8", {0x62, 11}, {0x83, 0}, false, false, u"Не совпадает ID BC (Val=8)", true},
        {"BC board 8, service", {0x62, 11}, {0x83, 0}, true, true, u"Не совпадает ID BC (Val=8)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimConfig config = SpiRig::NoDelay();
        std::copy_n(c.main, 2, config.mainBoardIdent);
        std::copy_n(c.bc, 2, config.bcBoardIdent);
        SpiRig rig(config);
        // Set to 1 first, to show that CheckBoardIds resets it to 0.
        BcStatus = 1;
        QString text;
        BoardVersions versions{1, 2};
        const std::uint32_t start = GetTickCount();
        EXPECT_EQ(CheckBoardIds(text, c.service, versions), c.result);
        EXPECT_EQ(text, QString::fromUtf16(c.text));
        EXPECT_EQ(BcStatus, 0);
        EXPECT_EQ(versions.mainBoard, (c.main[0] & 15) * 100 + c.main[1]);
        EXPECT_EQ(versions.bcBoard, c.bcRead ? (c.bc[0] & 15) * 100 + c.bc[1] : 2);
        EXPECT_EQ(rig.spi->BusBC, 0);
        // Reading the BC board selects and deselects bus BC, at least 1400 ticks; a main-board
        // mismatch outside service mode returns before that and leaves bcBoard at 2.
        EXPECT_EQ(TicksSince(start) >= 1400, c.bcRead);
        EXPECT_TRUE(rig.boxes.empty());
    }

    // An unreadable board shows its error and counts as identifier 0, its version untouched.
    SimBridgeFaults faults;
    // Forced statuses 0, then 1: the main-board read fails, its error box is shown, the identifier
    // counts as 0 and mainBoard keeps its 1.
    faults.statuses = {{0, 0}, {1, 0}};
    SpiRig rig(SpiRig::WithFaults(faults));
    QString text;
    BoardVersions versions{1, 2};
    EXPECT_FALSE(CheckBoardIds(text, false, versions));
    EXPECT_EQ(text, QStringLiteral(u"Не совпадает ID C9-A9 (Val=0)"));
    EXPECT_EQ(versions.mainBoard, 1);
    ASSERT_EQ(rig.boxes.size(), 1u);
    EXPECT_TRUE(rig.boxes[0].text.contains(QStringLiteral(u"Устройство не найдено")));
}
