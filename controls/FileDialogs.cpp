#include "controls/FileDialogs.h"

#include "platform/ProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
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

// `path` as a save dialog takes it: with ".suffix" added when its name matches neither the chosen type
// nor a type of the dialog's that names an extension (all files, "*", is a type only when chosen); as it
// is without a suffix to add. A name ended with a dot ("trail.") is read as the name before it, as on
// Windows, where the program's files come from and no file name ends in a dot: "trail." gives "trail"
// with the chosen type's extension once, never "trail..cfg".
QString WithTypeExtension(const QString &typed, const QStringList &nameFilters, const QString &chosen,
                          const QString &suffix) {
    const QString path = WithoutTrailingDots(typed);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || suffix.isEmpty())
        return path;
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

// The extension of a bare name follows the type the user has chosen; a type without one leaves the
// caller's default.
void FollowChosenType(QFileDialog &dialog) {
    const QString fallback = dialog.defaultSuffix();
    const auto follow = [&dialog, fallback](const QString &filter) {
        const QString suffix = FilterSuffix(filter);
        dialog.setDefaultSuffix(suffix.isEmpty() ? fallback : suffix);
    };
    follow(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
}

} // namespace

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

QString DialogStart(const QString &start) {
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
    if (dialog.fileMode() != QFileDialog::Directory)
        dialog.setNameFilters(CleanFileFilters(filters));
    if (dialog.acceptMode() == QFileDialog::AcceptSave)
        FollowChosenType(dialog);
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

QStringList ChooseExisting(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                           const QString &defaultExtension, QFileDialog::FileMode mode) {
    QFileDialog dialog(parent, title, DialogStart(start), filters);
    dialog.setFileMode(mode);
    dialog.setDefaultSuffix(DefaultSuffix(defaultExtension));
    dialog.setOption(QFileDialog::ShowDirsOnly, mode == QFileDialog::Directory);
    if (ExecFileDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension) {
    const QStringList chosen =
        ChooseExisting(parent, title, start, filters, defaultExtension, QFileDialog::ExistingFile);
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                            const QString &defaultExtension) {
    return ChooseExisting(parent, title, start, filters, defaultExtension, QFileDialog::ExistingFiles);
}

namespace {

// A name typed with a dot of its own ("line 12.5", "graph.png") has an extension none of the dialog's types
// has: it takes the chosen type's extension as a bare name does, so that what is written is what the user
// chose, and the dialog's own question about overwriting asks about that name. The dialog returns that
// name however it is ended (Enter in the name field, the button, a double-click on a file), so its callers
// get the file itself.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && !QFileInfo(files.constFirst()).isDir())
            if (const QString named =
                    WithTypeExtension(files.constFirst(), nameFilters(), selectedNameFilter(), defaultSuffix());
                named != files.constFirst())
                Choose(named);
        QFileDialog::accept();
    }

private:
    // selectFile leaves the name field as it is while the field has the keyboard (a name ended with Enter),
    // and the dialog returns what the field holds: the field is then given the name itself.
    void Choose(const QString &path) {
        selectFile(path);
        if (selectedFiles() == QStringList{path})
            return;
        if (auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            field->setText(directory().relativeFilePath(path));
    }
};

} // namespace

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &start, const QString &filters,
                       const QString &defaultExtension, bool confirmOverwrite) {
    SaveFileDialog dialog(parent, title, DialogStart(start), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultSuffix(defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (ExecFileDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString ChooseFolder(QWidget *parent, const QString &title, const QString &start) {
    const QStringList chosen = ChooseExisting(parent, title, start, {}, {}, QFileDialog::Directory);
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}
