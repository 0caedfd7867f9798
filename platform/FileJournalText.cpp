/*
 * Turns a change's journal parts into text and reads such text back. JournalText writes a header,
 * then for each part its folder line (several-folder journals only), its entry line and its notes,
 * each Length note with an append followed by its appended line, and closes with a check line
 * holding the line count and a checksum of all text before it. ReadJournalText accepts format 3 or
 * format 2 headers and parses every line up to the check through ReadLine, ReadNote and
 * ReadAppended. It rejects the journal unless the check matches. After the check it accepts only
 * Created notes, appended lines and one final commit mark.
 */
#include "platform/FileJournalText.h"

#include "platform/MarkedFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Format 3 knows what an append wrote and what an overwrite put in place; format 2, the program's before, only
// the length before and the old bytes.
const QByteArray kJournalHeader = QByteArrayLiteral("r9-journal 3");
const QByteArray kFoldersHeader = QByteArrayLiteral("r9-folders 3");
const QByteArray kOlderJournalHeader = QByteArrayLiteral("r9-journal 2");
const QByteArray kOlderFoldersHeader = QByteArrayLiteral("r9-folders 2");
const QByteArray kCommit = QByteArrayLiteral("commit");
const QByteArray kCheck = QByteArrayLiteral("check");

using Kind = TJournalNote::Kind;

// Percent-encoding turns spaces and line ends in a name into escapes, so a name can never split a
// note's fields or lines.
QByteArray Field(const QString &name) {
    return EncodedName(name).toPercentEncoding();
}

// With `mayBeEmpty` an empty field reads as "no kept copy". Any other name must be plain, so no
// note can reach outside its folder through '/', "." or "..".
bool NameOf(const QByteArray &field, QString &name, bool mayBeEmpty = false) {
    name = QFile::decodeName(QByteArray::fromPercentEncoding(field));
    return (mayBeEmpty && name.isEmpty()) || IsPlainName(name);
}

// Only the first 16 hex digits (64 bits) of the SHA-256 are kept.
QByteArray Checksum(const QByteArray &text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16);
}

// A Replaced note writes its size and sum together or not at all, matching the 3 or 5 fields
// ReadNote accepts.
QByteArray NoteLine(const TJournalNote &note) {
    const QByteArray name = Field(note.Name);
    switch (note.What) {
    case Kind::Replaced:
        return "replaced " + name + ' ' + Field(note.Other) +
               (note.Number >= 0 ? ' ' + QByteArray::number(note.Number) + ' ' + note.Sum : QByteArray());
    case Kind::Created:
    case Kind::Length: {
        QByteArray line =
            (note.What == Kind::Created ? "created " : "length ") + name + ' ' + QByteArray::number(note.Number);
        for (const QString &page : note.Leads)
            line += ' ' + Field(page);
        return line;
    }
    // The lead is added only when there is one, e.g. "bytes a 120 6f6c64 <sum> lead:2d2d", and
    // ReadNote then expects 6 fields.
    case Kind::Bytes:
        return "bytes " + name + ' ' + QByteArray::number(note.Number) + ' ' + note.Bytes.toHex() + ' ' + note.Sum +
               (note.Lead.isEmpty() ? QByteArray() : " lead:" + note.Lead.toHex());
    case Kind::RemovedWhenFinished:
        return "finished-removes " + name;
    case Kind::Moved:
        return "moved " + name + ' ' + Field(note.Other) + ' ' + QByteArray::number(note.OtherPart);
    }
    return {};
}

// Fields are name, count and sum, then length:sum pairs for the beginnings, then an optional head,
// e.g. "appended p 10000 <sum> 4096:<s1> 8192:<s2> head:3c70".
QByteArray AppendedLine(const TJournalNote &note) {
    QByteArray line = "appended " + Field(note.Name) + ' ' + QByteArray::number(note.Count) + ' ' + note.Sum;
    for (const auto &[length, sum] : note.Beginnings)
        line += ' ' + QByteArray::number(length) + ':' + sum;
    if (!note.Head.isEmpty())
        line += " head:" + note.Head.toHex();
    return line;
}

// The entry a part's change writes: its label and its anchor.
QByteArray EntryLine(const TJournalPart &part) {
    return "entry " + part.Label.toUtf8().toPercentEncoding() + ' ' + part.Anchor.toPercentEncoding();
}

bool ReadEntry(const QList<QByteArray> &parts, TJournalPart &part) {
    // A second entry line for the same part is refused because Label or Anchor is already set. An
    // entry with both fields empty is refused as well.
    if (parts.size() != 3 || !part.Label.isEmpty() || !part.Anchor.isEmpty())
        return false;
    part.Label = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1]));
    part.Anchor = QByteArray::fromPercentEncoding(parts[2]);
    return !part.Anchor.isEmpty() || !part.Label.isEmpty();
}

constexpr QLatin1String kJournalPrefix(".r9-journal~");
constexpr QLatin1String kKeptMarker(".~r9-kept~");
constexpr qsizetype kDigits = 8;

// The 32-bit random value is padded to eight lowercase hex digits, which EndsWithDigits checks
// for.
QString RandomDigits() {
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), int(kDigits), 16, QLatin1Char('0'));
}

// In prefix mode the name must be exactly marker plus eight digits. In suffix mode at least one
// character must precede the marker, e.g. "a.txt.~r9-kept~00ff12ab" passes while
// ".~r9-kept~00ff12ab" does not.
bool EndsWithDigits(const QString &name, QLatin1String marker, bool prefix) {
    const qsizetype at = prefix ? 0 : name.size() - kDigits - marker.size();
    if (at < 0 || (!prefix && at == 0) || (prefix && name.size() != marker.size() + kDigits) ||
        QStringView(name).mid(at, marker.size()) != marker)
        return false;
    return std::all_of(name.end() - kDigits, name.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// A kept copy is one of the name's own: a journal never swaps two other files of its folder.
bool KeptCopyOf(const QString &kept, const QString &name) {
    // An empty name means no copy was kept. Otherwise the copy must be exactly this name, the
    // marker and eight digits, so a note cannot swap in some other file.
    return kept.isEmpty() ||
           (IsKeptCopy(kept) && kept.startsWith(name) && kept.size() == name.size() + kKeptMarker.size() + kDigits);
}

// `least` is -1 where "unknown" is allowed, otherwise 0 or 1.
bool Number(const QByteArray &field, qint64 &number, qint64 least) {
    bool ok = false;
    number = field.toLongLong(&ok);
    return ok && number >= least;
}

bool ReadNote(const QList<QByteArray> &parts, bool older, TJournalNote &note) {
    const QByteArray &kind = parts.value(0);
    if (parts.size() < 2 || !NameOf(parts[1], note.Name))
        return false;
    // The size and checksum of the file put in the name's place, where the change knew them.
    if (kind == "replaced" && (parts.size() == 3 || (!older && parts.size() == 5))) {
        note.What = Kind::Replaced;
        if (parts.size() == 5) {
            note.Sum = parts[4];
            // A known size must be non-negative and must come with a well-formed checksum.
            if (!Number(parts[3], note.Number, 0) || !IsJournalChecksum(note.Sum))
                return false;
        }
        return NameOf(parts[2], note.Other, true) && KeptCopyOf(note.Other, note.Name);
    }
    if ((kind == "created" || kind == "length") && (parts.size() == 3 || (!older && parts.size() > 3))) {
        note.What = kind == "created" ? Kind::Created : Kind::Length;
        // An older Length note gets Count -1, since only the length was noted. A newer one starts
        // at 0 until an appended line completes it.
        note.Count = older && note.What == Kind::Length ? -1 : 0;
        // The pages a page the change makes leads to.
        for (qsizetype i = 3; i < parts.size(); ++i) {
            QString page;
            if (!NameOf(parts[i], page))
                return false;
            note.Leads << page;
        }
        // Leads are allowed only on a Created note, or on a Length note for a page the change
        // makes (length before -1).
        return Number(parts[2], note.Number, -1) &&
               (note.Leads.isEmpty() || note.What == Kind::Created || note.Number < 0);
    }
    // An older bytes note has 4 fields and no sum. A newer one has 5, or 6 with a lead.
    if (kind == "bytes" && (parts.size() == (older ? 4 : 5) || (!older && parts.size() == 6))) {
        note.What = Kind::Bytes;
        note.Bytes = QByteArray::fromHex(parts[3]);
        note.Sum = older ? QByteArray() : parts[4];
        // The field's lead, in a journal of this program.
        if (parts.size() == 6) {
            if (!parts[5].startsWith("lead:"))
                return false;
            note.Lead = QByteArray::fromHex(parts[5].mid(5));
            // Hex decoding skips characters it cannot read, so re-encoding must reproduce the
            // field exactly. This rejects any stray character, as does the Bytes comparison below.
            if (note.Lead.isEmpty() || note.Lead.size() > kJournalLead || note.Lead.toHex() != parts[5].mid(5))
                return false;
        }
        return Number(parts[2], note.Number, 0) && note.Bytes.toHex() == parts[3] &&
               (older || IsJournalChecksum(note.Sum));
    }
    if (kind == "finished-removes" && parts.size() == 2) {
        note.What = Kind::RemovedWhenFinished;
        return true;
    }
    if (kind == "moved" && parts.size() == 4) {
        note.What = Kind::Moved;
        qint64 part = -1;
        // The folder index may be -1 (own folder) or below 65536. ReadJournalText later checks it
        // against the number of folders.
        const bool ok = NameOf(parts[2], note.Other) && Number(parts[3], part, -1) && part < 1 << 16;
        note.OtherPart = int(part);
        return ok;
    }
    return false;
}

// What a change appends to a page: it completes the page's Length note, which stands before it in the part.
bool ReadAppended(const QList<QByteArray> &parts, TJournalPart &part) {
    QString name;
    qint64 count = 0;
    // An appended line must report at least one byte.
    if (parts.size() < 4 || parts[0] != "appended" || !NameOf(parts[1], name) || !Number(parts[2], count, 1) ||
        !IsJournalChecksum(parts[3]))
        return false;
    // The beginnings, each longer than the one before and shorter than the whole, and last the head.
    std::vector<std::pair<qint64, QByteArray>> beginnings;
    QByteArray head;
    qsizetype fields = parts.size();
    // The head is taken as the last field and may be no longer than 32 bytes or the append's
    // count, whichever is smaller.
    if (fields > 4 && parts.last().startsWith("head:")) {
        head = QByteArray::fromHex(parts.last().mid(5));
        if (head.isEmpty() || head.size() > std::min<qint64>(kJournalHead, count) ||
            head.toHex() != parts.last().mid(5))
            return false;
        --fields;
    }
    for (qsizetype i = 4; i < fields; ++i) {
        const QList<QByteArray> beginning = parts[i].split(':');
        qint64 length = 0;
        // Each beginning must be longer than the one before it and shorter than the whole append,
        // e.g. 4096 then 8192 for a count of 10000.
        if (beginning.size() != 2 ||
            !Number(beginning[0], length, beginnings.empty() ? 1 : beginnings.back().first + 1) || length >= count ||
            !IsJournalChecksum(beginning[1]))
            return false;
        beginnings.emplace_back(length, beginning[1]);
    }
    // The search runs backwards for the latest Length note of the name still at Count 0. A second
    // appended line for the same note therefore finds none and fails, and older notes (Count -1)
    // never match.
    const auto noted = std::find_if(part.Notes.rbegin(), part.Notes.rend(), [&](const TJournalNote &note) {
        return note.What == Kind::Length && note.Name == name && note.Count == 0;
    });
    if (noted == part.Notes.rend())
        return false;
    noted->Count = count;
    noted->Sum = parts[3];
    noted->Beginnings = std::move(beginnings);
    noted->Head = head;
    return true;
}

// A line of the checked part: a folder (a journal of several folders: an absolute path, as only this program
// writes the program folder), whose notes follow, or a note.
bool ReadLine(const QByteArray &line, bool older, TJournalText &journal) {
    const QList<QByteArray> parts = line.split(' ');
    // Folder lines open a new part and are only valid in a several-folder journal. The path must
    // be absolute.
    if (journal.Folders && parts.size() == 2 && parts[0] == "folder") {
        journal.Parts.emplace_back();
        journal.Parts.back().Folder = QFile::decodeName(QByteArray::fromPercentEncoding(parts[1]));
        return journal.Parts.back().Folder.startsWith(u'/');
    }
    // A note before any folder line has no part to belong to.
    if (journal.Parts.empty())
        return false;
    if (!older && parts.value(0) == "appended")
        return ReadAppended(parts, journal.Parts.back());
    if (!older && parts.value(0) == "entry")
        return ReadEntry(parts, journal.Parts.back());
    TJournalNote note;
    if (!ReadNote(parts, older, note))
        return false;
    journal.Parts.back().Notes.push_back(note);
    return true;
}

} // namespace

QString KeptCopyName(const QString &path) {
    return path + kKeptMarker + RandomDigits();
}

bool IsKeptCopy(const QString &fileName) {
    return EndsWithDigits(fileName, kKeptMarker, false);
}

QString FileJournalName() {
    return kJournalPrefix + RandomDigits();
}

bool IsFileJournal(const QString &fileName) {
    return EndsWithDigits(fileName, kJournalPrefix, true);
}

// A NUL is refused too, because the encoded name is later passed as a C string.
bool IsPlainName(const QString &name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QByteArray JournalText(const std::vector<TJournalPart> &parts, bool folders) {
    QList<QByteArray> lines{folders ? kFoldersHeader : kJournalHeader};
    for (const TJournalPart &part : parts) {
        if (folders)
            lines << "folder " + EncodedName(part.Folder).toPercentEncoding();
        // An entry line is written only when ReadEntry would accept it, that is when at least one
        // of its fields is non-empty.
        if (!part.Anchor.isEmpty() || !part.Label.isEmpty())
            lines << EntryLine(part);
        for (const TJournalNote &note : part.Notes) {
            lines << NoteLine(note);
            // The appended line follows its Length note directly, so ReadAppended finds that note
            // as the latest open one.
            if (note.What == Kind::Length && note.Count > 0)
                lines << AppendedLine(note);
        }
    }
    const QByteArray text = lines.join('\n') + '\n';
    // The count includes the header. With a header and two notes the line reads "check 3 <sum>",
    // and ReadJournalText compares it against the index of the check line.
    return text + kCheck + ' ' + QByteArray::number(lines.size()) + ' ' + Checksum(text) + '\n';
}

QByteArray AppendedNoteLine(const TJournalNote &note) {
    return NoteLine(note) + '\n';
}

QByteArray AppendedBytesLine(const TJournalNote &note) {
    return AppendedLine(note) + '\n';
}

QByteArray CommitMark() {
    return kCommit + '\n';
}

bool ReadJournalText(const QByteArray &text, TJournalText &journal) {
    // The journal is cleared first so that a failed read leaves no parts from an earlier call.
    journal = {};
    const QList<QByteArray> lines = text.split('\n');
    // The last piece has no line end: empty for a whole journal, else a line cut by a kill.
    const qsizetype whole = lines.size() - 1;
    const bool older = lines.value(0) == kOlderJournalHeader || lines.value(0) == kOlderFoldersHeader;
    // A valid journal needs at least a header line and a check line.
    if (whole < 2 || (!older && lines[0] != kJournalHeader && lines[0] != kFoldersHeader))
        return false;
    journal.Folders = lines[0] == kFoldersHeader || lines[0] == kOlderFoldersHeader;
    // A one-folder journal has no folder lines, so its single part is created here.
    if (!journal.Folders)
        journal.Parts.emplace_back();
    qsizetype check = 1;
    // `checked` counts the header's bytes and each line end, so the checksum covers exactly the
    // text that comes before the check line.
    qsizetype checked = lines[0].size() + 1;
    for (; check < whole && !lines[check].startsWith(kCheck + ' '); ++check) {
        if (!ReadLine(lines[check], older, journal))
            return false;
        checked += lines[check].size() + 1;
    }
    // If no check line was found, or it does not match, the whole journal is rejected.
    if (check == whole ||
        lines[check] != kCheck + ' ' + QByteArray::number(check) + ' ' + Checksum(text.left(checked)))
        return false;
    // After the check only what is appended while the change runs: the notes of files it makes and of what it
    // appends to the pages noted (in a journal of one folder) and, last, the commit mark.
    for (qsizetype i = check + 1; i < whole; ++i) {
        // Any line after the commit mark makes the journal invalid.
        if (journal.Committed)
            return false;
        const QList<QByteArray> parts = lines[i].split(' ');
        const bool appended = !older && parts.value(0) == "appended";
        TJournalNote note;
        if (lines[i] == kCommit)
            journal.Committed = true;
        else if (journal.Folders || (appended && !ReadAppended(parts, journal.Parts.back())))
            return false;
        else if (appended)
            continue;
        else if (!ReadNote(parts, older, note) || note.What != Kind::Created)
            return false;
        else
            journal.Parts.back().Notes.push_back(note);
    }
    // A move names a folder of the change: another of a journal of several folders, else its own.
    const int folders = journal.Folders ? int(journal.Parts.size()) : 0;
    for (const TJournalPart &part : journal.Parts)
        for (const TJournalNote &note : part.Notes)
            if (note.OtherPart >= folders)
                return false;
    return true;
}
