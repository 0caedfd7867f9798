/*
 * Keeps a registry of form factories by class name and uses it to find, show, run modally or
 * create forms, including MDI children. ScreenForms gathers top-level windows and dialogs, plus
 * the widgets inside their MDI sub-windows; FindForm, FindShowForm, the MDI restore and
 * AppBroadcast all walk that list. SaveMDIChildren and RestoreMDIChildren keep the children's
 * class names in one INI section and rebuild them through the registry, while grid column widths
 * go to each grid's default section. Line breaks are converted to and from a one-line INI form,
 * and unused file names are picked in a folder.
 */
#include "controls/Apputils.h"

#include "controls/Vclutils.h"
#include "controls/WindowPlacement.h"
#include "platform/DiskPath.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include <climits>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kMaxIniLine = 4096;
const QString kMdiSection = QStringLiteral("MDI Children");

// A function-local static is built on first use, so registrations made during static
// initialisation of other files find the map ready.
std::map<QString, TFormFactory> &FormClasses() {
    static std::map<QString, TFormFactory> classes;
    return classes;
}

QString ClassNameOf(const QWidget *form) {
    return QString::fromLatin1(form->metaObject()->className());
}

QMdiArea *MdiAreaOf(QWidget *mainForm) {
    if (!mainForm || !IsMdiFrame(mainForm))
        throw std::runtime_error("Cannot create form. No MDI forms are currently active");
    return mainForm->findChild<QMdiArea *>();
}

void CheckLineLength(const QString &text) {
    // Both INI string conversions reject text longer than 4096 characters with an exception before
    // doing any work.
    if (text.size() > kMaxIniLine)
        throw std::runtime_error("Line too long");
}

// Index 3 gives "Item3". The MDI list and the grid widths use the same keys, in different
// sections.
QString ItemKey(int index) {
    return QStringLiteral("Item%1").arg(index);
}

// The named form, found among the forms on the screen or created; a new MDI child goes into the area
// of `area` when one is given.
QWidget *FindOrCreateForm(const QString &className, const QString &caption, QMdiArea *area) {
    // An empty caption matches any form of the class, and the first match in ScreenForms order
    // wins. A new form is made only when none matches; an unregistered class gives null.
    for (QWidget *form : ScreenForms())
        if (ClassNameOf(form) == className && (caption.isEmpty() || form->windowTitle() == caption))
            return form;
    const auto found = FormClasses().find(className);
    if (found == FormClasses().end())
        return nullptr;
    QWidget *form = found->second();
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    // Only RestoreMDIChildren passes an area. FindShowForm passes null, so a form it creates stays
    // a window of its own.
    if (area)
        area->addSubWindow(form);
    return form;
}

} // namespace

void RegisterFormClass(const QString &className, TFormFactory factory) {
    // Registering the same name again replaces the earlier factory.
    FormClasses()[className] = std::move(factory);
}

bool IsFormClassRegistered(const QString &className) {
    return FormClasses().count(className) != 0;
}

QList<QWidget *> ScreenForms() {
    QList<QWidget *> forms;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // MDI sub-window frames and other window types are skipped; the widgets inside sub-windows
        // are added by the area walk below instead.
        if (!widget->isWindow() || qobject_cast<QMdiSubWindow *>(widget) ||
            (widget->windowType() != Qt::Window && widget->windowType() != Qt::Dialog))
            continue;
        forms.append(widget);
        for (QMdiArea *area : widget->findChildren<QMdiArea *>())
            for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder))
                if (sub->widget())
                    forms.append(sub->widget());
    }
    return forms;
}

QWidget *FindForm(const QString &className) {
    for (QWidget *form : ScreenForms())
        if (ClassNameOf(form) == className)
            return form;
    return nullptr;
}

QWidget *FindShowForm(const QString &className, const QString &caption) {
    QWidget *form = FindOrCreateForm(className, caption, nullptr);
    if (!form)
        return nullptr;
    // Only the minimized bit is cleared on the widget PlacementWidget gives, so a maximized state
    // survives.
    QWidget *window = PlacementWidget(form);
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    form->show();
    return form;
}

bool ShowDialog(const QString &className) {
    const auto found = FormClasses().find(className);
    if (found == FormClasses().end())
        return false;
    // The form is deleted on return. A factory product that is not a QDialog is deleted unshown
    // and counts as rejected.
    std::unique_ptr<QWidget> form(found->second());
    int result = QDialog::Rejected;
    if (auto *dialog = qobject_cast<QDialog *>(form.get()))
        result = dialog->exec();
    // The modal results OK (1) and Yes (6).
    return result == QDialog::Accepted || result == 6;
}

// The reference is filled only while it is null, so repeated calls reuse one form. An unregistered
// class leaves it null.
QWidget *InstantiateForm(const QString &className, QWidget *&reference) {
    if (!reference) {
        const auto found = FormClasses().find(className);
        if (found != FormClasses().end())
            reference = found->second();
    }
    return reference;
}

QString StrToIniStr(const QString &text) {
    CheckLineLength(text);
    QString result;
    result.reserve(text.size());
    // CR LF, LF CR, a lone CR or a lone LF each become the two characters backslash and n. For
    // example, "a\r\nb" gives "a\nb" with a literal backslash, and IniStrToStr turns that back
    // into CR LF.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            const QChar pair = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < text.size() && text[i + 1] == pair)
                ++i;
            result += QStringLiteral("\\n");
        } else {
            result += c;
        }
    }
    return result;
}

QString IniStrToStr(const QString &text) {
    CheckLineLength(text);
    QString result = text;
    return result.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

void SaveMDIChildren(QWidget *mainForm, TCustomIniFile *ini) {
    QMdiArea *area = MdiAreaOf(mainForm);
    // The section is erased first so that a shorter list leaves no stale ItemN keys. With no
    // children it stays empty, and Count later reads as 0.
    IniEraseSection(ini, kMdiSection);
    const QList<QMdiSubWindow *> children = area->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    // Count includes sub-windows without a widget. Their Item key is not written, so the restore
    // reads an empty name, which is unregistered and skipped.
    IniWriteInteger(ini, kMdiSection, QStringLiteral("Count"), int(children.size()));
    for (int i = 0; i < children.size(); ++i)
        if (children[i]->widget())
            IniWriteString(ini, kMdiSection, ItemKey(i), ClassNameOf(children[i]->widget()));
}

void RestoreMDIChildren(QWidget *mainForm, TCustomIniFile *ini) {
    QMdiArea *area = MdiAreaOf(mainForm);
    const TWaitCursor wait;
    const int count = IniReadInteger(ini, kMdiSection, QStringLiteral("Count"), 0);
    // Item0 is handled last. A form of that class already on screen is reused rather than
    // duplicated.
    for (int i = count - 1; i >= 0; --i) {
        const QString className = IniReadString(ini, kMdiSection, ItemKey(i), QString());
        if (!IsFormClassRegistered(className))
            continue;
        if (QWidget *form = FindOrCreateForm(className, QString(), area))
            form->show();
    }
}

void SaveGridLayout(QTableView *grid, TCustomIniFile *ini) {
    const QString section = GetDefaultSection(grid);
    for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
        IniWriteInteger(ini, section, ItemKey(i), grid->columnWidth(i));
}

void RestoreGridLayout(QTableView *grid, TCustomIniFile *ini) {
    const QString section = GetDefaultSection(grid);
    for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
        grid->setColumnWidth(
            i, ScreenLength(grid, IniReadInteger(ini, section, ItemKey(i), grid->columnWidth(i)), Qt::Horizontal));
}

QString GetUniqueFileNameInDir(const QString &path, const QString &fileNameMask) {
    for (int i = 0;; ++i) {
        QString name = fileNameMask;
        // Each "%d" takes the counter, from 0 upward: "log%d.txt" tries log0.txt, then log1.txt.
        // At INT_MAX the search stops with an empty name instead of overflowing.
        name.replace(QStringLiteral("%d"), QString::number(i));
        if (!QFileInfo::exists(PathInFolder(path, name)))
            return name;
        if (i == INT_MAX)
            return {};
    }
}

TBroadcastEvent::TBroadcastEvent(int msg, qintptr wParam, qintptr lParam)
    : QEvent(Type()), Msg(msg), WParam(wParam), LParam(lParam) {}

QEvent::Type TBroadcastEvent::Type() {
    // The type is registered once, on the first call, and every TBroadcastEvent shares it.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void AppBroadcast(int msg, qintptr wParam, qintptr lParam) {
    for (QWidget *form : ScreenForms()) {
        // Each form gets a fresh event, sent synchronously, so one form's accepting or ignoring it
        // does not carry over to the next.
        TBroadcastEvent event(msg, wParam, lParam);
        QApplication::sendEvent(form, &event);
    }
}
