#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The program's file dialogs: Qt's own dialog (never the desktop's), in Russian whatever the
// environment's language, with the size, type and date columns wide enough for their texts, and each
// filter read as a name with its pattern once.

// Filters as the dialogs show them: "Name (*.a *.b)". A name that repeats its pattern ("Файл( *.cfg)
// (*.cfg)", "*.9wf (*.9wf)") loses the copy; a filter without a name ("(*.jpg)", "*.cfg") is named "Файлы".
QStringList CleanFileFilters(const QStringList &filters);

// Runs a dialog made by the caller as described above; the dialog's result code.
int ExecFileDialog(QFileDialog &dialog);

// As QFileDialog's static functions; `filters` are separated by ";;". Empty when cancelled.
QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &start, const QString &filters);
QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &start, const QString &filters);
// Overwriting is asked by the dialog only with `confirmOverwrite`.
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       bool confirmOverwrite = true);
QString ChooseFolder(QWidget *parent, const QString &title, const QString &start);
