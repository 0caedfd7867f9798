#pragma once

#include "platform/Cp1251.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The one parser behind both INI file classes. It holds the file as its lines of bytes, so that comments,
// blank lines, unknown lines, spacing and line ends of everything not written come back byte for byte.
// Stored text is windows-1251, and the program writes it so; but a file a text editor saved in UTF-8 is
// read as its editor meant it: a leading byte-order mark is skipped, and a file that is valid UTF-8 and
// holds a character beyond ASCII is read as UTF-8. Cyrillic in windows-1251 is almost never valid UTF-8
// (no two letters side by side are), and the program's own files always hold such words, so no file it
// wrote is taken for UTF-8. Such a file is written back in windows-1251 when every character it holds
// has a place there and the result would not itself read as UTF-8, else in UTF-8 as it came, so that
// nothing in it is lost. In a windows-1251 file, a line in UTF-8 of characters windows-1251 has (appended
// by a tool that writes UTF-8) is read as UTF-8, and kept so until its key is written.
// The program's own file (R9.ini), which no other program reads, may be written in UTF-8 as a whole where a
// text it is given needs that (AllowUtf8): a character windows-1251 lacks, or letters whose windows-1251 bytes
// would read back as UTF-8 ("В°" as "°"). Every other file stays windows-1251; its writers refuse such a text
// before it comes here.
class IniDocument {
public:
    IniDocument() = default;
    // Lines end in CRLF or LF alone.
    explicit IniDocument(const QByteArray &bytes);

    // The text to write: windows-1251, or UTF-8 as read (see above).
    QByteArray ToBytes() const;
    // Whether the text was read as UTF-8.
    bool ReadAsUtf8() const { return utf8_; }
    // Whether the document may turn into UTF-8 as a whole where what it is given needs it (see above).
    void AllowUtf8(bool allowed) { utf8Allowed_ = allowed; }
    bool Utf8Allowed() const { return utf8Allowed_; }
    // The texts given that it could not hold, each where it stands ("[section] key"), for its writer to refuse the
    // file before it goes to disk: in a windows-1251 document one with a character it lacks (written as '?'), in
    // any one with a line break (written as a space: a name or a value is one line).
    const std::vector<TTextToStore> &Unkept() const { return unkept_; }
    // How many times this thread has gone over a whole document: parsed it, copied it or made its text.
    // Tests count with it that a key costs the same in a file of any size.
    static quint64 WholePassesOnThisThread();
    bool IsEmpty() const;
    void Clear();

    // The value exactly as stored after the first '='; nothing when the key is missing.
    std::optional<QString> Value(const QString &section, const QString &ident) const;
    // Replaces an existing key's line in place (keeping the spelling and spacing of its name, the line then
    // in windows-1251), adds a new key after the last key line of its section, or adds the section at the
    // end of the file. Returns whether the document changed.
    bool SetValue(const QString &section, const QString &ident, const QString &value);

    QStringList Sections() const;
    QStringList Keys(const QString &section) const;
    // Each key's name and its value exactly as stored, in file order.
    QList<std::pair<QString, QString>> KeyValues(const QString &section) const;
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
    // Counts the document's copies; moves are free.
    struct CopyCount {
        CopyCount() = default;
        CopyCount(const CopyCount &);
        CopyCount(CopyCount &&) noexcept = default;
        CopyCount &operator=(const CopyCount &);
        CopyCount &operator=(CopyCount &&) noexcept = default;
    };
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray bytes;  // without the line end
        QByteArray ending; // "\r\n", "\n", or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;       // section or key name, blanks trimmed
        int valueStart = 0; // key lines: the byte after the first '='
        bool utf8 = false;  // the line's bytes are UTF-8, not windows-1251
    };
    // The lines before the first section header, or a header with the lines up to the next one.
    struct Block {
        std::vector<Line> lines;
        QHash<QString, int> keys; // case-folded key name -> its first line in `lines`
        int lastKey = 0;          // the last key line, or the header (0) when there is none
        int keyLines = 0;         // the key lines; as many as `keys` when no name is given twice
        // Builds `keys` and `lastKey` from the lines.
        void Index();
    };

    static Line ParseLine(const QByteArray &bytes, const QByteArray &ending, bool utf8);
    // A line, or a text, in the document's encoding.
    Line MakeLine(const QString &text) const;
    QByteArray Encoded(const QString &text) const;
    // The line of a new key: "name=" in the document's encoding, then the value's bytes; parsed only when
    // the name would not read back as itself.
    Line KeyLine(const QString &name, const QByteArray &value) const;
    void AddParsedLine(Line line);
    void IndexSections();
    // The index in blocks_ of the section's first occurrence, or -1.
    int SectionIndex(const QString &section) const;
    // The block of the section's first occurrence, or nothing.
    const Block *FindSection(const QString &section) const;
    Block *FindSection(const QString &section);
    static const Line *FindKey(const Block &block, const QString &ident);
    // The index in the block's lines of the key line of that folded name, or -1.
    static int FoldedIndex(const Block &block, const QString &folded);
    static const Line *FindFolded(const Block &block, const QString &folded);
    static Line *FindFolded(Block &block, const QString &folded);
    // Each key line of the section that is its name's first, in file order.
    template <typename Visit> void ForEachKey(const QString &section, Visit visit) const;
    QString ValueOf(const Line &line) const;
    // Gives the file's last line a line end when it has none, and the line appended after it takes over
    // being the unterminated last line.
    static void Terminate(Line &previous, Line &line);
    Line *LastLine();
    // Whether the section header and the key's line with this value keep their text in windows-1251.
    bool KeptInCp1251(const QString &section, const QString &ident, const QString &value) const;
    // Every line re-encoded in UTF-8; the document is UTF-8 as a whole from then on.
    void MakeUtf8();
    // The text of every line in UTF-8.
    QByteArray Utf8Bytes() const;

    bool utf8_ = false;            // the file is UTF-8 as a whole: its lines, and those written into it
    bool bom_ = false;             // the file began with a byte-order mark
    bool utf8Allowed_ = false;     // may turn into UTF-8 as a whole (the program's own file)
    std::vector<TTextToStore> unkept_;
    std::vector<Block> blocks_;    // in file order; the first holds the lines before any section, if any
    QHash<QString, int> sections_; // case-folded section name -> block of its first occurrence
    // The section name last asked for, as given, and its block (-1: none). A configuration is read key by
    // key, nearly always many keys of one section in a row, so the name is folded once for the lot.
    mutable QString lastAsked_;
    mutable int lastAskedBlock_ = -1;
    CopyCount copies_;
};
