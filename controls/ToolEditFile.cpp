/*
 * Edit boxes with a browse button, filled from a file or folder dialog or from files dropped on
 * them. TFileDirEdit holds the shared part: the folder glyph, the before- and after-dialog
 * callbacks, and drop handling, which hands each dropped path to the subclass's ReceptFileDir.
 * TFilenameEdit keeps one file name, quoted when it holds spaces, plus a list of chosen files in
 * multi-select mode. TDirectoryEdit keeps one folder, or a semicolon-separated list with
 * MultipleDirs. Each ButtonClick follows the same order: take a start value from the text, let the
 * before hook change or cancel it, run the dialog, let the after hook see the result, then write
 * the text and remember the folder in initialDir_.
 */
#include "controls/ToolEditFile.h"

#include "controls/FileDialogs.h"
#include "controls/FileUtil.h"
#include "controls/LibraryErrors.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>

namespace {

// The default glyph: an open folder, 14 x 12.
QPixmap FolderGlyph() {
    QImage image(14, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 255, 128));
    // The back panel with its tab is drawn first, so the slanted front flap covers its lower part.
    painter.drawPolygon(QPolygon({QPoint(0, 2), QPoint(4, 2), QPoint(5, 3), QPoint(10, 3), QPoint(10, 10),
                                  QPoint(0, 10)}));
    painter.setBrush(QColor(192, 160, 0));
    painter.drawPolygon(QPolygon({QPoint(2, 5), QPoint(13, 5), QPoint(10, 10), QPoint(0, 10)}));
    painter.end();
    return QPixmap::fromImage(image);
}

QString FolderOf(const QString &name) {
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : name.left(cut + 1);
}

QString FilePartOf(const QString &name) {
    return name.mid(FolderOf(name).size());
}

// The file system's root stands where the dialog has no folder to start from.
const QString kRoot = QStringLiteral("/");

} // namespace

TFileDirEdit::TFileDirEdit(QWidget *parent) : TCustomComboEdit(parent) {
    SetGlyphKind(gkDefault);
}

QPixmap TFileDirEdit::GetDefaultBitmap() const {
    // Built once, on the first call, and shared by every instance.
    static const QPixmap glyph = FolderGlyph();
    return glyph;
}

void TFileDirEdit::DoBeforeDialog(QString &name, bool &action) {
    if (onBeforeDialog_)
        onBeforeDialog_(this, name, action);
}

void TFileDirEdit::DoAfterDialog(QString &name, bool &action) {
    if (onAfterDialog_)
        onAfterDialog_(this, name, action);
}

void TFileDirEdit::DropFiles(const QStringList &names) {
    if (names.isEmpty())
        return;
    // Any earlier selection is discarded. Without multiple_, only the first dropped path is used.
    ClearFileList();
    for (const QString &name : multiple_ ? names : names.mid(0, 1))
        ReceptFileDir(name);
    if (onDropFiles_)
        onDropFiles_(this);
}

void TFileDirEdit::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFileDirEdit::dropEvent(QDropEvent *event) {
    QStringList names;
    // Only local-file URLs become names. If none remain, DropFiles does nothing, but the drop is
    // still accepted.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    DropFiles(names);
    event->acceptProposedAction();
}

TFilenameEdit::TFilenameEdit(QWidget *parent) : TFileDirEdit(parent) {}

// Text that names an existing file is used whole, even if it contains spaces. Other text is read
// as a command line and only its program part is kept, so quotes and trailing parameters are
// dropped.
QString TFilenameEdit::FileNamePart(const QString &text) {
    if (QFileInfo(text).isFile())
        return text;
    QString program, parameters;
    SplitCommandLine(text, program, parameters);
    return program;
}

// Names with a space are quoted so that FileNamePart can split them back out. Text that already
// starts with a quote is left as it is.
QString TFilenameEdit::QuoteFileName(const QString &text) {
    if (text.contains(QLatin1Char(' ')) && !text.startsWith(QLatin1Char('"')))
        return QStringLiteral("\"%1\"").arg(text);
    return text;
}

QString TFilenameEdit::FileName() const {
    return FileNamePart(Text());
}

void TFilenameEdit::SetFileName(const QString &value) {
    // An empty value is allowed and clears the box. A non-empty value whose file part fails
    // ValidFileName throws before the text changes.
    if (!value.isEmpty() && !ValidFileName(FileNamePart(value)))
        throw EComboEditError(QStringLiteral("Invalid file name - %1").arg(value));
    setText(QuoteFileName(value));
    ClearFileList();
}

void TFilenameEdit::SetAllowMultiSelect(bool value) {
    SetMultiple(value);
    if (!value)
        ClearFileList();
}

QString TFilenameEdit::GetLongName() const {
    return ShortToLongFileName(FileName());
}

QString TFilenameEdit::GetShortName() const {
    return LongToShortFileName(FileName());
}

void TFilenameEdit::ReceptFileDir(const QString &name) {
    if (!Multiple()) {
        SetFileName(name);
        return;
    }
    // In multi-select mode the first name received becomes the text, and every name, the first one
    // included, is appended to files_.
    if (files_.isEmpty())
        SetFileName(name);
    files_ << name;
}

void TFilenameEdit::ButtonClick() {
    TFileDirEdit::ButtonClick();
    QString name = FileNamePart(Text());
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action)
        return;
    // Only a valid name steers the dialog. Its folder becomes initialDir_ if that folder exists. A
    // name with no usable file part is cleared, so the dialog opens at initialDir_ instead.
    if (ValidFileName(name)) {
        if (DirExists(FolderOf(name)))
            initialDir_ = FolderOf(name);
        if (FilePartOf(name).isEmpty() || !ValidFileName(FilePartOf(name)))
            name.clear();
    }
    action = ExecuteDialog(name);
    // Focus returns to the edit before the after hook runs, whether or not the dialog was
    // cancelled.
    setFocus(Qt::OtherFocusReason);
    DoAfterDialog(name, action);
    if (!action)
        return;
    setText(QuoteFileName(name));
    initialDir_ = FolderOf(name);
}

bool TFilenameEdit::ExecuteDialog(QString &name) {
    // The library's filters are "text|pattern|text|pattern"; the dialog wants "text (pattern);;...".
    const QStringList parts = filter_.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read two at a time and an odd last part is dropped; semicolons inside a pattern
    // become spaces. For example, Text|*.txt;*.log becomes Text (*.txt *.log).
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    // An empty name starts the dialog at initialDir_; otherwise it starts at the name itself.
    const QString start = name.isEmpty() ? initialDir_ : name;
    const QString joined = filters.join(QStringLiteral(";;"));
    if (dialogKind_ == dkSave || dialogKind_ == dkSavePicture) {
        const QString chosen = ChooseSaveFile(this, dialogTitle_, start, joined, defaultExt_);
        if (chosen.isEmpty())
            return false;
        name = chosen;
        return true;
    }
    if (Multiple()) {
        const QStringList chosen = ChooseOpenFiles(this, dialogTitle_, start, joined, defaultExt_);
        if (chosen.isEmpty())
            return false;
        // A multiple open replaces files_ with the whole choice and returns the first file as the
        // name, which then becomes the text.
        files_ = chosen;
        name = chosen.front();
        return true;
    }
    const QString chosen = ChooseOpenFile(this, dialogTitle_, start, joined, defaultExt_);
    if (chosen.isEmpty())
        return false;
    name = chosen;
    return true;
}

TDirectoryEdit::TDirectoryEdit(QWidget *parent) : TFileDirEdit(parent) {}

QString TDirectoryEdit::GetLongName() const {
    // With MultipleDirs, each semicolon piece is converted on its own, and pieces that convert to
    // an empty string are left out of the joined result.
    if (!MultipleDirs())
        return ShortToLongPath(Text());
    QStringList result;
    for (const QString &piece : Text().split(QLatin1Char(';'))) {
        const QString converted = ShortToLongPath(piece);
        if (!converted.isEmpty())
            result << converted;
    }
    return result.join(QLatin1Char(';'));
}

QString TDirectoryEdit::GetShortName() const {
    // Folders get the same long form here; no short conversion is applied.
    return GetLongName();
}

void TDirectoryEdit::ReceptFileDir(const QString &name) {
    // A dropped file contributes its folder, without the trailing separator. Anything else, a
    // folder included, is used as given.
    const QString folder = QFileInfo(name).isFile() ? RemoveBackSlash(FolderOf(name)) : name;
    if (!text().isEmpty() && MultipleDirs())
        setText(text() + QLatin1Char(';') + folder);
    else
        setText(folder);
}

void TDirectoryEdit::ButtonClick() {
    TFileDirEdit::ButtonClick();
    QString folder = Text();
    bool action = true;
    DoBeforeDialog(folder, action);
    if (!action)
        return;
    // The dialog never gets an empty or missing start folder. Empty text falls back to initialDir_
    // and then to the root, and a folder that does not exist falls back to the root.
    if (folder.isEmpty())
        folder = initialDir_.isEmpty() ? kRoot : initialDir_;
    if (!DirExists(folder))
        folder = kRoot;
    action = ExecuteDialog(folder);
    setFocus(Qt::OtherFocusReason);
    DoAfterDialog(folder, action);
    if (!action)
        return;
    // With MultipleDirs the chosen folder is added after a semicolon to whatever text remains once
    // the selection is deleted. Otherwise it replaces the whole text.
    if (hasSelectedText())
        del();
    if (!text().isEmpty() && MultipleDirs())
        setText(text() + QLatin1Char(';') + folder);
    else
        setText(folder);
    // Only a folder that exists is remembered for the next dialog.
    if (!folder.isEmpty() && DirExists(folder))
        initialDir_ = folder;
}

bool TDirectoryEdit::ExecuteDialog(QString &folder) {
    // BrowseDirectory edits folder in place and reports whether the user confirmed.
    return BrowseDirectory(folder, dialogText_, 0, this);
}
