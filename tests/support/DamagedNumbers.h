#pragma once

#include <QString>
#include <QStringList>

#include <random>

// Texts that are no number, made from their parts: nothing, blanks, a word (Latin or Cyrillic), a number
// with something after it ("12x", "12.5", "12 7") or before it ("--12", "№12"), a number beyond 32 bits.
// None of them reads as an integer, whatever the reader; the parts that would make one of them a number
// of another notation ("0x", "$") are left out.
inline QString DamagedIntegerText(std::mt19937 &random) {
    static const QStringList numbers = {QStringLiteral("12"), QStringLiteral("-7"), QStringLiteral("300"),
                                        QStringLiteral("1")};
    static const QStringList words = {QStringLiteral("abc"), QStringLiteral("x"),    QStringLiteral("Да"),
                                      QStringLiteral("нет"), QStringLiteral("true"), QStringLiteral("двенадцать")};
    static const QStringList tails = {QStringLiteral("x"),  QStringLiteral("px"), QStringLiteral("абв"),
                                      QStringLiteral(".5"), QStringLiteral(",5"), QStringLiteral(" 7"),
                                      QStringLiteral("e3"), QStringLiteral("мм"), QStringLiteral("-")};
    static const QStringList heads = {QStringLiteral("x"),  QStringLiteral("№"),   QStringLiteral("--"),
                                      QStringLiteral("+-"), QStringLiteral("абв"), QStringLiteral("#")};
    static const QStringList beyond = {QStringLiteral("2147483648"), QStringLiteral("-2147483649"),
                                       QStringLiteral("99999999999"), QStringLiteral("100000000000000000000")};
    const auto pick = [&random](const QStringList &list) {
        return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(random)];
    };
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
        return QString(std::uniform_int_distribution<int>(0, 3)(random), QLatin1Char(' '));
    case 1:
        return pick(words);
    case 2:
        return pick(numbers) + pick(tails);
    case 3:
        return pick(heads) + pick(numbers);
    case 4:
        return pick(words) + pick(numbers);
    default:
        return pick(beyond);
    }
}

// The keys that a message line of UnreadableKeysLine names, in its order.
inline QStringList KeysNamedIn(const QString &line) {
    const QString lead = QStringLiteral("(действуют прежние или принятые по умолчанию): ");
    const qsizetype at = line.indexOf(lead);
    if (at < 0 || !line.endsWith(QLatin1Char('.')))
        return {};
    return line.mid(at + lead.size()).chopped(1).split(QStringLiteral("; "));
}
