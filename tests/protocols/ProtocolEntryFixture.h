#pragma once

#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/MessageService.h"
#include "protocols/Form_cmt.h"
#include "protocols/PackageWork.h"
#include "protocols/ProtocolEntry.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"
#include "settings/remote/RemoteParamRecords.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

#include "state/DeviceSettingsInForce.h"
#include "support/TempProgramDir.h"
#include "support/TestScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// 15.03.2013 at the given time of day.
inline TDateTime March15(int hour, int minute, int second) {
    return EncodeDate(2013, 3, 15) + EncodeTime(hour, minute, second, 0);
}

// A results block written byte by byte as the snapshot lays it out: a header of the given kind and time,
// a connection type 3 and a SIN generator, and count rows whose row 0 (quality) holds quality and row 1
// (compliance) the verdict.
class ResultsBlock {
public:
    template <typename T> ResultsBlock &Put(T value) {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Bytes.insert(Bytes.end(), std::begin(bytes), std::end(bytes));
        return *this;
    }
    ResultsBlock(TDateTime time, int kind, int count, float quality = 12.5f, uint8_t verdict = 1) {
        Put(time).Put(uint8_t(kind)).Put(uint8_t(3)).Put(uint8_t(1)).Put(uint16_t(0)).Put(uint8_t(0));
        Put(uint16_t(0)).Put(uint8_t(0)).Put(uint8_t(2)).Put(2.5f).Put(1024.0f).Put(uint8_t(0)).Put(uint8_t(1));
        Put(uint8_t(count));
        for (int i = 0; i < count; ++i) {
            Put(i == 0 ? quality : NoValue).Put(NoValue).Put(uint8_t(i == 1 ? verdict : 3));
            Put(uint8_t(0)).Put(uint8_t(0)).Put(uint8_t(0));
        }
    }
    std::vector<uint8_t> Bytes;
};

// The settings the protocol tests write under: Fmax 1024 kHz, connection type 3, no peer.
inline TDeviceSettings ProtocolTestSettings() {
    TDeviceSettings settings = DefaultDeviceSettings();
    settings.MaxFrequency = 1024;
    settings.SampleRate = 2560;
    settings.ConnectionType = 3;
    settings.PeerConnectState = 0;
    settings.Mirvak.RunState = 0;
    settings.SyncGenState = 0;
    settings.WeightingIndex = -1;
    return settings;
}

// A holder with a ready block of the kind at the time.
inline TProtocolSnapshot ReadyHolder(TDateTime time, int kind = 1, float quality = 12.5f, uint8_t verdict = 1) {
    TProtocolSnapshot holder;
    holder.Results = ResultsBlock(time, kind, ParamTableRowCounts[kind], quality, verdict).Bytes;
    holder.HasData = 1;
    holder.MasterDone = 1;
    return holder;
}

// The holder of an own SIN entry whose protocolled curves (the table's first `pictures` graph rows of distinct
// graph windows, with no points) come each with a picture of its graph window. Returns the table's flags as
// they were, for the caller to put back; empty when the table has too few graph rows.
inline std::vector<std::pair<ParamDescriptor *, ParamSettings>>
HolderWithPicture(TDateTime time, TProtocolSnapshot &holder, int pictures = 1) {
    std::vector<std::pair<ParamDescriptor *, ParamSettings>> saved;
    const ParameterTable sin = ParameterTableOf(1);
    std::vector<int16_t> kinds;
    for (ParamDescriptor *row = sin.Rows; row != sin.Rows + sin.RowCount; ++row)
        if (row->GraphKind >= 0) {
            saved.push_back({row, row->Settings});
            const bool curve =
                int(kinds.size()) < pictures && std::find(kinds.begin(), kinds.end(), row->GraphKind) == kinds.end();
            WritableRowSettings(*row).Analyse = curve ? 1 : WritableRowSettings(*row).Analyse;
            WritableRowSettings(*row).Protocol = curve ? 1 : 0;
            if (curve)
                kinds.push_back(row->GraphKind);
        }
    if (int(kinds.size()) < pictures) {
        for (const auto &[row, settings] : saved)
            WritableRowSettings(*row) = settings;
        return {};
    }
    holder = ReadyHolder(time);
    holder.Curves.clear();
    for (const int16_t kind : kinds) {
        holder.Curves.insert(holder.Curves.end(), {uint8_t(kind & 0xFF), uint8_t(kind >> 8), 0, 0, 0, 0});
        auto picture = std::make_unique<TSnapshotPicture>();
        picture->Width = 4;
        picture->Height = 2;
        picture->Palette[1] = 0xFF0000FF;
        picture->Bits = {0x01, 0x10, 0x10, 0x01};
        holder.Pictures[std::size_t(kind)] = std::move(picture);
    }
    return saved;
}

// Batch control for the length of a test: PackageWork is the controller, whose protocols go into `results`,
// until the object goes.
struct BatchControlForTest {
    TPackageWork Controller;
    BatchControlForTest(const QString &schedule, const QString &results) : Controller(schedule) {
        Controller.ResultPath = results;
        PackageWork = &Controller;
    }
    ~BatchControlForTest() { PackageWork = nullptr; }
    BatchControlForTest(const BatchControlForTest &) = delete;
    BatchControlForTest &operator=(const BatchControlForTest &) = delete;
};

// The next protocol dialog is answered by act once it shows.
inline void WhenDialogShows(std::function<void(TForm_Cmt &)> act) {
    QTimer::singleShot(0, &TestScope(), [act] {
        if (Form_Cmt)
            act(*Form_Cmt);
    });
}

// Files the open protocol through the save dialog into folder with the comment.
inline void FileInto(const QString &folder, const QString &comment) {
    ProtocolDirReport() = folder;
    WhenDialogShows([comment](TForm_Cmt &form) {
        form.Edit1->setText(comment);
        form.BitBtn1->click();
    });
    CloseProtocol(false);
}

// A protocol written in a program folder of its own by instance 1, with Fmax 1024 kHz and connection type
// 3, no batch control and no peer; message boxes are collected, not shown. The protocol's globals are put
// back afterwards.
class ProtocolEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = DeviceSettingsInForce();
        savedInstance_ = InstanceNumber;
        BuildParamCatalogue();
        Settings = ProtocolTestSettings();
        DeviceSettingsInForce() = &Settings;
        InstanceNumber = 1;
        ResetProtocol();
        CollectMessages();
    }

    // Message boxes are collected and answered with answer.
    void CollectMessages() {
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return answer;
        });
    }

    void TearDown() override {
        for (auto it = savedFlags_.rbegin(); it != savedFlags_.rend(); ++it)
            WritableRowSettings(*it->first) = it->second;
        SetMessageBoxHandler({});
        ResetProtocol();
        DeviceSettingsInForce() = savedSettings_;
        InstanceNumber = savedInstance_;
    }

    static void ResetProtocol() {
        ProtocolState = 0;
        UnderRemoteControl = 0;
        ProtocolHoldsTornEntry = false;
        ProtocolComment.clear();
        ProtocolFilePaths = {};
        ProtocolFileNames = {};
        LastDataTime = 0;
        PeerScenario = TPeerScenario();
        ProtocolScenario() = TProtocolScenario();
        ProtocolHost() = TProtocolHost();
        ProtocolDirReport().clear();
    }

    // A holder with a ready SIN block at the time.
    static TProtocolSnapshot Ready(TDateTime time, int kind = 1, float quality = 12.5f, uint8_t verdict = 1) {
        return ReadyHolder(time, kind, quality, verdict);
    }

    // peerLink: made by the remote link, as the peer's request for this analyser's results makes it.
    void Entry(TDateTime time, const QString &comment = {}, int remote = 0, bool peerLink = false) {
        TProtocolSnapshot holder = Ready(time);
        AddProtocolEntry(remote, holder, 0, comment, peerLink);
    }

    // An own SIN entry whose one protocolled curve (the table's first graph row, with no points) comes
    // with a picture of its graph window; the table's flags are put back at the end of the test.
    void EntryWithPicture(TDateTime time, const QString &comment = {}, bool peerLink = false) {
        TProtocolSnapshot holder;
        ReadyWithPicture(time, holder);
        AddProtocolEntry(0, holder, 0, comment, peerLink);
    }
    // The holder of such an entry.
    void ReadyWithPicture(TDateTime time, TProtocolSnapshot &holder) {
        const auto saved = HolderWithPicture(time, holder);
        savedFlags_.insert(savedFlags_.end(), saved.begin(), saved.end());
        ASSERT_FALSE(saved.empty());
    }

    QString Work(const QString &name = {}) const { return dir.path(QStringLiteral("Report/Temp1/") + name); }
    static QByteArray Read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString Text(const QString &path) { return FromCp1251(Read(path)); }
    static QStringList Files(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Every file of the folder (hidden ones too) with its bytes.
    static std::map<QString, QByteArray> Contents(const QString &folder) {
        std::map<QString, QByteArray> files;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            files[info.fileName()] = Read(info.filePath());
        return files;
    }

    TempProgramDir dir;
    TDeviceSettings Settings{};
    std::vector<MessageRequest> messages;
    int answer = IdOk;

private:
    std::vector<std::pair<ParamDescriptor *, ParamSettings>> savedFlags_;
    TDeviceSettings *savedSettings_ = nullptr;
    int32_t savedInstance_ = 0;
};
