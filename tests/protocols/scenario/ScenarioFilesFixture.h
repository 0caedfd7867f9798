/*
 * Gives each scenario-file test a program folder of its own with a Config folder, a message-box
 * handler that records each box's text, and protocol links that point at two fields the test reads
 * and changes. SetUp saves the shared file-name list and the links before replacing them, and
 * TearDown puts back the links, the handler and the list, so entries a test pools do not reach the
 * next test. The helpers pool a path into that list, add a row naming it, and read a row's path
 * back through its index.
 */
#pragma once

#include "platform/MessageService.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioFiles.h"
#include "state/FileNameListWrite.h"
#include "support/TempProgramDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// A program folder of its own with Config/, the file-name pool and the message boxes taken over, and
// the protocol folder and frameset name a results file shares with the protocol.
class ScenarioFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedNames_ = FileNameList;
        QDir().mkpath(program.path(QStringLiteral("Config")));
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages << request.text;
            // Cancel turns down whatever a box offers, so a load that offers another file for a
            // missing configuration gets none.
            return int(IdCancel);
        });
        savedLinks_ = ScenarioProtocolLinks();
        ScenarioProtocolLinks().DirReport = [this] { return &dirReport; };
        ScenarioProtocolLinks().FramesetName = [this] { return &framesetName; };
    }
    void TearDown() override {
        ScenarioProtocolLinks() = savedLinks_;
        SetMessageBoxHandler({});
        WritableFileNameList() = savedNames_;
    }

    // An (empty) file, with its folders.
    QString Touch(const QString &relative) const {
        const QString path = program.path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    int16_t Pool(const QString &path) {
        return TakeFileNameEntry(path);
    }

    void AddRow(TScenarClass &scenario, const QString &path) {
        ASSERT_TRUE(InsertConfigRow(scenario, scenario.RowCount()));
        scenario.Rows.back().ConfigIndex = Pool(path);
    }

    QString RowPath(const TScenarClass &scenario, int row) const {
        return FileNameList.value(scenario.Rows[std::size_t(row)].ConfigIndex);
    }

    TempProgramDir program;
    QStringList messages;
    QString dirReport = QStringLiteral("/reports/");
    QString framesetName = QStringLiteral("_Start_1.html");

private:
    QStringList savedNames_;
    TScenarioProtocolLinks savedLinks_;
};
