#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>
#include <vector>

// Stored text (R9.ini, configurations, scenarios, masks, protocols, logs) is windows-1251, so that
// files move between this program and the analyser's other tools. Inside the program text is QString;
// these two calls are the only crossing of that boundary.
QString FromCp1251(const QByteArray &bytes);
QByteArray ToCp1251(const QString &text);
// Text another program writes for this one to read (a schedule, a command) is UTF-8 or windows-1251: bytes that
// are valid UTF-8 holding a character beyond ASCII are UTF-8 as a whole (a byte order mark before them is no
// text), any others windows-1251. Text in windows-1251 reads as valid UTF-8 only when each of its letters stands
// alone before a sign ("В°", "С№"), which no real text does.
bool IsUtf8Text(QByteArrayView bytes);
// Whether such a file's bytes are read as UTF-8: UTF-8 text, or valid UTF-8 after a byte order mark.
bool ReadsAsUtf8(QByteArrayView bytes);
QString FromUtf8OrCp1251(QByteArrayView bytes);
// For a windows-1251 file that other programs read, where each character of a name must be told apart: a
// character windows-1251 lacks is written as its code, "<U+00FC>", never '?'; a "<U+" of the text itself is
// written "<U+003C>U+", so that each text has one form and each form reads back as one text.
QByteArray ToCp1251Escaped(const QString &text);
// Whether windows-1251 has the character (every other one is written as '?').
bool EncodableInCp1251(QChar c);
// The characters of a text that windows-1251 lacks, each once, in the order they first stand (a pair of
// surrogates as its one character), for telling the user what would not be written.
QString CharactersNotInCp1251(const QString &text);
// Whether a line of a windows-1251 file holds the text as given: every character of it, and no line break.
bool HeldInCp1251Line(const QString &text);
// The line breaks of a text (CR, LF), each once, in the order they first stand: a line of a file holds none, so a
// text stored as a value of a line cannot keep them.
QString LineBreaksIn(const QString &text);
// Characters as a box names them, one by one: a space or a control character by its code ("U+000A").
QString NamedCharacters(const QString &characters);
// A text as a box lists it on a line of its own: each line break shown by the sign "\u21B5" (CR LF by one).
QString ShownOnOneLine(const QString &text);

// What the user gave that a windows-1251 file (one the analyser's other programs read too) is to store: where it
// stands (a field, a path) and the text.
struct TTextToStore {
    QString where;
    QString text;
};
// The one message that refuses such texts before anything is written: the characters the file cannot hold (those
// windows-1251 lacks, and a line break, which a value's line cannot hold), and where each text holding them
// stands; `file` names the file ("сценарий", "файл маски"). Empty when it holds them all.
QString Cp1251Refusal(const QString &file, const std::vector<TTextToStore> &texts);
