#pragma once

#include <QChar>
#include <QString>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Texts a user types or a file system names, drawn from the code points of each class of characters: those
// windows-1251 holds (taken from the system's converter, not from the program's table), Latin letters with
// marks, other scripts, symbols and emoji. Each class but the first holds only characters windows-1251 lacks.
enum class TextClass { Cp1251, LatinMarks, OtherScripts, Symbols, Emoji };

inline const char *TextClassName(TextClass c) {
    switch (c) {
    case TextClass::Cp1251:
        return "windows-1251";
    case TextClass::LatinMarks:
        return "Latin letters with marks";
    case TextClass::OtherScripts:
        return "other scripts";
    case TextClass::Symbols:
        return "symbols";
    default:
        return "emoji";
    }
}

inline const std::vector<TextClass> &AllTextClasses() {
    static const std::vector<TextClass> all = {TextClass::Cp1251, TextClass::LatinMarks, TextClass::OtherScripts,
                                               TextClass::Symbols, TextClass::Emoji};
    return all;
}

// The printable characters windows-1251 holds, as the system's converter decodes its bytes.
inline const std::vector<char32_t> &Cp1251Characters() {
    static const std::vector<char32_t> characters = [] {
        std::vector<char32_t> all;
        QStringDecoder decoder("windows-1251");
        for (int byte = 0x20; byte < 0x100; ++byte) {
            const QString c = decoder.decode(QByteArray(1, char(byte)));
            if (c.size() == 1 && c[0].isPrint() && c[0] != QChar::ReplacementCharacter)
                all.push_back(c[0].unicode());
        }
        return all;
    }();
    return characters;
}

inline bool InCp1251(char32_t code) {
    const std::vector<char32_t> &all = Cp1251Characters();
    return std::find(all.begin(), all.end(), code) != all.end();
}

// The assigned, printable code points of a class.
inline const std::vector<char32_t> &TextClassCodes(TextClass c) {
    static const auto build = [](std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
        std::vector<char32_t> codes;
        for (const auto &[first, last] : ranges)
            for (char32_t code = first; code <= last; ++code)
                if (QChar::category(code) != QChar::Other_NotAssigned && QChar::isPrint(code) && !InCp1251(code))
                    codes.push_back(code);
        return codes;
    };
    static const std::vector<char32_t> latin = build({{0xC0, 0x24F}, {0x1E00, 0x1EFF}});
    static const std::vector<char32_t> scripts = build({{0x391, 0x3C9},
                                                        {0x460, 0x4FF},
                                                        {0x531, 0x556},
                                                        {0x5D0, 0x5EA},
                                                        {0x627, 0x64A},
                                                        {0x905, 0x939},
                                                        {0xE01, 0xE2E},
                                                        {0x10D0, 0x10F0},
                                                        {0x3041, 0x3096},
                                                        {0x4E00, 0x4FFF},
                                                        {0xAC00, 0xAD00}});
    static const std::vector<char32_t> symbols = build(
        {{0x20A0, 0x20BF}, {0x2100, 0x214F}, {0x2190, 0x22FF}, {0x2500, 0x257F}, {0x2600, 0x26FF}, {0x2700, 0x27BF}});
    static const std::vector<char32_t> emoji =
        build({{0x1F300, 0x1F5FF}, {0x1F600, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}});
    switch (c) {
    case TextClass::Cp1251:
        return Cp1251Characters();
    case TextClass::LatinMarks:
        return latin;
    case TextClass::OtherScripts:
        return scripts;
    case TextClass::Symbols:
        return symbols;
    default:
        return emoji;
    }
}

// Draws texts of one to `longest` characters: each of the class, or now and then a plain letter or digit
// between them, as in a name like "Prüfung 2".
class TextGenerator {
public:
    explicit TextGenerator(unsigned seed) : random_(seed) {}

    QString Next(TextClass c, int longest, const QString &excluded = {}) {
        const std::vector<char32_t> &codes = TextClassCodes(c);
        QString text;
        const int length = 1 + Pick(longest);
        while (text.size() < length) {
            const char32_t code =
                Pick(4) == 0 ? char32_t(u"abcXYZ0129"[Pick(10)]) : codes[std::size_t(Pick(int(codes.size())))];
            const QString character = QString::fromUcs4(&code, 1);
            if (!excluded.contains(character))
                text += character;
        }
        return text;
    }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

private:
    std::mt19937 random_;
};

// The shortest text that still fails, found by taking characters (a surrogate pair as one) out one at a time
// while it does.
inline QString ShrunkText(QString text, const std::function<bool(const QString &)> &fails) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString shorter = QString(text).remove(i, width);
        if (!shorter.isEmpty() && fails(shorter))
            text = shorter;
        else
            i += width;
    }
    return text;
}

// A text for a failure message: the text and its code points.
inline std::string DescribedText(const QString &text) {
    QString codes;
    for (const char32_t code : text.toUcs4())
        codes += QStringLiteral(" U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    return ("\"" + text + "\" (" + codes.trimmed() + ")").toStdString();
}

// Whether a box names a character as the program's boxes do: a control character (a line break, which no line of
// a file holds) by its code, "U+000A", any other as itself.
inline bool BoxNamesCharacter(const QString &box, char32_t c) {
    return box.contains(QChar::category(c) == QChar::Other_Control
                            ? QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                            : QString::fromUcs4(&c, 1));
}

// Texts with a line break (LF, CR, both), which a stored line cannot hold whatever its encoding: rows beside the
// generated ones of each table of stored texts.
inline const std::vector<QString> &LineBreakTexts() {
    static const std::vector<QString> texts = {QStringLiteral("a\nb"), QStringLiteral("a\r\nb"), QStringLiteral("\r")};
    return texts;
}

// Runs `check` (true: the text passes) over `rounds` texts of each class, and reports the shortest failing text
// of each class that fails.
inline void ForEachGeneratedText(unsigned seed, int rounds, int longest, const QString &excluded,
                                 const std::function<bool(TextClass, const QString &)> &check) {
    TextGenerator generator(seed);
    for (const TextClass c : AllTextClasses()) {
        for (int round = 0; round < rounds; ++round) {
            const QString text = generator.Next(c, longest, excluded);
            if (check(c, text))
                continue;
            const QString smallest = ShrunkText(text, [&](const QString &t) { return !check(c, t); });
            ADD_FAILURE() << TextClassName(c) << ": " << DescribedText(smallest);
            break;
        }
    }
}
