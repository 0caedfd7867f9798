#include "storage/LegacyConfiguration.h"
#include "support/PackedValue.h"

#include "SnapshotTestState.h"
#include "platform/MessageService.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/RunLoan.h"
#include "storage/SettingsSnapshot.h"
#include "storage/SettingsSnapshotApply.h"

#include <QBuffer>

#include <cstddef>
#include <cstring>

namespace {

// The start of the layout block in the legacy fixtures: the program-settings image pattern.
QByteArray LayoutStart() {
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(uint8_t(i * 13 + 5));
    return b;
}

class LegacyConfiguration : public SnapshotTestState {
protected:
    void SetUp() override {
        SnapshotTestState::SetUp();
        savedVersion_ = ProgramVersionText;
        savedServices_ = SnapshotServices();
        SnapshotServices() = {};
        SnapshotServices().MaskDir = [] { return SnapshotMaskFolder; };
        ProgramVersionText = QStringLiteral("V6.11");
        ConnectionKind = 1; // no link object: nothing is issued
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages_ << request.text;
            return int(IdOk);
        });
        WritableDeviceSettings() = DefaultDeviceSettings();
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetBatchMessageSink({});
        SnapshotServices() = savedServices_;
        ProgramVersionText = savedVersion_;
        SnapshotTestState::TearDown();
    }

    // Both steps of a legacy load over the file's bytes; the stream's position after them.
    bool Load(QByteArray bytes, qint64 *position = nullptr) {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        QByteArray version;
        const bool loaded = ReadLegacyVersion(stream, QStringLiteral("old.cfg"), version) &&
                            ApplyLegacySnapshot(stream, QStringLiteral("old.cfg"), version);
        if (position)
            *position = stream.pos();
        return loaded;
    }

    QStringList messages_;

private:
    QString savedVersion_;
    TSnapshotServices savedServices_;
};

QByteArray WithVersion(QByteArray file, const char *version) {
    QByteArray v(version);
    v.resize(VersionTextSize, '\0');
    file.replace(0, VersionTextSize, v);
    return file;
}

// The gate before the snapshot: what the version text alone decides.
TEST_F(LegacyConfiguration, VersionsOutsideTheReadableRangeAreRefusedAndChangeNothing) {
    const QByteArray file = ReadFixture(QStringLiteral("legacy_v611.cfg"));
    struct Case {
        const char *Version;
        bool Accepted;
    };
    const TDeviceSettings before = *DeviceSettings;
    for (const Case &c : {Case{"V3.04", false}, Case{"V3.99", false}, Case{"V4.00", true}, Case{"V6.11", true},
                          Case{"V6.12", false}, Case{"V7.00", false}, Case{"", false}}) {
        SCOPED_TRACE(c.Version);
        messages_.clear();
        QByteArray bytes = WithVersion(file, c.Version);
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        QByteArray version;
        EXPECT_EQ(ReadLegacyVersion(stream, QStringLiteral("old.cfg"), version), c.Accepted);
        EXPECT_EQ(messages_.size(), c.Accepted ? 0 : 1);
        EXPECT_EQ(stream.pos(), VersionTextSize);
    }
    EXPECT_EQ(std::memcmp(&before, DeviceSettings, sizeof before), 0);
}

TEST_F(LegacyConfiguration, TheRefusalNamesTheFileAndBothVersions) {
    QByteArray version("V7.00");
    version.resize(VersionTextSize, '\0');
    EXPECT_EQ(
        LegacyVersionMessage(QStringLiteral("C:\\cfg\\old.cfg"), version),
        QStringLiteral("Версия файла конфигурации:\nC:\\cfg\\old.cfg:   [V7.00]\nне совпадает с версией программы "
                       "R9:   [V6.11]\n\nДля конвертации файла конфигурации\nнеобходимо использовать программу "
                       "R-9 версии [3.xx]\nДля этого загрузите конфигурацию в программе R-9 версии "
                       "[3.хх]\nи сохраните еще раз под тем же именем."));
}

TEST_F(LegacyConfiguration, InBatchModeARefusalEndsTheBatchWithMinusFive) {
    int code = 0;
    SetBatchMessageSink([&](const MessageRequest &request) {
        code = request.batchCode;
        return int(IdOk);
    });
    EXPECT_FALSE(Load(WithVersion(ReadFixture(QStringLiteral("legacy_v611.cfg")), "V3.00")));
    EXPECT_EQ(code, -5);
    EXPECT_TRUE(messages_.isEmpty());
}

// The file this program's writer makes, and an older one that is migrated; both leave the stream on the
// layout block.
// A configuration loaded while a master run has lent the averaging interval puts the file's interval in
// force as the user's: the run's end gives nothing back over it.
TEST_F(LegacyConfiguration, ALoadDuringAMasterRunKeepsTheFilesAveragingInterval) {
    SetFixedState();
    QByteArray file = ReadFixture(QStringLiteral("legacy_v611.cfg"));
    const int32_t filesInterval = 25;
    std::memcpy(file.data() + VersionTextSize + offsetof(TDeviceSettings, AveragingInterval), &filesInterval,
                sizeof filesInterval);
    WritableDeviceSettings().AveragingInterval = 40;
    LayForRun(LoanRun::FrequencyMaster, [](TDeviceSettings &laid) { laid.AveragingInterval = 0; });
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), filesInterval);
    TDeviceSettings saved = *DeviceSettings;
    PutUsersBackUnderRuns(saved);
    EXPECT_EQ(ValueOf(saved.AveragingInterval), filesInterval);
    EXPECT_FALSE(GiveBackRunLoan(LoanRun::FrequencyMaster).Record);
    EXPECT_EQ(ValueOf(DeviceSettings->AveragingInterval), filesInterval);
}

TEST_F(LegacyConfiguration, AReadFileLeavesTheStreamAtTheLayoutBlock) {
    for (const char *name : {"legacy_v611.cfg", "legacy_v604.cfg"}) {
        SCOPED_TRACE(name);
        SetFixedState(); // the text-norm rows the fixtures were written with
        WritableDeviceSettings() = DefaultDeviceSettings();
        const QByteArray file = ReadFixture(QString::fromLatin1(name));
        qint64 position = 0;
        ASSERT_TRUE(Load(file, &position));
        EXPECT_EQ(file.mid(position, 256), LayoutStart());
        EXPECT_EQ(position + 256 + 2, file.size());
    }
    // The older image: the selective block's last eight bytes were missing and are zero, the SYNC fields
    // behind them moved up. A cable of no length is in force as the shortest the page offers, the pattern's
    // edge mode (-7) as the first.
    const QByteArray old = ReadFixture(QStringLiteral("legacy_v604.cfg")).mid(VersionTextSize);
    const auto *live = reinterpret_cast<const char *>(DeviceSettings.get());
    EXPECT_EQ(QByteArray(live + 12184, 4), QByteArray(4, '\0'));
    EXPECT_FLOAT_EQ(ValueOf(DeviceSettings->Mirvak.CableLength), 1);
    EXPECT_EQ(old[12184], char(-7));
    EXPECT_EQ(ValueOf(DeviceSettings->SyncEdgeMode), 0);
    EXPECT_EQ(QByteArray(live + 12193, 19), old.mid(12185, 19));
}

TEST_F(LegacyConfiguration, DuringPlaybackOnlyTheMeterViewIsTaken) {
    SetFixedState();
    WritableDeviceSettings() = DefaultDeviceSettings();
    const TDeviceSettings before = *DeviceSettings;
    PlaybackOn = true;
    const bool loaded = Load(ReadFixture(QStringLiteral("legacy_v611.cfg")));
    PlaybackOn = false;
    ASSERT_TRUE(loaded);
    const auto *bytes = reinterpret_cast<const uint8_t *>(DeviceSettings.get());
    for (std::size_t i = offsetof(TDeviceSettings, AfcRef); i < offsetof(TDeviceSettings, MeterImpedance); ++i)
        EXPECT_EQ(bytes[i], ImageByte(i));
    // The pattern's velocity is a tiny negative number, in force as the slowest the meter page offers.
    EXPECT_FLOAT_EQ(ValueOf(DeviceSettings->CableVelocity), 1);
    EXPECT_EQ(ValueOf(DeviceSettings->ConnectionType), ValueOf(before.ConnectionType));
    EXPECT_EQ(ValueOf(DeviceSettings->Sin.F1), ValueOf(before.Sin.F1));
}

TEST_F(LegacyConfiguration, ADamagedSnapshotIsReportedAndChangesNothing) {
    const QByteArray file = ReadFixture(QStringLiteral("legacy_v611.cfg")).left(15000);
    const TDeviceSettings before = *DeviceSettings;
    EXPECT_FALSE(Load(file));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.first().startsWith(QStringLiteral("old.cfg:\nСнимок настроек повреждён")));
    EXPECT_EQ(std::memcmp(&before, DeviceSettings, sizeof before), 0);
}

} // namespace
