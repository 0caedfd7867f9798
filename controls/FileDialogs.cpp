#include "controls/FileDialogs.h"

#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/FolderNames.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

const QLocale &Russian() {
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

QHash<QString, QString> &ProgramFileTypes() {
    static QHash<QString, QString> names;
    return names;
}

// Qt's translations leave the file system model's own texts in English: sizes in "KiB", folders
// "Folder", dates in the environment's format. The type names of files come from the MIME database in
// the default locale's language, which the dialog sets while it runs; the program's own files are named
// by the program.
class RussianFileTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == NameColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case SizeColumn:
            return folder ? QString() : FileSize(files->size(source));
        case TypeColumn:
            if (folder)
                return QStringLiteral("Папка");
            if (const auto own = ProgramFileTypes().constFind(files->fileInfo(source).suffix().toLower());
                own != ProgramFileTypes().cend())
                return *own;
            return QIdentityProxyModel::data(index, role);
        case DateColumn:
            return Russian().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    static QString FileSize(qint64 bytes) {
        static const char16_t *const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
        if (bytes < 1024)
            return Russian().toString(bytes) + QStringLiteral(" байт");
        double value = double(bytes);
        int unit = -1;
        while (value >= 1024 && unit + 1 < int(std::size(units))) {
            value /= 1024;
            ++unit;
        }
        return Russian().toString(value, 'f', 2) + QLatin1Char(' ') + QString::fromUtf16(units[unit]);
    }
};

// Qt's default locale is the C locale so that numbers read and written keep '.'; while a file dialog
// runs it is Russian, for the type names.
class RussianDefaultLocale {
public:
    RussianDefaultLocale() { QLocale::setDefault(Russian()); }
    ~RussianDefaultLocale() { QLocale::setDefault(previous_); }
    RussianDefaultLocale(const RussianDefaultLocale &) = delete;
    RussianDefaultLocale &operator=(const RussianDefaultLocale &) = delete;

private:
    QLocale previous_;
};

QString CleanFilter(const QString &filter) {
    static const QRegularExpression named(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = named.match(filter.trimmed());
    QString name = match.hasMatch() ? match.captured(1) : QString();
    const QString patterns = (match.hasMatch() ? match.captured(2) : filter).simplified();
    // The name's own copy of the pattern, as "( *.cfg)" in "Файл конфигурации( *.cfg)", goes.
    static const QRegularExpression group(QStringLiteral("\\(([^()]*)\\)"));
    for (QRegularExpressionMatchIterator it = group.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch copy = it.next();
        if (copy.captured(1).simplified() == patterns)
            name.replace(copy.captured(0), QString());
    }
    name = name.simplified();
    if (name.isEmpty() || name == patterns)
        name = QStringLiteral("Файлы");
    return name + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

bool UnderKernelRoot(const QString &absolute) {
    for (const QLatin1String root : {QLatin1String("/proc"), QLatin1String("/sys"), QLatin1String("/dev")})
        if (absolute.startsWith(root) && (absolute.size() == root.size() || absolute.at(root.size()) == u'/'))
            return true;
    return false;
}

// True for the program folder and the folders in it, however the path is spelt.
bool InProgramFolder(const QString &folder) {
    const QString program = QDir::cleanPath(ProgramDir());
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return clean == program || clean.startsWith(program + u'/');
}

// The patterns of a filter "Name (*.a *.b)" (or "*.a;*.b" without a name).
QStringList FilterPatterns(const QString &nameFilter) {
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    const QRegularExpressionMatch match = trailing.match(nameFilter);
    return (match.hasMatch() ? match.captured(1) : nameFilter).split(separators, Qt::SkipEmptyParts);
}

// `path` without the dots that end its name, unless the name is dots alone.
QString WithoutTrailingDots(const QString &path) {
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    qsizetype end = path.size();
    while (end > nameStart && path.at(end - 1) == u'.')
        --end;
    return end > nameStart ? path.left(end) : path;
}

// A name ended with the extension of one of the types, in any case ("X.CFG" in a dialog of *.cfg files), is
// the name with the type's own spelling ("X.cfg"), which the program writes and looks for, so that a save and
// an open of the name reach one file; a file there under the name as typed (one from a system whose names
// ignore case) is that file, for a save too. Empty for a name ended with no type's extension.
QString TypeSpelling(const QString &path, const QStringList &filters) {
    const QString name = QFileInfo(path).fileName();
    for (const QString &filter : filters)
        for (const QString &pattern : FilterPatterns(filter)) {
            const QString extension = DefaultSuffix(pattern);
            if (extension.isEmpty() || !pattern.startsWith(QLatin1String("*.")) ||
                !name.endsWith(u'.' + extension, Qt::CaseInsensitive))
                continue;
            return QFileInfo::exists(path) ? path : path.left(path.size() - extension.size()) + extension;
        }
    return {};
}

// `path` as the dialogs read a typed name: with ".suffix" added to a name without a dot, and to one whose
// name matches neither the chosen type nor a type of the dialog's that names an extension (all files, "*",
// is a type only when chosen); as it is without a suffix to add. A name ended with a dot ("trail.") is read
// as the name before it, as on Windows, where the program's files come from and no file name ends in a
// dot: "trail." gives "trail" with the chosen type's extension once, never "trail..cfg".
QString WithTypeExtension(const QString &typed, const QStringList &nameFilters, const QString &chosen,
                          const QString &suffix) {
    const QString path = WithoutTrailingDots(typed);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    if (const QString spelt = TypeSpelling(path, QStringList{chosen} + nameFilters); !spelt.isEmpty())
        return spelt;
    if (suffix.isEmpty())
        return path;
    if (!name.contains(u'.'))
        return path + u'.' + suffix;
    const auto matches = [&name](const QString &filter, bool anyPattern) {
        for (const QString &pattern : FilterPatterns(filter)) {
            const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                              QRegularExpression::CaseInsensitiveOption);
            if ((anyPattern || !DefaultSuffix(pattern).isEmpty()) && wildcard.match(name).hasMatch())
                return true;
        }
        return false;
    };
    if (matches(chosen, true))
        return path;
    for (const QString &filter : nameFilters)
        if (matches(filter, false))
            return path;
    return path + u'.' + suffix;
}

// The file the dialog takes for a typed name, `chosen` the type chosen.
QString TypedFileName(const QString &typed, const QStringList &filters, const QString &chosen,
                      const QString &defaultExtension) {
    const QString extension = FilterSuffix(chosen);
    return WithTypeExtension(QDir::cleanPath(typed), filters, chosen,
                             extension.isEmpty() ? DefaultSuffix(defaultExtension) : extension);
}

} // namespace

QString WithOwnExtension(const QString &chosen, const QString &extension) {
    const qsizetype nameStart = chosen.lastIndexOf(u'/') + 1;
    const qsizetype dot = chosen.lastIndexOf(u'.');
    if (dot >= nameStart && chosen.mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0 &&
        QFileInfo::exists(chosen))
        return chosen;
    return (dot >= nameStart ? chosen.left(dot) : chosen) + u'.' + extension;
}

QString ShownFileName(const QString &name) {
    constexpr qsizetype kShown = 60;
    return name.size() <= kShown ? name : name.left(kShown - 20) + u'…' + name.right(19);
}

QString FilterSuffix(const QString &nameFilter) {
    const QStringList patterns = FilterPatterns(nameFilter);
    return patterns.isEmpty() ? QString() : DefaultSuffix(patterns.constFirst());
}

bool InKernelFolder(const QString &path) {
    if (path.trimmed().isEmpty())
        return false;
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (UnderKernelRoot(absolute))
        return true;
    // A link on the way may lead there: the deepest part that exists is followed as the dialog follows it.
    while (!QFileInfo::exists(absolute) && absolute != QLatin1String("/"))
        absolute = QFileInfo(absolute).path();
    return UnderKernelRoot(QFileInfo(absolute).canonicalFilePath());
}

QString DialogStart(const QString &asked) {
    const QString start = DiskPath(asked);
    const QFileInfo info(start);
    const bool folderOnly = start.endsWith(u'/') || info.isDir();
    const QString fileName = folderOnly ? QString() : info.fileName();
    if (InKernelFolder(start))
        return ProgramDir() + fileName;
    // Qt's dialog asked to start in a folder that is not there starts in the folder it showed last, which
    // may hold another kind of file (a table saved among the masks): the program's own folder is made, and
    // any other starts in the nearest folder of its path that is there.
    const QString folder = QDir::cleanPath(folderOnly ? info.absoluteFilePath() : info.absolutePath());
    if (start.isEmpty() || QFileInfo(folder).isDir())
        return start;
    if (InProgramFolder(folder) && QDir().mkpath(folder))
        return start;
    QString nearest = folder;
    while (!QFileInfo(nearest).isDir() && nearest != QLatin1String("/"))
        nearest = QFileInfo(nearest).path();
    return (nearest.endsWith(u'/') ? nearest : nearest + u'/') + fileName;
}

void SetProgramFileTypes(QHash<QString, QString> names) {
    QHash<QString, QString> &own = ProgramFileTypes();
    own.clear();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        own.insert(it.key().toLower(), it.value());
}

QString DefaultSuffix(const QString &defaultExtension) {
    QString suffix = defaultExtension.trimmed();
    if (suffix.startsWith(u'*'))
        suffix.remove(0, 1);
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (suffix.contains(u'*') || suffix.contains(u'?'))
        return {};
    return suffix;
}

QStringList CleanFileFilters(const QStringList &filters) {
    QStringList clean;
    for (const QString &filter : filters)
        if (!filter.trimmed().isEmpty())
            clean << CleanFilter(filter);
    return clean;
}

int ExecFileDialog(QFileDialog &dialog) {
    const RussianDefaultLocale russian;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(Russian());
    const QStringList filters = dialog.nameFilters();
    // Qt's save dialog, given its types, replaces what it reads as the proposed name's extension by the type's:
    // a name of a dot of its own (".res", "plan.v2") would be proposed as another name (".cfg", "plan.cfg").
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString proposed = field ? field->text() : QString();
    if (dialog.fileMode() != QFileDialog::Directory)
        dialog.setNameFilters(CleanFileFilters(filters));
    if (field && field->text() != proposed)
        field->setText(proposed);
    if (!dynamic_cast<RussianFileTexts *>(dialog.proxyModel()))
        dialog.setProxyModel(new RussianFileTexts(&dialog));
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        for (const int column : {SizeColumn, TypeColumn, DateColumn})
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Wide enough for a name beside the other columns, and no wider than the screen.
    QSize size = dialog.size().expandedTo(QSize(780, 460));
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
    return dialog.exec();
}

namespace {

// Where a dialog starts, as the folder it shows and the name it proposes there. Qt's dialog takes the name of
// its start for a path of its own, and one that begins with ':' for a path of Qt's resources, where it would
// open: it is given the folder alone, and the name as a file of that folder.
struct TDialogStart {
    QString folder, name;
};

TDialogStart SplitDialogStart(const QString &start) {
    const QString path = DiskPath(DialogStart(start));
    if (path.isEmpty() || path.endsWith(u'/') || QFileInfo(path).isDir())
        return {path, {}};
    const qsizetype slash = path.lastIndexOf(u'/');
    return {path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

TFileDialog::TFileDialog(QWidget *parent, Kind kind, const QString &title, const QString &start, const QString &filters,
                         const QString &defaultExtension, bool confirmOverwrite)
    : QFileDialog(parent, title, SplitDialogStart(start).folder, filters), kind_(kind),
      suffix_(DefaultSuffix(defaultExtension)) {
    if (const QString name = SplitDialogStart(start).name; !name.isEmpty())
        selectFile(PathInFolder(directory().absolutePath(), name));
    switch (kind) {
    case Kind::Save:
        setAcceptMode(AcceptSave);
        setOption(DontConfirmOverwrite, !confirmOverwrite);
        break;
    case Kind::Folder:
        setFileMode(Directory);
        setOption(ShowDirsOnly);
        break;
    case Kind::Open:
    case Kind::OpenSeveral:
        // Qt's modes for existing files offer Open only for a name that is there as typed: the dialog reads
        // the name itself (accept), so Qt takes any name.
        setFileMode(AnyFile);
        if (kind == Kind::OpenSeveral)
            for (auto *view : findChildren<QAbstractItemView *>())
                if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
                    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    }
    if (kind == Kind::Folder)
        return;
    if (const auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        button_ = buttons->button(kind == Kind::Save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    if (button_)
        button_->installEventFilter(this);
    if (const auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(field, &QLineEdit::textChanged, this, [this] { OfferButton(); });
}

QStringList TFileDialog::Run() {
    chosen_.clear();
    if (ExecFileDialog(*this) != Accepted)
        return {};
    if (kind_ != Kind::Folder)
        return chosen_;
    QStringList files = selectedFiles();
    for (QString &file : files)
        file = QDir::cleanPath(file);
    return files;
}

QString TFileDialog::WithExtension(const QString &path) const {
    return TypedFileName(path, nameFilters(), selectedNameFilter(), suffix_);
}

QString TFileDialog::Named(const QString &path) const {
    const QString typed = WithExtension(path);
    if (kind_ == Kind::Save || QFileInfo::exists(typed))
        return typed;
    const QString asTyped = QDir::cleanPath(path);
    return QFileInfo::exists(asTyped) ? asTyped : QString();
}

// The names the name field holds, each within the folder shown: its text as one name, every character of it
// (on Linux a quote, '~' or '\' is a character of a name like any other). A dialog for several files also
// reads Qt's form for several names, "a" "b", which its list writes there for the rows selected, where the
// text as one name reaches no file. Qt's own reading splits every text at its quotes and keeps a part of it.
QStringList TFileDialog::Typed() const {
    const auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString text = field ? field->text() : QString();
    if (kind_ != Kind::OpenSeveral)
        if (const QString row = ChosenRow(text); !row.isEmpty())
            return {row};
    if (text.isEmpty())
        return {};
    const QString shown = directory().absolutePath();
    const auto within = [&shown](const QString &name) { return PathInFolder(shown, name); };
    const QString whole = within(text);
    if (kind_ != Kind::OpenSeveral || !Named(whole).isEmpty())
        return {whole};
    static const QRegularExpression quotedNames(QStringLiteral("^\\s*(\"[^\"]+\"\\s*)+$"));
    if (!quotedNames.match(text).hasMatch())
        return {whole};
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (QRegularExpressionMatchIterator it = quoted.globalMatch(text); it.hasNext();)
        names << within(it.next().captured(1));
    return names;
}

// The file of the list's current row where that row, not a name typed, is the user's choice: the list has the
// keyboard (a double-click on the row, or Enter there), or the name field holds what Qt writes there for the
// rows selected, the current one among them. (A click on a row whose name has a quote makes Qt's completion
// read the name at its quotes and select the rows of its parts besides, and write all their names.)
QString TFileDialog::ChosenRow(const QString &text) const {
    const auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView"));
    const auto *details = findChild<QAbstractItemView *>(QStringLiteral("treeView"));
    const QItemSelectionModel *selection = list ? list->selectionModel() : nullptr;
    const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
    if (!current.isValid())
        return {};
    const QString path = current.siblingAtColumn(NameColumn).data(QFileSystemModel::FilePathRole).toString();
    if (focusWidget() && (focusWidget() == list || focusWidget() == details))
        return path;
    if (!selection->isRowSelected(current.row(), current.parent()))
        return {};
    QStringList names;
    for (const QModelIndex &row : selection->selectedRows())
        if (!QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir())
            names << row.data().toString();
    if (names.size() > 1)
        for (QString &name : names)
            name = u'"' + name + u'"';
    return names.join(u' ') == text ? path : QString();
}

// Qt's dialog disables its button for names it cannot read itself (one with a quote, one longer than the
// folder takes) and says nothing: the dialog reads every name (accept), so the button is offered for any
// text in the name field, and Enter or a click takes the name or tells it.
void TFileDialog::OfferButton() {
    const auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (button_ && field && !button_->isEnabled() && !field->text().isEmpty())
        button_->setEnabled(true);
}

bool TFileDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == button_ && event->type() == QEvent::EnabledChange)
        OfferButton();
    return QFileDialog::eventFilter(watched, event);
}

// The folder shown with no name typed and nothing selected: a row selected before (the folder's own, which
// its typed name and the emptied field both pick) would stand for the next name typed.
void TFileDialog::ShowFolder(const QString &path) {
    setDirectory(QDir::cleanPath(path));
    if (auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        field->clear();
    if (auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView")))
        list->selectionModel()->clear();
}

// The dialog reads the typed name here (Typed), within the folder shown, by the rule of the class; Qt's would
// split it at quotes, expand a leading '~', and read a folder's name from the process's working folder. A
// name it cannot take is told, and the dialog stays open.
void TFileDialog::accept() {
    if (kind_ == Kind::Folder) {
        QFileDialog::accept();
        return;
    }
    const QStringList files = Typed();
    if (files.isEmpty())
        return;
    // A name ended with a separator names a folder, never a file of that name.
    if (files.size() == 1 && files.constFirst().endsWith(u'/')) {
        const QString folder = QDir::cleanPath(files.constFirst());
        if (QFileInfo(folder).isDir())
            ShowFolder(folder);
        else
            Tell(folder, QStringLiteral("Папка не найдена.\nПроверьте, правильно ли указано имя папки."));
        return;
    }
    if (files.size() == 1 && QFileInfo(QDir::cleanPath(files.constFirst())).isDir()) {
        ShowFolder(files.constFirst());
        return;
    }
    QStringList chosen;
    for (const QString &file : files) {
        if (!Reachable(file))
            return;
        const QString named = Named(file);
        if (named.isEmpty()) {
            Tell(QFileInfo(WithExtension(file)).fileName(),
                 QStringLiteral("Файл не найден.\nПроверьте, правильно ли указано имя файла."));
            return;
        }
        chosen << named;
    }
    if (chosen.size() == 1 && QFileInfo(chosen.constFirst()).isDir()) {
        ShowFolder(chosen.constFirst());
        return;
    }
    if (kind_ == Kind::Save && (!MayWrite(chosen.constFirst()) || !MayReplace(chosen.constFirst())))
        return;
    chosen_ = chosen;
    QDialog::accept();
}

// A name is a file's name where its text is the text of the bytes the name is written in. A character that
// no bytes of a name spell (NUL, half of a UTF-16 pair) would be written as another name; a name whose text
// the folder shows for a file whose bytes are no UTF-8 (written on another system) stands for that file,
// which the bytes of the text, the only name the program can write, do not reach. Both are told.
bool TFileDialog::Reachable(const QString &typed) const {
    const QString path = QDir::cleanPath(typed);
    if (path.contains(QChar(0)) || QFile::decodeName(QFile::encodeName(path)) != path) {
        Tell(QFileInfo(path).fileName(),
             QStringLiteral("В имени файла есть знаки, которых не может быть в имени.\nИсправьте имя."));
        return false;
    }
    if (!path.contains(QChar::ReplacementCharacter))
        return true;
    QStringList names;
    const QFileInfo info(path);
    if (ReadFolderNames(info.absolutePath(), names) != 0)
        return true;
    for (const QString &candidate : {path, WithExtension(typed)})
        if (!QFileInfo::exists(candidate) && names.contains(QFileInfo(candidate).fileName())) {
            Tell(QFileInfo(candidate).fileName(),
                 QStringLiteral("Имя этого файла записано не в UTF-8: программа не может обратиться к нему по имени.\n"
                                "Переименуйте файл или укажите другое имя."));
            return false;
        }
    return true;
}

// A save into a folder that is not there, or under a name longer than its folder takes, is told here: Qt's
// dialog would hand the first over to a write that fails, and keep silent on the second.
bool TFileDialog::MayWrite(const QString &path) const {
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        Tell(info.absolutePath(), QStringLiteral("Папка не найдена.\nПроверьте, правильно ли указано имя папки."));
        return false;
    }
    const qsizetype bytes = QFile::encodeName(info.fileName()).size();
    const qsizetype longest = LongestName(info.absolutePath());
    if (bytes <= longest)
        return true;
    Tell(info.fileName(), QStringLiteral("Слишком длинное имя файла: в нем %1 байт, папка принимает не более %2.\n"
                                         "Сократите имя.")
                              .arg(bytes)
                              .arg(longest));
    return false;
}

// Qt's question whether to replace a file that is there, in its words: the dialog reads the name itself, so
// it asks itself too.
bool TFileDialog::MayReplace(const QString &path) const {
    const QFileInfo info(path);
    if (testOption(DontConfirmOverwrite) || !info.exists())
        return true;
    auto *self = const_cast<TFileDialog *>(this);
    return QMessageBox::warning(self, windowTitle(),
                                tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// A warning about the name.
void TFileDialog::Tell(const QString &name, const QString &text) const {
    const QString shown = ShownFileName(name);
    const QString caption = !windowTitle().isEmpty() ? windowTitle()
                            : kind_ == Kind::Save    ? QStringLiteral("Сохранить")
                                                     : QStringLiteral("Открыть");
    ShowMessage({shown + u'\n' + text, caption, MsgIcon::Warning});
}

QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension) {
    return TFileDialog(parent, TFileDialog::Kind::Open, title, start, filters, defaultExtension).Run().value(0);
}

QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                            const QString &defaultExtension) {
    return TFileDialog(parent, TFileDialog::Kind::OpenSeveral, title, start, filters, defaultExtension).Run();
}

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension, bool confirmOverwrite) {
    return TFileDialog(parent, TFileDialog::Kind::Save, title, start, filters, defaultExtension, confirmOverwrite)
        .Run()
        .value(0);
}

QString ChooseFolder(QWidget *parent, const QString &title, const QString &start) {
    return TFileDialog(parent, TFileDialog::Kind::Folder, title, start, {}).Run().value(0);
}
