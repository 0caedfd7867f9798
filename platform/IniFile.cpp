#include "platform/IniFile.h"

#include "platform/IniFileMerge.h"
#include "platform/IniFileUpdate.h"
#include "platform/NumberFormat.h"
#include "platform/StringTable.h"


EIniFileException::EIniFileException(const QString &fileName, int error)
    : std::runtime_error((LoadStr(413) + u' ' + fileName).toStdString()), error_(error) {}

TCustomIniFile::TCustomIniFile(const QString &fileName) : fileName_(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

std::optional<QString> TCustomIniFile::NumberText(const QString &section, const QString &ident) {
    // No value read from a file holds a line break: it stands for the key's absence.
    const QString missing = QStringLiteral("\n");
    QString text = ReadString(section, ident, missing);
    if (text == missing)
        return std::nullopt;
    return text;
}

void TCustomIniFile::NoteUnreadable(const QString &section, const QString &ident, const QString &taken) {
    const QString key = u'[' + section + QStringLiteral("] ") + ident;
    if (!unreadable_.contains(key))
        unreadable_.append(key);
    if (!taken.isEmpty())
        taken_.insert(key, taken);
}

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int def) {
    const std::optional<QString> text = NumberText(section, ident);
    if (!text)
        return def;
    if (const std::optional<int> value = ParseInt(*text))
        return *value;
    NoteUnreadable(section, ident);
    return def;
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double def) {
    const std::optional<QString> text = NumberText(section, ident);
    if (!text)
        return def;
    if (const std::optional<double> value = ParseDouble(*text))
        return *value;
    NoteUnreadable(section, ident);
    return def;
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
    WriteString(section, ident, DoubleToText(value));
}

QString UnreadableKeysLine(const QStringList &keys) {
    return QStringLiteral("Значения, которые не читаются как числа, не взяты из файла (действуют прежние или принятые "
                          "по умолчанию): ") +
           keys.join(QStringLiteral("; ")) + u'.';
}

bool TCustomIniFile::SectionExists(const QString &section) {
    return HasSection(section);
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &ident) {
    return HasKey(section, ident);
}

namespace {

// The last file parsed and its bytes. The placement stores read and write R9.ini key by key, so saving or
// restoring one window reads the whole file once for every key; the file is still read each time, but it
// is parsed again only when its bytes changed. Without this, each open window made every later save and
// restore of all windows slower.
struct ParsedFile {
    QString name;
    QByteArray bytes;
    IniDocument document;
};

ParsedFile &LastParsed() {
    thread_local ParsedFile parsed;
    return parsed;
}

thread_local quint64 parses = 0;

} // namespace

quint64 TCustomIniFile::ParsesOnThisThread() {
    return parses;
}

TCustomIniFile::LoadResult TCustomIniFile::Load(IniDocument &document) const {
    QByteArray bytes;
    return Load(document, bytes);
}

TCustomIniFile::LoadResult TCustomIniFile::Load(IniDocument &document, QByteArray &bytes) const {
    bool missing = false;
    if (IniFileUpdates::Held(fileName_, document, bytes, missing))
        return missing ? LoadResult::Missing : LoadResult::Loaded;
    document.Clear();
    const IniFileRead read = ReadIniFileBytes(fileName_, bytes);
    if (read == IniFileRead::Missing) {
        IniFileUpdates::Hold(fileName_, document, bytes, true);
        return LoadResult::Missing;
    }
    if (read == IniFileRead::Unreadable)
        return LoadResult::Unreadable;
    const ParsedFile &last = LastParsed();
    if (last.name == fileName_ && last.bytes == bytes) {
        document = last.document;
    } else {
        document = IniDocument(bytes);
        ++parses;
        Remember(bytes, document);
    }
    IniFileUpdates::Hold(fileName_, document, bytes, false);
    return LoadResult::Loaded;
}

void TCustomIniFile::Remember(const QByteArray &bytes, const IniDocument &document) const {
    LastParsed() = {fileName_, bytes, document};
}

IniDocument TCustomIniFile::Store(const QByteArray &base, const IniDocument &document) const {
    if (std::optional<IniDocument> gathered = IniFileUpdates::Defer(fileName_, base, document))
        return *std::move(gathered);
    int error = 0;
    std::optional<IniDocument> written = WriteIniChanges(fileName_, base, document, &error);
    if (!written)
        throw EIniFileException(fileName_, error);
    return *std::move(written);
}

TIniFile::TIniFile(const QString &fileName) : TCustomIniFile(fileName) {}

IniDocument TIniFile::Read() const {
    IniDocument document;
    Load(document);
    return document;
}

template <typename Change> void TIniFile::Modify(Change change) {
    IniDocument document;
    QByteArray before; // a document's bytes are the bytes it was read from
    const LoadResult loaded = Load(document, before);
    // Writing over a file that exists but could not be read would lose everything in it.
    if (loaded == LoadResult::Unreadable)
        throw EIniFileException(FileName());
    change(document);
    const QByteArray after = document.ToBytes();
    if (loaded == LoadResult::Missing ? !document.IsEmpty() : after != before) {
        const IniDocument written = Store(before, document);
        Remember(written.ToBytes(), written);
    }
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) {
    const std::optional<QString> value = Read().Value(section, ident);
    if (!value)
        return def;
    const QString &text = *value;
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')))
        return text.mid(1, text.size() - 2);
    return text;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    Modify([&](IniDocument &document) { document.SetValue(section, ident, value); });
}

QStringList TIniFile::ReadSection(const QString &section) {
    return Read().Keys(section);
}

QStringList TIniFile::ReadSections() {
    return Read().Sections();
}

QStringList TIniFile::ReadSectionValues(const QString &section) {
    return Read().SectionValues(section);
}

void TIniFile::EraseSection(const QString &section) {
    Modify([&](IniDocument &document) { document.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident) {
    Modify([&](IniDocument &document) { document.DeleteKey(section, ident); });
}

bool TIniFile::HasSection(const QString &section) {
    return Read().HasSection(section);
}

bool TIniFile::HasKey(const QString &section, const QString &ident) {
    return Read().Value(section, ident).has_value();
}

TMemIniFile::TMemIniFile(const QString &fileName) : TCustomIniFile(fileName) {
    unreadable_ = Load(document_, read_) == LoadResult::Unreadable;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) {
    return document_.Value(section, ident).value_or(def);
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    document_.SetValue(section, ident, value);
}

QStringList TMemIniFile::ReadSection(const QString &section) {
    return document_.Keys(section);
}

QStringList TMemIniFile::ReadSections() {
    return document_.Sections();
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) {
    return document_.SectionValues(section);
}

void TMemIniFile::EraseSection(const QString &section) {
    document_.EraseSection(section);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident) {
    document_.DeleteKey(section, ident);
}

void TMemIniFile::UpdateFile() {
    if (unreadable_)
        throw EIniFileException(FileName());
    document_ = Store(read_, document_);
    read_ = document_.ToBytes();
}

void TMemIniFile::Clear() {
    document_.Clear();
}

bool TMemIniFile::HasSection(const QString &section) {
    return document_.HasSection(section);
}

bool TMemIniFile::HasKey(const QString &section, const QString &ident) {
    return document_.Value(section, ident).has_value();
}
