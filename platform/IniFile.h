#pragma once

#include "platform/IniDocument.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Raised when an INI file cannot be written; what() is "Не могу открыть файл <file name>" in UTF-8, the
// program's own words for a file it cannot write, and Error() the system's error number (0: not known).
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString &fileName, int error = 0);
    int Error() const { return error_; }

private:
    int error_;
};

// INI files of windows-1251 text: sections and keys in file order, names matched without regard to case,
// untouched lines written back byte for byte.
class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString &fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    QString FileName() const { return fileName_; }
    // Whether the file may be written in UTF-8 where a text needs it: the program's own R9.ini alone.
    bool Utf8Allowed() const { return utf8Allowed_; }

    virtual QString ReadString(const QString &section, const QString &ident, const QString &def) = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &value) = 0;

    // Decimal, or hexadecimal after "0x", "0X" or "$"; the default when the key is missing or its value is
    // not a number (then noted, see UnreadableKeys).
    int ReadInteger(const QString &section, const QString &ident, int def);
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Any integer other than 0 is true; written as "1" and "0".
    bool ReadBool(const QString &section, const QString &ident, bool def);
    void WriteBool(const QString &section, const QString &ident, bool value);
    // Always with '.'; written as the shortest text that reads back exactly.
    double ReadFloat(const QString &section, const QString &ident, double def);
    void WriteFloat(const QString &section, const QString &ident, double value);

    // The keys whose value was read as a number (or a flag) but is none: "abc", "да", "1,5", an empty
    // value. Each read the default as a missing key does, so the value in force is not the file's: the
    // reader tells the user by these "[section] key" texts, each named once, in the order first read.
    // Readers that parse a value themselves (a list of numbers in one key) note one that fails, and may
    // name the value they took instead (`taken`), which UnreadableTaken then gives for the key's text.
    const QStringList &UnreadableKeys() const { return unreadable_; }
    void NoteUnreadable(const QString &section, const QString &ident, const QString &taken = {});
    QString UnreadableTaken(const QString &key) const { return taken_.value(key); }

    virtual QStringList ReadSection(const QString &section) = 0;       // key names in file order
    virtual QStringList ReadSections() = 0;                            // section names in file order
    // Each key's name and value, in file order; a section's keys are copied to another file by them.
    virtual QList<std::pair<QString, QString>> ReadSectionPairs(const QString &section) = 0;
    // A section exists when its header is in the file, even with no keys under it.
    bool SectionExists(const QString &section);
    bool ValueExists(const QString &section, const QString &ident);
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;

    // How many times this thread has parsed the bytes of an INI file: tests count with it that an unchanged
    // file is not parsed again for every key.
    static quint64 ParsesOnThisThread();

protected:
    enum class LoadResult { Loaded, Missing, Unreadable };
    // Reads the file into `document`; a missing or unreadable file leaves it empty. `bytes` receives what
    // was read.
    LoadResult Load(IniDocument &document) const;
    LoadResult Load(IniDocument &document, QByteArray &bytes) const;
    // The file's text alone, as Load reads it, without a parse.
    LoadResult Text(QByteArray &bytes) const;
    // As Load, without a copy: `document` is the one an update holds, or the file's as last parsed (the
    // file is parsed again only when its bytes changed), and stays valid until the next load. `bytes`, when
    // given, receives the document's text.
    LoadResult View(const IniDocument *&document, QByteArray *bytes) const;
    // Writes what changed from the text `base` read to `document` over the file as it is now (another copy
    // of the program may have written it meanwhile), by temporary file and rename; the file's text then.
    // Throws EIniFileException on failure.
    IniDocument Store(const QByteArray &base, const IniDocument &document) const;

private:
    virtual bool HasSection(const QString &section) = 0;
    virtual bool HasKey(const QString &section, const QString &ident) = 0;
    // The text of a key read as a number; none when the key is missing.
    std::optional<QString> NumberText(const QString &section, const QString &ident);
    QString fileName_;
    bool utf8Allowed_;
    QStringList unreadable_;
    QHash<QString, QString> taken_;
};

// The INI pieces' side of a write: the text just written to a file and its document, kept for the next
// reader of the file, who then need not parse it again.
void RememberIniText(const QString &fileName, const QByteArray &bytes, IniDocument document);

// The line that tells a file's UnreadableKeys to the user, in a message about the file: the keys named, and
// that the values in force are not the file's.
QString UnreadableKeysLine(const QStringList &keys);

// Direct access, as R9.ini is used: every call reads the file, every write is on disk when the call
// returns. ReadString strips one pair of matching surrounding quotes ("..." or '...') from the value.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const QString &fileName);

    QString ReadString(const QString &section, const QString &ident, const QString &def) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QList<std::pair<QString, QString>> ReadSectionPairs(const QString &section) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;

private:
    bool HasSection(const QString &section) override;
    bool HasKey(const QString &section, const QString &ident) override;
    const IniDocument &Read() const;
    // Applies a change (returning whether it altered anything) to the file as it is now, and writes it back
    // when it did.
    template <typename Change> void Modify(Change change);
};

// The whole file in memory, read at construction; nothing reaches the disk before UpdateFile(), which
// writes the changes made since over the file as it is then. Values are returned exactly as stored.
class TMemIniFile : public TCustomIniFile {
public:
    // Empty: the object starts without a key, as after Clear(), and the file is read but not parsed; its
    // text is still what the first update writes over.
    enum class Start { Read, Empty };
    explicit TMemIniFile(const QString &fileName, Start start = Start::Read);

    QString ReadString(const QString &section, const QString &ident, const QString &def) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QList<std::pair<QString, QString>> ReadSectionPairs(const QString &section) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;

    // Writes the changes made since the file was read (or last written) over the file as it is now, and
    // holds the file's text then; throws EIniFileException when it cannot, and also when the file existed
    // at construction but could not be read, so that its contents are never replaced unseen.
    void UpdateFile();
    void Clear();
    // What the writes gave that the file, windows-1251, could not hold (IniDocument::Unkept).
    const std::vector<TTextToStore> &UnkeptTexts() const { return document_.Unkept(); }

private:
    bool HasSection(const QString &section) override;
    bool HasKey(const QString &section, const QString &ident) override;
    IniDocument document_;
    QByteArray read_; // the file's text as read, or as last written
    bool unreadable_ = false;
};
