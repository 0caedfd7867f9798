/*
 * Stores a window's placement in an ini section and reads it back, and wraps ini access so that a
 * null ini reads defaults and writes nothing. WriteFormPlacement writes flags, show command,
 * screen density and two rectangles. ReadFormPlacement applies the rectangles through ReadPosition
 * and ReadPlace, then the show command through ReadState. Save and RestoreFormPlacement open the
 * named ini file and use GetDefaultSection, which names a section after class and object names.
 * GetDefaultIniName comes from the OnGetDefaultIniName hook, else from the program's name.
 */
#include "controls/Apputils.h"

#include "controls/PlacementDamage.h"
#include "controls/Placemnt.h"
#include "controls/Strutils.h"
#include "controls/WindowPlacement.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDir.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

std::function<QString()> OnGetDefaultIniName;

namespace {

// The four numbers of a place may be split by spaces or commas; FourNumbers writes commas only, as
// in "10,20,800,600".
const QString kPositionDelimiters = QStringLiteral(" ,");

QString FourNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// The four numbers of a stored place: the screen-size key first; a section that holds only the bare key
// (written on another screen, or left so by a configuration load) still gives a position. None when neither
// key is there, or when a word of the place is no number: the window then keeps the place it has, and the
// key is noted for the user (TCustomIniFile::UnreadableKeys).
std::optional<std::array<int, 4>> ReadPlace(TCustomIniFile *ini, const QString &section, const QString &key,
                                            const QString &suffix) {
    QString used = key + suffix;
    QString value = IniReadString(ini, section, used, QString());
    if (value.isEmpty()) {
        used = key;
        value = IniReadString(ini, section, used, QString());
    }
    if (value.isEmpty())
        return std::nullopt;
    std::array<int, 4> place{};
    for (int n = 0; n < int(place.size()); ++n) {
        const std::optional<int> number = ParseInt(ExtractWord(n + 1, value, kPositionDelimiters));
        if (!number) {
            ini->NoteUnreadable(section, used);
            return std::nullopt;
        }
        place[std::size_t(n)] = WidgetCoordinate(*number);
    }
    return place;
}

// Sizeable only when neither the form nor its placement widget has a fixed size, that is, equal
// minimum and maximum.
bool IsSizeable(const QWidget *form) {
    const QWidget *widget = PlacementWidget(const_cast<QWidget *>(form));
    return form->minimumSize() != form->maximumSize() && widget->minimumSize() != widget->maximumSize();
}

Qt::WindowState ShowCmdToState(int showCmd, Qt::WindowState initial) {
    switch (showCmd) {
    case 1:
    case 5:
    case 9:
        return Qt::WindowNoState;
    case 2:
    case 6:
    case 7:
        return Qt::WindowMinimized;
    case 3:
        return Qt::WindowMaximized;
    // Any other number keeps initial: maximised for the MDI frame, normal otherwise. This includes
    // the 0 that ReadState reads when there is no ShowCmd key.
    default:
        return initial;
    }
}

void ReadPosition(QWidget *form, TCustomIniFile *ini, const QString &section, TWindowPlacement &placement) {
    const QRect current = PlacementWidget(form)->geometry();
    const QString suffix = ScreenSizeSuffix(form);
    bool dataFound = false;
    // Flags are read into placement but reach the window only together with a place read below.
    placement.flags = IniReadInteger(ini, section, QStringLiteral("Flags"), placement.flags);

    if (const auto minMax = ReadPlace(ini, section, QStringLiteral("MinMaxPos"), suffix)) {
        dataFound = true;
        placement.minPosition = QPoint((*minMax)[0], (*minMax)[1]);
        placement.maxPosition = QPoint((*minMax)[2], (*minMax)[3]);
    }
    if (const auto norm = ReadPlace(ini, section, QStringLiteral("NormPos"), suffix)) {
        dataFound = true;
        placement.left = (*norm)[0];
        placement.top = (*norm)[1];
        placement.right = (*norm)[2];
        placement.bottom = (*norm)[3];
    }
    const int pixelsPerInch = ScreenPixelsPerInch(form);
    // A missing PixelsPerInch reads as the current value and so matches. A stored one that differs
    // discards both places, as if none were found.
    if (IniReadInteger(ini, section, QStringLiteral("PixelsPerInch"), pixelsPerInch) != pixelsPerInch)
        dataFound = false;
    if (!dataFound)
        return;

    // A fixed-size window keeps its present width and height at the stored top-left corner.
    if (!IsSizeable(form)) {
        placement.right = placement.left + current.width();
        placement.bottom = placement.top + current.height();
    }
    // A NormPos such as "10,20,10,300", with no width, is not applied. When only MinMaxPos was
    // found, the rectangle tested is the one GetWindowPlacement gave.
    if (placement.right > placement.left)
        SetWindowPlacement(form, placement);
}

// Returns false when the state was handed to the window system for later.
bool ReadState(QWidget *form, TCustomIniFile *ini, const QString &section) {
    const Qt::WindowState initial = IsMdiFrame(form) ? Qt::WindowMaximized : Qt::WindowNoState;
    const Qt::WindowState state = ShowCmdToState(IniReadInteger(ini, section, QStringLiteral("ShowCmd"), 0), initial);
    QWidget *widget = PlacementWidget(form);
    constexpr Qt::WindowStates kShowStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (state == Qt::WindowMinimized && IsMdiFrame(form)) {
        // The main window opens normal and is minimised once it is up, as the whole program then is.
        widget->setWindowState(widget->windowState() & ~kShowStates);
        QMetaObject::invokeMethod(
            widget,
            [window = QPointer<QWidget>(widget)] {
                if (window)
                    window->showMinimized();
            },
            Qt::QueuedConnection);
        return false;
    }
    // Only the minimised, maximised and full-screen bits are replaced; other state bits, such as
    // active, stay.
    widget->setWindowState((widget->windowState() & ~kShowStates) | state);
    return true;
}

} // namespace

void WriteFormPlacement(QWidget *form, TCustomIniFile *ini, const QString &section) {
    TWindowPlacement placement = GetWindowPlacement(form);
    if (IsMdiChild(form) && (PlacementWidget(form)->windowState() & Qt::WindowMinimized))
        placement.flags |= TWindowPlacement::WpfSetMinPosition;
    const QString suffix = ScreenSizeSuffix(form);
    const QString minMax = FourNumbers(placement.minPosition.x(), placement.minPosition.y(), placement.maxPosition.x(),
                                       placement.maxPosition.y());
    const QString norm = FourNumbers(placement.left, placement.top, placement.right, placement.bottom);

    IniWriteInteger(ini, section, QStringLiteral("Flags"), placement.flags);
    IniWriteInteger(ini, section, QStringLiteral("ShowCmd"), placement.showCmd);
    IniWriteInteger(ini, section, QStringLiteral("PixelsPerInch"), ScreenPixelsPerInch(form));
    // Each place is written twice: under the suffixed key for this screen size and under the bare
    // key, which ReadPlace falls back to on a screen with no suffixed key of its own.
    IniWriteString(ini, section, QStringLiteral("MinMaxPos") + suffix, minMax);
    IniWriteString(ini, section, QStringLiteral("MinMaxPos"), minMax);
    IniWriteString(ini, section, QStringLiteral("NormPos") + suffix, norm);
    IniWriteString(ini, section, QStringLiteral("NormPos"), norm);
}

void ReadFormPlacement(QWidget *form, TCustomIniFile *ini, const QString &section, bool loadState, bool loadPosition) {
    // With neither part asked for, the window placement is not even fetched.
    if (!loadState && !loadPosition)
        return;
    TWindowPlacement placement = GetWindowPlacement(form);
    if (loadPosition)
        ReadPosition(form, ini, section, placement);
    if (loadState && !ReadState(form, ini, section))
        return;
    form->update();
}

void SaveFormPlacement(QWidget *form, const QString &iniFileName) {
    TIniFile ini(iniFileName);
    WriteFormPlacement(form, &ini, GetDefaultSection(form));
}

void RestoreFormPlacement(QWidget *form, const QString &iniFileName) {
    TIniFile ini(iniFileName);
    ReadFormPlacement(form, &ini, GetDefaultSection(form), true, true);
    // Comes after ReadFormPlacement, by which point ReadPlace has noted any unreadable place key
    // in ini.
    TellUnreadablePlacement(ini);
}

QString GetDefaultIniName() {
    if (OnGetDefaultIniName)
        return OnGetDefaultIniName();
    // With no hook set, "chart.v2.bin" gives "chart.v2.INI", as completeBaseName drops only the
    // last suffix.
    return QFileInfo(ProgramFileName()).completeBaseName() + QStringLiteral(".INI");
}

// A form gives its class name. A widget under a form gives the form's class and its own object
// name run together ("TMainForm" and "edit1" give "TMainFormedit1"). A non-widget owned directly
// by a form gets a dot between the two. Anything else gives its own object name, and null gives an
// empty section.
QString GetDefaultSection(const QObject *component) {
    if (!component)
        return {};
    if (IsForm(component))
        return QString::fromLatin1(component->metaObject()->className());
    if (const auto *control = qobject_cast<const QWidget *>(component)) {
        if (const QWidget *form = ParentForm(control))
            return QString::fromLatin1(form->metaObject()->className()) + control->objectName();
        if (const QWidget *parent = control->parentWidget())
            return parent->objectName() + control->objectName();
        return control->objectName();
    }
    if (IsForm(component->parent()))
        return QStringLiteral("%1.%2").arg(QString::fromLatin1(component->parent()->metaObject()->className()),
                                           component->objectName());
    return component->objectName();
}

// control must not be null. The search for a TFormPlacement starts at the control's parent widget
// and looks only at direct children of that form. An empty file name falls back to
// GetDefaultIniName.
void GetDefaultIniData(const QWidget *control, QString &iniFileName, QString &section) {
    iniFileName.clear();
    if (const QWidget *form = ParentForm(control->parentWidget()))
        if (const auto *placement = form->findChild<TFormPlacement *>(QString(), Qt::FindDirectChildrenOnly))
            iniFileName = placement->GetIniFileName();
    section = GetDefaultSection(control);
    if (iniFileName.isEmpty())
        iniFileName = GetDefaultIniName();
}

// These wrappers accept a null ini: reads then give def, and writes, deletes and erases do
// nothing.
QString IniReadString(TCustomIniFile *ini, const QString &section, const QString &ident, const QString &def) {
    return ini ? ini->ReadString(section, ident, def) : def;
}

void IniWriteString(TCustomIniFile *ini, const QString &section, const QString &ident, const QString &value) {
    if (!ini)
        return;
    // For a TIniFile, a value that begins and ends with the same quote character, such as 'abc',
    // is written wrapped in double quotes ("'abc'"). A lone quote character counts too.
    const bool quoted =
        !value.isEmpty() && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (quoted && dynamic_cast<TIniFile *>(ini))
        ini->WriteString(section, ident, u'"' + value + u'"');
    else
        ini->WriteString(section, ident, value);
}

int IniReadInteger(TCustomIniFile *ini, const QString &section, const QString &ident, int def) {
    return ini ? ini->ReadInteger(section, ident, def) : def;
}

void IniWriteInteger(TCustomIniFile *ini, const QString &section, const QString &ident, int value) {
    if (ini)
        ini->WriteInteger(section, ident, value);
}

bool IniReadBool(TCustomIniFile *ini, const QString &section, const QString &ident, bool def) {
    return ini ? ini->ReadBool(section, ident, def) : def;
}

void IniWriteBool(TCustomIniFile *ini, const QString &section, const QString &ident, bool value) {
    if (ini)
        ini->WriteBool(section, ident, value);
}

void IniEraseSection(TCustomIniFile *ini, const QString &section) {
    if (ini)
        ini->EraseSection(section);
}

void IniDeleteKey(TCustomIniFile *ini, const QString &section, const QString &ident) {
    if (ini)
        ini->DeleteKey(section, ident);
}

QStringList IniReadSections(TCustomIniFile *ini) {
    return ini ? ini->ReadSections() : QStringList();
}
