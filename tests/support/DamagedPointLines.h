#pragma once

#include <QString>
#include <QStringList>

#include <random>

// A line of a text file of points that is no point, made from its parts: a number with a word after it
// ("1.0 x5") or before it, a word alone, three numbers, two numbers with something stuck to the second,
// numbers not finite or beyond any range, a comma for the decimal point, Cyrillic, a lone '=' before or
// after a number; with `oneNumber`, also a number alone. No line holds "==" (a comment) and none is blank.
inline QString DamagedPointLine(std::mt19937 &random, bool oneNumber = true) {
    static const QStringList numbers = {QStringLiteral("1.0"), QStringLiteral("-3.5"), QStringLiteral("250"),
                                        QStringLiteral("0"),   QStringLiteral("1e3"),  QStringLiteral("12.125")};
    static const QStringList words = {QStringLiteral("x5"),  QStringLiteral("abc"), QStringLiteral("абв"),
                                      QStringLiteral("1,5"), QStringLiteral("5x"),  QStringLiteral("--3"),
                                      QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("1e400"),
                                      QStringLiteral("№"),   QStringLiteral("-"),   QStringLiteral("дБ"),
                                      QStringLiteral("="),   QStringLiteral("=-3"), QStringLiteral("5=")};
    static const QStringList blanks = {QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("\t")};
    const auto pick = [&random](const QStringList &list) {
        return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(random)];
    };
    const QString lead = std::bernoulli_distribution(0.2)(random) ? pick(blanks) : QString();
    switch (std::uniform_int_distribution<int>(0, oneNumber ? 5 : 4)(random)) {
    case 0:
        return lead + pick(numbers) + pick(blanks) + pick(words);
    case 1:
        return lead + pick(words) + pick(blanks) + pick(numbers);
    case 2:
        return lead + pick(numbers) + pick(blanks) + pick(numbers) + pick(blanks) + pick(numbers);
    case 3:
        return lead + pick(numbers) + pick(blanks) + pick(numbers) + pick(words);
    case 4:
        return lead + pick(words) + (std::bernoulli_distribution(0.5)(random) ? pick(blanks) + pick(words) : QString());
    default:
        return lead + pick(numbers);
    }
}
