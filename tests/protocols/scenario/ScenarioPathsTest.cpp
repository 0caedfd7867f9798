#include "ScenarioFilesFixture.h"
#include "support/QStringPrinting.h"
#include "support/StoredPlaces.h"
#include "support/WorkingFolder.h"

#include "platform/Cp1251.h"
#include "storage/FilePaths.h"

#include <QTemporaryDir>

namespace {

// A scenario names each row's configuration relative to its own folder or to Config/ where the file lies in one
// of them, and a results file names its scenario: loaded again, each names the very file the user chose, wherever
// it stands, with no question asked.
class ScenarioPaths : public ScenarioFilesFixture {
protected:
    void SetUp() override {
        ScenarioFilesFixture::SetUp();
        SetFilePathQuestions({[this](const QString &, const QString &text) {
                                  messages << text;
                                  return 0;
                              },
                              [this](const QString &missing, const QString &) {
                                  messages << QStringLiteral("dialog for ") + missing;
                                  return QString();
                              }});
    }
    void TearDown() override {
        SetFilePathQuestions({});
        ScenarioFilesFixture::TearDown();
    }

    // The row's configuration as the scenario saved and loaded again names it.
    QString RowRoundTrip(const QString &scenarioFile, const QString &chosen) {
        TScenarClass scenario;
        scenario.Name = scenarioFile;
        AddRow(scenario, chosen);
        EXPECT_TRUE(SaveScenarioIni(scenario, scenarioFile));
        TScenarClass opened;
        opened.Name = scenarioFile;
        EXPECT_TRUE(LoadScenarioIni(opened, false, scenarioFile));
        return opened.RowCount() == 1 ? RowPath(opened, 0) : QString();
    }

    OtherRoot other;
};

TEST_F(ScenarioPaths, ARowsConfigurationLoadsAsTheFileChosenWhereverItStands) {
    const QString scenarioFolder = program.path(QStringLiteral("Plans/"));
    const QString scenarioFile = scenarioFolder + QStringLiteral("plan.scn");
    const QString config = ScenarioConfigFolder();
    for (const QString &folder : {scenarioFolder, config}) {
        for (const StoredPlace &place : StoredPlaces(folder, program.path(QStringLiteral("scratch")), other,
                                                     QStringLiteral("x.cfg"))) {
            SCOPED_TRACE((folder + QStringLiteral(": ") + QString::fromUtf8(place.what)).toStdString());
            messages.clear();
            PlantFile(place.path, "chosen");
            // A file of the name beside the scenario and in Config/ both, which a bare name would find.
            if (place.decoyBeside)
                for (const QString &decoy : {scenarioFolder, config})
                    PlantFile(decoy + QStringLiteral("x.cfg"), "another");
            EXPECT_EQ(RowRoundTrip(scenarioFile, place.path), place.path);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            for (const QString &planted : {place.path, scenarioFolder + QStringLiteral("x.cfg"),
                                           config + QStringLiteral("x.cfg")})
                QFile::remove(planted);
        }
    }
}

// A results file names its scenario by its whole path: loaded again, it names the scenario the user ran, wherever
// it stands, not a file of its name beside the results file.
TEST_F(ScenarioPaths, AResultsFileNamesItsScenarioWhereverItStands) {
    const QString resultsFolder = program.path(QStringLiteral("Results/"));
    const QString results = resultsFolder + QStringLiteral("run.dat");
    PlantFile(program.path(QStringLiteral("Config/a.cfg")), "row");
    for (const StoredPlace &place :
         StoredPlaces(resultsFolder, program.path(QStringLiteral("scratch")), other, QStringLiteral("plan.scn"))) {
        SCOPED_TRACE(place.what);
        messages.clear();
        PlantFile(place.path, "scenario");
        if (place.decoyBeside)
            PlantFile(resultsFolder + QStringLiteral("plan.scn"), "another");
        TScenarClass scenario;
        scenario.Name = place.path;
        AddRow(scenario, program.path(QStringLiteral("Config/a.cfg")));
        ASSERT_TRUE(SaveScenarioIni(scenario, results));
        TScenarClass opened;
        ASSERT_TRUE(LoadScenarioIni(opened, true, results));
        EXPECT_EQ(opened.Name, place.path);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    }
}

// A results file that names its scenario without a folder (by its bare name, or with the original platform's
// drive, where no such folder is here) names the scenario beside it, never a file of that name in the working
// folder, which here holds one under each such name.
TEST_F(ScenarioPaths, AResultsFilesScenarioNamedWithoutItsFolderIsTheOneBesideIt) {
    const QString resultsFolder = program.path(QStringLiteral("Results/"));
    const QString results = resultsFolder + QStringLiteral("run.dat");
    PlantFile(program.path(QStringLiteral("Config/a.cfg")), "row");
    PlantFile(resultsFolder + QStringLiteral("plan.scn"), "scenario");
    QTemporaryDir workingDir;
    const WorkingFolder working(workingDir.path());
    for (const QString &stored : {QStringLiteral("plan.scn"), QStringLiteral("sub/plan.scn"),
                                  QStringLiteral("C:\\R9\\plan.scn"), QStringLiteral("C:/R9/plan.scn")}) {
        SCOPED_TRACE(stored.toStdString());
        PlantFile(workingDir.path() + u'/' + QString(stored).replace(u'\\', u'/'), "decoy");
        TScenarClass scenario;
        scenario.Name = stored;
        AddRow(scenario, program.path(QStringLiteral("Config/a.cfg")));
        ASSERT_TRUE(SaveScenarioIni(scenario, results));
        TScenarClass opened;
        ASSERT_TRUE(LoadScenarioIni(opened, true, results));
        EXPECT_EQ(opened.Name, resultsFolder + QStringLiteral("plan.scn"));
    }
}

// A row the original platform stored with its drive names a file that is not here: it is told, and the row keeps
// the name as it was stored, for the user to see what was missing.
TEST_F(ScenarioPaths, ARowTheOriginalPlatformStoredWithItsDriveIsTold) {
    PlantFile(ScenarioConfigFolder() + QStringLiteral("x.cfg"), "another");
    program.write(QStringLiteral("old.scn"),
                  ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=1\r\n"
                                          "Конфигурация №1 Имя=C:\\R9\\Config\\x.cfg\r\n")));
    TScenarClass opened;
    ASSERT_TRUE(LoadScenarioIni(opened, false, program.path(QStringLiteral("old.scn"))));
    ASSERT_EQ(opened.RowCount(), 1);
    EXPECT_EQ(RowPath(opened, 0), QStringLiteral("C:\\R9\\Config\\x.cfg"));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Файл 'C:\\R9\\Config\\x.cfg' не найден!\nУкажите путь к файлу или "
                                                    "его замену!"),
                                     QStringLiteral("dialog for C:\\R9\\Config\\x.cfg")}));
}

} // namespace
