/*
 * Escapes text for the windows-1251 HTML pages, and cuts escaped text without splitting an entity.
 */
#include "chart/HtmlText.h"

#include "platform/Cp1251.h"

#include <algorithm>

namespace {

// A decimal numeric reference: code 128512 gives '&#128512;'.
QString CharReference(char32_t code) {
    return QStringLiteral("&#") + QString::number(code) + QLatin1Char(';');
}

} // namespace

QString HtmlEscaped(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else if (EncodableInCp1251(c))
            escaped += c;
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            escaped += CharReference(QChar::surrogateToUcs4(c, text[++i]));
        else
            // A surrogate without its pair stands for no character: the replacement character shows it.
            escaped += CharReference(c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(c.unicode()));
    }
    return escaped;
}

// Cuts at width; if the last '&' before the cut has no ';' before the cut, it cuts before that
// '&'. 'a&amp;b' at width 3 gives 'a' and at width 7 stays whole; a negative width gives an empty
// string.
QString HtmlCut(const QString &html, qsizetype width) {
    qsizetype cut = std::min(html.size(), std::max<qsizetype>(width, 0));
    const qsizetype amp = cut > 0 ? html.lastIndexOf(QLatin1Char('&'), cut - 1) : -1;
    const qsizetype end = amp >= 0 ? html.indexOf(QLatin1Char(';'), amp) : -1;
    if (amp >= 0 && (end < 0 || end >= cut))
        cut = amp;
    return html.left(cut);
}
