#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The one parser behind both INI file classes. It holds the file as its lines of windows-1251 bytes, so
// that comments, blank lines, unknown lines, spacing and line ends of everything not written come back
// byte for byte. Names of sections and keys are matched without regard to case (Cyrillic included) and
// with surrounding blanks ignored; when a section occurs twice, only its first occurrence is seen.
// Sections and keys are found through indexes, so reading or writing a key costs the same in a file of
// ten lines as in one of a hundred thousand.
class IniDocument {
public:
    IniDocument() = default;
    // Lines end in CRLF or LF alone.
    explicit IniDocument(const QByteArray &bytes);

    QByteArray ToBytes() const;
    bool IsEmpty() const;
    void Clear();

    // The value exactly as stored after the first '='; nothing when the key is missing.
    std::optional<QString> Value(const QString &section, const QString &ident) const;
    // Replaces an existing key's line in place (keeping the spelling and spacing of its name), adds a new key
    // after the last key line of its section, or adds the section at the end of the file.
    void SetValue(const QString &section, const QString &ident, const QString &value);

    QStringList Sections() const;
    QStringList Keys(const QString &section) const;
    QStringList SectionValues(const QString &section) const; // "key=value"
    bool HasSection(const QString &section) const;
    // Both return whether anything was removed. Erasing takes every occurrence of the section with all its
    // lines; deleting takes every line of that key in the section.
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &ident);
    // Makes over this document the changes that turn `from` into `to`: the keys `to` adds or gives another
    // value are set, the keys and sections it no longer has are removed; what `from` and `to` agree on stays
    // as this document has it. Lines other than keys are not carried over.
    void ApplyChanges(const IniDocument &from, const IniDocument &to);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray bytes;  // without the line end
        QByteArray ending; // "\r\n", "\n", or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;       // section or key name, blanks trimmed
        int valueStart = 0; // key lines: the byte after the first '='
    };
    // The lines before the first section header, or a header with the lines up to the next one.
    struct Block {
        std::vector<Line> lines;
        QHash<QString, int> keys; // case-folded key name -> its first line in `lines`
        int lastKey = 0;          // the last key line, or the header (0) when there is none
        // Builds `keys` and `lastKey` from the lines.
        void Index();
    };

    static Line ParseLine(const QByteArray &bytes, const QByteArray &ending);
    static Line MakeLine(const QString &text);
    void AddParsedLine(Line line);
    void IndexSections();
    // The block of the section's first occurrence, or nothing.
    const Block *FindSection(const QString &section) const;
    Block *FindSection(const QString &section);
    static const Line *FindKey(const Block &block, const QString &ident);
    QString ValueOf(const Line &line) const;
    // Gives the file's last line a line end when it has none, and the line appended after it takes over
    // being the unterminated last line.
    static void Terminate(Line &previous, Line &line);
    Line *LastLine();

    std::vector<Block> blocks_;    // in file order; the first holds the lines before any section, if any
    QHash<QString, int> sections_; // case-folded section name -> block of its first occurrence
    // The section name last asked for, as given, and its block (-1: none). A configuration is read key by
    // key, nearly always many keys of one section in a row, so the name is folded once for the lot.
    mutable QString lastAsked_;
    mutable int lastAskedBlock_ = -1;
};
