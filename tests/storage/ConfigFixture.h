/*
 * Gives configuration tests a temporary program folder and a separate last-mask folder. It makes a
 * default settings record the one in force and builds the parameter catalogue. Before each test it
 * saves every table row, and after the test it writes them back, then clears masks and name lists
 * and restores the service callbacks. Message boxes and file path questions are answered by
 * recorders instead of dialogs.
 */
#pragma once

#include "engine/catalogue/ParamSettingsWrite.h"
#include "storage/ConfigurationServices.h"
#include "storage/DeviceSettingsKeys.h"
#include "storage/FilePaths.h"
#include "storage/SettingsSnapshotApply.h"

#include "engine/EngineBuffers.h"
#include "engine/WeightingCurveWrite.h"
#include "engine/catalogue/MaskNameListWrite.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/MessageService.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"
#include "state/SettingsLoadState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

// A program folder with its mask folder and a last mask folder elsewhere, a live settings record, the
// parameter tables, masks and name lists put back after each test, and the messages recorded instead of
// shown.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Masks")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Other")));
        maskDir = root.path() + QStringLiteral("/Masks/");
        dirMaskFile = root.path() + QStringLiteral("/Other/");
        live = DefaultDeviceSettings();
        // The fixture's own record becomes the one in force. The pointer it replaces was captured
        // in previous when the fixture was constructed.
        DeviceSettingsInForce() = &live;
        BuildParamCatalogue();
        ProgramVersionText = QStringLiteral("V6.11");
        // Rows are saved by value, table kind by table kind. TearDown writes them back in the same
        // sequence, so the row counts must stay the same during the test.
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t i = 0; i < table.RowCount; ++i)
                savedRows.push_back(table.Rows[i]);
        }
        FreeAllMasks();
        WritableMaskNameList().clear();
        WritableFileNameList().clear();
        SettingsLoadState = 1;
        // All services are reset first, then only the two folder callbacks are set. They capture
        // this, so a test that changes maskDir or dirMaskFile is seen by them.
        ConfigurationServices() = {};
        SnapshotServices() = {};
        SnapshotServices().MaskDir = [this] { return maskDir; };
        ConfigurationServices().DirMaskFile = [this] { return dirMaskFile; };
        // Every box is answered with IdOk and its text recorded, so tests can check the messages.
        SetMessageBoxHandler([this](const MessageRequest &request) {
            boxes.push_back(request.text);
            return int(IdOk);
        });
        // The first question always answers 0. The second counts its calls and answers with
        // replacement, which is empty unless a test sets it.
        SetFilePathQuestions({[](const QString &, const QString &) { return 0; },
                              [this](const QString &, const QString &) {
                                  ++fileDialogs;
                                  return replacement;
                              }});
    }
    void TearDown() override {
        std::size_t at = 0;
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t i = 0; i < table.RowCount; ++i)
                WriteWholeRow(table.Rows[i], savedRows[at++]);
        }
        FreeAllMasks();
        WritableMaskNameList().clear();
        WritableFileNameList().clear();
        SetWeightingCurve(0, nullptr, nullptr);
        ConfigurationServices() = {};
        SnapshotServices() = {};
        SetMessageBoxHandler({});
        SetBatchMessageSink({});
        SetFilePathQuestions({});
        // The record in force before the test comes back, so the pointer to the member live does
        // not outlive the fixture.
        DeviceSettingsInForce() = previous;
        SettingsLoadState = 1;
    }

    ConfigFileNames Names() { return {maskDir, &WritableFileNameList(), dirMaskFile}; }
    QString ConfigName(const QString &name = QStringLiteral("c.cfg")) const { return root.path() + u'/' + name; }

    // A failed open is recorded with EXPECT, not ASSERT, so the path is still returned and the
    // test goes on to fail where the file is used.
    QString WriteFile(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QByteArray ReadFile(const QString &path) const {
        QFile file(path);
        // An unreadable file gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The first row of any table that matches.
    static ParamDescriptor *FindRow(const std::function<bool(const ParamDescriptor &)> &match,
                                    QString *tableName = nullptr) {
        // The table names are indexed by kind − 1. The name is filled only when a row matches, and
        // with no match the result is null.
        static const char16_t *names[] = {u"SIN", u"SIN2", u"МЧС", u"ПСС", u"ШУМ", u"МИРВАК", u"SYNC"};
        for (int32_t kind = FirstTableKind; kind <= LastTableKind; ++kind) {
            const ParameterTable table = ParameterTableOf(kind);
            for (int32_t i = 0; i < table.RowCount; ++i)
                if (match(table.Rows[i])) {
                    if (tableName)
                        *tableName = QString::fromUtf16(names[kind - 1]);
                    return &table.Rows[i];
                }
        }
        return nullptr;
    }
    static ParamDescriptor *MaskRow(QString *tableName = nullptr) {
        // This is the first row of any table with TextNorms 1 and a mask slot assigned.
        return FindRow([](const ParamDescriptor &r) { return r.TextNorms == 1 && r.MaskSlot >= 0; }, tableName);
    }

    QTemporaryDir root;
    QString maskDir, dirMaskFile, replacement;
    TDeviceSettings live;
    // This is initialised at construction, before SetUp replaces the record in force.
    TDeviceSettings *previous = DeviceSettingsInForce();
    std::vector<ParamDescriptor> savedRows;
    std::vector<QString> boxes;
    int fileDialogs = 0;
};
