#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// What a text field takes of what the user types, pastes or drops. A key beyond the field's room is refused
// with a beep; of a text pasted beyond it, what fits is kept and one box says how much; a text holding
// characters the field cannot keep is refused whole, with one box naming them. What stood in the field stays
// whole either way: the change is found against the text before it. The box opens over what the field kept.
struct EntryLimit {
    // The field as the box names it: "Комментарий к протоколу".
    QString field;
    // The most characters typed; a text the program shows there may be longer (SetEntryText).
    qsizetype length = 0;
    // Beside the length, whether the whole text fits the place it is kept in (empty: any text that is not too
    // long).
    std::function<bool(const QString &)> fits = {};
    // The characters of a text that the field cannot keep, each once (empty: none), and why, for the box.
    std::function<QString(const QString &)> lacking = {};
    QString lackingWhy = {};
};

// Guards the field by the limit from now on; the field's current text counts as shown.
void LimitEntry(QLineEdit &edit, EntryLimit limit);
void LimitEntry(QPlainTextEdit &edit, EntryLimit limit);

// Shows a text in a guarded field whole: what the program shows there (read from a file, a folder it chose) may
// be longer than the user may type, and the field's room grows to hold it rather than cut it; typing in it then
// keeps its length at most.
void SetEntryText(QLineEdit &edit, const QString &text);
void SetEntryText(QPlainTextEdit &edit, const QString &text);

// Every paste and drop into `edit` (by its keys, its menu or the mouse) goes through `takes` first: a text it
// refuses, having told why, goes nowhere. `events` is the widget that gets the edit's keys and menu (the edit itself,
// or a spin box around it).
void GuardPastes(QWidget &events, QLineEdit &edit, std::function<bool(const QString &given)> takes);

// A field with an input mask (a time, a date) takes a paste or a drop only whole: one the mask would take in part
// (a letter where a digit goes, more characters than it has places) is refused, told in one box naming the field
// and its `format` ("чч:мм:сс"), and the field stays as it was. A key the mask refuses is refused as ever.
void LimitMaskedEntry(QLineEdit &edit, QString field, QString format);

// The characters a windows-1251 file cannot hold, and the control characters a one-line field does not take.
QString CharactersNotInLine1251(const QString &text);
