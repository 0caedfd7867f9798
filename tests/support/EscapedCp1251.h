#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

// What a reader of a windows-1251 file with escaped characters makes of it: the system's windows-1251 decoder,
// then each "<U+XXXX>" (four to six capital hex digits) as the character of that code. A text written by the
// program maps back one to one when this gives it again.
inline QString UnescapedCp1251(const QByteArray &bytes) {
    QStringDecoder decoder("windows-1251");
    const QString text = decoder.decode(bytes);
    static const QRegularExpression escape(QStringLiteral("<U\\+([0-9A-F]{4,6})>"));
    QString result;
    qsizetype at = 0;
    for (auto match = escape.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        result += text.mid(at, one.capturedStart() - at);
        const char32_t code = one.captured(1).toUInt(nullptr, 16);
        // A lone surrogate is written by its code as well: it comes back as that one unit.
        result += code >= 0xD800 && code <= 0xDFFF ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
        at = one.capturedEnd();
    }
    return result + text.mid(at);
}
