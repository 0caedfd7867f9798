#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

// Names typed in a file dialog, generated from every character a Linux name may hold, and the rule by which
// the program's dialogs read them, written here apart from the dialogs' own code.

// A typed name in its parts, as bytes: on Linux a name is any bytes but NUL and '/'. What a user types (and the
// name field holds) is their text, bytes that are no UTF-8 shown as U+FFFD, as the dialog's list shows them.
struct TypedName {
    int folder = 0;        // which of the folder parts (FolderPart); 0 none
    QByteArray folderName; // the generated folder's name, for the part that has one
    QByteArray stem;       // the name before its extension; empty only with an extension
    QByteArray extension;  // with its dot; empty for none
    QByteArray trailer;    // "", dots, or a separator
    bool planted = false;  // a file under the name as typed (its bytes) stands there before the save

    static constexpr int kFolderParts = 9;

    // The folder part, ended with its separator, for a kind whose folder is `kindFolder` (ended with '/').
    QByteArray FolderPart(const QByteArray &kind, const QByteArray &kindFolder) const {
        switch (folder) {
        case 1:
            return "sub/";
        case 2:
            return QStringLiteral("Папка с файлами/").toUtf8();
        case 3:
            return "../" + kind + "/sub/";
        case 4:
            return "../";
        case 5:
            return QStringLiteral("нет такой/").toUtf8();
        case 6:
            return kindFolder + "sub/";
        case 7:
            return kindFolder + "nosuch/";
        case 8:
            return folderName + '/';
        default:
            return {};
        }
    }
    QByteArray Bytes(const QByteArray &kind, const QByteArray &kindFolder) const {
        return FolderPart(kind, kindFolder) + stem + extension + trailer;
    }
    // Typed names need a name or a folder to name.
    bool Valid() const { return !stem.isEmpty() || !extension.isEmpty(); }
};

// Bytes as a C string literal: printable ASCII as it is, anything else as \xHH.
inline std::string Escaped(const QByteArray &bytes) {
    std::string out = "\"";
    static const char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out + '"';
}

// Draws names from every byte but NUL and '/': UTF-8 text of every kind (Latin, Cyrillic, quotes, brackets, '\',
// shell characters, spaces, control characters, combining marks, other planes) and bytes that are no UTF-8, each
// in every position of a name: leading, trailing, after a dot, alone.
class NameGenerator {
public:
    explicit NameGenerator(unsigned seed) : random_(seed) {}

    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

    TypedName Next(const QStringList &types) {
        TypedName name;
        name.folder = Pick(3) == 0 ? int(Pick(TypedName::kFolderParts)) : 0;
        if (name.folder == 8)
            name.folderName = Units(1 + Pick(6));
        name.extension = Extension(types);
        switch (Pick(8)) {
        case 0: // alone: one character, or none before an extension
            name.stem = name.extension.isEmpty() || Pick(2) ? Unit() : QByteArray();
            break;
        case 1: { // long, about the longest a folder takes
            const qsizetype bytes = qsizetype(230 + Pick(36)) - name.extension.size();
            while (name.stem.size() < bytes)
                name.stem += Unit();
            break;
        }
        default:
            name.stem = Units(1 + Pick(12));
        }
        if (name.stem.isEmpty() && name.extension.isEmpty())
            name.stem = Unit();
        static const char *const trailers[] = {"", "", "", "", "", ".", "..", "/"};
        name.trailer = trailers[Pick(std::size(trailers))];
        name.planted = name.trailer != "/" && Pick(4) == 0 &&
                       types.contains(QString::fromUtf8(name.extension.mid(1)), Qt::CaseInsensitive);
        return name;
    }

private:
    QByteArray Units(std::size_t count) {
        QByteArray units;
        for (std::size_t i = 0; i < count; ++i)
            units += Unit();
        return units;
    }

    static QByteArray Utf8(char32_t code) { return QString::fromUcs4(&code, 1).toUtf8(); }

    // One character of a name, of a kind drawn first so that rare kinds come as often as common ones.
    QByteArray Unit() {
        static const char *const words[] = {"rec", "Line", "x", "Линия", "проба", "Ёж", "12", "sin40", "ЦСП"};
        static const char marks[] = "\"'`()[]{}<>\\~*?|;&$#!%^=+,:@ -_";
        static const char32_t others[] = {U'«',   U'»',   U'„',   U'“',   U'”',    0xa0,     0x200b, 0x202e,
                                          0xfeff, 0xfffd, 0xfffe, 0x4e2d, 0x1f600, 0x10ffff, 0x85,   0x2028};
        switch (Pick(12)) {
        case 0:
            return QByteArray(1, char("abcXYZ019_-"[Pick(11)]));
        case 1:
            return words[Pick(std::size(words))];
        case 2:
        case 3:
            return QByteArray(1, marks[Pick(std::size(marks) - 1)]);
        case 4: // control characters, tab and line feed among them
            return QByteArray(1, Pick(8) ? char(1 + Pick(31)) : char(0x7f));
        case 5:
            return ".";
        case 6:
            return Utf8(Pick(16) ? char32_t(0x410 + Pick(64)) : (Pick(2) ? U'Ё' : U'ё'));
        case 7: // combining marks, wherever they fall
            return Utf8(char32_t(0x300 + Pick(0x70)));
        case 8:
            return Utf8(others[Pick(std::size(others))]);
        case 9: // a byte that begins or continues no character here: no UTF-8
            return QByteArray(1, char(0x80 + Pick(0x80)));
        case 10: // a character's first bytes without its last
            return Utf8(char32_t(0x410 + Pick(64))).left(1) + (Pick(2) ? QByteArray("\xe2\x82") : QByteArray());
        default: { // any byte at all but NUL and '/'
            char byte = char(1 + Pick(255));
            return QByteArray(1, byte == '/' ? '\\' : byte);
        }
        }
    }

    // None, a type's in its own spelling, in capitals or mixed, another program type's, or characters of any kind
    // after the dot.
    QByteArray Extension(const QStringList &types) {
        const QString type = types[Pick(types.size())];
        switch (Pick(7)) {
        case 0:
            return ('.' + type).toUtf8();
        case 1:
            return ('.' + type.toUpper()).toUtf8();
        case 2: {
            QString mixed = type;
            for (QChar &c : mixed)
                c = Pick(2) ? c.toUpper() : c.toLower();
            return ('.' + mixed).toUtf8();
        }
        case 3: {
            static const char *const others[] = {"cfg", "SCN", "idx", "txt", "Png", "9sf", "dat"};
            const QString other = QString::fromLatin1(others[Pick(std::size(others))]);
            return types.contains(other, Qt::CaseInsensitive) ? QByteArray(".doc") : ('.' + other).toUtf8();
        }
        case 4:
            return '.' + Units(1 + Pick(3));
        default:
            return {};
        }
    }

    std::mt19937 random_;
};

// What a dialog must make of a typed name.
struct Outcome {
    enum What { File, Shown, Told } what = Told;
    QString path; // the file; the folder shown
    QString word; // what the message says
};

// The names a folder holds, as their bytes.
inline std::vector<std::string> RawNames(const QString &folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(QFile::encodeName(folder).toStdString()), error))
        names.push_back(entry.path().filename().string());
    return names;
}

// The rule of the dialogs, for the typed `text` in a dialog showing `shown` (absolute) with `chosen` the chosen
// type's extension among the dialog's `types`:
// - the text is a path from the folder shown, '..' the folder above; ended with a separator, or naming a folder,
//   it names that folder, shown or (missing) told;
// - dots that end the name go, unless it is dots alone;
// - the extension is what follows the last dot (".cfg" is an extension alone); one of a type's, in any case,
//   is spelt as the type spells it unless a file is there under the name; a name without one takes the chosen
//   type's;
// - a name whose text the folder shows for a file whose bytes are no UTF-8 is told: no text reaches that file;
// - a save is told a missing folder or a name longer than the folder takes; an open takes the file, else the
//   file named as typed, and tells a name that is neither.
inline Outcome Expect(bool save, const QString &text, const QString &shown, const QString &chosen,
                      const QStringList &types) {
    QStringList parts;
    for (const QString &part : (text.startsWith(u'/') ? text : shown + u'/' + text).split(u'/')) {
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    }
    const QString path = u'/' + parts.join(u'/');
    if (text.endsWith(u'/') || QFileInfo(path).isDir())
        return QFileInfo(path).isDir() ? Outcome{Outcome::Shown, path, {}}
                                       : Outcome{Outcome::Told, {}, QStringLiteral("Папка не найдена")};
    const QString folder = u'/' + parts.mid(0, parts.size() - 1).join(u'/');
    const QString typedName = parts.constLast();
    QString name = typedName;
    if (name.count(u'.') != name.size())
        while (name.endsWith(u'.'))
            name.chop(1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    QString type;
    for (const QString &candidate : QStringList{chosen} + types)
        if (type.isEmpty() && dot >= 0 && extension.compare(candidate, Qt::CaseInsensitive) == 0)
            type = candidate;
    const QString at = folder == QLatin1String("/") ? folder : folder + u'/';
    if (type.isEmpty())
        name += u'.' + chosen;
    else if (!QFileInfo::exists(at + name))
        name = name.left(dot + 1) + type;
    const QString file = at + name;
    if (text.contains(QChar::ReplacementCharacter) && QFileInfo(folder).isDir())
        for (const QString &candidate : {typedName, name}) {
            const std::string bytes = QFile::encodeName(candidate).toStdString();
            if (QFileInfo::exists(at + candidate))
                continue;
            for (const std::string &raw : RawNames(folder))
                if (raw != bytes && QFile::decodeName(QByteArray::fromStdString(raw)) == candidate)
                    return {Outcome::Told, {}, QStringLiteral("не в UTF-8")};
        }
    if (QFileInfo(file).isDir())
        return {Outcome::Shown, file, {}};
    if (save) {
        if (!QFileInfo(folder).isDir())
            return {Outcome::Told, {}, QStringLiteral("Папка не найдена")};
        const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
        if (QFile::encodeName(name).size() > (longest > 0 ? longest : 255))
            return {Outcome::Told, {}, QStringLiteral("Слишком длинное имя файла")};
        return {Outcome::File, file, {}};
    }
    if (QFileInfo::exists(file))
        return {Outcome::File, file, {}};
    if (QFileInfo::exists(at + typedName))
        return {Outcome::File, at + typedName, {}};
    return {Outcome::Told, {}, QStringLiteral("Файл не найден")};
}

// The names a failing name is shrunk through, simplest first: parts dropped or made plain, then the stem's and
// the extension's bytes taken away in halves and one by one, and made plain letters.
inline std::vector<TypedName> Shrinks(const TypedName &name) {
    std::vector<TypedName> smaller;
    const auto add = [&](TypedName candidate) {
        if (candidate.Valid())
            smaller.push_back(std::move(candidate));
    };
    if (name.folder != 0) {
        TypedName none = name;
        none.folder = 0;
        add(none);
    }
    if (name.planted) {
        TypedName unplanted = name;
        unplanted.planted = false;
        add(unplanted);
    }
    if (!name.trailer.isEmpty()) {
        TypedName plain = name;
        plain.trailer.clear();
        add(plain);
    }
    for (QByteArray TypedName::*part : {&TypedName::folderName, &TypedName::extension, &TypedName::stem}) {
        const QByteArray bytes = name.*part;
        for (qsizetype chunk = bytes.size(); chunk >= 1; chunk /= 2)
            for (qsizetype at = 0; at + chunk <= bytes.size(); at += chunk) {
                TypedName cut = name;
                (cut.*part).remove(at, chunk);
                if (part != &TypedName::folderName || !cut.folderName.isEmpty())
                    add(cut);
            }
        for (qsizetype at = 0; at < bytes.size(); ++at)
            if (bytes[at] != 'a' && bytes[at] != '.') {
                TypedName plain = name;
                (plain.*part)[at] = 'a';
                add(plain);
            }
    }
    return smaller;
}
