/*
 * Converts between QString and windows-1251 bytes: the table decodes bytes 0x80..0xFF and
 * EncodeChar reverses it. Text from other programs is read as UTF-8 only when its bytes prove it,
 * else as windows-1251. ToCp1251Escaped keeps every character by writing lacking ones as codes.
 * CharactersNotInCp1251 and LineBreaksIn find what a line could not hold, and Cp1251Refusal turns
 * those finds over several texts into one message.
 */
#include "platform/Cp1251.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// The upper half of windows-1251; 0x98 is unassigned and maps to U+FFFD.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// ASCII maps to itself and the Cyrillic run by offset; the rest is looked up in the table, giving
// '?' when absent. For U+0411, 0xC0 + 1 gives byte 0xC1.
char EncodeChar(char16_t c) {
    if (c < 0x80)
        return static_cast<char>(c);
    // А..я, the bulk of the program's texts, lie in order from 0xC0.
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<char>(0xC0 + (c - 0x0410));
    // The U+FFFD slot is skipped, so no character encodes to the unassigned byte.
    for (size_t i = 0; i < kUpperHalf.size(); ++i)
        if (kUpperHalf[i] == c && c != 0xFFFD)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString FromCp1251(const QByteArray &bytes) {
    // Each byte becomes one UTF-16 unit, so the string is sized to the byte count and every slot
    // gets written.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = u < 0x80 ? char16_t(u) : kUpperHalf[u - 0x80];
    }
    return text;
}

QByteArray ToCp1251(const QString &text) {
    // One byte per UTF-16 unit, so a surrogate pair becomes two '?'.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (QChar c : text)
        *out++ = EncodeChar(c.unicode());
    return bytes;
}

// Plain ASCII fails the first test and is read as windows-1251, which gives the same text.
bool IsUtf8Text(QByteArrayView bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
           bytes.isValidUtf8();
}

namespace {

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

} // namespace

bool ReadsAsUtf8(QByteArrayView bytes) {
    return IsUtf8Text(bytes) || (bytes.startsWith(ByteOrderMark) && bytes.isValidUtf8());
}

QString FromUtf8OrCp1251(QByteArrayView bytes) {
    if (!ReadsAsUtf8(bytes))
        return FromCp1251(bytes.toByteArray());
    return QString::fromUtf8(bytes.startsWith(ByteOrderMark) ? bytes.sliced(ByteOrderMark.size()) : bytes);
}

QByteArray ToCp1251Escaped(const QString &text) {
    static const QString escapeStart = QStringLiteral("<U+");
    QByteArray bytes;
    bytes.reserve(text.size());
    // Writes at least four upper-case hex digits: U+00FC gives "<U+00FC>", U+1F600 gives
    // "<U+1F600>".
    const auto escaped = [&bytes](char32_t code) {
        bytes += "<U+" + QByteArray::number(uint(code), 16).toUpper().rightJustified(4, '0') + '>';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A '<' that begins "<U+" is written as its own code, so it never reads back as an escape;
        // the "U+" after it goes out as plain bytes.
        if (c == u'<' && QStringView(text).sliced(i).startsWith(escapeStart))
            escaped(c.unicode());
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            escaped(QChar::surrogateToUcs4(c, text[++i]));
        else if (EncodableInCp1251(c))
            bytes += EncodeChar(c.unicode());
        else
            escaped(c.unicode());
    }
    return bytes;
}

bool EncodableInCp1251(QChar c) {
    // '?' is checked by name because it encodes to '?' itself; any other character counts only
    // when EncodeChar finds it a real byte.
    return c == u'?' || EncodeChar(c.unicode()) != '?';
}

QString CharactersNotInCp1251(const QString &text) {
    QString lacking;
    for (const char32_t c : text.toUcs4()) {
        // Rebuilt per code point: a character beyond the BMP gives two units, and windows-1251 has
        // none such.
        const QString character = QString::fromUcs4(&c, 1);
        if ((character.size() > 1 || !EncodableInCp1251(character[0])) && !lacking.contains(character))
            lacking += character;
    }
    return lacking;
}

bool HeldInCp1251Line(const QString &text) {
    return CharactersNotInCp1251(text).isEmpty() && LineBreaksIn(text).isEmpty();
}

QString LineBreaksIn(const QString &text) {
    QString breaks;
    for (const QChar c : text)
        if ((c == u'\r' || c == u'\n') && !breaks.contains(c))
            breaks += c;
    return breaks;
}

QString NamedCharacters(const QString &characters) {
    QStringList shown;
    for (const char32_t c : characters.toUcs4())
        shown << (QChar::category(c) == QChar::Other_Control || QChar::isSpace(c)
                      ? QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                      : QString::fromUcs4(&c, 1));
    return shown.join(QLatin1Char(' '));
}

QString ShownOnOneLine(const QString &text) {
    if (LineBreaksIn(text).isEmpty())
        return text;
    // CR LF is replaced first, so the pair shows as one arrow; a lone CR or LF then gets its own.
    return QString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\u21B5"))
        .replace(u'\r', u'\u21B5')
        .replace(u'\n', u'\u21B5');
}

// Gathers each lacking character and line break once across all texts, in first-seen order. Each
// offending text is listed as "- where: text" on one line. Returns empty when no text offends.
QString Cp1251Refusal(const QString &file, const std::vector<TTextToStore> &texts) {
    QString lacking;
    QString breaks;
    QStringList places;
    const auto add = [](QString &to, const QString &characters) {
        for (const char32_t c : characters.toUcs4())
            if (const QString character = QString::fromUcs4(&c, 1); !to.contains(character))
                to += character;
    };
    for (const TTextToStore &stored : texts) {
        // A line break in where the text stands (a key's name) is no more kept than one in the text.
        const QString whole = stored.where + stored.text;
        const QString own = CharactersNotInCp1251(whole);
        const QString ownBreaks = LineBreaksIn(whole);
        if (own.isEmpty() && ownBreaks.isEmpty())
            continue;
        places << ShownOnOneLine(QStringLiteral("- ") + stored.where + QStringLiteral(": ") + stored.text);
        add(lacking, own);
        add(breaks, ownBreaks);
    }
    if (lacking.isEmpty() && breaks.isEmpty())
        return {};
    QString told;
    if (!lacking.isEmpty())
        told +=
            QStringLiteral("Символы \"%1\" не записываются в %2: в кодировке этого файла (windows-1251, в которой его "
                           "читают и другие программы анализатора) их нет, и они стали бы знаками '?'.\n")
                .arg(lacking, file);
    if (!breaks.isEmpty())
        told += QStringLiteral("Перевод строки (%1, здесь \u21B5) не записывается в %2: каждый текст стоит в нём одной "
                               "строкой, и перевод строки стал бы пробелом.\n")
                    .arg(NamedCharacters(breaks), file);
    return told + places.join(u'\n') +
           QStringLiteral("\nНичего не записано: исправьте текст или выберите другую папку.");
}
