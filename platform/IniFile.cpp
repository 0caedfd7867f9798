/*
 * Implements the two INI access classes over a shared read path. Typed reads go through the
 * subclasses' ReadString and note values that do not parse. TIniFile reads through View, which
 * first takes the document an open update holds, and otherwise reads the file and reuses this
 * thread's last parse when the bytes are unchanged. Its writes go through Modify, which either
 * changes the held document in place or stores a merged copy and remembers the text written.
 * TMemIniFile loads once and keeps the text it read as the base that UpdateFile's Store merges
 * from.
 */
#include "platform/IniFile.h"

#include "platform/IniFileMerge.h"
#include "platform/IniFileUpdate.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"

#include <utility>


EIniFileException::EIniFileException(const QString &fileName, int error)
    : std::runtime_error((LoadStr(413) + u' ' + fileName).toStdString()), error_(error) {}

TCustomIniFile::TCustomIniFile(const QString &fileName)
    : fileName_(fileName), utf8Allowed_(IsProgramSettingsFile(fileName)) {}

TCustomIniFile::~TCustomIniFile() = default;

std::optional<QString> TCustomIniFile::NumberText(const QString &section, const QString &ident) {
    // No value read from a file holds a line break: it stands for the key's absence.
    const QString missing = QStringLiteral("\n");
    QString text = ReadString(section, ident, missing);
    // Comparing against the sentinel tells a missing key from an empty value; an empty value goes
    // on to the parser and is noted there.
    if (text == missing)
        return std::nullopt;
    return text;
}

void TCustomIniFile::NoteUnreadable(const QString &section, const QString &ident, const QString &taken) {
    // For example, section "Main" and ident "Left" give "[Main] Left".
    const QString key = u'[' + section + QStringLiteral("] ") + ident;
    // A key noted again keeps its first place in the list.
    if (!unreadable_.contains(key))
        unreadable_.append(key);
    // An empty `taken` leaves any earlier one in place for the key.
    if (!taken.isEmpty())
        taken_.insert(key, taken);
}

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int def) {
    const std::optional<QString> text = NumberText(section, ident);
    if (!text)
        return def;
    if (const std::optional<int> value = ParseInt(*text))
        return *value;
    // The value is present but not a number, so it is noted and the default is returned; the
    // file's text is left as it is.
    NoteUnreadable(section, ident);
    return def;
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool def) {
    // The default maps to 1 or 0, so a missing key gives back `def`; "2" reads as true, and "yes"
    // gives `def` and is noted.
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
    // With keys "[A] x" and "[B] y", the line ends "[A] x; [B] y.".
    return QStringLiteral("Значения, которые не читаются как числа, не взяты из файла (действуют прежние или принятые "
                          "по умолчанию): ") +
           keys.join(QStringLiteral("; ")) + u'.';
}

bool TCustomIniFile::SectionExists(const QString &section) {
    // This answers through the private virtual HasSection, so each class uses its own store.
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
    // The bytes are compared with a fresh read to decide whether a parse is needed.
    QByteArray bytes;
    IniDocument document;
};

ParsedFile &LastParsed() {
    // This is per thread, so threads never share or race on the cache; a pointer View gives into
    // it stays valid on this thread.
    thread_local ParsedFile parsed;
    return parsed;
}

// Counts only View's parses; RememberIniText stores a parse without counting it.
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
    const IniDocument *current = nullptr;
    const LoadResult loaded = View(current, &bytes);
    // This copies the document out of the cache or the update, so the caller's copy does not
    // change with later loads.
    document = *current;
    return loaded;
}

TCustomIniFile::LoadResult TCustomIniFile::Text(QByteArray &bytes) const {
    bool missing = false;
    // Under an update, the text is the held document's text, rebuilt first if it was changed
    // since.
    if (IniFileUpdates::Held(fileName_, missing)) {
        bytes = IniFileUpdates::HeldBytes(fileName_);
        return missing ? LoadResult::Missing : LoadResult::Loaded;
    }
    const IniFileRead result = ReadIniFileBytes(fileName_, bytes);
    if (result == IniFileRead::Unreadable)
        return LoadResult::Unreadable;
    return result == IniFileRead::Missing ? LoadResult::Missing : LoadResult::Loaded;
}

TCustomIniFile::LoadResult TCustomIniFile::View(const IniDocument *&document, QByteArray *bytes) const {
    bool missing = false;
    // A held document comes first, so reads inside an update see its changes before they are
    // written.
    if ((document = IniFileUpdates::Held(fileName_, missing))) {
        if (bytes)
            *bytes = IniFileUpdates::HeldBytes(fileName_);
        return missing ? LoadResult::Missing : LoadResult::Loaded;
    }
    // A missing or unreadable file points at this empty document, so `document` is never null.
    thread_local const IniDocument none;
    document = &none;
    QByteArray read;
    const IniFileRead result = ReadIniFileBytes(fileName_, read);
    if (bytes)
        *bytes = read;
    if (result == IniFileRead::Missing) {
        // Inside an update, a missing file is held as empty and marked missing; outside one, Hold
        // finds no pending file and does nothing.
        IniFileUpdates::Hold(fileName_, none, read, true);
        return LoadResult::Missing;
    }
    // An unreadable file is not held, so the next read tries the disk again.
    if (result == IniFileRead::Unreadable)
        return LoadResult::Unreadable;
    ParsedFile &last = LastParsed();
    // A parse happens only when the name or the bytes differ, so reading an unchanged file for
    // each of ten keys parses it once.
    if (last.name != fileName_ || last.bytes != read) {
        ++parses;
        RememberIniText(fileName_, read, IniDocument(read));
    }
    document = &last.document;
    // This copies the parse into an open update so that later reads and writes use it; without an
    // update it has no effect.
    IniFileUpdates::Hold(fileName_, last.document, read, false);
    return LoadResult::Loaded;
}

void RememberIniText(const QString &fileName, const QByteArray &bytes, IniDocument document) {
    // The cache is replaced in place, so a document pointer View gave earlier now shows this text.
    LastParsed() = {fileName, bytes, std::move(document)};
}

IniDocument TCustomIniFile::Store(const QByteArray &base, const IniDocument &document) const {
    // Inside an update, the change is gathered and returned without touching the disk.
    if (std::optional<IniDocument> gathered = IniFileUpdates::Defer(fileName_, base, document))
        return *std::move(gathered);
    int error = 0;
    std::optional<IniDocument> written = WriteIniChanges(fileName_, base, document, &error);
    // errno from the failed read or write travels with the exception.
    if (!written)
        throw EIniFileException(fileName_, error);
    return *std::move(written);
}

TIniFile::TIniFile(const QString &fileName) : TCustomIniFile(fileName) {}

const IniDocument &TIniFile::Read() const {
    const IniDocument *document = nullptr;
    View(document, nullptr);
    // The reference lasts only until the next load on this thread or a change to the update's held
    // document.
    return *document;
}

template <typename Change> void TIniFile::Modify(Change change) {
    // Under an update the held document is changed in place: a key costs what it costs, whatever the size
    // of the file.
    bool missing = false;
    IniDocument *held = IniFileUpdates::Held(FileName(), missing);
    const IniDocument *current = held;
    QByteArray before;
    // With no update, View loads the file, and it holds the document if an update was opened for
    // this path, so Held is asked again.
    if (!held) {
        // Writing over a file that exists but could not be read would lose everything in it.
        if (View(current, &before) == LoadResult::Unreadable)
            throw EIniFileException(FileName());
        held = IniFileUpdates::Held(FileName(), missing);
    }
    if (held) {
        // This is set on every change because the held document may come from a plain load.
        held->AllowUtf8(Utf8Allowed());
        // Only a change that alters something marks the update's file to be written at commit or
        // at the update's end.
        if (change(*held))
            IniFileUpdates::Changed(FileName());
        return;
    }
    // The document is copied because `current` points into this thread's shared cache.
    IniDocument document = *current;
    document.AllowUtf8(Utf8Allowed());
    if (change(document)) {
        const IniDocument written = Store(before, document);
        // The written text becomes the cached parse, so the next Read skips parsing it again.
        RememberIniText(FileName(), written.ToBytes(), written);
    }
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) {
    const std::optional<QString> value = Read().Value(section, ident);
    if (!value)
        return def;
    const QString &text = *value;
    // For example, "\"abc\"" gives abc; a lone "\"" or "'x\"" is returned unchanged.
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')))
        return text.mid(1, text.size() - 2);
    return text;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    Modify([&](IniDocument &document) { return document.SetValue(section, ident, value); });
}

QStringList TIniFile::ReadSection(const QString &section) {
    return Read().Keys(section);
}

QStringList TIniFile::ReadSections() {
    return Read().Sections();
}

QList<std::pair<QString, QString>> TIniFile::ReadSectionPairs(const QString &section) {
    return Read().KeyValues(section);
}

void TIniFile::EraseSection(const QString &section) {
    Modify([&](IniDocument &document) { return document.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString &section, const QString &ident) {
    Modify([&](IniDocument &document) { return document.DeleteKey(section, ident); });
}

bool TIniFile::HasSection(const QString &section) {
    return Read().HasSection(section);
}

bool TIniFile::HasKey(const QString &section, const QString &ident) {
    // An empty value still counts as present.
    return Read().Value(section, ident).has_value();
}

TMemIniFile::TMemIniFile(const QString &fileName, Start start) : TCustomIniFile(fileName) {
    // Either start keeps the file's text in read_ as the base for UpdateFile's merge; an
    // unreadable file is remembered so that no write replaces it.
    unreadable_ = (start == Start::Read ? Load(document_, read_) : Text(read_)) == LoadResult::Unreadable;
    document_.AllowUtf8(Utf8Allowed());
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) {
    // Unlike TIniFile, surrounding quotes are kept.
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

QList<std::pair<QString, QString>> TMemIniFile::ReadSectionPairs(const QString &section) {
    return document_.KeyValues(section);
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
    // The merged result may hold other copies' changes; read_ takes its text, so the next update
    // only writes what changed after this one.
    document_ = Store(read_, document_);
    read_ = document_.ToBytes();
}

void TMemIniFile::Clear() {
    // read_ is kept, so the next UpdateFile writes the removal of every cleared key.
    document_.Clear();
}

bool TMemIniFile::HasSection(const QString &section) {
    return document_.HasSection(section);
}

bool TMemIniFile::HasKey(const QString &section, const QString &ident) {
    return document_.Value(section, ident).has_value();
}
