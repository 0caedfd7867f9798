#include "platform/IniFile.h"
#include "platform/Cp1251.h"
#include "platform/IniDocument.h"

#include "support/PermissionsEnforced.h"
#include "support/TextClasses.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

namespace {

QString U(const char16_t *text) {
    return QString::fromUtf16(text);
}

QByteArray Cp(const char16_t *text) {
    return ToCp1251(U(text));
}

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// R9.ini as the original program left it: windows-1251, CRLF, comments, quoted values, an unknown line,
// a key whose "С" is Cyrillic and the same section name twice in different case.
QByteArray Fixture() {
    return ReadBytes(FixturePath(QStringLiteral("platform/R9.ini")));
}

enum class Semantics { Direct, InMemory };

void PrintTo(Semantics semantics, std::ostream *out) {
    *out << (semantics == Semantics::Direct ? "TIniFile" : "TMemIniFile");
}

struct IniFolder {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/R9.ini");

    std::unique_ptr<TCustomIniFile> Open(Semantics semantics) const {
        if (semantics == Semantics::Direct)
            return std::make_unique<TIniFile>(path);
        return std::make_unique<TMemIniFile>(path);
    }
    // What is on disk after the object's writes have been flushed.
    QByteArray Flushed(TCustomIniFile &ini) const {
        if (auto *mem = dynamic_cast<TMemIniFile *>(&ini))
            mem->UpdateFile();
        return ReadBytes(path);
    }
};

class IniFileTest : public ::testing::TestWithParam<Semantics> {};

INSTANTIATE_TEST_SUITE_P(BothSemantics, IniFileTest, ::testing::Values(Semantics::Direct, Semantics::InMemory),
                         [](const auto &info) { return ::testing::PrintToString(info.param); });

TEST_P(IniFileTest, FindsNamesWithoutRegardToCaseAndStripsQuotesOnlyInDirectFiles) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    auto ini = folder.Open(GetParam());
    const bool direct = GetParam() == Semantics::Direct;

    struct Case {
        const char16_t *section;
        const char16_t *ident;
        const char16_t *direct;
        const char16_t *inMemory;
    };
    const Case cases[] = {
        {u"настройки", u"DIRсFGFILE", u"C:\\R9\\Config\\default1.cfg", u"C:\\R9\\Config\\default1.cfg"},
        {u"Настройки", u"DirCfgFile", u"-", u"-"}, // a Latin C is another name
        {u"НАСТРОЙКИ", u"lastfolder", u"C:\\Program Files\\R9\\Data", u"\"C:\\Program Files\\R9\\Data\""},
        {u"Настройки", u"Caption", u"Окно 1", u"'Окно 1'"},
        {u"Настройки", u"Half", u"\"open", u"\"open"},
        {u"Настройки", u" spaced KEY ", u" value with blanks ", u" value with blanks "},
        {u"Настройки", u"Commented", u"-", u"-"},
        {u"Настройки", u"Dup", u"-", u"-"}, // only in the second occurrence of the section
        {u"ОБЩИЕ r9", u"ВЕРСИЯ", u"6.11", u"6.11"},
        {u"Общие R9", u"строка без знака равенства", u"-", u"-"},
        {u"Общие R9", u"Port", u"3", u"3"},
        {u"Main", u"Port", u"-", u"-"},
        {u"Нет такой", u"Left", u"-", u"-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini->ReadString(U(c.section), U(c.ident), QStringLiteral("-")), U(direct ? c.direct : c.inMemory))
            << U(c.section).toStdString() << " / " << U(c.ident).toStdString();
}

TEST_P(IniFileTest, ListsSectionsKeysAndValuesInFileOrder) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    auto ini = folder.Open(GetParam());

    EXPECT_EQ(ini->ReadSections(), QStringList({U(u"Настройки"), U(u"Общие R9"), QStringLiteral("Main")}));
    EXPECT_EQ(ini->ReadSection(QStringLiteral("НАСТРОЙКИ")),
              QStringList({U(u"DirСfgFile"), QStringLiteral("LastFolder"), QStringLiteral("Caption"),
                           QStringLiteral("Half"), QStringLiteral("Spaced Key")}));
    EXPECT_EQ(ini->ReadSectionPairs(QStringLiteral("main")),
              (QList<std::pair<QString, QString>>{{QStringLiteral("Left"), QStringLiteral("10")},
                                                  {QStringLiteral("Top"), QStringLiteral("$1F")},
                                                  {QStringLiteral("Ratio"), QStringLiteral("0.25")},
                                                  {QStringLiteral("Bad"), QStringLiteral("1,5")}}));
    EXPECT_TRUE(ini->ReadSection(QStringLiteral("Missing")).isEmpty());

    EXPECT_TRUE(ini->SectionExists(U(u"общие r9")));
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Dup")));
    EXPECT_TRUE(ini->ValueExists(QStringLiteral("MAIN"), QStringLiteral("top")));
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Main"), QStringLiteral("Port")));
}

TEST_P(IniFileTest, TypedReadsFallBackToTheDefaultOnAnythingButANumber) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    auto ini = folder.Open(GetParam());
    const QString main = QStringLiteral("Main");

    EXPECT_EQ(ini->ReadInteger(main, QStringLiteral("Left"), -1), 10);
    EXPECT_EQ(ini->ReadInteger(main, QStringLiteral("Top"), -1), 0x1F);
    EXPECT_EQ(ini->ReadInteger(main, QStringLiteral("Ratio"), -1), -1);
    EXPECT_EQ(ini->ReadInteger(main, QStringLiteral("Missing"), -1), -1);
    EXPECT_EQ(ini->ReadFloat(main, QStringLiteral("Ratio"), -1), 0.25);
    EXPECT_EQ(ini->ReadFloat(main, QStringLiteral("Bad"), -1), -1); // a comma is not a decimal point
    EXPECT_EQ(ini->ReadFloat(main, QStringLiteral("Left"), -1), 10.0);
    EXPECT_TRUE(ini->ReadBool(main, QStringLiteral("Top"), false));
    EXPECT_TRUE(ini->ReadBool(main, QStringLiteral("Missing"), true));
    EXPECT_FALSE(ini->ReadBool(main, QStringLiteral("Bad"), false));
    // A value that is no number is named, once, in the order read; a missing key is none. An empty value
    // is, since the writers write a number there.
    ini->WriteString(main, QStringLiteral("Empty"), QString());
    EXPECT_EQ(ini->ReadInteger(main, QStringLiteral("Empty"), 4), 4);
    EXPECT_EQ(ini->UnreadableKeys(), QStringList({QStringLiteral("[Main] Ratio"), QStringLiteral("[Main] Bad"),
                                                  QStringLiteral("[Main] Empty")}));
}

TEST_P(IniFileTest, TypedWritesReadBackExactlyWithADecimalPoint) {
    IniFolder folder;
    auto ini = folder.Open(GetParam());
    const QString s = QStringLiteral("S");
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 1e20, 12345.678, -0.0};
    for (size_t i = 0; i < std::size(values); ++i)
        ini->WriteFloat(s, QStringLiteral("F%1").arg(i), values[i]);
    ini->WriteInteger(s, QStringLiteral("I"), -2147483647 - 1);
    ini->WriteBool(s, QStringLiteral("T"), true);
    ini->WriteBool(s, QStringLiteral("N"), false);
    const QByteArray bytes = folder.Flushed(*ini);

    EXPECT_TRUE(bytes.contains("F0=0.1\r\n")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(','));
    EXPECT_TRUE(bytes.contains("I=-2147483648\r\nT=1\r\nN=0\r\n"));
    auto again = folder.Open(GetParam());
    for (size_t i = 0; i < std::size(values); ++i) {
        const double back = again->ReadFloat(s, QStringLiteral("F%1").arg(i), 99);
        EXPECT_EQ(back, values[i]);
        EXPECT_EQ(std::signbit(back), std::signbit(values[i]));
    }
    EXPECT_EQ(again->ReadInteger(s, QStringLiteral("I"), 0), -2147483647 - 1);
}

TEST_P(IniFileTest, UntouchedBytesSurviveAndAWriteReplacesOnlyItsLine) {
    IniFolder folder;
    const QByteArray original = Fixture();
    WriteBytes(folder.path, original);
    auto ini = folder.Open(GetParam());

    // Rewriting the values as they are changes nothing, not even the byte no character maps to.
    ini->WriteString(U(u"Общие R9"), QStringLiteral("Port"), QStringLiteral("3"));
    EXPECT_EQ(folder.Flushed(*ini), original);

    ini->WriteString(U(u"НАСТРОЙКИ"), U(u"dirсfgfile"), U(u"D:\\Новая папка"));
    if (GetParam() == Semantics::InMemory) {
        EXPECT_EQ(ReadBytes(folder.path), original) << "nothing may reach the disk before UpdateFile";
    }
    QByteArray expected = original;
    expected.replace(Cp(u"DirСfgFile=C:\\R9\\Config\\default1.cfg\r\n"), Cp(u"DirСfgFile=D:\\Новая папка\r\n"));
    EXPECT_EQ(folder.Flushed(*ini), expected);
}

TEST_P(IniFileTest, NewKeyFollowsTheLastKeyLineOfItsSection) {
    IniFolder folder;
    const QByteArray original = Fixture();
    WriteBytes(folder.path, original);
    auto ini = folder.Open(GetParam());

    ini->WriteString(U(u"настройки"), U(u"Новый"), QStringLiteral("1"));
    ini->WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Width"), 640);
    QByteArray expected = original;
    expected.replace(QByteArray("= value with blanks \r\n"),
                     QByteArray("= value with blanks \r\n") + Cp(u"Новый=1\r\n"));
    expected.replace(QByteArray("Bad=1,5\r\n"), QByteArray("Bad=1,5\r\nWidth=640\r\n"));
    EXPECT_EQ(folder.Flushed(*ini), expected);
}

TEST_P(IniFileTest, NewSectionGoesAtTheEndAfterOneEmptyLine) {
    struct Case {
        const char *name;
        bool exists;
        QByteArray before;
        QByteArray after;
    };
    const QByteArray added = Cp(u"[Новая]\r\nКлюч=значение");
    const Case cases[] = {
        {"missing file", false, "", added + "\r\n"},
        {"empty file", true, "", added + "\r\n"},
        {"ends with a key", true, "[A]\r\nk=1\r\n", "[A]\r\nk=1\r\n\r\n" + added + "\r\n"},
        {"ends with an empty line", true, "[A]\r\nk=1\r\n\r\n", "[A]\r\nk=1\r\n\r\n" + added + "\r\n"},
        {"no line end at the end", true, "[A]\r\nk=1", "[A]\r\nk=1\r\n\r\n" + added},
        {"LF line ends", true, "[A]\nk=1\n", "[A]\nk=1\n\r\n" + added + "\r\n"},
    };
    for (const Case &c : cases) {
        IniFolder folder;
        if (c.exists)
            WriteBytes(folder.path, c.before);
        auto ini = folder.Open(GetParam());
        ini->WriteString(U(u"Новая"), U(u"Ключ"), U(u"значение"));
        EXPECT_EQ(folder.Flushed(*ini), c.after) << c.name;
        EXPECT_EQ(folder.Open(GetParam())->ReadString(U(u"НОВАЯ"), U(u"ключ"), {}), U(u"значение")) << c.name;
    }
}

TEST_P(IniFileTest, KeysAddedToAnUnterminatedOrLfFileKeepItsOtherLines) {
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"[A]\nk=1", "[A]\nk=1\r\nk2=2"},
        {"[A]\nk=1\n[B]\nb=1\n", "[A]\nk=1\nk2=2\r\n[B]\nb=1\n"},
        {"[A]\n; only a comment\n", "[A]\nk2=2\r\n; only a comment\n"},
        {"[A]\r\n", "[A]\r\nk2=2\r\n"},
    };
    for (const Case &c : cases) {
        IniFolder folder;
        WriteBytes(folder.path, c.before);
        auto ini = folder.Open(GetParam());
        ini->WriteString(QStringLiteral("a"), QStringLiteral("k2"), QStringLiteral("2"));
        EXPECT_EQ(folder.Flushed(*ini), c.after) << c.before.toStdString();
    }
}

TEST_P(IniFileTest, EraseSectionAndDeleteKeyRemoveTheirLinesOnly) {
    IniFolder folder;
    const QByteArray original = Fixture();
    WriteBytes(folder.path, original);
    auto ini = folder.Open(GetParam());

    ini->EraseSection(U(u"общие r9"));
    ini->DeleteKey(QStringLiteral("MAIN"), QStringLiteral("top"));
    ini->DeleteKey(QStringLiteral("Main"), QStringLiteral("NoSuchKey"));
    ini->EraseSection(QStringLiteral("NoSuchSection"));

    QByteArray expected = original;
    expected.replace(Cp(u"[Общие R9]\r\nВерсия=6.11\r\nстрока без знака равенства\r\nPort=3\r\n\r\n"), "");
    expected.replace("Top=$1F\r\n", "");
    EXPECT_EQ(folder.Flushed(*ini), expected);
    EXPECT_FALSE(ini->SectionExists(U(u"Общие R9")));
}

TEST_P(IniFileTest, ErasingASectionNamedTwiceRemovesBothOccurrences) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    auto ini = folder.Open(GetParam());
    ini->EraseSection(U(u"Настройки"));
    EXPECT_FALSE(ini->SectionExists(U(u"Настройки")));
    EXPECT_EQ(ini->ReadString(U(u"Настройки"), QStringLiteral("Dup"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_FALSE(folder.Flushed(*ini).contains("Dup=second"));
}

// Keys and sections are found through an index: it must follow every change, a key deleted among others,
// keys added after it, a section erased and the same name added again, a key given twice.
TEST_P(IniFileTest, NamesAreFoundAfterKeysAndSectionsWereDeletedAndAddedAgain) {
    IniFolder folder;
    WriteBytes(folder.path, Cp(u"[Сценарий]\r\nКлюч №1=a\r\nключ №2=b\r\nКЛЮЧ №1=dup\r\n; заметка\r\n[Прочее]\r\nx=1\r\n"));
    auto ini = folder.Open(GetParam());
    ini->DeleteKey(U(u"сценарий"), U(u"ключ №1"));
    EXPECT_EQ(ini->ReadString(U(u"Сценарий"), U(u"Ключ №2"), QStringLiteral("-")), QStringLiteral("b"));
    ini->WriteString(U(u"СЦЕНАРИЙ"), U(u"Ключ №3"), QStringLiteral("c"));
    ini->WriteString(U(u"Сценарий"), U(u"ключ №2"), QStringLiteral("B"));
    ini->WriteString(U(u"Сценарий"), U(u"Ключ №1"), QStringLiteral("A"));
    EXPECT_EQ(ini->ReadSection(U(u"Сценарий")), (QStringList{U(u"ключ №2"), U(u"Ключ №3"), U(u"Ключ №1")}));
    ini->EraseSection(U(u"прочее"));
    ini->WriteString(U(u"Прочее"), QStringLiteral("y"), QStringLiteral("2"));
    EXPECT_EQ(ini->ReadString(U(u"прочее"), QStringLiteral("Y"), QStringLiteral("-")), QStringLiteral("2"));
    EXPECT_EQ(ini->ReadString(U(u"Прочее"), QStringLiteral("x"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(folder.Flushed(*ini), Cp(u"[Сценарий]\r\nключ №2=B\r\nКлюч №3=c\r\nКлюч №1=A\r\n; заметка\r\n\r\n"
                                       u"[Прочее]\r\ny=2\r\n"));
}

// The section last asked for is remembered by its position: positions move when a section is erased or
// added, and a name that was missing can appear.
TEST_P(IniFileTest, ASectionIsFoundWhereItIsNowAfterSectionsWereErasedOrAdded) {
    IniFolder folder;
    WriteBytes(folder.path, Cp(u"[Первая]\r\nk=1\r\n[Вторая]\r\nk=2\r\n"));
    auto ini = folder.Open(GetParam());
    EXPECT_EQ(ini->ReadString(U(u"Вторая"), QStringLiteral("k"), {}), QStringLiteral("2"));
    ini->EraseSection(U(u"Первая"));
    EXPECT_EQ(ini->ReadString(U(u"Вторая"), QStringLiteral("k"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini->ReadString(U(u"Первая"), QStringLiteral("k"), QStringLiteral("-")), QStringLiteral("-"));
    ini->WriteString(U(u"Первая"), QStringLiteral("k"), QStringLiteral("3"));
    EXPECT_EQ(ini->ReadString(U(u"Первая"), QStringLiteral("k"), {}), QStringLiteral("3"));
    EXPECT_EQ(ini->ReadString(U(u"Вторая"), QStringLiteral("k"), {}), QStringLiteral("2"));
}

TEST_P(IniFileTest, ALineBreakInAValueCannotInjectLines) {
    IniFolder folder;
    auto ini = folder.Open(GetParam());
    ini->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("x\r\n[B]\ny=1"));
    EXPECT_EQ(folder.Flushed(*ini), QByteArray("[A]\r\nk=x  [B] y=1\r\n"));
    EXPECT_EQ(ini->ReadSections(), QStringList{QStringLiteral("A")});
}

// A name or a value is one line of the file: a line break in it (CR, LF, both) is written as a space, and the
// text is among those the document did not keep, where it stands, in a windows-1251 document, in a UTF-8 one
// and in the program's own file, which turns UTF-8 for a character but holds no line break either. Its
// writers' one refusal names the break by its code and lists the text on one line.
TEST(IniDocument, ATextWithALineBreakIsToldAsNotKeptInEveryEncoding) {
    struct Row {
        const char16_t *section, *key, *value;
        bool kept;
    };
    const Row rows[] = {
        {u"A", u"k", u"x\r\ny", false}, {u"A", u"k", u"x\ny", false}, {u"A", u"k", u"x\ry", false},
        {u"A", u"k", u"\n", false},     {u"A", u"k\nz", u"1", false}, {u"A\rB", u"k", u"1", false},
        {u"A", u"k", u"x y\t", true},
    };
    const QByteArray utf8Start = QByteArrayLiteral("[s]\r\nold=\xC3\xA9\r\n");
    for (const Row &row : rows)
        for (const int start : {0, 1, 2}) {
            IniDocument document(start == 1 ? utf8Start : QByteArray());
            document.AllowUtf8(start == 2);
            const QString value = QString::fromUtf16(row.value);
            document.SetValue(QString::fromUtf16(row.section), QString::fromUtf16(row.key), value);
            const std::string trace = DescribedText(value) + " #" + std::to_string(start);
            EXPECT_EQ(document.Unkept().size(), row.kept ? 0U : 1U) << trace;
            EXPECT_EQ(document.ToBytes().count('\n'), start == 1 ? 5 : 2) << trace;
            const QString refusal = Cp1251Refusal(QStringLiteral("файл"), document.Unkept());
            EXPECT_EQ(refusal.isEmpty(), row.kept) << trace;
            if (!row.kept)
                EXPECT_EQ(refusal.count(u'\n'), 2) << trace << refusal.toStdString();
        }
    IniDocument document;
    document.SetValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("x\r\ny\rz"));
    EXPECT_EQ(Cp1251Refusal(QStringLiteral("файл сценария"), document.Unkept()),
              QStringLiteral("Перевод строки (U+000D U+000A, здесь \u21B5) не записывается в файл сценария: каждый "
                             "текст стоит в нём одной строкой, и перевод строки стал бы пробелом.\n- [A] k: "
                             "x\u21B5y\u21B5z\nНичего не записано: исправьте текст или выберите другую папку."));
}

TEST_P(IniFileTest, AFailedWriteThrowsAndLeavesTheOldFileAlone) {
    QTemporaryDir root;
    const QString folderPath = root.path() + U(u"/Папка");
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString path = folderPath + QStringLiteral("/R9.ini");
    const QByteArray original = Fixture();
    WriteBytes(path, original);
    auto ini = GetParam() == Semantics::Direct ? std::unique_ptr<TCustomIniFile>(std::make_unique<TIniFile>(path))
                                               : std::make_unique<TMemIniFile>(path);
    QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    bool probeCreated = true;
    std::string message;
    RunWithPermissionsEnforced([&] {
        probeCreated = QFile(folderPath + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
        try {
            ini->WriteString(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("20"));
            if (auto *mem = dynamic_cast<TMemIniFile *>(ini.get()))
                mem->UpdateFile();
        } catch (const EIniFileException &e) {
            message = e.what();
        }
    });
    QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_FALSE(probeCreated) << "the folder must refuse new files for this test to mean anything";
    EXPECT_EQ(QString::fromStdString(message), U(u"Не могу открыть файл ") + path);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(QDir(folderPath).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("R9.ini")});
}

// R9.ini and configurations on a full disk: the longer text does not fit beside the old one.
TEST_P(IniFileTest, AWriteThatDoesNotFitOnTheDiskThrowsAndLeavesTheOldFileAlone) {
    IniFolder folder;
    const QByteArray original = Fixture();
    WriteBytes(folder.path, original);
    auto ini = folder.Open(GetParam());
    bool threw = false;
    {
        const FileSizeLimit limit(original.size());
        try {
            ini->WriteString(QStringLiteral("Main"), QStringLiteral("Note"), QString(200, QLatin1Char('n')));
            folder.Flushed(*ini);
        } catch (const EIniFileException &) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(folder.path), original);
    EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("R9.ini")});
}

TEST_P(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    IniFolder folder;
    const QByteArray original = Fixture();
    WriteBytes(folder.path, original);
    QFile::setPermissions(folder.path, QFileDevice::WriteOwner);

    QString read;
    bool threw = false;
    RunWithPermissionsEnforced([&] {
        auto ini = folder.Open(GetParam());
        read = ini->ReadString(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("-"));
        try {
            ini->WriteString(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("20"));
            folder.Flushed(*ini);
        } catch (const EIniFileException &) {
            threw = true;
        }
    });
    QFile::setPermissions(folder.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    EXPECT_EQ(read, QStringLiteral("-"));
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(folder.path), original);
}

TEST_P(IniFileTest, ASuccessfulWriteLeavesNoTemporaryFileBehind) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    auto ini = folder.Open(GetParam());
    ini->WriteString(QStringLiteral("Main"), QStringLiteral("Left"), QStringLiteral("20"));
    folder.Flushed(*ini);
    EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("R9.ini")});
}

// R9.ini as a text editor or a shell may leave it: in UTF-8, with a byte-order mark or without, or the
// program's windows-1251 with a mark put before it or lines appended in UTF-8. Each reads as the same text
// in windows-1251 does, every section (the first, behind the mark, too), key and value; after a write,
// the file is windows-1251 again where it was UTF-8 whole, and reads as the windows-1251 file with the
// same write.
TEST_P(IniFileTest, AFileSavedInUtf8ReadsAsTheSameTextInWindows1251) {
    QByteArray windows1251 = Fixture();
    windows1251.replace(char(0x98), '?'); // the one byte without a character: no text in UTF-8 has it
    const QByteArray bom = "\xEF\xBB\xBF";
    const QString appended = U(u"[Окно 2]\r\nШирина=640\r\nПодпись=Линия «Север» №2\r\n");
    struct Shape {
        const char *name;
        QByteArray bytes;
        QByteArray windows1251; // the same text as the program writes it
        bool rewritten;         // written back whole in windows-1251
    };
    const Shape shapes[] = {
        {"windows-1251", windows1251, windows1251, true},
        {"UTF-8", FromCp1251(windows1251).toUtf8(), windows1251, true},
        {"UTF-8 after a byte-order mark", bom + FromCp1251(windows1251).toUtf8(), windows1251, true},
        {"windows-1251 after a byte-order mark", bom + windows1251, windows1251, true},
        {"windows-1251 with lines appended in UTF-8", windows1251 + appended.toUtf8(),
         windows1251 + ToCp1251(appended), false},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        IniFolder folder, expectedFolder;
        WriteBytes(folder.path, shape.bytes);
        WriteBytes(expectedFolder.path, shape.windows1251);
        auto ini = folder.Open(GetParam());
        auto expected = expectedFolder.Open(GetParam());
        const auto readsAsExpected = [&] {
            ASSERT_EQ(ini->ReadSections(), expected->ReadSections());
            for (const QString &section : expected->ReadSections()) {
                EXPECT_EQ(ini->ReadSectionPairs(section), expected->ReadSectionPairs(section)) << section.toStdString();
                for (const QString &key : expected->ReadSection(section))
                    EXPECT_EQ(ini->ReadString(section, key, QStringLiteral("-")),
                              expected->ReadString(section, key, QStringLiteral("-")));
            }
        };
        readsAsExpected();
        EXPECT_EQ(ini->ReadString(U(u"настройки"), U(u"DirСfgFile"), {}), QStringLiteral("C:\\R9\\Config\\default1.cfg"));
        EXPECT_EQ(ini->ReadInteger(U(u"Общие R9"), QStringLiteral("Port"), 0), 3);

        for (TCustomIniFile *each : {ini.get(), expected.get()}) {
            each->WriteString(U(u"Настройки"), QStringLiteral("Caption"), U(u"Окно 3"));
            each->WriteInteger(U(u"Окно 2"), U(u"Ширина"), 800);
            each->WriteString(U(u"Новый раздел"), U(u"Ключ"), U(u"Значение"));
        }
        const QByteArray written = folder.Flushed(*ini);
        if (shape.rewritten)
            EXPECT_EQ(written, expectedFolder.Flushed(*expected));
        else
            expectedFolder.Flushed(*expected);
        ini = folder.Open(GetParam());
        expected = expectedFolder.Open(GetParam());
        readsAsExpected();
        EXPECT_EQ(ini->ReadInteger(U(u"окно 2"), U(u"ширина"), 0), 800);
    }
}

// A file in UTF-8 with characters windows-1251 has not (a name in another script, a sign it lacks) is
// read whole and, at a write, kept in UTF-8 with its mark, the write in it: nothing of it is lost.
TEST_P(IniFileTest, AUtf8FileWithCharactersWindows1251LacksKeepsThemAtAWrite) {
    const QByteArray bom = "\xEF\xBB\xBF";
    IniFolder folder;
    WriteBytes(folder.path, bom + U(u"[Пути]\r\nDirReport=/home/müller/Отчёты\r\n; 東京 ✓\r\n").toUtf8());
    auto ini = folder.Open(GetParam());
    EXPECT_EQ(ini->ReadString(U(u"пути"), QStringLiteral("dirreport"), {}), U(u"/home/müller/Отчёты"));
    ini->WriteInteger(U(u"Пути"), U(u"Счётчик"), 5);
    EXPECT_EQ(folder.Flushed(*ini),
              bom + U(u"[Пути]\r\nDirReport=/home/müller/Отчёты\r\nСчётчик=5\r\n; 東京 ✓\r\n").toUtf8());
}

TEST(TIniFile, EveryCallSeesTheFileAsItIsNow) {
    IniFolder folder;
    TIniFile direct(folder.path);
    direct.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_EQ(ReadBytes(folder.path), QByteArray("[A]\r\nk=1\r\n")) << "a write is on disk when the call returns";

    TMemIniFile snapshot(folder.path);
    WriteBytes(folder.path, "[A]\r\nk=2\r\n");
    EXPECT_EQ(direct.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("2"));
    EXPECT_EQ(snapshot.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("1"));

    direct.WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("3"));
    EXPECT_EQ(ReadBytes(folder.path), QByteArray("[A]\r\nk=2\r\nj=3\r\n")) << "another writer's change is kept";
}

// The placement stores read and write R9.ini key by key, for every key of every open window: the file is
// parsed again only when its bytes changed, also after this object's own write, or each window made every
// later save of all windows slower. Another writer's change is read.
TEST(TIniFile, AnUnchangedFileIsNotParsedAgainForEveryKey) {
    static constexpr int Keys = 100;
    QByteArray text = "[W]\r\n";
    for (int i = 0; i < Keys; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + "\r\n";
    IniFolder folder;
    WriteBytes(folder.path, text);
    TIniFile ini(folder.path);
    const auto parsesOf = [](const std::function<void()> &work) {
        const quint64 before = TCustomIniFile::ParsesOnThisThread();
        work();
        return TCustomIniFile::ParsesOnThisThread() - before;
    };
    const auto readKeys = [&ini] {
        for (int i = 0; i < Keys; ++i)
            ASSERT_EQ(ini.ReadInteger(QStringLiteral("W"), QStringLiteral("Key%1").arg(i), -1), i == 1 ? -1 : i * 7);
        EXPECT_EQ(ini.ReadSection(QStringLiteral("W")).size(), Keys);
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("W"), QStringLiteral("Key0")));
    };
    const auto key1 = [&ini] { return ini.ReadString(QStringLiteral("W"), QStringLiteral("Key1"), {}); };

    EXPECT_EQ(parsesOf([&] { ASSERT_EQ(key1(), QStringLiteral("7")); }), 1u) << "the first read parses the file";
    EXPECT_EQ(parsesOf([&] {
                  ini.WriteString(QStringLiteral("W"), QStringLiteral("Key1"), QStringLiteral("x"));
                  readKeys();
              }),
              0u)
        << "neither the write nor the reads after it parse the file again";

    WriteBytes(folder.path, "[W]\r\nKey1=9\r\n");
    EXPECT_EQ(parsesOf([&] { EXPECT_EQ(key1(), QStringLiteral("9")) << "another writer's change is read"; }), 1u);
    EXPECT_EQ(parsesOf([&] { key1(); }), 0u);
}

// An object emptied after its read, or started empty over the file (as a configuration's save starts,
// without parsing the old file only to empty it), writes the same bytes over the file: its own keys alone,
// in windows-1251 also over a file in UTF-8.
TEST(TMemIniFile, AnEmptiedOrEmptyStartedObjectWritesOnlyItsOwnKeys) {
    const QByteArray utf8 = FromCp1251(Fixture()).toUtf8();
    for (const QByteArray &old : {Fixture(), utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        for (const bool startedEmpty : {false, true}) {
            SCOPED_TRACE(std::string(startedEmpty ? "started empty" : "cleared") + (old == Fixture() ? "" : ", UTF-8"));
            IniFolder folder;
            WriteBytes(folder.path, old);
            const quint64 parses = TCustomIniFile::ParsesOnThisThread();
            TMemIniFile ini(folder.path, startedEmpty ? TMemIniFile::Start::Empty : TMemIniFile::Start::Read);
            EXPECT_EQ(TCustomIniFile::ParsesOnThisThread() - parses, startedEmpty ? 0u : 1u);
            EXPECT_EQ(ini.SectionExists(QStringLiteral("Main")), !startedEmpty);
            ini.Clear();
            EXPECT_TRUE(ini.ReadSections().isEmpty());
            ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), U(u"Ф"));
            ini.UpdateFile();
            EXPECT_EQ(ReadBytes(folder.path), QByteArray("[A]\r\nk=") + Cp(u"Ф") + "\r\n");
        }
    }
}

// Started empty over a file that cannot be read, the object never replaces it.
TEST(TMemIniFile, StartedEmptyOverAFileThatCannotBeReadItNeverReplacesIt) {
    IniFolder folder;
    WriteBytes(folder.path, Fixture());
    QFile::setPermissions(folder.path, QFileDevice::WriteOwner);
    bool threw = false;
    RunWithPermissionsEnforced([&] {
        TMemIniFile ini(folder.path, TMemIniFile::Start::Empty);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
        try {
            ini.UpdateFile();
        } catch (const EIniFileException &) {
            threw = true;
        }
    });
    QFile::setPermissions(folder.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(folder.path), Fixture());
}

// The smallest part of `name` that still fails `holds`, one character taken out at a time.
QString Shrunk(QString name, const std::function<bool(const QString &)> &holds) {
    for (qsizetype i = 0; i < name.size();) {
        const QString shorter = QString(name).remove(i, 1);
        if (!shorter.isEmpty() && !holds(shorter))
            name = shorter;
        else
            ++i;
    }
    return name;
}

// A key written under any name reads back from the document as it does from the document's text read
// again, and written a second time it replaces its line: names of every character a windows-1251 file
// holds and of characters it cannot hold, the signs that begin a comment or a header or end a name among
// them, in a windows-1251 and in a UTF-8 document. (A name that begins with '[' and holds ']' writes a
// line the file reads as a header; such names are left out.)
TEST(IniDocument, AKeyWrittenUnderAnyNameReadsBackAsItsTextDoes) {
    std::vector<QChar> alphabet;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        const QString c = FromCp1251(QByteArray(1, char(byte)));
        if (c.size() == 1 && c.at(0) != QChar::ReplacementCharacter)
            alphabet.push_back(c.at(0));
    }
    for (const char16_t beyond :
         {char16_t(0x03A9), char16_t(0x4E2D), char16_t(0x0100), char16_t(0x00B5), char16_t(0xD800)})
        alphabet.emplace_back(beyond);
    const auto holds = [](const QByteArray &start, const QString &name) {
        IniDocument document(start);
        document.SetValue(QStringLiteral("s"), name, QStringLiteral("1"));
        const auto sameAsText = [&document] {
            const IniDocument reread(document.ToBytes());
            if (document.Keys(QStringLiteral("s")) != reread.Keys(QStringLiteral("s")))
                return false;
            const QStringList keys = reread.Keys(QStringLiteral("s"));
            return std::all_of(keys.begin(), keys.end(), [&](const QString &key) {
                return document.Value(QStringLiteral("s"), key) == reread.Value(QStringLiteral("s"), key);
            });
        };
        if (!sameAsText())
            return false;
        // A key found under its name has its line replaced; one that is not (a name the file cannot hold, or
        // that its '=' or ';' cuts) gets a line at every write, as its text reads.
        const bool found = document.Value(QStringLiteral("s"), name).has_value();
        const qsizetype lines = document.ToBytes().count('\n');
        document.SetValue(QStringLiteral("s"), name, QStringLiteral("2"));
        return sameAsText() && (!found || document.ToBytes().count('\n') == lines);
    };
    // Windows-1251 letters whose bytes happen to be UTF-8 (as "Еї") make their line read as UTF-8 when the
    // file is read again (see IniDocument); those names are left out of the windows-1251 document.
    const auto readAsUtf8Line = [](const QByteArray &start, const QString &name) {
        const QByteArray bytes = ToCp1251(name);
        return !IniDocument(start).ReadAsUtf8() && bytes.isValidUtf8() &&
               std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    std::mt19937 random(20261215);
    for (const QByteArray &start : {"[s]\r\nold=" + Cp(u"Общие") + "\r\n", QByteArray("[s]\r\nold=\xC3\xA9\r\n")}) {
        ASSERT_EQ(IniDocument(start).ReadAsUtf8(), start.contains('\xC3'));
        for (int round = 0; round < 400; ++round) {
            QString name;
            for (int length = 1 + int(random() % 6); length > 0; --length)
                name += alphabet[random() % alphabet.size()];
            const auto header = [](const QString &n) {
                const QString trimmed = n.trimmed();
                return trimmed.startsWith(u'[') && trimmed.contains(u']');
            };
            const auto passes = [&](const QString &n) {
                return header(n) || readAsUtf8Line(start, n) || holds(start, n);
            };
            if (!passes(name)) {
                const QString smallest = Shrunk(name, passes);
                ADD_FAILURE() << "the key named \"" << smallest.toStdString() << "\" (UTF-16 "
                              << QByteArray(reinterpret_cast<const char *>(smallest.utf16()), smallest.size() * 2)
                                     .toHex(' ')
                                     .toStdString()
                              << ") in a " << (IniDocument(start).ReadAsUtf8() ? "UTF-8" : "windows-1251")
                              << " document";
                break;
            }
        }
    }
}

// A name matches where Qt's case folding makes the two equal: every character a file can hold (each
// windows-1251 byte) against every character a caller can ask with.
TEST(IniDocument, NamesMatchExactlyWhereTheirCaseFoldingIsEqual) {
    QByteArray text = "[s]\r\n";
    QHash<QString, QString> firstByFolding; // the value of the first key of each folding
    for (int byte = 0x21; byte < 0x100; ++byte) {
        const QString c = FromCp1251(QByteArray(1, char(byte)));
        if (c == u"=" || c.at(0) == QChar::ReplacementCharacter || c.at(0).isSpace())
            continue;
        text += "k" + QByteArray(1, char(byte)) + "=" + QByteArray::number(byte) + "\r\n";
        if (!firstByFolding.contains(c.toCaseFolded()))
            firstByFolding.insert(c.toCaseFolded(), QString::number(byte));
    }
    const IniDocument document(text);
    int mismatches = 0;
    for (int code = 0; code < 0x10000; ++code) {
        const QChar asked{char16_t(code)};
        if (asked.isSurrogate() || asked.isSpace())
            continue;
        const auto first = firstByFolding.constFind(QString(asked).toCaseFolded());
        const std::optional<QString> expected =
            first == firstByFolding.constEnd() ? std::nullopt : std::optional<QString>(*first);
        const std::optional<QString> found = document.Value(QStringLiteral("S"), u'K' + QString(asked));
        if (found != expected && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << code << ": " << found.value_or(QStringLiteral("none")).toStdString()
                          << " instead of " << expected.value_or(QStringLiteral("none")).toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
