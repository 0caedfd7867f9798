#pragma once

#include <QString>

// Text placed into an HTML page: '&', '<' and '>' as their entities, so that a value or a name never
// breaks the page's markup, and every character that windows-1251 (the pages' code page) lacks as its
// numeric character reference, so that a name reads as it was typed.
QString HtmlEscaped(const QString &text);

// Escaped text cut to at most width characters; an entity or character reference that the cut would
// split goes whole (every '&' of such text opens one).
QString HtmlCut(const QString &html, qsizetype width);
