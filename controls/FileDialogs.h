#pragma once

#include <QHash>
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

// Runs a dialog made by the caller as described above; the dialog's result code. In a save dialog a name
// typed without an extension takes the extension of the file type chosen at that moment (the first
// pattern of its filter), or the dialog's default one where that type names none ("*", "*.*"); so does,
// in ChooseSaveFile's dialog, a name whose extension none of the dialog's types has.
int ExecFileDialog(QFileDialog &dialog);

// The extension the first pattern of a filter "Name (*.a *.b)" gives a bare name, as DefaultSuffix reads it.
QString FilterSuffix(const QString &nameFilter);

// True for a path in the kernel's folders /proc, /sys and /dev, also through a link: Qt's dialog reads
// the files of the folder it shows to name their types, and some files there block a reader for good.
bool InKernelFolder(const QString &path);

// Where a dialog asked to start at `start` (a folder, or a folder and a file name) starts: there, or in the
// program folder with the same file name when `start` lies in the kernel's folders. A folder that is not
// there is made when it lies in the program folder; elsewhere, or where it cannot be made, the dialog
// starts in the nearest folder of its path that is there, with the same file name. (A folder kept from
// an earlier run is checked when it is read, and gives way to the program's own folder for its kind.)
QString DialogStart(const QString &start);

// The program's own file types by extension (without the dot; any case), named in the file list's type
// column in place of the desktop's names, which for these extensions belong to other programs' formats.
void SetProgramFileTypes(QHash<QString, QString> names);

// The extension a file dialog gives a name typed without one, from its default extension in any of the
// forms "*.cfg", ".cfg" and "cfg"; empty for none and for a wildcard.
QString DefaultSuffix(const QString &defaultExtension);

// As QFileDialog's static functions; `filters` are separated by ";;". Empty when cancelled. A name typed
// without an extension gets `defaultExtension` ("*.cfg" and the like; none when empty): the dialog looks
// for that file, offers Open for it and returns it. A save dialog gives it the chosen type's extension
// instead (ExecFileDialog), and adds that extension to a name whose own extension no type of the dialog has;
// a name ended with dots is the name before them ("trail." gives "trail.cfg"). The name returned is that
// file's however the dialog was ended. A start in the kernel's folders starts in the program folder
// (DialogStart).
QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension = QString());
QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                            const QString &defaultExtension = QString());
// Overwriting is asked by the dialog only with `confirmOverwrite`.
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension = QString(), bool confirmOverwrite = true);
QString ChooseFolder(QWidget *parent, const QString &title, const QString &start);
