/*
 * Converts a scenario row's pause message between a list of lines and the row's fixed text field,
 * reports why lines would not fit that field, and prepares the "@" commands the lines carry for
 * the port. StoredText builds the field's text the same way for both SetPauseMessage and
 * PauseMessageUnfit, so the report explains a false from SetPauseMessage.
 */
#include "protocols/PauseMessage.h"

#include "chartlib/Chartlib.h"
#include "platform/Cp1251.h"

namespace {

const QString LineEnd = QStringLiteral(" \n ");

// The lines as the row's field holds them.
QString StoredText(const QStringList &lines) {
    QString text;
    for (const QString &line : lines)
        text += line + LineEnd;
    return text;
}

} // namespace

QStringList PauseMessageLines(const ScenarioRow &row) {
    const QString text = FixedText(row.PauseMessage);
    if (text.isEmpty())
        return {};
    // Example: "A \n B \n " splits into "A", "B" and an empty piece, which is dropped below.
    QStringList lines = text.split(LineEnd);
    // The last line's end leaves an empty piece behind it.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool SetPauseMessage(ScenarioRow &row, const QStringList &lines) {
    const QString text = StoredText(lines);
    SetFixedText(row.PauseMessage, text);
    return FitsFixedText(text, sizeof row.PauseMessage);
}

QString PauseMessageUnfit(const QStringList &lines) {
    const QString text = StoredText(lines);
    const QString lacking = CharactersNotInCp1251(text);
    QStringList told;
    if (!lacking.isEmpty())
        told << QStringLiteral("Символы \"%1\" не записываются в сценарий (в его кодировке их нет) и стали бы "
                               "знаками '?'.")
                    .arg(lacking);
    // Counted in windows-1251, one byte per character: two lines of 5 characters take (5+3)*2 = 16
    // bytes.
    const qsizetype bytes = ToCp1251(text).size();
    if (bytes > PauseMessageSize)
        told << QStringLiteral("Сообщение занимает в сценарии %1 байт (каждая строка - на 3 больше, чем в ней "
                               "символов), а поле вмещает %2: сократите его на %3 байт.")
                    .arg(bytes)
                    .arg(PauseMessageSize)
                    .arg(bytes - PauseMessageSize);
    return told.join(u'\n');
}

QStringList ExtractCommands(const QStringList &lines) {
    QString text = lines.join(QString()).toUpper();
    QStringList commands;
    for (;;) {
        const qsizetype open = text.indexOf(u'@');
        if (open < 0)
            break;
        // Example: "X@AB@C@D" yields "@AB"; then "C@D" has no closing "@", so the search stops.
        text.remove(0, open + 1);
        const qsizetype close = text.indexOf(u'@');
        if (close < 0)
            break;
        commands << u'@' + text.left(close);
        text.remove(0, close + 1);
    }
    return commands;
}

QByteArray CommandFrame(const QString &command) {
    QByteArray frame = ToCp1251(command);
    const uint8_t check = XorOfBytes(frame);
    // Example: a check of 0x5A gives the bytes 0x50 and 0x0A.
    frame.append(char(check & 0xF0));
    frame.append(char(check & 0x0F));
    return frame;
}
