/*
 * Tests how scenarios are saved to and loaded from their INI form, the legacy little-endian binary
 * form and results files, through SaveScenarioIni, LoadScenarioIni, StoredConfigPath and
 * ReadLegacyScenario. Most tests write a file into the fixture's program folder, load it into a
 * fresh TScenarClass and check the fields taken, the paths resolved through the shared file-name
 * list, and the text of the boxes the fixture records or of the batch log captured with
 * SetBatchMessageSink. LegacyWriter builds legacy files field by field, so that cut or
 * out-of-range layouts can be fed to the reader. Keys and values are written in windows-1251
 * through ToCp1251, as the program reads them.
 */
#include "ScenarioFilesFixture.h"
#include "support/DamagedNumbers.h"
#include "support/PackedValue.h"

#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "protocols/PauseMessage.h"
#include "protocols/ScenarioLegacyReader.h"
#include "support/FileSizeLimit.h"
#include "support/PermissionsEnforced.h"

#include <QDataStream>
#include <QLocale>

#include <clocale>

namespace {

using ScenarioFiles = ScenarioFilesFixture;

// Builds a per-row key of the scenario section: the row number counted from 1, then the suffix,
// which begins with a space. Key(2, " Имя") gives the name key of the second row.
QString Key(int row, const char *suffix) {
    return QStringLiteral("Конфигурация №") + QString::number(row) + QString::fromUtf8(suffix);
}

// Reads one key of the scenario section straight from a saved file, without LoadScenarioIni. The
// default "<missing>" lets a test tell an absent key from one stored with an empty value.
QString Stored(const QString &file, const QString &key) {
    TMemIniFile ini(file);
    return ini.ReadString(QStringLiteral("Сценарий"), key, QStringLiteral("<missing>"));
}

// Gives an empty array when the file cannot be opened, so a comparison with saved bytes fails
// instead of the test stopping here.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StoredConfigPath, OnlyAFolderThatBeginsThePathIsTakenOff) {
    // The program folder whose Config subfolder may be taken off comes from this variable; it is
    // unset at the end so that later tests do not see it.
    qputenv("R9_PROGRAM_DIR", "/opt/r9");
    struct Case {
        const char *Path, *Scenario, *Stored;
    };
    // Slash paths are matched against the scenario's folder or the program's Config folder as
    // whole leading folders, with case. An empty scenario name still lets the Config folder be
    // taken off. A backslash path with a drive letter matches its scenario folder whatever the
    // case of its letters, as the C:\S case shows, while a backslash path against a slash folder
    // with no drive is kept whole.
    const Case cases[] = {
        {"/data/S/x.cfg", "/data/S/plan.scn", "x.cfg"},
        {"/data/S/sub/x.cfg", "/data/S/plan.scn", "sub/x.cfg"},
        {"/opt/r9/Config/y.cfg", "/data/S/plan.scn", "y.cfg"},
        {"/opt/r9/Config/y.cfg", "", "y.cfg"},
        // A folder differing only in case is another folder here.
        {"/data/s/x.cfg", "/data/S/plan.scn", "/data/s/x.cfg"},
        {"/opt/r9/CONFIG/y.cfg", "/data/S/plan.scn", "/opt/r9/CONFIG/y.cfg"},
        {"/Data/S/x.cfg", "/data/S/plan.scn", "/Data/S/x.cfg"},
        // The folder's text in the middle of the path is no reason to cut it.
        {"/mirror/data/S/x.cfg", "/data/S/plan.scn", "/mirror/data/S/x.cfg"},
        {"/backup/opt/r9/Config/y.cfg", "/data/S/plan.scn", "/backup/opt/r9/Config/y.cfg"},
        // A folder named like the scenario's folder but longer is another folder.
        {"/data/Second/x.cfg", "/data/S/plan.scn", "/data/Second/x.cfg"},
        // Files of the original platform: either separator, letters of either case, against a folder of theirs.
        {"C:\\S\\x.cfg", "c:/s/plan.scn", "x.cfg"},
        {"C:\\data\\S\\x.cfg", "/data/S/plan.scn", "C:\\data\\S\\x.cfg"},
        {"/other/x.cfg", "/data/S/plan.scn", "/other/x.cfg"},
        {"", "/data/S/plan.scn", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoredConfigPath(QString::fromUtf8(c.Path), QString::fromUtf8(c.Scenario)),
                  QString::fromUtf8(c.Stored))
            << c.Path;
    qunsetenv("R9_PROGRAM_DIR");
}

TEST_F(ScenarioFiles, ConfigurationsBesideTheScenarioOrInConfigAreFoundAfterTheFolderMoved) {
    const QString x = Touch(QStringLiteral("S/x.cfg"));
    const QString y = Touch(QStringLiteral("Config/y.cfg"));
    const QString z = Touch(QStringLiteral("elsewhere/z.cfg"));
    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("S/plan.scn"));
    AddRow(scenario, x);
    AddRow(scenario, y);
    AddRow(scenario, z);
    ASSERT_TRUE(SaveScenarioIni(scenario, scenario.Name));
    EXPECT_EQ(Stored(scenario.Name, Key(1, " Имя")), QStringLiteral("x.cfg"));
    EXPECT_EQ(Stored(scenario.Name, Key(2, " Имя")), QStringLiteral("y.cfg"));
    // z lies outside both folders, so its full path is stored and read back unchanged.
    EXPECT_EQ(Stored(scenario.Name, Key(3, " Имя")), z);

    ASSERT_TRUE(QDir().rename(program.path(QStringLiteral("S")), program.path(QStringLiteral("Moved"))));
    TScenarClass opened;
    opened.Name = program.path(QStringLiteral("Moved/plan.scn"));
    ASSERT_TRUE(LoadScenarioIni(opened, false, opened.Name));
    ASSERT_EQ(opened.RowCount(), 3);
    // Paths are compared in canonical form, so two spellings of one file count as equal.
    EXPECT_EQ(QFileInfo(RowPath(opened, 0)).canonicalFilePath(),
              QFileInfo(program.path(QStringLiteral("Moved/x.cfg"))).canonicalFilePath());
    EXPECT_EQ(QFileInfo(RowPath(opened, 1)).canonicalFilePath(), QFileInfo(y).canonicalFilePath());
    EXPECT_EQ(RowPath(opened, 2), z);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A row whose file does not exist still gets a pool entry holding the stored name. The fixture's
// Cancel turns down the offer of another file, which leaves exactly one recorded box.
TEST_F(ScenarioFiles, AConfigurationThatIsGoneIsStillPooled) {
    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("plan.scn"));
    AddRow(scenario, program.path(QStringLiteral("gone.cfg")));
    ASSERT_TRUE(SaveScenarioIni(scenario, scenario.Name));
    TScenarClass opened;
    opened.Name = scenario.Name;
    ASSERT_TRUE(LoadScenarioIni(opened, false, opened.Name));
    ASSERT_EQ(opened.RowCount(), 1);
    EXPECT_EQ(RowPath(opened, 0), QStringLiteral("gone.cfg"));
    EXPECT_EQ(messages.size(), 1); // the user was told, and cancelled the choice of another file
}

TEST_F(ScenarioFiles, ThePauseMessageIsStoredLineByLineAndReadBack) {
    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("plan.scn"));
    AddRow(scenario, Touch(QStringLiteral("Config/a.cfg")));
    ScenarioRow &row = scenario.Rows[0];
    row.PauseBefore = 1;
    // In the fixed field each line is followed by " \n ", an empty line included, so three lines
    // give the text checked below.
    SetPauseMessage(row, {QStringLiteral("Подключите @k1 on@"), QString(), QStringLiteral("B")});
    EXPECT_EQ(FixedText(row.PauseMessage), QStringLiteral("Подключите @k1 on@ \n  \n B \n "));
    ASSERT_TRUE(SaveScenarioIni(scenario, scenario.Name));
    // On save the field is split back into lines, one key per line numbered from 1, plus a count
    // key; the empty middle line is stored as an empty value.
    EXPECT_EQ(Stored(scenario.Name, Key(1, " Сообщение при паузе #1")), QStringLiteral("Подключите @k1 on@"));
    EXPECT_EQ(Stored(scenario.Name, Key(1, " Сообщение при паузе #2")), QString());
    EXPECT_EQ(Stored(scenario.Name, Key(1, " Сообщение при паузе #3")), QStringLiteral("B"));
    EXPECT_EQ(Stored(scenario.Name, Key(1, " N строк")), QStringLiteral("3"));

    TScenarClass opened;
    opened.Name = scenario.Name;
    ASSERT_TRUE(LoadScenarioIni(opened, false, opened.Name));
    ASSERT_EQ(opened.RowCount(), 1);
    EXPECT_EQ(opened.Rows[0].PauseBefore, 1);
    // The whole fixed field, padding included, must come back byte for byte, not only its visible
    // text.
    EXPECT_EQ(QByteArray(opened.Rows[0].PauseMessage, PauseMessageSize),
              QByteArray(row.PauseMessage, PauseMessageSize));
    EXPECT_EQ(PauseMessageLines(opened.Rows[0]),
              (QStringList{QStringLiteral("Подключите @k1 on@"), QString(), QStringLiteral("B")}));
}

TEST_F(ScenarioFiles, TwoLinesAreStoredAsTwoKeysAndACount) {
    ScenarioRow row;
    SetPauseMessage(row, {QStringLiteral("A"), QStringLiteral("B")});
    // Two lines end the same way, "A \n B \n ", and a row whose field was never set yields no
    // lines at all.
    EXPECT_EQ(FixedText(row.PauseMessage), QStringLiteral("A \n B \n "));
    EXPECT_EQ(PauseMessageLines(row), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(PauseMessageLines(ScenarioRow{}).isEmpty());
    // A message longer than the field is cut to it.
    SetPauseMessage(row, {QString(600, u'Ж')});
    EXPECT_EQ(FixedText(row.PauseMessage), QString(PauseMessageSize, u'Ж'));
}

TEST_F(ScenarioFiles, KeysLeftOutReadAsTheirDefaults) {
    const QString file = program.path(QStringLiteral("short.dat"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only a count, two names and row 2's protocol flag are given; every other key is left out.
    f.write(ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=2\r\nКонфигурация №1 Имя=a.cfg\r\n"
                                    "Конфигурация №2 Прт=0\r\nКонфигурация №2 Имя=b.cfg\r\n")));
    f.close();
    TScenarClass opened;
    // True reads the file as a results file, so the row result keys are looked up too and take
    // their defaults here.
    ASSERT_TRUE(LoadScenarioIni(opened, true, file));
    ASSERT_EQ(opened.RowCount(), 2);
    EXPECT_EQ(opened.RepeatKind, 0);
    EXPECT_EQ(opened.RepeatCount, 0);
    // A missing protocol flag reads as 1, while row 2's explicit 0 is kept; verdicts default to 3,
    // qualities and states to 0.
    EXPECT_EQ(opened.Rows[0].Prt, 1);
    EXPECT_EQ(opened.Rows[1].Prt, 0);
    for (const ScenarioRow &row : opened.Rows) {
        EXPECT_EQ(row.RemotePrt, 0);
        EXPECT_EQ(row.NormOk, 3);
        EXPECT_EQ(row.RemoteNormOk, 3);
        EXPECT_EQ(row.Quality, 0.0f);
        EXPECT_EQ(row.RemoteQuality, 0.0f);
        EXPECT_EQ(row.State, 0);
    }
}

// A value that is no number takes what a missing key takes, and the user is told which keys, so that the
// scenario is not saved back unseen; the scenario is taken, and a batch run goes on.
TEST_F(ScenarioFiles, ValuesThatAreNoNumbersAreNamedAndReadAsTheirDefaults) {
    Touch(QStringLiteral("Config/a.cfg"));
    struct Case {
        const char *key, *text;
        std::function<void(const TScenarClass &)> check;
    };
    const Case cases[] = {
        {"Тип автоповтора сценария", "да", [](const TScenarClass &s) { EXPECT_EQ(s.RepeatKind, 0); }},
        {"Интервал автоповтора, сек", "1.5", [](const TScenarClass &s) { EXPECT_EQ(s.RepeatInterval, 0); }},
        {"Количество автоповторов", "", [](const TScenarClass &s) { EXPECT_EQ(s.RepeatCount, 0); }},
        {"Конфигурация №1 Прт", "нет", [](const TScenarClass &s) { EXPECT_EQ(s.Rows[0].Prt, 1); }},
        {"Конфигурация №1 Пауза", "x", [](const TScenarClass &s) { EXPECT_EQ(s.Rows[0].PauseBefore, 0); }},
        {"Конфигурация №1 N строк", "два",
         [](const TScenarClass &s) { EXPECT_TRUE(PauseMessageLines(s.Rows[0]).isEmpty()); }},
        {"Конфигурация №1 Результаты: Норма Ок", "ок", [](const TScenarClass &s) { EXPECT_EQ(s.Rows[0].NormOk, 3); }},
        {"Конфигурация №1 Результаты: Качество", "0,5",
         [](const TScenarClass &s) { EXPECT_EQ(s.Rows[0].Quality, 0.0f); }},
    };
    // The row's name, one pause line and the numeric remote flag are valid; each case then appends
    // one key whose value does not parse as a number, in the same order as they are named in the
    // message.
    QString text = QStringLiteral("[Сценарий]\r\nКоличество конфигураций=1\r\nКонфигурация №1 Имя=a.cfg\r\n"
                                  "Конфигурация №1 Сообщение при паузе #1=line\r\nКонфигурация №1 уд.Прт=1\r\n");
    QStringList named;
    for (const Case &c : cases) {
        text += QString::fromUtf8(c.key) + u'=' + QString::fromUtf8(c.text) + QStringLiteral("\r\n");
        named << QStringLiteral("[Сценарий] ") + QString::fromUtf8(c.key);
    }
    program.write(QStringLiteral("plan.scn"), ToCp1251(text));
    const QString file = program.path(QStringLiteral("plan.scn"));
    // The expected line joins every bad key, each with its section in brackets, separated by "; "
    // and ending with a period.
    const QString line = QStringLiteral("Значения, которые не читаются как числа, не взяты из файла (действуют "
                                        "прежние или принятые по умолчанию): ") +
                         named.join(QStringLiteral("; ")) + u'.';

    TScenarClass opened;
    // All the bad values together still give a loaded scenario, each key at its default, and
    // exactly one box with the file's path and that line.
    ASSERT_TRUE(LoadScenarioIni(opened, true, file));
    ASSERT_EQ(opened.RowCount(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        c.check(opened);
    }
    EXPECT_EQ(opened.Rows[0].RemotePrt, 1) << "a number is taken";
    EXPECT_EQ(messages.join(u'|').toStdString(),
              (QStringLiteral("Файл сценария поврежден:\n") + file + u'\n' + line).toStdString());

    // Under a batch sink the same line goes to the log instead of a box, with batch code 0, which
    // lets the run go on; a file that cannot be read gives -5 instead.
    std::vector<MessageRequest> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(request);
        return int(IdOk);
    });
    TScenarClass again;
    EXPECT_TRUE(LoadScenarioIni(again, true, file));
    SetBatchMessageSink({});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].lines.join(u'|').toStdString(), line.toStdString());
    EXPECT_EQ(logged[0].batchCode, 0) << "the run goes on";
}

// The saved numbers must not depend on the process locale: both the Qt default locale and the C
// numeric locale are set to Russian, whose decimal separator is a comma, for the save only.
TEST_F(ScenarioFiles, CyrillicKeysInWindows1251AndFloatsWithAPointUnderARussianLocale) {
    const QLocale savedLocale;
    const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // If this locale is not installed, setlocale fails and leaves the C locale as it was, so only
    // the Qt default locale is then exercised.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");

    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("Сценарий.scn"));
    scenario.RepeatKind = 2;
    scenario.RepeatInterval = 600;
    scenario.RepeatCount = 3;
    scenario.CommentIndex = Pool(QStringLiteral("Проверка линии"));
    AddRow(scenario, Touch(QStringLiteral("Config/a.cfg")));
    scenario.Rows[0].Quality = 1.25f;
    scenario.Rows[0].NormOk = 1;
    scenario.Rows[0].State = 3;
    scenario.Rows[0].RemoteQuality = -0.5f;
    SetFixedText(scenario.Rows[0].M_Data, QStringLiteral("150313 102205 _data_1.html#15.03.13_10:22:05__1"));
    const bool saved = SaveScenarioIni(scenario, scenario.Name);

    // Both locales are put back before any assertion, so a failing ASSERT cannot leave them
    // changed for the tests that follow.
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
    QLocale::setDefault(savedLocale);
    ASSERT_TRUE(saved);
    // The raw bytes are searched for windows-1251 lines ending in CRLF, including DirReport and
    // NameIdx, whose values come from the fixture's protocol links.
    const QByteArray bytes = ReadAll(scenario.Name);
    for (const QString &line :
         {QStringLiteral("[Сценарий]"), QStringLiteral("Тип автоповтора сценария=2"),
          QStringLiteral("Интервал автоповтора, сек=600"), QStringLiteral("Количество автоповторов=3"),
          QStringLiteral("Комментарий=Проверка линии"), QStringLiteral("Количество конфигураций=1"),
          QStringLiteral("DirReport=/reports/"), QStringLiteral("NameIdx=_Start_1.html"),
          QStringLiteral("Конфигурация №1 Результаты: Качество=1.25"),
          QStringLiteral("Конфигурация №1 Результаты: уд.Качество=-0.5")})
        EXPECT_TRUE(bytes.contains(ToCp1251(line) + "\r\n")) << line.toStdString();
    // A comma in the quality would mean the locale reached the number format.
    EXPECT_FALSE(bytes.contains(QByteArrayLiteral("1,25")));

    TScenarClass opened;
    // Reading back under the restored locale must give the same values, the comment through its
    // pool entry and M_Data as the same text.
    ASSERT_TRUE(LoadScenarioIni(opened, true, scenario.Name));
    EXPECT_EQ(opened.Name, scenario.Name);
    EXPECT_EQ(opened.RepeatKind, 2);
    EXPECT_EQ(opened.RepeatInterval, 600);
    EXPECT_EQ(opened.RepeatCount, 3);
    EXPECT_EQ(FileNameList.value(opened.CommentIndex), QStringLiteral("Проверка линии"));
    ASSERT_EQ(opened.RowCount(), 1);
    EXPECT_EQ(opened.Rows[0].Quality, 1.25f);
    EXPECT_EQ(opened.Rows[0].RemoteQuality, -0.5f);
    EXPECT_EQ(opened.Rows[0].NormOk, 1);
    EXPECT_EQ(opened.Rows[0].State, 3);
    EXPECT_EQ(FixedText(opened.Rows[0].M_Data), FixedText(scenario.Rows[0].M_Data));
}

TEST_F(ScenarioFiles, ASaveThatFailsLeavesTheOldFileWhole) {
    const QString folder = program.path(QStringLiteral("Locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TScenarClass scenario;
    scenario.Name = folder + QStringLiteral("/plan.scn");
    AddRow(scenario, QStringLiteral("a.cfg"));
    ASSERT_TRUE(SaveScenarioIni(scenario, scenario.Name));
    const QByteArray original = ReadAll(scenario.Name);
    AddRow(scenario, QStringLiteral("b.cfg"));

    // Read and execute but no write on the folder: the old file can still be read, but no new file
    // can be made beside it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    bool saved = true, probeCreated = true;
    RunWithPermissionsEnforced([&] {
        // The probe is opened under the same conditions as the save; the assertion on it below
        // reports a run in which the folder still takes new files instead of letting that run
        // pass.
        probeCreated = QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
        saved = SaveScenarioIni(scenario, scenario.Name);
    });
    // Write permission is restored before the checks, so a failed assertion does not leave the
    // folder locked for removal.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_FALSE(probeCreated) << "the folder must refuse new files for this test to mean anything";
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(scenario.Name), original);
    // Only plan.scn remains, hidden files included, so the failed save left no side file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plan.scn")});
}

// A full disk: the new text does not fit beside the old one.
TEST_F(ScenarioFiles, ASaveThatDoesNotFitOnTheDiskLeavesTheOldFileWhole) {
    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("plan.scn"));
    AddRow(scenario, QStringLiteral("a.cfg"));
    ASSERT_TRUE(SaveScenarioIni(scenario, scenario.Name));
    const QByteArray original = ReadAll(scenario.Name);
    AddRow(scenario, QStringLiteral("b.cfg"));
    bool saved = true;
    {
        // The limit caps the size of a written file at the old file's size inside this block, so
        // the longer two-row text cannot be written in full; it ends with the block, before the
        // checks.
        const FileSizeLimit limit(original.size());
        saved = SaveScenarioIni(scenario, scenario.Name);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(scenario.Name), original);
    // The pattern plan.scn* catches any side file whose name begins with the scenario's.
    EXPECT_EQ(QDir(program.path()).entryList({QStringLiteral("plan.scn*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("plan.scn")});
}

TEST_F(ScenarioFiles, AResultsFileBringsTheProtocolFolderAndFramesetAndFindsItsScenario) {
    TScenarClass scenario;
    scenario.Name = program.path(QStringLiteral("old/plan.scn"));
    AddRow(scenario, Touch(QStringLiteral("Config/a.cfg")));
    dirReport = QStringLiteral("/reports/line 7");
    framesetName = QStringLiteral("_Start_2.html");
    const QString results = program.path(QStringLiteral("results/run.dat"));
    QDir().mkpath(program.path(QStringLiteral("results")));
    // Saving to a results path stores the protocol folder and frameset name read through the
    // fixture's links, and the scenario's own name.
    ASSERT_TRUE(SaveScenarioIni(scenario, results));

    dirReport = QStringLiteral("/elsewhere/");
    framesetName = QStringLiteral("_Start_1.html");
    TScenarClass opened;
    // Loading it as a results file writes the stored folder and frameset back through the same
    // links, replacing what the test set just before.
    ASSERT_TRUE(LoadScenarioIni(opened, true, results));
    // The scenario named in the file is gone: its name in the results file's folder stands for it.
    EXPECT_EQ(opened.Name, program.path(QStringLiteral("results/plan.scn")));
    // The stored folder comes back with a closing slash added.
    EXPECT_EQ(dirReport, QStringLiteral("/reports/line 7/"));
    EXPECT_EQ(framesetName, QStringLiteral("_Start_2.html"));

    // Once the named scenario exists again at its old path, that path is taken as the name.
    Touch(QStringLiteral("old/plan.scn"));
    TScenarClass again;
    ASSERT_TRUE(LoadScenarioIni(again, true, results));
    EXPECT_EQ(again.Name, scenario.Name);

    // Opened as a scenario, a results file brings none of it.
    dirReport = QStringLiteral("/elsewhere/");
    TScenarClass asScenario;
    asScenario.Name = results;
    // False reads the same file as a plain scenario: the name stays the file's own and the
    // protocol folder is left as it was.
    ASSERT_TRUE(LoadScenarioIni(asScenario, false, results));
    EXPECT_EQ(asScenario.Name, results);
    EXPECT_EQ(dirReport, QStringLiteral("/elsewhere/"));
}

TEST_F(ScenarioFiles, TheCommentReplacesItsPoolEntryOrGetsOne) {
    const QString file = program.path(QStringLiteral("c.scn"));
    TScenarClass scenario;
    scenario.CommentIndex = Pool(QStringLiteral("первый"));
    ASSERT_TRUE(SaveScenarioIni(scenario, file));
    TScenarClass opened;
    opened.CommentIndex = Pool(QStringLiteral("старый"));
    const int16_t before = opened.CommentIndex;
    ASSERT_TRUE(LoadScenarioIni(opened, false, file));
    // A scenario that already holds a comment entry has that entry rewritten with the file's
    // comment, not a new one taken.
    EXPECT_EQ(opened.CommentIndex, before);
    EXPECT_EQ(FileNameList.value(before), QStringLiteral("первый"));
    TScenarClass fresh;
    const qsizetype poolSize = FileNameList.size();
    ASSERT_TRUE(LoadScenarioIni(fresh, false, file));
    // A scenario without one takes a new entry at the end of the list, whose index is the list's
    // size before the load.
    EXPECT_EQ(fresh.CommentIndex, poolSize);
    // A scenario without a comment writes no comment key, and reads an empty one.
    TScenarClass none;
    ASSERT_TRUE(SaveScenarioIni(none, file));
    EXPECT_EQ(Stored(file, QStringLiteral("Комментарий")), QStringLiteral("<missing>"));
}

// The legacy binary form, little-endian, as older versions wrote it.
class LegacyWriter {
public:
    // Every integer goes through QDataStream in little-endian order; each builder method returns
    // the writer, so a whole layout can be chained in one expression.
    LegacyWriter() : out_(&bytes, QIODevice::WriteOnly) { out_.setByteOrder(QDataStream::LittleEndian); }
    LegacyWriter &I16(int16_t v) {
        out_ << v;
        return *this;
    }
    LegacyWriter &I32(int32_t v) {
        out_ << v;
        return *this;
    }
    LegacyWriter &F32(float v) {
        // The float's four bytes are copied raw instead of going through QDataStream's float
        // output, which by default writes floats at double precision, eight bytes.
        out_.writeRawData(reinterpret_cast<const char *>(&v), 4);
        return *this;
    }
    LegacyWriter &Text(const QString &text) {
        // A text is a 16-bit byte count followed by its windows-1251 bytes, with no terminator.
        const QByteArray b = ToCp1251(text);
        I16(int16_t(b.size()));
        out_.writeRawData(b.constData(), int(b.size()));
        return *this;
    }
    LegacyWriter &Row(const QString &path, int16_t prt, int16_t remotePrt, int16_t pause, const QString &message) {
        // A row is the path text, the protocol flag, a float fixed at 2.5, the remote flag, a
        // 32-bit value fixed at 77 and the pause flag, followed by the pause message, padded with
        // zero bytes or cut to PauseMessageSize.
        Text(path).I16(prt).F32(2.5f).I16(remotePrt).I32(77).I16(pause);
        QByteArray m = ToCp1251(message);
        m.resize(PauseMessageSize, '\0');
        out_.writeRawData(m.constData(), PauseMessageSize);
        return *this;
    }
    QByteArray bytes;

private:
    QDataStream out_;
};

QByteArray TwoRowLegacyScenario(bool withResults) {
    LegacyWriter w;
    // Header: repeat kind 2, interval 900, count 5, the comment, then a row count of 2.
    w.I16(2).I32(900).I16(5).Text(QStringLiteral("Старый сценарий")).I16(2);
    if (withResults)
        w.Text(QStringLiteral("C:\\R9\\Сценарии\\plan.scn"));
    w.Row(QStringLiteral("a.cfg"), 1, 0, 1, QStringLiteral("Пауза \n "));
    w.Row(QStringLiteral("b.cfg"), 0, 1, 0, QString());
    return w.bytes;
}

TEST(LegacyScenarioReader, ReadsTheScenarioAndItsRows) {
    for (bool withResults : {false, true}) {
        // The second argument tells the reader whether that path text comes before the rows.
        const LegacyScenario s = ReadLegacyScenario(TwoRowLegacyScenario(withResults), withResults);
        EXPECT_TRUE(s.Complete);
        EXPECT_EQ(ValueOf(s.RepeatKind), 2);
        EXPECT_EQ(ValueOf(s.RepeatInterval), 900);
        EXPECT_EQ(ValueOf(s.RepeatCount), 5);
        EXPECT_EQ(ValueOf(s.Comment), QStringLiteral("Старый сценарий"));
        EXPECT_EQ(ValueOf(s.Name), withResults ? QStringLiteral("C:\\R9\\Сценарии\\plan.scn") : QString());
        ASSERT_EQ(s.Rows.size(), 2u);
        EXPECT_EQ(ValueOf(s.Rows[0].ConfigPath), QStringLiteral("a.cfg"));
        EXPECT_EQ(ValueOf(s.Rows[0].Row.Prt), 1);
        EXPECT_EQ(ValueOf(s.Rows[0].Row.LegacyFactor), 2.5f);
        EXPECT_EQ(ValueOf(s.Rows[0].Row.LegacyValue), 77);
        EXPECT_EQ(ValueOf(s.Rows[0].Row.PauseBefore), 1);
        // The stored field "Пауза \n " reads back as the single line "Пауза".
        EXPECT_EQ(PauseMessageLines(s.Rows[0].Row), QStringList{QStringLiteral("Пауза")});
        EXPECT_EQ(ValueOf(s.Rows[1].ConfigPath), QStringLiteral("b.cfg"));
        EXPECT_EQ(ValueOf(s.Rows[1].Row.RemotePrt), 1);
    }
}

TEST(LegacyScenarioReader, EveryLengthAndCountIsBoundedByTheBytesLeft) {
    const QByteArray whole = TwoRowLegacyScenario(false);
    // Cut anywhere: never a row that is not whole, and never a read past the end (the sanitizers watch).
    for (qsizetype size = 0; size < whole.size(); ++size) {
        const LegacyScenario s = ReadLegacyScenario(whole.left(size), false);
        EXPECT_FALSE(s.Complete) << size;
        // A cut inside the second row leaves at most the first, whole row.
        EXPECT_LE(s.Rows.size(), 1u);
    }
    // A comment or path length beyond the file, a huge row count, a negative comment length.
    EXPECT_FALSE(ReadLegacyScenario(LegacyWriter().I16(1).I32(0).I16(1).I16(30000).bytes, false).Complete);
    LegacyWriter many;
    // A row count of 32767 with one row behind it: the reader keeps that row and reports the file
    // as incomplete.
    many.I16(1).I32(0).I16(1).I16(0).I16(32767).Row(QStringLiteral("a.cfg"), 1, 0, 0, QString());
    const LegacyScenario s = ReadLegacyScenario(many.bytes, false);
    EXPECT_FALSE(s.Complete);
    EXPECT_EQ(s.Rows.size(), 1u);
    LegacyWriter negative;
    // A comment length of -5 reads as an empty comment, and the next field, 0, is the row count,
    // so the file is complete with no rows.
    negative.I16(1).I32(0).I16(1).I16(-5).I16(0);
    const LegacyScenario n = ReadLegacyScenario(negative.bytes, false);
    EXPECT_TRUE(n.Complete);
    EXPECT_TRUE(n.Comment.isEmpty());
    EXPECT_TRUE(n.Rows.empty());
}

// Bytes that fill the old layout without being a scenario of it: values the old program never wrote, or
// more bytes than its rows.
TEST(LegacyScenarioReader, ValuesTheOldProgramNeverWroteAreNoScenario) {
    // The comment length is fixed at 0; the parameters are the repeat kind, interval, repeat count
    // and row count.
    const auto header = [](int16_t kind, int32_t interval, int16_t count, int16_t rows) {
        return LegacyWriter().I16(kind).I32(interval).I16(count).I16(0).I16(rows).bytes;
    };
    const auto row = [](const QString &path, int16_t prt, int16_t remotePrt, int16_t pause) {
        return LegacyWriter().Row(path, prt, remotePrt, pause, QString()).bytes;
    };
    const QString a = QStringLiteral("a.cfg");
    struct Case {
        const char *what;
        QByteArray bytes;
        bool complete;
    };
    // Accepted here: repeat kind 0 to 3, interval 0 to 359999 seconds (99 × 3600 + 59 × 60 + 59),
    // count 0 to 1000, flags 0 or 1, a non-empty path, and a file that ends exactly at its last
    // row.
    const Case cases[] = {
        {"a series of 1000 runs every 99:59:59", header(3, 359999, 1000, 1) + row(a, 1, 1, 1), true},
        {"no repeat kind chosen", header(0, 0, 0, 0), true},
        {"repeat kind 4", header(4, 0, 1, 0), false},
        {"a negative repeat kind", header(-12709, 0, 1, 0), false},
        {"a negative interval", header(2, -1, 3, 0), false},
        {"an interval past 99:59:59", header(2, 360000, 3, 0), false},
        {"1001 runs", header(2, 600, 1001, 0), false},
        {"a negative count", header(2, 600, -3, 0), false},
        {"a negative row count", header(1, 0, 1, -1), false},
        {"a row without a path", header(1, 0, 1, 1) + row(QString(), 1, 0, 0), false},
        {"a protocol flag of 2", header(1, 0, 1, 1) + row(a, 2, 0, 0), false},
        {"a remote flag of -1", header(1, 0, 1, 1) + row(a, 1, -1, 0), false},
        {"a pause flag of 3421", header(1, 0, 1, 1) + row(a, 1, 0, 3421), false},
        {"a byte past the last row", header(1, 0, 1, 1) + row(a, 1, 0, 0) + '\0', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadLegacyScenario(c.bytes, false).Complete, c.complete);
    }
}

// A configuration's name typed into the Open dialog: a text file without the scenario's section, which
// the old binary layout does not fit either. It is refused as damaged and gives nothing of itself, not
// even repeat settings read from its bytes.
TEST_F(ScenarioFiles, AConfigurationOpenedAsAScenarioIsRefusedAsDamaged) {
    const QString file = program.path(QStringLiteral("sin12.cfg"));
    // Read as the old layout: repeat kind -12709, count 3421, a negative comment length and row count.
    const QByteArray config = ToCp1251(QStringLiteral("[Общие]\r\nВерсия=V6.11\r\n[Общие R9]\r\nТип соединения=3\r\n"
                                                      "[Генератор]\r\nЧастота=1020\r\nУровень=-12\r\n"));
    program.write(QStringLiteral("sin12.cfg"), config);
    TScenarClass scenario;
    scenario.RepeatKind = 2;
    scenario.RepeatCount = 7;
    scenario.RepeatInterval = 600;
    // Refused, and the repeat settings set before the load stay as they were: nothing taken from
    // the file's bytes is applied.
    EXPECT_FALSE(LoadScenarioIni(scenario, false, file));
    EXPECT_EQ(scenario.RowCount(), 0);
    EXPECT_EQ(scenario.RepeatKind, 2);
    EXPECT_EQ(scenario.RepeatCount, 7);
    EXPECT_EQ(scenario.RepeatInterval, 600);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Файл сценария поврежден:\n") + file});
    // The configuration file itself is left as it was.
    EXPECT_EQ(program.read(QStringLiteral("sin12.cfg")), config);
}

TEST_F(ScenarioFiles, ALegacyFileIsReadWithItsRowsResolved) {
    const QString a = Touch(QStringLiteral("Config/a.cfg"));
    const QString file = program.path(QStringLiteral("legacy.scn"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TwoRowLegacyScenario(false));
    f.close();
    TScenarClass opened;
    opened.Name = file;
    // The legacy row a.cfg resolves to the file under Config, and the comment is pooled.
    EXPECT_TRUE(LoadScenarioIni(opened, false, file));
    ASSERT_EQ(opened.RowCount(), 2);
    EXPECT_EQ(QFileInfo(RowPath(opened, 0)).canonicalFilePath(), QFileInfo(a).canonicalFilePath());
    EXPECT_EQ(opened.Rows[0].PauseBefore, 1);
    EXPECT_EQ(FileNameList.value(opened.CommentIndex), QStringLiteral("Старый сценарий"));

    // A damaged one keeps no rows (so that no part of it is run or saved over it) and says so.
    f.open(QIODevice::WriteOnly);
    // Ten bytes short of the end falls inside the second row's pause message.
    f.write(TwoRowLegacyScenario(false).chopped(10));
    f.close();
    messages.clear();
    TScenarClass damaged;
    damaged.Name = file;
    // A damaged legacy file returns false with no rows, and the last box names it as damaged.
    EXPECT_FALSE(LoadScenarioIni(damaged, false, file));
    EXPECT_EQ(damaged.RowCount(), 0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.constLast().startsWith(QStringLiteral("Файл сценария поврежден")))
        << messages.constLast().toStdString();

    messages.clear();
    TScenarClass missing;
    // A file that does not exist gives its own message naming the path, and also returns false.
    EXPECT_FALSE(LoadScenarioIni(missing, false, program.path(QStringLiteral("none.scn"))));
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Не могу открыть файл ") + program.path(QStringLiteral("none.scn"))});
}

// Under batch control a scenario file that cannot be read is a line of the batch log with the files' source,
// and it ends the run: the run must not go on as if the scenario had been loaded.
TEST_F(ScenarioFiles, UnderBatchControlAScenarioThatCannotBeReadEndsTheRun) {
    Touch(QStringLiteral("Config/a.cfg"));
    program.write(QStringLiteral("damaged.scn"), TwoRowLegacyScenario(false).chopped(10));
    program.write(QStringLiteral("empty.scn"), QByteArray());
    // Two rows that exist under counts that do not fit them.
    const auto twoRows = [this](const char *file, const char *count) {
        // Each file names two rows but states a different count: 3, -7, a word or 100000.
        program.write(QLatin1String(file),
                      ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=") + QLatin1String(count) +
                               QStringLiteral("\r\nКонфигурация №1 Имя=a.cfg\r\nКонфигурация №2 Имя=a.cfg\r\n")));
    };
    twoRows("short.scn", "3");
    twoRows("negative.scn", "-7");
    twoRows("word.scn", "abc");
    twoRows("huge.scn", "100000");
    // Row 2's name is a single space, which is reported as no name given for row 2.
    program.write(QStringLiteral("unnamed.scn"),
                  ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=2\r\nКонфигурация №1 Имя=a.cfg\r\n"
                                          "Конфигурация №2 Имя= \r\n")));
    const auto damaged = [this](const char *file) {
        return QStringLiteral("Файл сценария поврежден:\n") + program.path(QLatin1String(file));
    };
    // The list holds this many more texts: the comment takes one, the rows the rest (the first case comes
    // before any other pooled a comment).
    const int room = std::min(INT16_MAX, FileNameListCapacity - int(FileNameList.size()) - 1);
    // What a damaged file lacks follows its name on a line of its own.
    struct Case {
        const char *file;
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"huge.scn",
         QStringLiteral("Сценарий не может содержать 100000 конфигураций: не более ") + QString::number(room) + u'.',
         {}},
        {"damaged.scn", damaged("damaged.scn"), {}},
        {"empty.scn", damaged("empty.scn"), {}},
        {"none.scn", QStringLiteral("Не могу открыть файл ") + program.path(QStringLiteral("none.scn")), {}},
        {"short.scn", damaged("short.scn"), {QStringLiteral("Не задано имя конфигурации №3")}},
        {"unnamed.scn", damaged("unnamed.scn"), {QStringLiteral("Не задано имя конфигурации №2")}},
        {"negative.scn", damaged("negative.scn"), {QStringLiteral("Количество конфигураций=-7")}},
        {"word.scn", damaged("word.scn"), {QStringLiteral("Количество конфигураций=abc")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<MessageRequest> logged;
        SetBatchMessageSink([&logged](const MessageRequest &request) {
            logged.push_back(request);
            return int(IdOk);
        });
        TScenarClass scenario;
        const qsizetype pooled = FileNameList.size();
        // Every case fails to load, whether the file is missing, cut, empty or only its count or
        // names are wrong.
        EXPECT_FALSE(LoadScenarioIni(scenario, false, program.path(QLatin1String(c.file))));
        SetBatchMessageSink({});
        EXPECT_EQ(scenario.RowCount(), 0) << "no part of the file is kept";
        // No row's entry stays pooled; only the comment may have taken one.
        EXPECT_LE(FileNameList.size(), pooled + 1) << "at most the comment was pooled";
        EXPECT_TRUE(messages.isEmpty()) << "no box";
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].text, c.text);
        EXPECT_EQ(logged[0].lines, c.lines);
        // Code -5 ends the run, unlike the 0 of a value replaced; source 1 is the value each file
        // case gives.
        EXPECT_EQ(logged[0].batchCode, -5);
        EXPECT_EQ(logged[0].batchLogSource, 1);
    }
}

// Loading a scenario again and again (as a long batch run does) takes the entries its rows gave back:
// the shared list stays as long as it was, and every row keeps its path.
TEST_F(ScenarioFiles, LoadingTheSameScenarioAgainAndAgainKeepsTheListBounded) {
    Touch(QStringLiteral("Config/a.cfg"));
    // A hundred rows, all naming a.cfg, and a comment.
    QString text = QStringLiteral("[Сценарий]\r\nКомментарий=Кабель 3\r\nКоличество конфигураций=100\r\n");
    for (int i = 1; i <= 100; ++i)
        text += Key(i, " Имя=a.cfg\r\n");
    const QString file = program.path(QStringLiteral("hundred.scn"));
    program.write(QStringLiteral("hundred.scn"), ToCp1251(text));
    TScenarClass scenario;
    scenario.Name = file;
    ASSERT_TRUE(LoadScenarioIni(scenario, false, file));
    const qsizetype size = FileNameList.size();
    // ClearScenario gives back the rows' entries, so each reload takes the entries the one before
    // freed, and 400 reloads leave the list at its size after the first load.
    for (int load = 0; load < 400; ++load) {
        ClearScenario(scenario);
        ASSERT_TRUE(LoadScenarioIni(scenario, false, file)) << load;
    }
    EXPECT_EQ(FileNameList.size(), size);
    ASSERT_EQ(scenario.RowCount(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(QFileInfo(RowPath(scenario, i)).fileName(), QStringLiteral("a.cfg")) << i;
    EXPECT_EQ(FileNameList.value(scenario.CommentIndex), QStringLiteral("Кабель 3"));
    // A deleted row's entry is the next one taken.
    const int16_t deleted = scenario.Rows[5].ConfigIndex;
    DeleteConfigRow(scenario, 5);
    EXPECT_EQ(TakeFileNameEntry(QStringLiteral("b.cfg")), deleted);
    EXPECT_EQ(FileNameList.size(), size);
}

// Every key the scenario window shows through a control with a range: a stored value the control cannot
// show is taken as the control shows it and named with the value taken, before it is narrowed to its
// field (a count of 70000 never wraps to 4464, a flag of 65536 never to 0); a repeat kind or count of 0 is
// none chosen, as the old program and a file without the key give it; a value that is no number is named
// too. Either way the scenario is taken, and a batch run goes on.
TEST_F(ScenarioFiles, AValueTheWindowCannotShowIsToldAndReadAsTheWindowShowsIt) {
    Touch(QStringLiteral("Config/a.cfg"));
    // A valid file; each case replaces the value of one of these keys.
    const std::vector<std::pair<QString, QString>> base = {
        {QStringLiteral("Тип автоповтора сценария"), QStringLiteral("2")},
        {QStringLiteral("Интервал автоповтора, сек"), QStringLiteral("600")},
        {QStringLiteral("Количество автоповторов"), QStringLiteral("5")},
        {QStringLiteral("Количество конфигураций"), QStringLiteral("1")},
        {Key(1, " Имя"), QStringLiteral("a.cfg")},
        {Key(1, " Прт"), QStringLiteral("1")},
        {Key(1, " уд.Прт"), QStringLiteral("1")},
        {Key(1, " Пауза"), QStringLiteral("0")},
        {Key(1, " Сообщение при паузе #1"), QString()},
        {Key(1, " Сообщение при паузе #2"), QString()},
        {Key(1, " N строк"), QStringLiteral("2")},
    };
    using Field = std::function<int(const TScenarClass &)>;
    const Field kind = [](const TScenarClass &s) { return int(s.RepeatKind); };
    const Field interval = [](const TScenarClass &s) { return int(s.RepeatInterval); };
    const Field count = [](const TScenarClass &s) { return int(s.RepeatCount); };
    const Field prt = [](const TScenarClass &s) { return int(s.Rows[0].Prt); };
    const Field remotePrt = [](const TScenarClass &s) { return int(s.Rows[0].RemotePrt); };
    const Field pause = [](const TScenarClass &s) { return int(s.Rows[0].PauseBefore); };
    const Field lines = [](const TScenarClass &s) { return int(PauseMessageLines(s.Rows[0]).size()); };
    // What the box should say: nothing, an out-of-range line naming the key and the value taken,
    // or a line naming the key whose value is no number.
    enum class Told { Nothing, OutOfRange, NoNumber };
    struct Case {
        QString key;
        const char *stored;
        const Field *field;
        int taken;
        Told told;
    };
    const QString kindKey = QStringLiteral("Тип автоповтора сценария");
    const QString intervalKey = QStringLiteral("Интервал автоповтора, сек");
    const QString countKey = QStringLiteral("Количество автоповторов");
    // Out-of-range values go to the nearest end the window shows: repeat kind -3 to 1 and 4 to 3,
    // counts above 1000 to 1000 and negatives to 1. 70000 and 65536 are checked before narrowing
    // to 16 bits, where they would become 4464 (70000 - 65536) and 0. 4294967296 does not fit 32
    // bits and is treated as no number, and so is 1.5.
    const Case cases[] = {
        {kindKey, "1", &kind, 1, Told::Nothing},
        {kindKey, "3", &kind, 3, Told::Nothing},
        {kindKey, "0", &kind, 0, Told::Nothing},
        {kindKey, "-3", &kind, 1, Told::OutOfRange},
        {kindKey, "4", &kind, 3, Told::OutOfRange},
        {kindKey, "65537", &kind, 3, Told::OutOfRange},
        {kindKey, "65536", &kind, 3, Told::OutOfRange},
        {kindKey, "да", &kind, 0, Told::NoNumber},
        {intervalKey, "0", &interval, 0, Told::Nothing},
        {intervalKey, "359999", &interval, 359999, Told::Nothing},
        {intervalKey, "-5", &interval, 0, Told::OutOfRange},
        {intervalKey, "360000", &interval, 359999, Told::OutOfRange},
        {intervalKey, "2147483647", &interval, 359999, Told::OutOfRange},
        {intervalKey, "-2147483648", &interval, 0, Told::OutOfRange},
        {intervalKey, "4294967296", &interval, 0, Told::NoNumber},
        {intervalKey, "1.5", &interval, 0, Told::NoNumber},
        {countKey, "1", &count, 1, Told::Nothing},
        {countKey, "1000", &count, 1000, Told::Nothing},
        {countKey, "0", &count, 0, Told::Nothing},
        {countKey, "-3", &count, 1, Told::OutOfRange},
        {countKey, "1001", &count, 1000, Told::OutOfRange},
        {countKey, "5000", &count, 1000, Told::OutOfRange},
        {countKey, "70000", &count, 1000, Told::OutOfRange},
        {countKey, "65536", &count, 1000, Told::OutOfRange},
        {countKey, "-65535", &count, 1, Told::OutOfRange},
        {countKey, "", &count, 0, Told::NoNumber},
        {Key(1, " Прт"), "0", &prt, 0, Told::Nothing},
        {Key(1, " Прт"), "2", &prt, 1, Told::OutOfRange},
        {Key(1, " Прт"), "-1", &prt, 1, Told::OutOfRange},
        {Key(1, " Прт"), "65536", &prt, 1, Told::OutOfRange},
        {Key(1, " Прт"), "нет", &prt, 1, Told::NoNumber},
        {Key(1, " уд.Прт"), "0", &remotePrt, 0, Told::Nothing},
        {Key(1, " уд.Прт"), "2", &remotePrt, 1, Told::OutOfRange},
        {Key(1, " уд.Прт"), "-1", &remotePrt, 1, Told::OutOfRange},
        {Key(1, " уд.Прт"), "131072", &remotePrt, 1, Told::OutOfRange},
        {Key(1, " уд.Прт"), "x", &remotePrt, 0, Told::NoNumber},
        {Key(1, " Пауза"), "1", &pause, 1, Told::Nothing},
        {Key(1, " Пауза"), "7", &pause, 1, Told::OutOfRange},
        {Key(1, " Пауза"), "-7", &pause, 1, Told::OutOfRange},
        {Key(1, " Пауза"), "65536", &pause, 1, Told::OutOfRange},
        {Key(1, " Пауза"), "1,0", &pause, 0, Told::NoNumber},
        {Key(1, " N строк"), "-2", &lines, 0, Told::OutOfRange},
        {Key(1, " N строк"), "151", &lines, 150, Told::OutOfRange},
        {Key(1, " N строк"), "65538", &lines, 150, Told::OutOfRange},
        {Key(1, " N строк"), "два", &lines, 0, Told::NoNumber},
    };
    const QString file = program.path(QStringLiteral("ranges.scn"));
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + u'=' + QString::fromUtf8(c.stored)).toStdString());
        QString text = QStringLiteral("[Сценарий]\r\n");
        for (const auto &[key, value] : base)
            text += key + u'=' + (key == c.key ? QString::fromUtf8(c.stored) : value) + QStringLiteral("\r\n");
        program.write(QStringLiteral("ranges.scn"), ToCp1251(text));
        messages.clear();
        TScenarClass scenario;
        ASSERT_TRUE(LoadScenarioIni(scenario, false, file));
        ASSERT_EQ(scenario.RowCount(), 1);
        EXPECT_EQ((*c.field)(scenario), c.taken);
        const QString named = QStringLiteral("[Сценарий] ") + c.key;
        switch (c.told) {
        case Told::Nothing:
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            break;
        case Told::OutOfRange:
            // The expected box names the section and key with the value taken, after the file's
            // path on a line of its own.
            EXPECT_EQ(messages.join(u'|').toStdString(),
                      (QStringLiteral("Файл сценария поврежден:\n") + file + u'\n' +
                       QStringLiteral("Значения вне допустимых пределов заменены допустимыми: ") + named +
                       QStringLiteral(" = ") + QString::number(c.taken) + u'.')
                          .toStdString());
            break;
        case Told::NoNumber:
            ASSERT_EQ(messages.size(), 1);
            // For a no-number case only the keys named after the second newline are compared,
            // through KeysNamedIn.
            EXPECT_EQ(KeysNamedIn(messages[0].section(u'\n', 2)), QStringList{named});
            break;
        }
    }
}

// A results file's row results: every state a run gives a row, every verdict and every quality that is a
// number are taken as they stand; anything else is read before it is narrowed to its field (65539 is no
// state 3, "Выполнена", nor 65537 a pass), taken as a row never run holds it and named with the value taken,
// as the scenario's own values are.
TEST_F(ScenarioFiles, AResultsFileRowResultOutOfItsRangeIsToldAndTakenAsNotRun) {
    Touch(QStringLiteral("Config/a.cfg"));
    const std::vector<std::pair<QString, QString>> base = {
        {QStringLiteral("Количество конфигураций"), QStringLiteral("1")},
        {Key(1, " Имя"), QStringLiteral("a.cfg")},
        {Key(1, " Результаты: Состояние"), QStringLiteral("3")},
        {Key(1, " Результаты: Норма Ок"), QStringLiteral("1")},
        {Key(1, " Результаты: Качество"), QStringLiteral("2.5")},
        {Key(1, " Результаты: уд.Норма Ок"), QStringLiteral("0")},
        {Key(1, " Результаты: уд.Качество"), QStringLiteral("-1.25")},
    };
    using Field = std::function<double(const ScenarioRow &)>;
    const Field state = [](const ScenarioRow &r) { return r.State; };
    const Field normOk = [](const ScenarioRow &r) { return r.NormOk; };
    const Field quality = [](const ScenarioRow &r) { return r.Quality; };
    const Field remoteNormOk = [](const ScenarioRow &r) { return r.RemoteNormOk; };
    const Field remoteQuality = [](const ScenarioRow &r) { return r.RemoteQuality; };
    struct Case {
        QString key;
        QString stored;
        const Field *field;
        double taken;
        bool told;
    };
    std::vector<Case> cases;
    const QString stateKey = Key(1, " Результаты: Состояние");
    // The states a run gives a row, negative ones included, are taken as stored and named nowhere.
    for (int known : {0, 13, 1, 7, 4, 2, 5, 6, -6, -12, 3, -1, -2, -14, 9, 15})
        cases.push_back({stateKey, QString::number(known), &state, double(known), false});
    // 65539 and 65536 would narrow in 16 bits to 3 and 0, yet both are refused and taken as 0,
    // since the value is checked before narrowing.
    for (int unknown : {65539, 65536, -65533, 65535, 8, 10, 14, 16, -3, -999, 32767, -32768, 2147483647})
        cases.push_back({stateKey, QString::number(unknown), &state, 0, true});
    for (const auto &[key, field] : {std::pair{Key(1, " Результаты: Норма Ок"), &normOk},
                                     std::pair{Key(1, " Результаты: уд.Норма Ок"), &remoteNormOk}}) {
        for (int known : {0, 1, 3})
            cases.push_back({key, QString::number(known), field, double(known), false});
        // A verdict other than 0, 1 or 3 becomes 3; 65537 is refused though it narrows to 1.
        for (int unknown : {2, 4, -1, 65537, 65536, 65539, 255, 259, -2147483647})
            cases.push_back({key, QString::number(unknown), field, 3, true});
    }
    for (const auto &[key, field] : {std::pair{Key(1, " Результаты: Качество"), &quality},
                                     std::pair{Key(1, " Результаты: уд.Качество"), &remoteQuality}}) {
        for (const char *number : {"0", "-7.5", "3.4e38", "-9999999"})
            cases.push_back({key, QString::fromLatin1(number), field, double(float(std::stod(number))), false});
        for (const char *notOne : {"nan", "-nan", "inf", "-inf", "1e39", "-1e300"})
            cases.push_back({key, QString::fromLatin1(notOne), field, double(NoValue), true});
    }
    const QString file = program.path(QStringLiteral("ranges.dat"));
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + u'=' + c.stored).toStdString());
        QString text = QStringLiteral("[Сценарий]\r\n");
        for (const auto &[key, value] : base)
            text += key + u'=' + (key == c.key ? c.stored : value) + QStringLiteral("\r\n");
        program.write(QStringLiteral("ranges.dat"), ToCp1251(text));
        messages.clear();
        TScenarClass scenario;
        ASSERT_TRUE(LoadScenarioIni(scenario, true, file));
        ASSERT_EQ(scenario.RowCount(), 1);
        EXPECT_EQ((*c.field)(scenario.Rows[0]), c.taken);
        if (!c.told) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            continue;
        }
        // When NoValue is taken, the message names it as -9999999.
        const QString taken = c.taken == NoValue ? QStringLiteral("-9999999") : QString::number(c.taken);
        EXPECT_EQ(messages.join(u'|').toStdString(),
                  (QStringLiteral("Файл сценария поврежден:\n") + file + u'\n' +
                   QStringLiteral("Значения вне допустимых пределов заменены допустимыми: [Сценарий] ") + c.key +
                   QStringLiteral(" = ") + taken + u'.')
                      .toStdString());
    }
}

// A row's link to the protocol is taken only whole: one longer than its 70-byte field, or with a character that
// windows-1251 has no byte for (a byte the code page leaves unassigned), would lead nowhere cut, and be saved back
// cut. It is told and taken as a row never run holds it, empty, and saved so. A pause message longer than its
// field is told where it is cut.
TEST_F(ScenarioFiles, ATextItsFieldCannotHoldIsToldNotCutSilently) {
    Touch(QStringLiteral("Config/a.cfg"));
    // 12 bytes of prefix plus 58 make 70, exactly the field.
    const QByteArray fits = "cnt0_1.html#" + QByteArray(58, 'a');                  // 70 bytes
    // 9 plus 61 characters, one byte each in windows-1251, make 70.
    const QByteArray cyrillic = ToCp1251(QStringLiteral("Протокол_") + QString(61, u'ж')); // 70 bytes
    const QByteArray tooLong = fits + 'b';
    const QByteArray unassigned = QByteArray("cnt0_1.html#a") + '\x98';
    struct Case {
        const char *suffix;
        QByteArray stored;
        bool told;
    };
    std::vector<Case> cases;
    for (const char *suffix : {" Результаты: M_Cnt0", " Результаты: M_Data", " Результаты: R_Cnt0",
                               " Результаты: R_Data"}) {
        cases.push_back({suffix, fits, false});
        cases.push_back({suffix, cyrillic, false});
        cases.push_back({suffix, tooLong, true});
        cases.push_back({suffix, unassigned, true});
    }
    const QString file = program.path(QStringLiteral("links.dat"));
    for (const Case &c : cases) {
        const QString key = Key(1, c.suffix);
        SCOPED_TRACE((key + u'=' + FromCp1251(c.stored)).toStdString());
        program.write(QStringLiteral("links.dat"),
                      ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=1\r\n") + Key(1, " Имя") +
                               QStringLiteral("=a.cfg\r\n") + key + u'=') +
                          c.stored + "\r\n");
        messages.clear();
        TScenarClass scenario;
        ASSERT_TRUE(LoadScenarioIni(scenario, true, file));
        // Each loaded file is saved again, so the check covers what gets written back as well as
        // what was taken.
        ASSERT_TRUE(SaveScenarioIni(scenario, program.path(QStringLiteral("again.dat"))));
        TMemIniFile again(program.path(QStringLiteral("again.dat")));
        const QString savedBack = again.ReadString(QStringLiteral("Сценарий"), key, QStringLiteral("<missing>"));
        if (!c.told) {
            EXPECT_EQ(savedBack, FromCp1251(c.stored));
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(savedBack, QString()) << "a link not taken is saved as none, never cut";
        EXPECT_EQ(messages.join(u'|').toStdString(),
                  (QStringLiteral("Файл сценария поврежден:\n") + file + u'\n' +
                   QStringLiteral("Тексты, которые не умещаются в свои поля (в кодировке windows-1251): [Сценарий] ") +
                   key + QStringLiteral(": ссылка на протокол длиннее 70 байт не взята."))
                      .toStdString());
    }

    // The pause message's lines, each followed by " \n ", fill its 450 bytes or run past them.
    for (const int length : {447, 448}) {
        SCOPED_TRACE(length);
        program.write(QStringLiteral("message.scn"),
                      ToCp1251(QStringLiteral("[Сценарий]\r\nКоличество конфигураций=1\r\n") + Key(1, " Имя") +
                               QStringLiteral("=a.cfg\r\n") + Key(1, " Сообщение при паузе #1") + u'=' +
                               QString(length, u'ж') + QStringLiteral("\r\n") + Key(1, " N строк") +
                               QStringLiteral("=1\r\n")));
        messages.clear();
        TScenarClass scenario;
        ASSERT_TRUE(LoadScenarioIni(scenario, false, program.path(QStringLiteral("message.scn"))));
        if (length == 447) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(messages.join(u'|').toStdString(),
                  (QStringLiteral("Файл сценария поврежден:\n") + program.path(QStringLiteral("message.scn")) + u'\n' +
                   QStringLiteral("Тексты, которые не умещаются в свои поля (в кодировке windows-1251): [Сценарий] ") +
                   Key(1, " Сообщение при паузе") + QStringLiteral(": сообщение обрезано до 450 байт."))
                      .toStdString());
    }
}

// Under batch control the values taken are logged and the run goes on.
TEST_F(ScenarioFiles, UnderBatchControlAValueOutOfRangeIsLoggedAndTheRunGoesOn) {
    Touch(QStringLiteral("Config/a.cfg"));
    program.write(
        QStringLiteral("series.scn"),
        ToCp1251(QStringLiteral("[Сценарий]\r\nТип автоповтора сценария=3\r\nКоличество автоповторов=70000\r\n"
                                "Количество конфигураций=1\r\nКонфигурация №1 Имя=a.cfg\r\n")));
    std::vector<MessageRequest> logged;
    SetBatchMessageSink([&logged](const MessageRequest &request) {
        logged.push_back(request);
        return int(IdOk);
    });
    TScenarClass scenario;
    // Repeat kind 3 with a count of 70000.
    const bool read = LoadScenarioIni(scenario, false, program.path(QStringLiteral("series.scn")));
    SetBatchMessageSink({});
    EXPECT_TRUE(read);
    // 70000 is taken as MaxRepeatCount, and the logged line names it as 1000.
    EXPECT_EQ(scenario.RepeatCount, MaxRepeatCount);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].lines, QStringList{QStringLiteral("Значения вне допустимых пределов заменены допустимыми: "
                                                          "[Сценарий] Количество автоповторов = 1000.")});
    // Code 0: the run goes on with the replaced value.
    EXPECT_EQ(logged[0].batchCode, 0);
}

} // namespace
