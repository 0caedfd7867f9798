#include "platform/Cp1251.h"
#include "support/EscapedCp1251.h"
#include "support/TextClasses.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(Cp1251, CyrillicAndSymbolsMapToTheirSingleBytes) {
    struct Case {
        const char16_t *text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {u"Общие R9", QByteArray("\xCE\xE1\xF9\xE8\xE5 R9")},
        {u"Ёё№", QByteArray("\xA8\xB8\xB9")},
        {u"DirСfgFile", QByteArray("Dir\xD1" "fgFile")}, // Cyrillic С inside a Latin key
        {u"\u00A0\u2014\u20AC", QByteArray("\xA0\x97\x88")},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ToCp1251(text), c.bytes) << text.toStdString();
        EXPECT_EQ(FromCp1251(c.bytes), text);
    }
}

TEST(Cp1251, EveryByteSurvivesARoundTripExceptTheUnassignedOne) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QByteArray back = ToCp1251(FromCp1251(one));
        if (b == 0x98)
            EXPECT_EQ(back, QByteArray("?"));
        else
            EXPECT_EQ(back, one) << b;
    }
}

TEST(Cp1251, TextOutsideTheCodePageBecomesAQuestionMark) {
    EXPECT_EQ(ToCp1251(QString::fromUtf16(u"a\u4E2Db")), QByteArray("a?b"));
}

// A name written into a windows-1251 file that other programs read (the batch log, a mask set's header) is told
// apart by each of its characters: what the code page holds stands as itself, the rest as its code, and each
// text has one written form.
TEST(Cp1251, EscapedTextMapsBackToTheTextOneToOne) {
    struct Case {
        const char16_t *text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {u"Prüfung", "Pr<U+00FC>fung"},
        {u"Отчёт №1", ToCp1251(QString::fromUtf16(u"Отчёт №1"))},
        {u"\U0001F600.cfg", "<U+1F600>.cfg"},
        // The text's own "<U+" is escaped, or "<U+00FC>" and "ü" would be written alike.
        {u"<U+00FC>", "<U+003C>U+00FC>"},
        {u"<<U+", "<<U+003C>U+"},
        {u"a<b> <u+00fc>", "a<b> <u+00fc>"},
        {u"?", "?"},
        {u"x\xD800y", "x<U+D800>y"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(DescribedText(text));
        EXPECT_EQ(ToCp1251Escaped(text), c.bytes);
        EXPECT_EQ(UnescapedCp1251(ToCp1251Escaped(text)), text);
    }
    ForEachGeneratedText(1251, 200, 12, QString(), [](TextClass c, const QString &text) {
        const QByteArray bytes = ToCp1251Escaped(text);
        // Text of the code page alone reads as it is written by the system's converter.
        if (c == TextClass::Cp1251 && !text.contains(QStringLiteral("<U+")) &&
            bytes != QByteArray(QStringEncoder("windows-1251").encode(text)))
            return false;
        return UnescapedCp1251(bytes) == text;
    });
}

// Text another program writes for this one (a schedule, a command) is read whole as UTF-8 when its bytes are UTF-8
// holding more than ASCII, else as windows-1251, as R9.ini is.
TEST(Cp1251, TextOfAnotherProgramIsUtf8OrWindows1251AsAWhole) {
    ForEachGeneratedText(1252, 200, 12, QString(), [](TextClass c, const QString &text) {
        if (FromUtf8OrCp1251(text.toUtf8()) != text)
            return false;
        if (FromUtf8OrCp1251("\xEF\xBB\xBF" + text.toUtf8()) != text)
            return false;
        // Windows-1251 bytes that happen to be valid UTF-8 (a letter before a sign or a Serbian letter, "Хџ") are read
        // as UTF-8, as R9.ini's are; no word of real text is such.
        const QByteArray windows1251 = QStringEncoder("windows-1251").encode(text);
        return c != TextClass::Cp1251 || windows1251.isValidUtf8() || FromUtf8OrCp1251(windows1251) == text;
    });
    struct Case {
        QByteArray bytes;
        const char16_t *text;
    };
    const Case cases[] = {
        {"plain", u"plain"},
        {"\xEF\xBB\xBFplain", u"plain"},
        {"\xD0\xCF", u"РП"}, // not valid UTF-8: windows-1251
        {"\xCE\xF2\xF7\xB8\xF2 \xB9", u"Отчёт №"},
        {"\xC3\xBC\xE0", u"Гја"},      // one byte breaks the UTF-8: the whole is windows-1251
        {"\xEF\xBB\xBF\xE0", u"п»їа"}, // a byte order mark before windows-1251 is windows-1251 too
    };
    for (const Case &c : cases)
        EXPECT_EQ(FromUtf8OrCp1251(c.bytes), QString::fromUtf16(c.text)) << c.bytes.toHex().toStdString();
}
