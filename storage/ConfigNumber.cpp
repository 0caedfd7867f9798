/*
 * Reads numbers from an INI file with two fallbacks. A missing key gives the caller's `missing`
 * value and is not noted. A key that is present but does not parse gives `start` and is noted on
 * the file object for the damage report.
 */
#include "storage/ConfigNumber.h"

#include "platform/IniFile.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <optional>

namespace {

// The key's text; none when the file lacks the key.
std::optional<QString> KeyText(TCustomIniFile &ini, const QString &section, const QString &key) {
    // Presence is checked apart from the read because the text read back for an absent key, the
    // empty default, cannot be told from an empty value.
    if (!ini.ValueExists(section, key))
        return std::nullopt;
    return ini.ReadString(section, key, QString());
}

} // namespace

int ReadConfigInteger(TCustomIniFile &ini, const QString &section, const QString &key, int missing, int start) {
    const std::optional<QString> text = KeyText(ini, section, key);
    if (!text)
        return missing;
    if (const std::optional<int> value = ParseInt(*text))
        return *value;
    ini.NoteUnreadable(section, key, QString::number(start));
    return start;
}

float ReadConfigFloat(TCustomIniFile &ini, const QString &section, const QString &key, double missing, float start) {
    const std::optional<QString> text = KeyText(ini, section, key);
    if (!text)
        return float(missing);
    // The double is narrowed before the finiteness test, so 1e300, which is finite as a double,
    // becomes infinity as a float and is refused.
    if (const std::optional<double> value = ParseDouble(*text); value && std::isfinite(float(*value)))
        return float(*value);
    ini.NoteUnreadable(section, key, FloatToText(start));
    return start;
}

double ReadConfigDouble(TCustomIniFile &ini, const QString &section, const QString &key, double missing, double start) {
    const std::optional<QString> text = KeyText(ini, section, key);
    if (!text)
        return missing;
    if (const std::optional<double> value = ParseDouble(*text); value && std::isfinite(*value))
        return *value;
    ini.NoteUnreadable(section, key, DoubleToText(start));
    return start;
}
