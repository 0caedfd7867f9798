#pragma once

#include <QFileDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class QPushButton;

// The program's file dialogs: Qt's own dialog (never the desktop's), in Russian whatever the
// environment's language, with the size, type and date columns wide enough for their texts, and each
// filter read as a name with its pattern once.

// Filters as the dialogs show them: "Name (*.a *.b)". A name that repeats its pattern ("Файл( *.cfg)
// (*.cfg)", "*.9wf (*.9wf)") loses the copy; a filter without a name ("(*.jpg)", "*.cfg") is named "Файлы".
QStringList CleanFileFilters(const QStringList &filters);

// Runs a dialog made by the caller as described above; the dialog's result code.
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

// The file a save command writes for the name its dialog returned: the name loses everything from its last "."
// on (a dot that begins the name included, as the dialog reads it: ".cfg" is an extension alone) and gets
// ".extension" (`extension` without its dot); a name without "." gets it appended. A name already
// ended with the extension in another case is the dialog's own reading ("X.CFG" where a file stands so), kept
// where that file is there and spelt as the extension otherwise, so that an open of the typed name finds it.
QString WithOwnExtension(const QString &chosen, const QString &extension);

// A file name as a message shows it: a long one shortened in its middle, so that the box fits on the screen.
QString ShownFileName(const QString &name);

// The program's file dialog, which each of the functions below makes and runs once; it may be run again.
// The rule by which it reads a name typed in its name field, the same for a save and an open:
// - The name is the text as typed, every character of it: on Linux any character but NUL and '/' belongs to
//   a name, so a quote, a leading '~', a '\', a space at either end or a control character is the name's own
//   (never several names, nor the home folder). It is read within the folder the dialog shows, wherever the
//   program was started; '/' parts it into folders, ".." is the folder above.
// - A name ended with a separator ("sub/"), or one that is a folder's ("sub", ".."), names that folder: it is
//   shown, or told where it is not there.
// - Dots that end a name go ("trail." is "trail"), unless the name is dots alone.
// - The extension is what follows the name's last dot, a dot that begins the name included: ".cfg" is the
//   hidden file ".cfg", whose stem is empty. A type's extension in any case is spelt as the type spells it
//   ("X.CFG" gives "X.cfg", ".CFG" gives ".cfg"), unless a file is there under the name as typed. A name
//   without a dot, or whose extension no type of the dialog has ("line 12.5"), gets the chosen type's (the
//   first pattern of its filter), or `defaultExtension` ("*.cfg" and the like; none when empty) where that
//   type names none ("*", "*.*").
// - A save takes that name; it tells a name whose folder is not there or that is longer than the folder takes,
//   and asks before a file that is there is replaced (unless told not to). An open takes the file of that name
//   where it is there, else the file named as typed, and tells a name that is neither.
// - A name is told where the program cannot reach the file it names: one with a character no name's bytes
//   spell (NUL, half of a UTF-16 pair), or one the folder shows for a file whose bytes are no UTF-8.
// The name returned is that file's however the dialog was ended (Enter in the name field, the button, a
// double-click on a file); a name told leaves the dialog open. A dialog for several files also takes Qt's
// form of several names, "a" "b", where the text as one name reaches no file. A start in the kernel's folders
// starts in the program folder (DialogStart).
class TFileDialog : public QFileDialog {
public:
    enum class Kind { Open, OpenSeveral, Save, Folder };

    // Overwriting is asked by a save dialog only with `confirmOverwrite`.
    TFileDialog(QWidget *parent, Kind kind, const QString &title, const QString &start, const QString &filters,
                const QString &defaultExtension = QString(), bool confirmOverwrite = true);

    // Runs the dialog (ExecFileDialog): the files chosen, empty when cancelled.
    QStringList Run();

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString WithExtension(const QString &path) const;
    QString Named(const QString &path) const;
    QStringList Typed() const;
    QString ChosenRow(const QString &text) const;
    bool Reachable(const QString &typed) const;
    bool MayWrite(const QString &path) const;
    bool MayReplace(const QString &path) const;
    void OfferButton();
    void Tell(const QString &name, const QString &text) const;
    void ShowFolder(const QString &path);

    Kind kind_;
    QString suffix_;
    QStringList chosen_;
    QPushButton *button_ = nullptr;
};

// As QFileDialog's static functions, through a TFileDialog; `filters` are separated by ";;". Empty when
// cancelled.
QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension = QString());
QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                            const QString &defaultExtension = QString());
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension = QString(), bool confirmOverwrite = true);
QString ChooseFolder(QWidget *parent, const QString &title, const QString &start);
