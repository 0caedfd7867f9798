#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>

// Names a user types or a stored file holds, as files of the disk: drawn from every character a Linux name
// takes (every one but NUL and '/', as UTF-8, so that the text of a name reaches its bytes), half of them
// beginning with ':', which Qt reads as the mark of its resources, some of them ':' alone, "::" or ":/"-like
// names without the '/'. Never "." or "..", which name folders.
class DiskNameGenerator {
public:
    explicit DiskNameGenerator(unsigned seed) : random_(seed) {}

    QString Next() {
        for (;;) {
            QString name = Pick(2) ? QStringLiteral(":") : QString();
            const std::size_t units = Pick(4) == 0 ? 0 : 1 + Pick(12);
            for (std::size_t i = 0; i < units; ++i)
                name += Unit();
            if (!name.isEmpty() && name != u'.' && name != QStringLiteral("..") &&
                QFile::decodeName(QFile::encodeName(name)) == name)
                return name;
        }
    }

private:
    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

    // One character, of a kind drawn first so that rare kinds come as often as common ones.
    QString Unit() {
        static const char32_t others[] = {U'«',   0xa0,   0x200b,  0x202e,   0xfeff,
                                          0xfffd, 0x4e2d, 0x1f600, 0x10fffd, 0x2028};
        char32_t code = 0;
        switch (Pick(8)) {
        case 0:
            code = U':';
            break;
        case 1: // printable ASCII but '/'
            code = char32_t(0x20 + Pick(0x5f));
            if (code == U'/')
                code = U'\\';
            break;
        case 2: // control characters, tab and line feed among them, and DEL
            code = Pick(8) ? char32_t(1 + Pick(31)) : char32_t(0x7f);
            break;
        case 3:
            code = char32_t(0x410 + Pick(64));
            break;
        case 4: // combining marks, wherever they fall
            code = char32_t(0x300 + Pick(0x70));
            break;
        case 5:
            code = U'.';
            break;
        case 6:
            code = others[Pick(std::size(others))];
            break;
        default: // any character of any plane, but the halves of UTF-16 pairs
            do
                code = char32_t(1 + Pick(0x10fffe));
            while ((code >= 0xd800 && code < 0xe000) || code == U'/');
        }
        return QString::fromUcs4(&code, 1);
    }

    std::mt19937 random_;
};

// Names whose first character a reader of paths may take for something else (Qt's resources ':', the home
// folder '~', an option '-', a hidden file '.', a space trimmed away), capitals, and a long name (240 characters,
// within the 255 bytes a folder takes): each is a plain name of its folder.
inline QStringList StartNames() {
    return {QStringLiteral(":res"), QStringLiteral("~res"), QStringLiteral("-res"), QStringLiteral(".res"),
            QStringLiteral(" res two"), QStringLiteral("RES Res"), QString(240, u'n')};
}

// The smallest name that still fails, by taking characters away one at a time (a character of another plane
// as a whole) while it does.
inline QString SmallestFailing(QString name, const std::function<bool(const QString &)> &fails) {
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (qsizetype at = 0; at < name.size(); ++at) {
            const qsizetype length = name[at].isHighSurrogate() && at + 1 < name.size() ? 2 : 1;
            const QString shorter = QString(name).remove(at, length);
            if (!shorter.isEmpty() && shorter != u'.' && shorter != QStringLiteral("..") && fails(shorter)) {
                name = shorter;
                smaller = true;
                break;
            }
        }
    }
    return name;
}
