#include "platform/IniDocument.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <utility>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// In a file that is not UTF-8 as a whole, a line appended in UTF-8 (by a shell or a tool that writes UTF-8)
// is read as UTF-8 still when it holds only characters windows-1251 has, as the program's lines do. Text in
// windows-1251 passes this test only when each of its letters stands alone before a sign ("В°", "С№",
// "в‚¬"), which no real line does.
bool IsUtf8LineOfCp1251Characters(const QByteArray &bytes) {
    if (!IsUtf8Text(bytes))
        return false;
    const QString text = QString::fromUtf8(bytes);
    return std::all_of(text.begin(), text.end(), EncodableInCp1251);
}

QString Decoded(const QByteArray &bytes, bool utf8) {
    return utf8 ? QString::fromUtf8(bytes) : FromCp1251(bytes);
}

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The symbols of windows-1251's upper half (punctuation, currency, "№", "™" and the Latin-1 signs but the
// micro sign, which folds to the Greek mu) have no case.
bool CaselessSymbol(char16_t u) {
    return (u >= 0x2013 && u <= 0x2122) || (u >= 0x00A0 && u <= 0x00BB && u != 0x00B5);
}

// The index key of a section or key name: matched without regard to case, surrounding blanks ignored.
// Every read of a key folds its name, and a configuration is read key by key, so the names of the files'
// own alphabet (Latin and Cyrillic, and the symbols beside it, as in a scenario's "Конфигурация №1") are
// folded here directly; only other characters take Qt's general folding, which costs many times more.
QString Folded(const QString &name) {
    QString folded = name.trimmed();
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + 0x20));
        else if (u >= 0x0410 && u <= 0x042F) // А..Я
            c = QChar(char16_t(u + 0x20));
        else if (u >= 0x0400 && u <= 0x040F) // Ѐ..Џ
            c = QChar(char16_t(u + 0x50));
        else if (u >= 0x80 && !(u >= 0x0430 && u <= 0x045F) && !CaselessSymbol(u))
            return folded.toCaseFolded();
    }
    return folded;
}

// A name given twice is found at its first occurrence. One lookup: a large file's index does not fit the
// processor's caches, and each lookup is a trip to memory.
void IndexFirst(QHash<QString, int> &index, const QString &name, int at) {
    const qsizetype before = index.size();
    int &first = index[name];
    if (index.size() != before)
        first = at;
}

// A line break inside a name or value would split its line and turn the rest into lines of their own. A
// text without one, as nearly every text is, is passed on unchanged, without a copy made.
QString OneLine(const QString &text) {
    if (LineBreaksIn(text).isEmpty())
        return text;
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// Whether "name=" reads back as a key of that very name in a document of this encoding: nothing in it
// makes the line a comment or a header or ends the name early, and every character survives the encoding.
// A key written under such a name needs no parse of its new line.
bool ReadsBackAsKeyName(const QString &name, bool utf8) {
    if (name.isEmpty() || name.front() == u';' || name.front() == u'[')
        return false;
    return std::all_of(name.begin(), name.end(), [utf8](QChar c) {
        if (c == u'=')
            return false;
        if (c.unicode() < 0x80)
            return true;
        return utf8 ? !c.isSurrogate() : EncodableInCp1251(c);
    });
}

thread_local quint64 wholePasses = 0;

} // namespace

quint64 IniDocument::WholePassesOnThisThread() {
    return wholePasses;
}

IniDocument::CopyCount::CopyCount(const CopyCount &) {
    ++wholePasses;
}

IniDocument::CopyCount &IniDocument::CopyCount::operator=(const CopyCount &) {
    ++wholePasses;
    return *this;
}

IniDocument::IniDocument(const QByteArray &bytes) {
    ++wholePasses;
    bom_ = bytes.startsWith(kByteOrderMark);
    qsizetype start = bom_ ? kByteOrderMark.size() : 0;
    utf8_ = IsUtf8Text(QByteArrayView(bytes).sliced(start));
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            const QByteArray line = bytes.mid(start);
            AddParsedLine(ParseLine(line, QByteArray(), utf8_ || IsUtf8LineOfCp1251Characters(line)));
            break;
        }
        const bool crlf = lf > start && bytes[lf - 1] == '\r';
        const qsizetype end = crlf ? lf - 1 : lf;
        const QByteArray line = bytes.mid(start, end - start);
        AddParsedLine(ParseLine(line, crlf ? kCrLf : QByteArrayLiteral("\n"), utf8_ || IsUtf8LineOfCp1251Characters(line)));
        start = lf + 1;
    }
    for (Block &block : blocks_)
        block.Index();
    IndexSections();
}

void IniDocument::AddParsedLine(Line line) {
    if (blocks_.empty() || line.kind == Kind::Section)
        blocks_.emplace_back();
    blocks_.back().lines.push_back(std::move(line));
}

void IniDocument::Block::Index() {
    keys.clear();
    lastKey = 0;
    keyLines = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[std::size_t(i)].kind != Kind::Key)
            continue;
        IndexFirst(keys, Folded(lines[std::size_t(i)].name), i);
        lastKey = i;
        ++keyLines;
    }
}

void IniDocument::IndexSections() {
    sections_.clear();
    lastAsked_.clear();
    lastAskedBlock_ = -1;
    for (int i = 0; i < int(blocks_.size()); ++i) {
        const std::vector<Line> &lines = blocks_[std::size_t(i)].lines;
        if (!lines.empty() && lines.front().kind == Kind::Section)
            IndexFirst(sections_, Folded(lines.front().name), i);
    }
}


QByteArray IniDocument::Encoded(const QString &text) const {
    return utf8_ ? text.toUtf8() : ToCp1251(text);
}

IniDocument::Line IniDocument::ParseLine(const QByteArray &bytes, const QByteArray &ending, bool utf8) {
    Line line;
    line.bytes = bytes;
    line.ending = ending;
    line.utf8 = utf8;
    const QString text = Decoded(bytes, utf8);
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char(';')))
        return line;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
            return line;
        }
    }
    // '=' is the same byte in both encodings and never part of another character's bytes.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        const QString name = text.left(equals).trimmed();
        if (!name.isEmpty()) {
            line.kind = Kind::Key;
            line.name = name;
            line.valueStart = static_cast<int>(bytes.indexOf('=') + 1);
        }
    }
    return line;
}

IniDocument::Line IniDocument::MakeLine(const QString &text) const {
    return ParseLine(Encoded(text), kCrLf, utf8_);
}

IniDocument::Line IniDocument::KeyLine(const QString &name, const QByteArray &value) const {
    const QByteArray nameBytes = Encoded(name);
    if (!ReadsBackAsKeyName(name, utf8_)) {
        Line line = ParseLine(nameBytes + '=', kCrLf, utf8_);
        line.bytes += value;
        return line;
    }
    Line line;
    line.bytes.reserve(nameBytes.size() + 1 + value.size());
    line.bytes.append(nameBytes).append('=').append(value);
    line.ending = kCrLf;
    line.kind = Kind::Key;
    line.name = name;
    line.valueStart = int(nameBytes.size()) + 1;
    line.utf8 = utf8_;
    return line;
}

QByteArray IniDocument::ToBytes() const {
    ++wholePasses;
    qsizetype size = 0;
    for (const Block &block : blocks_)
        for (const Line &line : block.lines)
            size += line.bytes.size() + line.ending.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const Block &block : blocks_)
        for (const Line &line : block.lines)
            bytes.append(line.bytes).append(line.ending);
    // The program's own file is written in UTF-8 where its windows-1251 bytes would read as UTF-8 as a whole.
    if (!utf8_)
        return utf8Allowed_ && IsUtf8Text(bytes) ? Utf8Bytes() : bytes;
    // In windows-1251 when that keeps every character and reads back as the text does now, else as it came.
    const QByteArray asRead = bom_ ? kByteOrderMark + bytes : bytes;
    QByteArray windows1251;
    for (const Block &block : blocks_)
        for (const Line &line : block.lines) {
            const QString text = QString::fromUtf8(line.bytes);
            const QByteArray converted = ToCp1251(text);
            if (!std::all_of(text.begin(), text.end(), EncodableInCp1251) || IsUtf8LineOfCp1251Characters(converted))
                return asRead;
            windows1251 += converted + line.ending;
        }
    return IsUtf8Text(windows1251) ? asRead : windows1251;
}

QByteArray IniDocument::Utf8Bytes() const {
    QByteArray bytes;
    for (const Block &block : blocks_)
        for (const Line &line : block.lines)
            bytes += Decoded(line.bytes, line.utf8).toUtf8() + line.ending;
    return bytes;
}

bool IniDocument::KeptInCp1251(const QString &section, const QString &ident, const QString &value) const {
    // Bytes that read as UTF-8 read back as another text, in a line or in a file of nothing else.
    const auto keeps = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), EncodableInCp1251) && !IsUtf8Text(ToCp1251(text));
    };
    // The key's line as it will stand: under its name as the file spells it where the key is there.
    QString head = ident + u'=';
    if (const Block *block = FindSection(section))
        if (const Line *line = FindKey(*block, ident))
            head = Decoded(line->bytes.left(line->valueStart), line->utf8);
    return keeps(u'[' + section + u']') && keeps(head + value);
}

void IniDocument::MakeUtf8() {
    for (Block &block : blocks_)
        for (Line &line : block.lines) {
            if (line.utf8)
                continue;
            const QByteArray head = FromCp1251(line.bytes.left(line.valueStart)).toUtf8();
            line.bytes = head + FromCp1251(line.bytes.mid(line.valueStart)).toUtf8();
            line.valueStart = int(head.size());
            line.utf8 = true;
        }
    utf8_ = true;
}

bool IniDocument::IsEmpty() const {
    return std::all_of(blocks_.begin(), blocks_.end(), [](const Block &block) { return block.lines.empty(); });
}

void IniDocument::Clear() {
    unkept_.clear();
    utf8_ = false;
    bom_ = false;
    blocks_.clear();
    IndexSections();
}

int IniDocument::SectionIndex(const QString &section) const {
    // An empty name is never the memo: the memo starts empty.
    if (section.isEmpty() || section != lastAsked_) {
        const auto found = sections_.constFind(Folded(section));
        lastAsked_ = section;
        lastAskedBlock_ = found == sections_.constEnd() ? -1 : *found;
    }
    return lastAskedBlock_;
}

const IniDocument::Block *IniDocument::FindSection(const QString &section) const {
    const int index = SectionIndex(section);
    return index < 0 ? nullptr : &blocks_[std::size_t(index)];
}

IniDocument::Block *IniDocument::FindSection(const QString &section) {
    const int index = SectionIndex(section);
    return index < 0 ? nullptr : &blocks_[std::size_t(index)];
}

const IniDocument::Line *IniDocument::FindKey(const Block &block, const QString &ident) {
    return FindFolded(block, Folded(ident));
}

int IniDocument::FoldedIndex(const Block &block, const QString &folded) {
    const auto found = block.keys.constFind(folded);
    return found == block.keys.constEnd() ? -1 : *found;
}

const IniDocument::Line *IniDocument::FindFolded(const Block &block, const QString &folded) {
    const int index = FoldedIndex(block, folded);
    return index < 0 ? nullptr : &block.lines[std::size_t(index)];
}

IniDocument::Line *IniDocument::FindFolded(Block &block, const QString &folded) {
    const int index = FoldedIndex(block, folded);
    return index < 0 ? nullptr : &block.lines[std::size_t(index)];
}

QString IniDocument::ValueOf(const Line &line) const {
    return Decoded(line.bytes.mid(line.valueStart), line.utf8);
}

void IniDocument::Terminate(Line &previous, Line &line) {
    if (previous.ending.isEmpty()) {
        previous.ending = kCrLf;
        line.ending.clear();
    }
}

IniDocument::Line *IniDocument::LastLine() {
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block)
        if (!block->lines.empty())
            return &block->lines.back();
    return nullptr;
}

std::optional<QString> IniDocument::Value(const QString &section, const QString &ident) const {
    const Block *block = FindSection(section);
    const Line *key = block ? FindKey(*block, ident) : nullptr;
    if (!key)
        return std::nullopt;
    return ValueOf(*key);
}

bool IniDocument::SetValue(const QString &section, const QString &ident, const QString &value) {
    const QString sectionName = OneLine(section).trimmed();
    const QString keyName = OneLine(ident).trimmed();
    if (utf8Allowed_ && !utf8_ && !KeptInCp1251(sectionName, keyName, OneLine(value)))
        MakeUtf8();
    const auto holds = [](const QString &text) { return std::all_of(text.begin(), text.end(), EncodableInCp1251); };
    // A line break is no text of a line in either encoding: it is written as a space, so the text is not kept.
    if ((!utf8_ && !(holds(sectionName) && holds(keyName) && holds(value))) ||
        !(LineBreaksIn(section).isEmpty() && LineBreaksIn(ident).isEmpty() && LineBreaksIn(value).isEmpty()))
        unkept_.push_back({u'[' + section.trimmed() + QStringLiteral("] ") + ident.trimmed(), value});
    const QByteArray valueBytes = Encoded(OneLine(value));

    Block *block = FindSection(sectionName);
    if (!block) {
        Line *last = LastLine();
        if (last && !Decoded(last->bytes, last->utf8).trimmed().isEmpty()) {
            Line blank = MakeLine(QString());
            Terminate(*last, blank);
            blocks_.back().lines.push_back(std::move(blank));
            last = &blocks_.back().lines.back();
        }
        Line header = MakeLine(QLatin1Char('[') + sectionName + QLatin1Char(']'));
        if (last)
            Terminate(*last, header);
        const QString folded = Folded(header.name);
        blocks_.emplace_back();
        blocks_.back().lines.push_back(std::move(header));
        // Only this name's index changes; the memo may say it is missing.
        IndexFirst(sections_, folded, int(blocks_.size()) - 1);
        lastAsked_.clear();
        lastAskedBlock_ = -1;
        block = &blocks_.back();
    }

    const QString folded = Folded(keyName);
    if (Line *found = FindFolded(*block, folded)) {
        Line &line = *found;
        if (line.utf8 == utf8_) {
            if (line.bytes.size() - line.valueStart == valueBytes.size() && line.bytes.endsWith(valueBytes))
                return false;
            line.bytes = line.bytes.left(line.valueStart) + valueBytes;
            return true;
        }
        // A line of the other encoding is written whole in the document's, its name kept as it was spelt.
        if (ValueOf(line) == Decoded(valueBytes, utf8_))
            return false;
        const QString name = Decoded(line.bytes.left(line.valueStart), line.utf8);
        line = ParseLine(Encoded(name) + valueBytes, line.ending, utf8_);
        return true;
    }

    // Every key line lies before the new line, so the key index keeps its positions.
    const int at = block->lastKey + 1;
    Line line = KeyLine(keyName, valueBytes);
    Terminate(block->lines[std::size_t(at - 1)], line);
    const bool isKey = line.kind == Kind::Key;
    const QString lineFolded = line.name == keyName ? folded : Folded(line.name);
    block->lines.insert(block->lines.begin() + at, std::move(line));
    if (isKey) {
        IndexFirst(block->keys, lineFolded, at);
        block->lastKey = at;
        ++block->keyLines;
    }
    return true;
}

QStringList IniDocument::Sections() const {
    QStringList names;
    for (const Block &block : blocks_)
        if (!block.lines.empty() && block.lines.front().kind == Kind::Section &&
            sections_.value(Folded(block.lines.front().name), -1) == int(&block - blocks_.data()))
            names.append(block.lines.front().name);
    return names;
}

template <typename Visit> void IniDocument::ForEachKey(const QString &section, Visit visit) const {
    const Block *block = FindSection(section);
    if (!block)
        return;
    // A window's section is read whole at every save: its names are folded only when one is given twice.
    const bool unique = block->keyLines == block->keys.size();
    for (int i = 0; i < int(block->lines.size()); ++i) {
        const Line &line = block->lines[std::size_t(i)];
        if (line.kind == Kind::Key && (unique || block->keys.value(Folded(line.name), -1) == i))
            visit(line);
    }
}

QStringList IniDocument::Keys(const QString &section) const {
    QStringList names;
    ForEachKey(section, [&names](const Line &line) { names.append(line.name); });
    return names;
}

QList<std::pair<QString, QString>> IniDocument::KeyValues(const QString &section) const {
    QList<std::pair<QString, QString>> pairs;
    ForEachKey(section, [this, &pairs](const Line &line) { pairs.emplaceBack(line.name, ValueOf(line)); });
    return pairs;
}

bool IniDocument::HasSection(const QString &section) const {
    return FindSection(section) != nullptr;
}

bool IniDocument::EraseSection(const QString &section) {
    const QString name = section.trimmed();
    const auto erased = std::remove_if(blocks_.begin(), blocks_.end(), [&name](const Block &block) {
        return !block.lines.empty() && block.lines.front().kind == Kind::Section &&
               SameName(block.lines.front().name, name);
    });
    if (erased == blocks_.end())
        return false;
    blocks_.erase(erased, blocks_.end());
    IndexSections();
    return true;
}

bool IniDocument::DeleteKey(const QString &section, const QString &ident) {
    Block *block = FindSection(section);
    if (!block)
        return false;
    const QString name = ident.trimmed();
    const auto deleted = std::remove_if(block->lines.begin() + 1, block->lines.end(), [&name](const Line &line) {
        return line.kind == Kind::Key && SameName(line.name, name);
    });
    if (deleted == block->lines.end())
        return false;
    block->lines.erase(deleted, block->lines.end());
    block->Index();
    return true;
}

void IniDocument::ApplyChanges(const IniDocument &from, const IniDocument &to) {
    for (const QString &section : from.Sections()) {
        if (!to.HasSection(section)) {
            EraseSection(section);
            continue;
        }
        for (const QString &key : from.Keys(section))
            if (!to.Value(section, key))
                DeleteKey(section, key);
    }
    for (const QString &section : to.Sections())
        for (const QString &key : to.Keys(section)) {
            const std::optional<QString> value = to.Value(section, key);
            if (value != from.Value(section, key))
                SetValue(section, key, *value);
        }
}
