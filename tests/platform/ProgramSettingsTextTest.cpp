#include "platform/IniFile.h"

#include "support/Fixtures.h"
#include "support/TempProgramDir.h"
#include "support/TextClasses.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace program_settings_text {
namespace {

QByteArray ReadBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray SystemCp1251(const QString &text) {
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// One encoding as a whole: UTF-8 throughout, or windows-1251 with no line that a reader would take for one
// appended in UTF-8 (valid UTF-8 beyond ASCII, of characters windows-1251 holds).
bool OneEncoding(const QByteArray &bytes) {
    if (bytes.isValidUtf8())
        return true;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (line.isValidUtf8() && std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; }) &&
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || InCp1251(c.unicode()); }))
            return false;
    }
    return true;
}

enum class Semantics { Direct, InMemory };

std::unique_ptr<TCustomIniFile> Open(Semantics semantics, const QString &path) {
    if (semantics == Semantics::Direct)
        return std::make_unique<TIniFile>(path);
    return std::make_unique<TMemIniFile>(path);
}

void Flush(TCustomIniFile &ini) {
    if (auto *memory = dynamic_cast<TMemIniFile *>(&ini))
        memory->UpdateFile();
}

// R9.ini as the original program left it, but for the one byte windows-1251 gives no character, which no text
// in UTF-8 can stand for.
QByteArray OriginalFile() {
    return ReadBytes(FixturePath(QStringLiteral("platform/R9.ini"))).replace(char(0x98), '?');
}

// R9.ini in the program folder: how the original program left it (windows-1251, Cyrillic names), all in
// ASCII, or missing.
struct Start {
    const char *what;
    QByteArray bytes;
    bool exists;
};

std::vector<Start> Starts() {
    return {{"the original's windows-1251 file", OriginalFile(), true},
            {"a file in ASCII", QByteArray("[R9]\r\nClientTop=10\r\n"), true},
            {"no file", QByteArray(), false}};
}

class ProgramSettingsText : public ::testing::TestWithParam<Semantics> {
protected:
    TempProgramDir program;
    QString iniPath = program.path(QStringLiteral("R9.ini"));
};

INSTANTIATE_TEST_SUITE_P(BothSemantics, ProgramSettingsText, ::testing::Values(Semantics::Direct, Semantics::InMemory),
                         [](const auto &info) { return info.param == Semantics::Direct ? "TIniFile" : "TMemIniFile"; });

// A folder or any other value the program keeps in its own R9.ini reads back as it was given, of every class of
// characters, whatever the file held before: the file becomes UTF-8 as a whole where a value needs it, and every
// other key reads as it did.
TEST_P(ProgramSettingsText, AValueOfEveryClassOfCharactersReadsBackAsGiven) {
    const QString section = QStringLiteral("R9");
    const QString cyrillic = QString::fromUtf8("Настройки");
    for (const Start &start : Starts()) {
        SCOPED_TRACE(start.what);
        const auto readsBack = [&](TextClass, const QString &text) {
            QFile::remove(iniPath);
            if (start.exists)
                WriteBytes(iniPath, start.bytes);
            TMemIniFile before(iniPath);
            const QStringList sections = before.ReadSections();
            {
                auto ini = Open(GetParam(), iniPath);
                ini->WriteString(section, QStringLiteral("DirReport"), QStringLiteral("/home/u/") + text + u'/');
                ini->WriteString(cyrillic, QString::fromUtf8("Подпись"), text);
                Flush(*ini);
            }
            const QByteArray bytes = ReadBytes(iniPath);
            TMemIniFile memory(iniPath);
            TIniFile direct(iniPath);
            bool same =
                OneEncoding(bytes) &&
                memory.ReadString(section, QStringLiteral("DirReport"), {}) ==
                    QStringLiteral("/home/u/") + text + u'/' &&
                memory.ReadString(cyrillic, QString::fromUtf8("Подпись"), {}) == text &&
                direct.ReadString(section, QStringLiteral("dirreport"), {}) == QStringLiteral("/home/u/") + text + u'/';
            for (const QString &other : sections)
                for (const auto &[key, value] : before.ReadSectionPairs(other))
                    if (!(other == section && key == QLatin1String("DirReport")) &&
                        !(other == cyrillic && key == QString::fromUtf8("Подпись")))
                        same = same && memory.ReadString(other, key, QStringLiteral("-")) == value;
            return same;
        };
        // Letters windows-1251 holds whose bytes happen to be UTF-8 of another character ("В°" of "°", "Гј" of
        // "ü"), which a random text seldom puts side by side.
        for (const char *chosen : {"В°", "Гј", "DirReport=Рџ", "С‘С‚"})
            EXPECT_TRUE(readsBack(TextClass::Cp1251, QString::fromUtf8(chosen))) << chosen;
        ForEachGeneratedText(130, 40, 12, QString(), readsBack);
    }
}

// The file is UTF-8 only while a value needs it: given back a text windows-1251 holds, it is the original's
// windows-1251 file again, as if the other text had never been there.
TEST_P(ProgramSettingsText, TheFileIsWindows1251AgainOnceNoValueNeedsUtf8) {
    const QByteArray original = OriginalFile();
    QTemporaryDir other;
    const QString plainPath = other.filePath(QStringLiteral("plain.ini"));
    WriteBytes(iniPath, original);
    WriteBytes(plainPath, original);
    {
        auto ini = Open(GetParam(), iniPath);
        ini->WriteString(QStringLiteral("R9"), QStringLiteral("DirReport"), QString::fromUtf8("/home/u/Prüfung/"));
        Flush(*ini);
    }
    const QByteArray utf8 = ReadBytes(iniPath);
    EXPECT_TRUE(utf8.isValidUtf8());
    EXPECT_TRUE(utf8.contains(QString::fromUtf8("Настройки").toUtf8()));
    for (const QString &path : {iniPath, plainPath}) {
        auto ini = Open(GetParam(), path);
        ini->WriteString(QStringLiteral("R9"), QStringLiteral("DirReport"), QString::fromUtf8("/home/u/Отчёты/"));
        Flush(*ini);
    }
    EXPECT_EQ(ReadBytes(iniPath), ReadBytes(plainPath));
    EXPECT_TRUE(ReadBytes(iniPath).contains(SystemCp1251(QString::fromUtf8("DirReport=/home/u/Отчёты/"))));
}

// A file the analyser's other programs read (a configuration, a scenario, an INI file outside the program
// folder) keeps windows-1251 whatever it is given: its writers refuse what it cannot hold.
TEST_P(ProgramSettingsText, AnyOtherFileStaysWindows1251) {
    ASSERT_TRUE(QDir().mkpath(program.path(QStringLiteral("Config"))));
    QTemporaryDir elsewhere;
    for (const QString &path :
         {program.path(QStringLiteral("Config/a.cfg")), elsewhere.filePath(QStringLiteral("R9.ini"))}) {
        SCOPED_TRACE(path.toStdString());
        auto ini = Open(GetParam(), path);
        ini->WriteString(QString::fromUtf8("Общие"), QString::fromUtf8("Версия"), QString::fromUtf8("Prüfung ✓"));
        Flush(*ini);
        const QByteArray bytes = ReadBytes(path);
        EXPECT_FALSE(bytes.isValidUtf8());
        EXPECT_TRUE(bytes.startsWith(SystemCp1251(QString::fromUtf8("[Общие]\r\nВерсия="))));
    }
}

} // namespace
} // namespace program_settings_text
