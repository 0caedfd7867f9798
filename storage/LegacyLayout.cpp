/*
 * Turns the layout block of an old binary configuration into window placements and settings.
 * LayoutParser walks the bytes with a TByteCursor in a fixed order: program settings, series
 * bindings, result tables, parameter windows, the two settings windows, graphs, value windows,
 * time diagrams, then the active tag. The version text decides which parts exist. A failed head
 * read stops the walk but keeps what was already parsed. ApplyLegacyLayout sets options and
 * rebinds series first. Then, inside one INI write, it writes each used window's section, shows or
 * closes the window, raises the active one and rewrites the sections at the end.
 */
#include "storage/LegacyLayout.h"

#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "storage/ConfigOptions.h"
#include "storage/ConfigOptionsSources.h"
#include "storage/LegacyLayoutBytes.h"

#include <QIODevice>

#include <algorithm>

namespace {

using Type = TLegacyValue::Type;

// Kind sets how the value bytes are read: Int through Int32, Float through Double, String through
// CountedBytes.
struct TypedKey {
    Type Kind;
    const char *Name; // "%1" stands for the cursor number or the series title
};

// The file stores the values in exactly this order, so reordering these keys would misread every
// later value.
constexpr TypedKey GraphKeys[] = {
    {Type::Int, "Chart_BackColor"},      {Type::Int, "Series_Color"},       {Type::Int, "F0_FN_Clr"},
    {Type::Int, "Signal_Clr"},           {Type::Int, "Line_Width"},         {Type::Int, "Marks_Style"},
    {Type::Int, "Marks_Visible"},        {Type::Int, "Point_Visible"},      {Type::Int, "Point_Style"},
    {Type::Float, "LeftAxis_Maximum"},   {Type::Float, "LeftAxis_Minimum"}, {Type::Float, "BottomAxis_Maximum"},
    {Type::Float, "BottomAxis_Minimum"},
};
// Present only in files newer than V1.07.
constexpr TypedKey GraphTableKeys[] = {{Type::Int, "Table1_Height"}, {Type::Int, "Table1_Width"}};
// Read twice, with "%1" set to 0 and 1, so the first key becomes "CurGraph0_Visible".
constexpr TypedKey CursorKeys[] = {
    {Type::Int, "CurGraph%1_Visible"},       {Type::Int, "CurGraph%1_Pxs_x"},  {Type::Int, "CurGraph%1_Pxs_y"},
    {Type::Float, "CurGraph%1_Ps_x"},        {Type::Float, "CurGraph%1_Ps_y"}, {Type::Int, "CurGraph%1_BindToSeries"},
    {Type::String, "CurGraph%1_BindSeries"}, {Type::Int, "FCursColor%1"},
};
constexpr TypedKey GraphMaskColourKey{Type::Int, "FMaskColor%1"};
constexpr TypedKey DiagramHeadKey{Type::Int, "Chart_BackColor"};
// "%1" becomes the series title, so title "A" gives "A_Series_Color".
constexpr TypedKey DiagramSeriesKeys[] = {
    {Type::Int, "%1_Series_Color"},  {Type::Int, "%1_Line_Width"},    {Type::Int, "%1_Marks_Style"},
    {Type::Int, "%1_Marks_Visible"}, {Type::Int, "%1_Point_Visible"}, {Type::Int, "%1_Point_Style"},
};
constexpr TypedKey DiagramAxisKeys[] = {
    {Type::Float, "LeftAxis_Maximum"}, {Type::Float, "LeftAxis_Minimum"}, {Type::Float, "DTIME_SIGNAL"}};
constexpr TypedKey PageKey{Type::Int, "PgCtrl1_APgIdx"};

// Files up to V1.14 store ten result tables, of which only the first two are used.
constexpr int32_t ResultTables = 2;
constexpr int32_t ResultTablesUpToV114 = 10;
constexpr int32_t ParamWindows = 7;
// Graph kinds 0 to 38. Some of them are absent from older files (see GraphKindStored).
constexpr int32_t GraphKinds = 39;
constexpr int32_t TimeDiagrams = 13;
// One binding record is 4 unused bytes, a 204-byte caption and two int16 values: 4 + 204 + 2 + 2 =
// 212.
constexpr qsizetype BindingSize = 212;
constexpr qsizetype BindingUnusedSize = 4;
constexpr qsizetype BindingCaptionSize = 204;
// visible, eight positions, show command, flags and the value size.
constexpr qsizetype EntryHeadSize = 2 + 16 + 2 + 2 + 4;

// Byte-wise, as the version texts were always compared; the text ends at its first NUL.
bool NotNewerThan(QByteArrayView version, const char *threshold) {
    // Compared byte by byte. "V1.07" is not newer than "V1.16", because '0' is below '1' at the
    // fourth byte.
    return version.compare(QByteArrayView(threshold)) <= 0;
}

// Kinds 14 to 20, 37 and 38 are absent from files of V1.16 or older. Kind 15 is skipped for
// "V1.16" and read for "V1.17".
bool GraphKindStored(int32_t kind, QByteArrayView version) {
    const bool laterKind = (kind >= 14 && kind <= 20) || kind == 37 || kind == 38;
    return !(laterKind && NotNewerThan(version, "V1.16"));
}

// Cuts the text at its first NUL, then decodes it from CP1251.
QString TextOf(const QByteArray &bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return FromCp1251(end < 0 ? bytes : bytes.left(end));
}

// Reads one typed value from an entry's value bytes; false when they end first.
bool ReadValue(TByteCursor &values, const TypedKey &key, const QString &fill, TLegacyWindowEntry &entry) {
    TLegacyValue value;
    value.Kind = key.Kind;
    value.Key = QString::fromLatin1(key.Name);
    value.Key.replace(QStringLiteral("%1"), fill);
    // A value is appended only when all of its bytes were there. False lets the callers stop at
    // the first short value.
    bool read = false;
    switch (key.Kind) {
    case Type::Int:
        read = values.Int32(value.Int);
        break;
    case Type::Float:
        read = values.Double(value.Float);
        break;
    case Type::String: {
        QByteArray text;
        read = values.CountedBytes(text);
        value.Text = TextOf(text);
        break;
    }
    }
    if (read)
        entry.Values.push_back(std::move(value));
    return read;
}

template <std::size_t N>
bool ReadValues(TByteCursor &values, const TypedKey (&keys)[N], const QString &fill, TLegacyWindowEntry &entry) {
    // all_of stops at the first failure, and the values read up to then stay in the entry.
    return std::all_of(std::begin(keys), std::end(keys),
                       [&](const TypedKey &key) { return ReadValue(values, key, fill, entry); });
}

// Reads the graph keys, the table sizes (only after V1.07), then the keys of cursor 0 with mask
// colour 0, then those of cursor 1.
bool ReadGraphValues(TByteCursor &values, QByteArrayView version, TLegacyWindowEntry &entry) {
    if (!ReadValues(values, GraphKeys, {}, entry))
        return false;
    if (!NotNewerThan(version, "V1.07") && !ReadValues(values, GraphTableKeys, {}, entry))
        return false;
    for (int n = 0; n < 2; ++n)
        if (!ReadValues(values, CursorKeys, QString::number(n), entry) ||
            !ReadValue(values, GraphMaskColourKey, QString::number(n), entry))
            return false;
    return true;
}

// Reads the background, one series key set per title in title order, the axes, then two cursors
// without mask colours.
bool ReadDiagramValues(TByteCursor &values, const QStringList &titles, TLegacyWindowEntry &entry) {
    if (!ReadValue(values, DiagramHeadKey, {}, entry))
        return false;
    for (const QString &title : titles)
        if (!ReadValues(values, DiagramSeriesKeys, title, entry))
            return false;
    if (!ReadValues(values, DiagramAxisKeys, {}, entry))
        return false;
    for (int n = 0; n < 2; ++n)
        if (!ReadValues(values, CursorKeys, QString::number(n), entry))
            return false;
    return true;
}

class LayoutParser {
public:
    LayoutParser(QByteArrayView bytes, QByteArrayView version) : bytes_(bytes), version_(version) {}

    // Settings are read as raw bytes. Too few bytes give an empty layout with no Settings. Later
    // parts are read only while the earlier ones succeed.
    TLegacyLayout Parse() {
        TProgramSettings settings;
        if (!bytes_.Raw(&settings, sizeof settings))
            return std::move(layout_);
        layout_.Settings = settings;
        if (ReadBindings() && ReadWindows())
            ReadActiveTag();
        return std::move(layout_);
    }

private:
    bool ReadBindings() {
        int16_t count = 0;
        // The count is checked against the remaining bytes first: three bindings need 636. This is
        // why the reads inside the loop go unchecked.
        if (!bytes_.Int16(count) || count < 0 || count * BindingSize > bytes_.Left())
            return false;
        for (int i = 0; i < count; ++i) {
            QByteArray unused, caption;
            TLegacySeriesBinding binding;
            // Read only to step past those bytes.
            bytes_.Bytes(BindingUnusedSize, unused);
            bytes_.Bytes(BindingCaptionSize, caption);
            bytes_.Int16(binding.Code);
            bytes_.Int16(binding.Point);
            binding.Caption = TextOf(caption);
            layout_.Bindings.push_back(binding);
        }
        return true;
    }

    // The window's head and its value bytes, then the values of its kind.
    template <typename Values> bool ReadEntry(TLegacyWindowEntry entry, Values readValues) {
        // Head order: visible, four normal positions, four min/max positions, show command, flags,
        // value size, then that many value bytes. A short head abandons all later windows, but
        // short values do not.
        int32_t size = 0;
        bool read = bytes_.Int16(entry.Visible);
        for (int16_t &v : entry.Normal)
            read = read && bytes_.Int16(v);
        for (int16_t &v : entry.MinMax)
            read = read && bytes_.Int16(v);
        QByteArray values;
        if (!(read && bytes_.UInt16(entry.ShowCmd) && bytes_.UInt16(entry.Flags) && bytes_.Int32(size) &&
              bytes_.Bytes(size, values)))
            return false;
        TByteCursor cursor(values);
        readValues(cursor, entry); // values cut short keep what they held
        layout_.Windows.push_back(std::move(entry));
        return true;
    }

    bool ReadWindows() {
        const auto none = [](TByteCursor &, TLegacyWindowEntry &) {};
        const auto page = [](TByteCursor &values, TLegacyWindowEntry &entry) { ReadValue(values, PageKey, {}, entry); };
        // The number of result tables depends on the version, and the extra tables are still read
        // so that the cursor stays in step.
        const int32_t resultTables = NotNewerThan(version_, "V1.14") ? ResultTablesUpToV114 : ResultTables;
        for (int32_t i = 0; i < resultTables; ++i) {
            TLegacyWindowEntry entry;
            entry.Window = {ConfigWindowKind::ResultTable, i};
            // Tables past the first two are marked unused, so the apply step skips them.
            entry.Used = i < ResultTables;
            if (!ReadEntry(entry, none))
                return false;
        }
        for (int32_t i = 0; i < ParamWindows; ++i)
            if (!ReadEntry(Entry(ConfigWindowKind::ParamWindow, i), none))
                return false;
        // Only these two windows carry the page index value.
        if (!ReadEntry(Entry(ConfigWindowKind::SettingsWindow, 0), page) ||
            !ReadEntry(Entry(ConfigWindowKind::ProgramSettings, 0), page))
            return false;
        // A kind the version does not store takes no bytes and gets no entry.
        for (int32_t kind = 0; kind < GraphKinds; ++kind)
            if (GraphKindStored(kind, version_) && !ReadEntry(Entry(ConfigWindowKind::Graph, kind),
                                                              [this](TByteCursor &values, TLegacyWindowEntry &entry) {
                                                                  ReadGraphValues(values, version_, entry);
                                                              }))
                return false;
        return ReadValueWindows() && ReadTimeDiagrams();
    }

    bool ReadValueWindows() {
        int32_t count = 0;
        // Each entry takes at least its name length, four values and a window head.
        if (!bytes_.Int32(count) || count < 0 || count > bytes_.Left() / (4 + 8 + EntryHeadSize))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            TLegacyWindowEntry entry = Entry(ConfigWindowKind::TextWindow, i);
            QByteArray caption;
            if (!bytes_.CountedBytes(caption))
                return false;
            entry.Section = TextOf(caption);
            // The four int16 values that bind the window to a point; ShowOrCloseEntry reads them.
            for (int16_t &v : entry.PointBinding)
                if (!bytes_.Int16(v))
                    return false;
            if (!ReadEntry(entry, [](TByteCursor &, TLegacyWindowEntry &) {}))
                return false;
        }
        return true;
    }

    // Each of the 13 units stores a title count, the titles, then its window entry, whose values
    // are keyed by those titles.
    bool ReadTimeDiagrams() {
        for (int32_t unit = 0; unit < TimeDiagrams; ++unit) {
            int32_t count = 0;
            // Each title takes at least its 4-byte length, which bounds the count.
            if (!bytes_.Int32(count) || count < 0 || count > bytes_.Left() / 4)
                return false;
            QStringList titles;
            for (int32_t i = 0; i < count; ++i) {
                QByteArray title;
                if (!bytes_.CountedBytes(title))
                    return false;
                titles << TextOf(title);
            }
            if (!ReadEntry(Entry(ConfigWindowKind::TimeDiagram, unit),
                           [&titles](TByteCursor &values, TLegacyWindowEntry &entry) {
                               ReadDiagramValues(values, titles, entry);
                           }))
                return false;
        }
        return true;
    }

    // The tag is the first four bytes of a counted block. If they are missing, ActiveTag stays
    // unset.
    void ReadActiveTag() {
        QByteArray active;
        int32_t tag = 0;
        if (bytes_.CountedBytes(active) && TByteCursor(active).Int32(tag))
            layout_.ActiveTag = tag;
    }

    static TLegacyWindowEntry Entry(ConfigWindowKind kind, int32_t index) {
        TLegacyWindowEntry entry;
        entry.Window = {kind, index};
        return entry;
    }

    TByteCursor bytes_;
    QByteArrayView version_;
    TLegacyLayout layout_;
};

// Gives "10,20,300,400" for the values 10, 20, 300 and 400.
QString FourNumbers(const int16_t (&v)[4]) {
    return QStringLiteral("%1,%2,%3,%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

// Text windows are named by their own caption, and every other window by the host.
QString SectionOf(const TLegacyWindowEntry &entry, TConfigWindowHost &host) {
    return entry.Window.Kind == ConfigWindowKind::TextWindow ? entry.Section : host.SectionName(entry.Window);
}

void WriteEntrySection(TCustomIniFile &r9ini, const QString &section, const TLegacyWindowEntry &entry) {
    r9ini.WriteString(section, QStringLiteral("NormPos"), FourNumbers(entry.Normal));
    r9ini.WriteString(section, QStringLiteral("MinMaxPos"), FourNumbers(entry.MinMax));
    r9ini.WriteInteger(section, QStringLiteral("ShowCmd"), entry.ShowCmd);
    r9ini.WriteInteger(section, QStringLiteral("Flags"), entry.Flags);
    for (const TLegacyValue &value : entry.Values) {
        switch (value.Kind) {
        case Type::Int:
            r9ini.WriteInteger(section, value.Key, value.Int);
            break;
        case Type::Float:
            r9ini.WriteFloat(section, value.Key, value.Float);
            break;
        case Type::String:
            r9ini.WriteString(section, value.Key, value.Text);
            break;
        }
    }
    RemoveGeometryKeys(r9ini, section);
}

// A text window first opens its point window when b[1] and b[2] are not negative. Then every open
// slot whose caption equals the section is shown or closed, so several slots can follow one entry.
void ShowOrCloseEntry(const TLegacyWindowEntry &entry, TConfigWindowHost &host) {
    if (entry.Window.Kind != ConfigWindowKind::TextWindow) {
        ShowOrCloseWindow(entry.Window, entry.Visible);
        return;
    }
    const int16_t *b = entry.PointBinding;
    // A window of a point needs the curve's graph kind; without it the window would be bound to nothing.
    if (b[1] >= 0 && b[2] >= 0)
        host.OpenPointValueWindow({entry.Section, b[0], b[1], b[2], b[3]});
    for (int32_t slot = 0; slot < ConfigValueWindowCount; ++slot) {
        const std::optional<TTextWindowEntry> open = host.TextWindow(slot);
        if (open && open->Caption == entry.Section)
            ShowOrCloseWindow({ConfigWindowKind::TextWindow, slot}, entry.Visible);
    }
}

} // namespace

TLegacyLayout ParseLegacyLayout(QByteArrayView bytes, QByteArrayView version) {
    // The version is cut at its first NUL, because "V1.16" padded with NULs would compare greater
    // than "V1.16" and change which parts are read.
    const qsizetype end = version.indexOf('\0');
    return LayoutParser(bytes, end < 0 ? version : version.first(end)).Parse();
}

void ApplyLegacyLayout(const TLegacyLayout &layout) {
    if (layout.Settings) {
        // The options come from the file, except UseRecordedSettings, which keeps its current
        // value.
        TProgramSettings options = *layout.Settings;
        options.UseRecordedSettings = ProgramSettings.UseRecordedSettings;
        SetProgramOptions(options);
    }
    for (const TLegacySeriesBinding &binding : layout.Bindings)
        BindSourceTimeSeries(binding.Caption, binding.Code, binding.Point, true);
    TConfigWindowHost *host = ConfigWindowHost();
    // Without a host, only the settings and bindings are applied.
    if (!host)
        return;
    InOneIniWrite([&layout, host] {
        for (const TLegacyWindowEntry &entry : layout.Windows) {
            if (!entry.Used)
                continue;
            // A fresh file object for each window, saved before ShowOrCloseEntry, so the window
            // finds its section already written.
            TMemIniFile r9ini(host->IniFileName());
            WriteEntrySection(r9ini, SectionOf(entry, *host), entry);
            UpdateIniFile(r9ini);
            ShowOrCloseEntry(entry, *host);
        }
        // A tag of 0 counts as no active window.
        if (layout.ActiveTag && *layout.ActiveTag != 0)
            host->BringForward(*layout.ActiveTag);
        // Windows closed above saved their placement on the way out; the sections stay as the file has them.
        TMemIniFile r9ini(host->IniFileName());
        // Second pass: the sections are rewritten after all windows have been shown or closed.
        for (const TLegacyWindowEntry &entry : layout.Windows)
            if (entry.Used)
                WriteEntrySection(r9ini, SectionOf(entry, *host), entry);
        UpdateIniFile(r9ini);
    });
}

void ReadLegacyLayout(QIODevice &stream, QByteArrayView version) {
    // Everything left in the stream after the snapshot is the layout block.
    const QByteArray rest = stream.readAll();
    ApplyLegacyLayout(ParseLegacyLayout(rest, version));
}
