#include "chart/HtmlText.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

namespace {

// Markup characters become entities; what windows-1251 has stays; every other character, one outside the
// basic plane included, becomes one numeric character reference, and a lone surrogate the replacement
// character's.
TEST(HtmlText, EscapesMarkupAndReferencesWhatWindows1251Lacks) {
    struct Case {
        QString text;
        QString html;
    };
    const Case cases[] = {
        {QStringLiteral("Линия <1> & №2 €"), QStringLiteral("Линия &lt;1&gt; &amp; №2 €")},
        {QStringLiteral("☃日"), QStringLiteral("&#9731;&#26085;")},
        {QString::fromUcs4(U"a😀b"), QStringLiteral("a&#128512;b")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("&#65533;x")},
        {QString(QChar(0xFFFD)), QStringLiteral("&#65533;")},
        {QStringLiteral("?"), QStringLiteral("?")},
    };
    for (const Case &c : cases) {
        const QString html = HtmlEscaped(c.text);
        EXPECT_EQ(html, c.html) << c.text.toStdString();
        // Written as windows-1251 and read back, nothing turned into '?'.
        EXPECT_EQ(FromCp1251(ToCp1251(html)), html) << c.text.toStdString();
    }
}

// A cut never splits an entity or a character reference: it goes whole.
TEST(HtmlText, ACutKeepsEntitiesWhole) {
    struct Case {
        const char *html;
        int width;
        const char *cut;
    };
    const Case cases[] = {
        {"abc&amp;d", 3, "abc"}, {"abc&amp;d", 5, "abc"},        {"abc&amp;d", 8, "abc&amp;"},
        {"ab&#9731;c", 8, "ab"}, {"ab&#9731;c", 9, "ab&#9731;"}, {"abc", 10, "abc"},
        {"&lt;", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HtmlCut(QString::fromLatin1(c.html), c.width), QString::fromLatin1(c.cut))
            << c.html << " " << c.width;
}

} // namespace
