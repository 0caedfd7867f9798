#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Stored text (R9.ini, configurations, scenarios, masks, protocols, logs) is windows-1251, so that
// files move between this program and the analyser's other tools. Inside the program text is QString;
// these two calls are the only crossing of that boundary.
QString FromCp1251(const QByteArray &bytes);
QByteArray ToCp1251(const QString &text);
// Whether windows-1251 has the character (every other one is written as '?').
bool EncodableInCp1251(QChar c);
// The characters of a text that windows-1251 lacks, each once, in the order they first stand (a pair of
// surrogates as its one character), for telling the user what would not be written.
QString CharactersNotInCp1251(const QString &text);

// What the user gave that a windows-1251 file (one the analyser's other programs read too) is to store: where it
// stands (a field, a path) and the text.
struct TTextToStore {
    QString where;
    QString text;
};
// The one message that refuses such texts before anything is written: the characters the file cannot hold, and
// where each text holding them stands; `file` names the file ("сценарий", "файл маски"). Empty when it holds
// them all.
QString Cp1251Refusal(const QString &file, const std::vector<TTextToStore> &texts);
