/*
 * Builds the main window's menus and tool buttons, opens and tracks its child windows in the MDI
 * area, arranges those windows, and turns function keys and timer ticks into the same actions the
 * menus run. Every action carries an int "Tag" property: parameter and view menus use it as the
 * index into a registry of QPointer slots, and a view menu's own "Tag" holds the position of its
 * last chosen item so its tool button can repeat that choice. Each Show* method reads
 * CurrentIndex, so callers set it first, and goes through ShowRegistryWindow. That method reuses a
 * live window or makes one through a factory, frames it in TChildFrame, and appends an item for it
 * to the Window menu after the fixed entries. Closing a frame empties the window's registry slot,
 * and destroying the window removes its menu item.
 */
#include "shell/Main.h"

#include "controls/WindowPlacement.h"
#include "platform/DateTime.h"
#include "protocols/PackageWork.h"
#include "settings/Masters.h"
#include "shell/Aboutunit.h"
#include "shell/Formhelp.h"
#include "shell/SmallWindows.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Number of fixed entries in Menu_Window: five commands, a separator, "Закрыть все" and a
// separator. Actions at this position and after it are the per-window items that PlaceChildWindow
// appends.
constexpr int FirstWindowItem = 8;

// One row of a menu table. A null caption makes a separator. The tag becomes the action's "Tag"
// property, and the parameter and view menus read it as a registry index.
struct MenuItem {
    const char *name; // object name, empty for a separator or an unnamed item
    const char *caption;
    int tag;
    // Left empty, the action gets no shortcut.
    QKeySequence shortcut = {};
};

// Stored as an int in a view menu's "Registry" property. RegistryOf and ShowFromMenu switch on it,
// and any value but the last two falls to the graph registry.
enum RegistryKind { GraphRegistry, BaseParRegistry, TimeDiagramRegistry };

// A separator gets Tag -1, so the tag loops never match it and UpdateViewMenuChecks' range check
// leaves it alone.
QAction *AddItem(QMenu *menu, const MenuItem &item) {
    if (!item.caption) {
        QAction *separator = menu->addSeparator();
        separator->setProperty("Tag", -1);
        return separator;
    }
    QAction *action = menu->addAction(QString::fromUtf8(item.caption));
    // An empty name gives an empty object name. ItemByName cannot find such items, so the view
    // menus reach them only through their Tag.
    action->setObjectName(QLatin1String(item.name));
    action->setProperty("Tag", item.tag);
    if (!item.shortcut.isEmpty()) {
        // Shown in the menu; the keys themselves go through FormShortCut, so that they also reach
        // disabled items where the program wants that.
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}

// The menu's own "Tag" starts at 0: for a view menu it is the position of the last chosen item, so
// before any choice its tool button repeats the first item.
QMenu *NewMenu(QWidget *owner, const char *name, std::initializer_list<MenuItem> items) {
    auto *menu = new QMenu(owner);
    menu->setObjectName(QLatin1String(name));
    menu->setProperty("Tag", 0);
    for (const MenuItem &item : items)
        AddItem(menu, item);
    return menu;
}

// Finds the named descendant, then walks up its parents to the nearest QTabWidget and makes the
// page current there. Nothing happens if the window is null, the page is missing or no tab widget
// encloses it.
void ShowPage(QWidget *window, const QString &pageName) {
    if (!window)
        return;
    auto *page = window->findChild<QWidget *>(pageName);
    for (QWidget *parent = page ? page->parentWidget() : nullptr; parent; parent = parent->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
            tabs->setCurrentWidget(page);
            return;
        }
}

} // namespace

// findChild searches recursively, so it finds actions owned by the menus, which this form owns.
// BuildMenus and FormShortCut use the result without a null check, so every name they pass must be
// one built in this file.
QAction *TMainForm::ItemByName(const QString &name) const {
    return findChild<QAction *>(name);
}

// Creates the command menus, then connects their items, the control-bar toggles and the menu
// buttons. The connections look actions up by name, so they must come after the menus are built.
void TMainForm::BuildMenus() {
    Menu_Control = NewMenu(this, "Menu_Control",
                           {{"N_Scenar", "Сценарий", 0},
                            {"N_LoadConfig", "Загрузить конфигурацию", 0, Qt::Key_F3},
                            {"N_SaveConfig", "Сохранить конфигурацию", 0, Qt::CTRL | Qt::Key_F3},
                            {"", nullptr, -1},
                            {"N_Start", "Старт", 0},
                            {"N_Stop", "Пауза", 0},
                            {"N_Break", "Стоп", 0},
                            {"", nullptr, -1},
                            {"NSaveData", "Сохранение результатов", 0},
                            {"NPlayData", "Просмотр результатов", 0},
                            {"", nullptr, -1},
                            {"N_Exit", "Выход", 0, Qt::Key_F10}});
    // The pause item toggles, so it can show a held state as a check mark.
    ItemByName(QStringLiteral("N_Stop"))->setCheckable(true);
    // All tags here are 0 except "N_Masks", whose Tag 1 later makes N_MasksClick open the mask
    // editor in mode 1.
    Menu_Settings = NewMenu(this, "Menu_Settings",
                            {{"N_CommonCtrl", "Общие", 0, Qt::Key_F4},
                             {"N_Gen", "Генератор", 0, Qt::Key_F5},
                             {"N_Meter", "Измеритель", 0, Qt::Key_F6},
                             {"N_masterF", "Мастер частоты", 0, Qt::Key_F7},
                             {"N_masterL", "Мастер уровня", 0, Qt::Key_F8},
                             {"N_Mirvak", "Мирвак", 0, Qt::Key_F9},
                             {"N_Sync", "SYNC", 0},
                             {"", nullptr, -1},
                             {"N_Masks", "Редактор масок", 1},
                             {"N_Weight", "Редактор взвешивающей характеристики", 0}});
    // Tags are the CurrentIndex values for the parameter windows, not menu positions: "Шум" is
    // index 4, while "Sin" is index 0.
    Menu_Param = NewMenu(this, "Menu_Param",
                         {{"N_ParamNoise", "Шум: настройка параметров", 4},
                          {"N_ParamSin", "Sin: настройка параметров", 0},
                          {"N_ParamMtts", "МЧС: настройка параметров", 2},
                          {"N_ParamSin2", "Sin2: настройка параметров", 1},
                          {"N_ParamPrbs", "ПСС: настройка параметров", 3},
                          {"N_ParamMirvak", "Мирвак: настройка параметров", 5},
                          {"N_ParamSync", "SYNC: настройка параметров", 6}});
    Menu_Options = NewMenu(this, "Menu_Options",
                           {{"N_SaveOpt", "Сохранение", 0, Qt::CTRL | Qt::Key_F2},
                            {"N_AnyOpt", "Дополнительно", 0, Qt::SHIFT | Qt::Key_F2}});
    Menu_Window = NewMenu(this, "Menu_Window",
                          {{"NCascade", "Расположить каскадом", 0},
                           {"NTile", "Расположить черепицей", 0},
                           {"NArrange", "Упорядочить", 0},
                           {"NRollDn", "Свернуть все", 0},
                           {"NRollUp", "Расположить все", 0},
                           {"", nullptr, -1},
                           {"NClose", "Закрыть все", 0},
                           {"", nullptr, -1}});
    // NTile has no handler of its own; its submenu's two items do the tiling.
    auto *tile = NewMenu(this, "NTileMenu", {{"N_TileVert", "вертикально", 0}, {"N_TileHorz", "горизонтально", 0}});
    ItemByName(QStringLiteral("NTile"))->setMenu(tile);
    Menu_Help =
        NewMenu(this, "Menu_Help",
                {{"N_Help", "Содержание", 0, Qt::Key_F1}, {"N_Device", "О приборе", 0}, {"N_About", "О программе", 0}});
    // Each item toggles one bar's visibility; it pops up from ControlBar1's context menu.
    Menu_ControlBar = NewMenu(this, "Menu_ControlBar",
                              {{"N1", "Меню", 0},
                               {"N6", "Управление", 0},
                               {"N2", "Генератор", 0},
                               {"N3", "Измеритель", 0},
                               {"N4", "Индикация ошибок", 0}});

    // Items whose handlers take no argument. QAction::triggered's bool is dropped when it connects
    // to these member functions.
    const std::pair<const char *, void (TMainForm::*)()> plain[] = {
        {"N_Scenar", &TMainForm::N_ScenarClick},
        {"N_LoadConfig", &TMainForm::N_LoadConfigClick},
        {"N_SaveConfig", &TMainForm::N_SaveConfigClick},
        {"N_Exit", &TMainForm::Button_ExitClick},
        {"N_Help", &TMainForm::N_HelpClick},
        {"N_Device", &TMainForm::N_DeviceClick},
        {"N_About", &TMainForm::N_AboutClick},
        {"NCascade", &TMainForm::NCascadeClick},
        {"N_TileVert", &TMainForm::N_TileVertClick},
        {"N_TileHorz", &TMainForm::N_TileHorzClick},
        {"NArrange", &TMainForm::NArrangeClick},
        {"NRollDn", &TMainForm::NRollDnClick},
        {"NRollUp", &TMainForm::NRollUpClick},
        {"NClose", &TMainForm::NCloseClick},
    };
    for (const auto &[name, handler] : plain)
        connect(ItemByName(QLatin1String(name)), &QAction::triggered, this, handler);
    // Settings items hand over the action itself: N_GenClick picks a tab page by its object name,
    // and N_MasksClick reads its Tag.
    for (QAction *item : Menu_Settings->actions())
        if (!item->isSeparator())
            connect(item, &QAction::triggered, this, [this, item] {
                if (item->objectName() == QLatin1String("N_Masks") || item->objectName() == QLatin1String("N_Weight"))
                    N_MasksClick(item);
                else
                    N_GenClick(item);
            });
    // CurrentIndex must be set before ShowMeasParWindow, which reads it to pick the slot and the
    // factory index.
    for (QAction *item : Menu_Param->actions())
        connect(item, &QAction::triggered, this, [this, item] {
            CurrentIndex = item->property("Tag").toInt();
            ShowMeasParWindow();
        });
    for (QAction *item : Menu_Options->actions())
        connect(item, &QAction::triggered, this, [this, item] { N_Settings(item); });
    // QMenu::triggered fires for every action in the menu. The fixed entries already have their
    // own handlers, so only positions from FirstWindowItem onward, the per-window items, are
    // handled here.
    connect(Menu_Window, &QMenu::triggered, this, [this](QAction *item) {
        if (Menu_Window->actions().indexOf(item) >= FirstWindowItem)
            WindowMenuItemClick(item);
    });

    // Pairs each control-bar item with the widget it shows or hides.
    const std::pair<const char *, QWidget *> bands[] = {{"N1", ToolBar_Menu},
                                                        {"N6", PageControl1},
                                                        {"N2", ToolBar_SelfGen},
                                                        {"N3", ToolBar_SelfMeter},
                                                        {"N4", ToolBar_Error}};
    for (const auto &[name, band] : bands) {
        QAction *item = ItemByName(QLatin1String(name));
        item->setCheckable(true);
        // The connection's context is the bar itself, so the toggle stops when the bar is
        // destroyed.
        connect(item, &QAction::triggered, band, [band = band](bool on) { band->setVisible(on); });
    }
    // The check marks are refreshed from the bars each time the menu opens, so they follow bars
    // shown or hidden some other way. isHidden reports only a bar's own hidden flag, not that of
    // its parents.
    connect(Menu_ControlBar, &QMenu::aboutToShow, this, [this, bands] {
        for (const auto &[name, band] : bands)
            ItemByName(QLatin1String(name))->setChecked(!band->isHidden());
    });
    // Right-clicking the control bar pops this menu at the click point, mapped from the bar's
    // coordinates to the screen.
    ControlBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ControlBar1, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { Menu_ControlBar->popup(ControlBar1->mapToGlobal(at)); });

    // One tool button per command menu on ToolBar_Menu. InstantPopup opens the menu on press, so
    // the buttons have no click action of their own.
    const std::pair<const char *, QMenu *> menuButtons[] = {{"Управление", Menu_Control}, {"Настройки", Menu_Settings},
                                                            {"Сигналы", Menu_Param},      {"Опции", Menu_Options},
                                                            {"Окна", Menu_Window},        {"Помощь", Menu_Help}};
    for (const auto &[caption, menu] : menuButtons) {
        auto *button = new QToolButton(ToolBar_Menu);
        button->setText(QString::fromUtf8(caption));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        ToolBar_Menu->addWidget(button);
    }
}

// View menu items have no names; each Tag is both the registry slot index and the CurrentIndex
// handed to the Show* method. Tags need not follow the menu order: in Menu_Spectr, position 3
// carries tag 16.
void TMainForm::BuildViewMenus() {
    Menu_Result = NewMenu(this, "Menu_Result",
                          {{"", "Результаты измерений", 0}, {"", "Результаты измерений от удаленного R-9", 1}});
    Menu_Spectr = NewMenu(this, "Menu_Spectr",
                          {{"", "Осциллограмма, В", 0},
                           {"", "Сел.уровни, дБм0", 1},
                           {"", "Сел.взв.уровни, дБм0", 2},
                           {"", "Фазограмма(сел), дБм0", 16},
                           {"", "Фазограмма(взв), дБм0", 17},
                           {"", "Фазограмма(сел),В", 37},
                           {"", "Фазограмма(взв),В", 38},
                           {"", "SIN: АЧХ, дБ", 18},
                           {"", "SIN: АХ, дБ", 19}});
    Menu_Rnd =
        NewMenu(this, "Menu_Rnd", {{"", "Рефлектограмма, дБ", 3}, {"", "Рефлектограмма, %", 4}, {"", "АЧХ, дБ", 20}});
    Menu_MTTS = NewMenu(this, "Menu_MTTS",
                        {{"", "АЧХ, дБ", 5},
                         {"", "ГВП, мкс", 6},
                         {"", "С/Ш, дБ", 7},
                         {"", "бит", 12},
                         {"", nullptr, -1},
                         {"", "R, Ом", 14},
                         {"", "X, Ом", 15},
                         {"", "Z, Ом", 8},
                         {"", "Ф, град", 10},
                         {"", "Кнс, %", 9},
                         {"", "Aнс, дБ", 11},
                         {"", "С, нФ", 13}});
    Menu_SST = NewMenu(this, "Menu_SST",
                       {{"", "Селективно, дБм0", 21},
                        {"", "Селективно взв.,дБм0", 22},
                        {"", "АЧХ, дБ", 23},
                        {"", nullptr, -1},
                        {"", "R, Ом", 24},
                        {"", "X, Ом", 25},
                        {"", "Z, Ом", 26},
                        {"", "Ф, град", 27},
                        {"", "Кнс, %", 29},
                        {"", "Aнс, дБ", 28},
                        {"", "С, нФ", 30},
                        {"", "L, мкГн", 31},
                        {"", nullptr, -1},
                        {"", "a(f),дБ/км по ХХ-КЗ", 32},
                        {"", "b(f),рад/км по ХХ-КЗ", 33},
                        {"", "v(f),м/мкс по ХХ-КЗ", 34},
                        {"", "Zв(f),Ом по ХХ-КЗ", 35},
                        {"", "Ф(f),град по ХХ-КЗ", 36}});
    Menu_TimeDiag = NewMenu(this, "Menu_TimeDiag",
                            {{"", "дБ", 0},
                             {"", "дБм0", 1},
                             {"", "%", 2},
                             {"", "Гц", 3},
                             {"", "кГц", 4},
                             {"", "события", 5},
                             {"", "Ом", 6},
                             {"", "град", 7},
                             {"", "мкс", 8},
                             {"", "нФ", 9},
                             {"", "кбит/с", 10},
                             {"", "бит", 11},
                             {"", "В", 12}});
    // Each view menu with its tool button and the registry its tags index.
    const std::tuple<QMenu *, QToolButton *, RegistryKind> views[] = {
        {Menu_Result, Button_Result, BaseParRegistry}, {Menu_Spectr, Button_Spectr, GraphRegistry},
        {Menu_Rnd, Button_Reflect, GraphRegistry},     {Menu_MTTS, Button_MTTS, GraphRegistry},
        {Menu_SST, Button_SST, GraphRegistry},         {Menu_TimeDiag, Button_TimeDiag, TimeDiagramRegistry}};
    for (const auto &[menu, button, registry] : views) {
        menu->setProperty("Registry", int(registry));
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setCheckable(true);
        button->setMenu(menu);
        // A menu click opens or raises the window; opening the menu refreshes the checks; a click
        // on the button part repeats the last choice.
        connect(menu, &QMenu::triggered, this, [this, menu = menu](QAction *item) { ShowFromMenu(item, menu); });
        connect(menu, &QMenu::aboutToShow, this, [this, menu = menu] { UpdateViewMenuChecks(menu); });
        connect(button, &QToolButton::clicked, this, [this, menu = menu] { MenuButton_Click(menu); });
    }
}

namespace {

// Picks the registry span named by the menu's "Registry" property. A menu without the property
// reads 0 from toInt and so gets GraphWindows, as does any unknown value.
std::span<QPointer<QWidget>> RegistryOf(const QMenu *menu) {
    switch (menu->property("Registry").toInt()) {
    case BaseParRegistry:
        return BaseParWindows;
    case TimeDiagramRegistry:
        return TimeDiagramWindows;
    default:
        return GraphWindows;
    }
}

} // namespace

// Checks each item whose Tag indexes a slot holding a live window and unchecks it otherwise.
// QPointer turns null when a window is destroyed, and TChildFrame empties the slot on close. Tags
// outside the span, such as a separator's -1, leave the item as it is.
void TMainForm::UpdateViewMenuChecks(QMenu *menu) {
    const std::span<QPointer<QWidget>> registry = RegistryOf(menu);
    for (QAction *item : menu->actions()) {
        const int tag = item->property("Tag").toInt();
        if (tag >= 0 && tag < int(registry.size()))
            item->setChecked(!registry[std::size_t(tag)].isNull());
    }
}

// Sets CurrentIndex from the item's Tag, raises the window already in that slot or has the
// matching Show* method make one, then refreshes the checks. Triggering a checkable action flips
// its check, so a click on the item of an open window would otherwise show it unchecked.
void TMainForm::ShowFromMenu(QAction *item, QMenu *menu) {
    CurrentIndex = item->property("Tag").toInt();
    const std::span<QPointer<QWidget>> registry = RegistryOf(menu);
    QWidget *existing =
        CurrentIndex >= 0 && CurrentIndex < int(registry.size()) ? registry[std::size_t(CurrentIndex)].data() : nullptr;
    if (existing) {
        BringUp(existing);
    } else {
        switch (menu->property("Registry").toInt()) {
        case BaseParRegistry:
            ShowBaseParWindow();
            break;
        case TimeDiagramRegistry:
            ShowTimeDiagramWindow();
            break;
        default:
            ShowGraphWindow();
        }
    }
    UpdateViewMenuChecks(menu);
    // Stores the item's position, not its Tag: choosing "Фазограмма(сел), дБм0" (tag 16, fourth
    // item) stores 3.
    menu->setProperty("Tag", int(menu->actions().indexOf(item)));
}

// Repeats the menu's last choice through ShowFromMenu. A stored position that is out of range or
// lands on a separator does nothing.
void TMainForm::MenuButton_Click(QMenu *menu) {
    const QList<QAction *> items = menu->actions();
    const int last = menu->property("Tag").toInt();
    if (last >= 0 && last < items.size() && !items[last]->isSeparator())
        ShowFromMenu(items[last], menu);
}

// Checks the first non-separator item whose Tag equals CurrentIndex and makes it the one the tool
// button repeats. Other items keep their checks. Returns false, changing nothing, when no item has
// that tag.
bool TMainForm::MenuSetCheck(QMenu *menu) {
    const QList<QAction *> items = menu->actions();
    for (int i = 0; i < items.size(); ++i)
        if (!items[i]->isSeparator() && items[i]->property("Tag").toInt() == CurrentIndex) {
            items[i]->setCheckable(true);
            items[i]->setChecked(true);
            menu->setProperty("Tag", i);
            return true;
        }
    return false;
}

namespace {

// The frame of a child window of the area, closed and deleted with it. It also goes with a window that was
// closed or deleted by itself rather than through its frame, which would leave an empty frame behind; the
// frame's own destructor lets go of the window before Qt's deletes the window as the frame's child.
class TChildFrame : public QMdiSubWindow {
public:
    explicit TChildFrame(QWidget *window) {
        // Closing the frame deletes it, and the window inside goes with it as its child.
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(window);
        // deleteLater rather than delete, since destroyed is emitted while the window is still
        // being torn down.
        windowGone_ = connect(window, &QObject::destroyed, this, &QObject::deleteLater);
    }
    ~TChildFrame() override { disconnect(windowGone_); }
    TChildFrame(const TChildFrame &) = delete;
    TChildFrame &operator=(const TChildFrame &) = delete;

protected:
    // A closed window is gone for whoever looks it up, though it is deleted only once the handler that closed
    // it has returned: its registry slot is emptied now, so that nobody is handed a window that is going.
    void closeEvent(QCloseEvent *event) override {
        // The base class passes the close on to the window. If the window refuses, the event stays
        // ignored and the slot keeps it.
        QMdiSubWindow::closeEvent(event);
        if (!event->isAccepted())
            return;
        // The slot is found from the window's tag and emptied only while it still holds this
        // window, so a newer window in the same slot is left alone.
        QPointer<QWidget> *slot = WindowSlotByTag(WindowTag(widget()));
        if (slot && *slot == widget())
            *slot = nullptr;
    }

private:
    // Kept so that the destructor can drop exactly this connection.
    QMetaObject::Connection windowGone_;
};

} // namespace

// Walks up from the window itself to the nearest QMdiSubWindow. Returns null for a window that is
// not inside one.
QMdiSubWindow *TMainForm::SubWindowOf(QWidget *window) const {
    for (QWidget *w = window; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}

// The content widgets of all frames in creation order; a frame left without a widget is skipped.
QList<QWidget *> TMainForm::MdiChildren() const {
    QList<QWidget *> children;
    for (QMdiSubWindow *sub : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget())
            children << sub->widget();
    return children;
}

void TMainForm::BringUp(QWidget *window) {
    BringFormToFront(window);
}

// Runs work with QMdiArea's maximise-on-activation turned off, then restores the previous setting.
// Otherwise a window activated after a maximised one would itself be maximised.
void TMainForm::KeepingChildStates(const std::function<void()> &work) {
    const bool kept = MdiArea->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    MdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    work();
    MdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, kept);
}

// Returns the live window in slot after raising it. Otherwise it builds one with factory(index),
// records it in slot, tags it, frames it and sizes the frame. Returns null when there is no
// factory or the factory gives null; the slot stays empty then.
QWidget *TMainForm::ShowRegistryWindow(QPointer<QWidget> &slot, const WindowFactory &factory, int index, int tag) {
    if (slot) {
        BringUp(slot);
        return slot;
    }
    if (!factory)
        return nullptr;
    QWidget *window = factory(index);
    if (!window)
        return nullptr;
    slot = window;
    SetWindowTag(window, tag);
    QMdiSubWindow *sub = PlaceChildWindow(window, tag);
    // A window without a stored placement opens at a size that shows its contents, at least the size it gave
    // itself and half the client area, and within the client area once that is shown; a stored placement,
    // restored when the window is shown, replaces it.
    QSize size = sub->sizeHint().expandedTo(MdiArea->size() / 2);
    // For a window that set its own size, that size plus the frame's margins (frame hint minus
    // window hint) also counts: 640×480 with margins of 8×30 gives 648×510.
    if (window->testAttribute(Qt::WA_Resized))
        size = size.expandedTo(window->size() + sub->sizeHint() - window->sizeHint());
    // Against a 600×500 viewport, 648×510 is cut to 600×500.
    if (MdiArea->isVisible())
        size = size.boundedTo(MdiArea->viewport()->size());
    sub->resize(size);
    BringFormToFront(window);
    return window;
}

// Each kind adds its own tag base to the index, so windows of different registries get different
// tags in the one tag space used by the Window menu and WindowByTag.
QWidget *TMainForm::ShowGraphWindow() {
    if (CurrentIndex < 0 || CurrentIndex >= GraphWindowCount)
        return nullptr;
    return ShowRegistryWindow(GraphWindows[std::size_t(CurrentIndex)], WindowFactories.Graph, CurrentIndex,
                              GraphTagBase + CurrentIndex);
}

QWidget *TMainForm::ShowMeasParWindow() {
    if (CurrentIndex < 0 || CurrentIndex >= MeasParWindowCount)
        return nullptr;
    return ShowRegistryWindow(MeasParWindows[std::size_t(CurrentIndex)], WindowFactories.MeasPar, CurrentIndex,
                              MeasParTagBase + CurrentIndex);
}

QWidget *TMainForm::ShowBaseParWindow() {
    if (CurrentIndex < 0 || CurrentIndex >= BaseParWindowCount)
        return nullptr;
    return ShowRegistryWindow(BaseParWindows[std::size_t(CurrentIndex)], WindowFactories.BasePar, CurrentIndex,
                              BaseParTagBase + CurrentIndex);
}

QWidget *TMainForm::ShowTimeDiagramWindow() {
    if (CurrentIndex < 0 || CurrentIndex >= TimeDiagramWindowCount)
        return nullptr;
    return ShowRegistryWindow(TimeDiagramWindows[std::size_t(CurrentIndex)], WindowFactories.TimeDiagram, CurrentIndex,
                              TimeDiagramTagBase + CurrentIndex);
}

// The text is refreshed after every call, whether the window was raised, newly made or not made at
// all.
QWidget *TMainForm::ShowTextMessageWindow() {
    QWidget *window = ShowRegistryWindow(Form_Txt, WindowFactories.Txt, 0, TxtTag);
    RefreshTextWindow();
    return window;
}

// The per-window items only; the fixed entries come first.
QList<QAction *> TMainForm::WindowMenuItems() const {
    return Menu_Window->actions().mid(FirstWindowItem);
}

// Frames the window in a TChildFrame inside the area and appends a Window-menu item with its title
// and tag.
QMdiSubWindow *TMainForm::PlaceChildWindow(QWidget *window, int tag) {
    QMdiSubWindow *sub = MdiArea->addSubWindow(new TChildFrame(window));
    QAction *item = Menu_Window->addAction(window->windowTitle());
    item->setProperty("Tag", tag);
    // The item goes with its window; bound to the menu, so that nothing runs once the menu is gone.
    connect(window, &QObject::destroyed, Menu_Window, [item = QPointer<QAction>(item)] { delete item.data(); });
    return sub;
}

// Removes and deletes the first per-window item carrying the window's tag; nothing happens if none
// does.
void TMainForm::RemoveWindowMenuItem(QWidget *window) {
    const int tag = WindowTag(window);
    for (QAction *item : WindowMenuItems())
        if (item->property("Tag").toInt() == tag) {
            Menu_Window->removeAction(item);
            delete item;
            return;
        }
}

// Retitles every per-window item carrying the window's tag.
void TMainForm::UpdateWindowMenuCaption(QWidget *window) {
    const int tag = WindowTag(window);
    for (QAction *item : WindowMenuItems())
        if (item->property("Tag").toInt() == tag)
            item->setText(window->windowTitle());
}

// Raises the window with the item's tag; nothing happens if WindowByTag finds none.
void TMainForm::WindowMenuItemClick(QAction *item) {
    if (QWidget *window = WindowByTag(item->property("Tag").toInt()))
        BringUp(window);
}

// Opens or raises the device settings window, then shows the tab page mapped from the sender's
// object name. A null sender or an unmapped name, such as "N_CommonCtrl" (F4), gets
// "TabSheet_Common"; "N_Meter" gets "TabSheet_Meter".
void TMainForm::N_GenClick(QObject *sender) {
    QWidget *window = ShowRegistryWindow(Form_SetDev, WindowFactories.SetDev, 0, SetDevTag);
    const QString name = sender ? sender->objectName() : QString();
    const std::pair<const char *, const char *> pages[] = {
        {"N_Gen", "TabSheet_Gen"},           {"Button_Gen", "TabSheet_Gen"},
        {"N_Meter", "TabSheet_Meter"},       {"N_masterF", "TabSheet_MasterFreq"},
        {"N_masterL", "TabSheet_MasterLev"}, {"N_Mirvak", "TabSheet_Mirvak"},
        {"N_Sync", "TabSheet_Sync"}};
    QString page = QStringLiteral("TabSheet_Common");
    for (const auto &[item, sheet] : pages)
        if (name == QLatin1String(item))
            page = QLatin1String(sheet);
    ShowPage(window, page);
}

void TMainForm::N_MasksClick(QObject *sender) {
    // N_Masks (Tag 1) gives mode 1; N_Weight (Tag 0) and a null sender give 0. The mode reaches
    // the factory only when the editor is made; an open editor is just raised.
    const int maskMode = sender && sender->property("Tag").toInt() != 0 ? 1 : 0;
    ShowRegistryWindow(Form_MaskEdit, WindowFactories.MaskEdit, maskMode, MaskEditTag);
}

void TMainForm::N_Settings(QObject *sender) {
    QWidget *window = ShowRegistryWindow(Form_Settings, WindowFactories.Settings, 0, SettingsTag);
    // Only "N_SaveOpt" selects the save-options page; any other sender, null included, selects
    // "TabSheet_AnyOpt".
    const bool saveOptions = sender && sender->objectName() == QLatin1String("N_SaveOpt");
    ShowPage(window, saveOptions ? QStringLiteral("TabSheet_SaveOpt") : QStringLiteral("TabSheet_AnyOpt"));
}

void TMainForm::N_ScenarClick() {
    ShowRegistryWindow(Form_Scenario, WindowFactories.Scenario, 0, ScenarioTag);
}

void TMainForm::Button_PowerClick() {
    ShowRegistryWindow(Form_Power, WindowFactories.Power, 0, PowerTag);
}

// The help window is made once, owned by this form and shown outside the MDI area and the
// registries.
void TMainForm::N_HelpClick() {
    if (!Form_Help)
        Form_Help = new TForm_Help(this);
    Form_Help->show();
    Form_Help->raise();
}

void TMainForm::TlB_TechClick() {
    // The technical window is made only when a Tech factory exists, then shown as its own window
    // rather than placed in the area.
    if (!Form_Tech && WindowFactories.Tech)
        Form_Tech = WindowFactories.Tech(0);
    if (Form_Tech) {
        Form_Tech->show();
        Form_Tech->raise();
    }
}

void TMainForm::N_AboutClick() {
    if (!AboutForm)
        AboutForm =
            new TAboutForm(ProgramVersionWord, TextToDate(QString::fromLatin1(ProgramBuildDateText)).value_or(0), this);
    // exec runs the dialog modally and returns only when it closes.
    AboutForm->exec();
}

void TMainForm::N_DeviceClick() {
    if (!DeviceForm && WindowFactories.Device)
        DeviceForm = WindowFactories.Device(0);
    if (DeviceForm) {
        // Application-modal, yet show returns at once; input to the other windows is blocked until
        // the device window closes.
        DeviceForm->setWindowModality(Qt::ApplicationModal);
        DeviceForm->show();
    }
}

namespace {

// The windows that cascading and tiling place: those shown and not minimised, a maximised one restored.
QList<QMdiSubWindow *> WindowsToArrange(const QMdiArea &area, QMdiArea::WindowOrder order) {
    QList<QMdiSubWindow *> subs;
    for (QMdiSubWindow *sub : area.subWindowList(order))
        if (sub->isVisible() && !sub->isMinimized()) {
            if (sub->isMaximized())
                sub->showNormal();
            subs << sub;
        }
    return subs;
}

// A window's caption, and with it its title buttons, stays inside the client area: one that reaches past
// the right edge is narrowed to the room there, no narrower than its contents allow, and moved in as far as
// it still sticks out; a caption below the bottom edge comes up into sight.
void KeepCaptionInArea(QMdiSubWindow *sub, const QRect &area) {
    if (sub->x() + sub->width() > area.width()) {
        // Example: in an 800-wide area, a 400-wide window at x 600 sticks out; it becomes
        // max(least, 800 − 600) = 200 wide if its minimum allows that.
        const int least = std::max(sub->minimumWidth(), sub->minimumSizeHint().width());
        sub->resize(std::max(least, area.width() - std::max(0, sub->x())), sub->height());
    }
    // The caption's height is the top of the content widget inside the frame; a frame without a
    // widget counts as 0.
    const int caption = sub->widget() ? sub->widget()->geometry().top() : 0;
    const int left = std::clamp(sub->x(), 0, std::max(0, area.width() - sub->width()));
    // The top is held at least one caption height above the bottom, so the caption shows: with a
    // height of 500 and a caption of 25, y 520 becomes 475.
    const int top = std::clamp(sub->y(), 0, std::max(0, area.height() - caption));
    if (QPoint(left, top) != sub->pos())
        sub->move(left, top);
}

} // namespace

// Every window keeps its own size and lies one caption lower and further right than the one beneath it,
// in the order they are stacked, so that no window covers the caption of one beneath it: each caption can
// be seen and clicked, and the window on top stays on top. Windows too many for the client area's height
// come closer together; the captions' left ends stay uncovered then. Windows too wide for the room right of
// their places come closer together across, so that their title buttons stay inside the area.
void TMainForm::NCascadeClick() {
    const QList<QMdiSubWindow *> subs = WindowsToArrange(*MdiArea, QMdiArea::StackingOrder);
    if (subs.isEmpty())
        return;
    // The tallest caption sets the step, starting from 1 so a step is never 0. A frame without a
    // widget uses the style's title bar height instead.
    int caption = 1;
    for (const QMdiSubWindow *sub : subs)
        caption = std::max(caption, sub->widget() ? sub->widget()->geometry().top()
                                                  : sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    const QRect area = MdiArea->viewport()->rect();
    const int last = int(subs.size()) - 1;
    // The vertical step fits every caption into the height, at most one caption and at least 1.
    // With a height of 600 and a caption of 30, five windows step 30; thirty windows step (600 −
    // 60) / 29 = 18.
    const int down = last == 0 ? caption : std::clamp((area.height() - 2 * caption) / last, 1, caption);
    int across = caption;
    // Window i must end inside the width after i steps: in an 800-wide area a 500-wide third
    // window limits the step to (800 − 500) / 3 = 100.
    for (int i = 1; i <= last; ++i)
        across = std::min(across, (area.width() - subs[i]->width()) / i);
    across = std::max(across, 1);
    for (int i = 0; i <= last; ++i) {
        subs[i]->move(i * across, i * down);
        KeepCaptionInArea(subs[i], area);
        // The list runs from bottom to top, so raising each in turn keeps the stacking order and
        // leaves the top window on top.
        subs[i]->raise();
    }
}

void TMainForm::N_TileVertClick() {
    TileSubWindows(Qt::Vertical);
}

void TMainForm::N_TileHorzClick() {
    TileSubWindows(Qt::Horizontal);
}

// Vertical tiling puts the windows side by side in columns, each as tall as its share of the column;
// horizontal tiling stacks them in rows. With more than three windows they form a grid. Windows keep to
// the client area: one whose minimum size is larger overlaps its neighbours, and the main window keeps
// its size.
void TMainForm::TileSubWindows(Qt::Orientation orientation) {
    const QList<QMdiSubWindow *> subs = WindowsToArrange(*MdiArea, QMdiArea::CreationOrder);
    const int n = int(subs.size());
    if (n == 0)
        return;
    const QRect area = MdiArea->viewport()->rect();
    const bool vertical = orientation == Qt::Vertical;
    // One line for one window and two lines for two or three windows; beyond that, ceil(sqrt(n))
    // lines: 5 windows give 3, 10 give 4.
    const int lines = n <= 3 ? std::min(n, 2) : int(std::ceil(std::sqrt(double(n))));
    const int across = vertical ? area.width() : area.height();
    const int along = vertical ? area.height() : area.width();
    int index = 0;
    for (int line = 0; line < lines; ++line) {
        // The last lines take one window more when the count does not divide.
        const int count = n / lines + (line >= lines - n % lines ? 1 : 0);
        // Integer division shares the room without gaps, the last cell reaching the edge: 1000
        // across in 3 lines gives 0–333, 333–666 and 666–1000.
        const int from = across * line / lines;
        const int to = across * (line + 1) / lines;
        for (int k = 0; k < count; ++k, ++index) {
            const int start = along * k / count;
            const int end = along * (k + 1) / count;
            // Vertical tiling makes the lines columns across the width, with cells down the
            // height; horizontal tiling swaps the axes.
            const QRect cell = vertical ? QRect(from, start, to - from, end - start)
                                        : QRect(start, from, end - start, to - from);
            subs[index]->setGeometry(cell);
            KeepCaptionInArea(subs[index], area);
        }
    }
}

void TMainForm::NArrangeClick() {
    // A maximised child would cover the others and the icons: it goes back to its normal place first.
    for (QMdiSubWindow *sub : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->isMaximized())
            sub->showNormal();
    // The icons line up along the bottom, in rows upwards where one row does not hold them.
    const QRect area = MdiArea->viewport()->rect();
    int left = 0;
    int bottom = area.height();
    for (QMdiSubWindow *sub : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->isMinimized()) {
            // A new row starts only for an icon that is not first in its row and would pass the
            // right edge; the row moves up by that icon's height.
            if (left > 0 && left + sub->width() > area.width()) {
                left = 0;
                bottom -= sub->height();
            }
            // Clamped at 0, so rows that run out of height stay at the top instead of leaving the
            // area.
            sub->move(left, std::max(0, bottom - sub->height()));
            left += sub->width();
        } else {
            // Windows that are not minimised keep their places and only get their captions back
            // into the area.
            KeepCaptionInArea(sub, area);
        }
}

void TMainForm::NRollDnClick() {
    // Every other window is minimised first and the active one last.
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    for (QMdiSubWindow *sub : MdiArea->subWindowList())
        if (sub != active)
            sub->showMinimized();
    if (active)
        active->showMinimized();
}

void TMainForm::NRollUpClick() {
    for (QMdiSubWindow *sub : MdiArea->subWindowList()) {
        // Every window, minimised or maximised, returns to its normal geometry and then gets its
        // caption back into the area.
        sub->showNormal();
        KeepCaptionInArea(sub, MdiArea->viewport()->rect());
    }
}

// Each window keeps the state it had for its placement store: the one that becomes active as another
// closes does not take over a maximised state.
void TMainForm::NCloseClick() {
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
    KeepingChildStates([&subs] {
        // Closes the newest window first. A window that refuses stays open. The list holds its own
        // pointers, and closed frames are deleted only later, so the loop never touches a deleted
        // frame.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            (*it)->close();
    });
}

// Returns true when the key was handled, so the event stops there.
bool TMainForm::FormShortCut(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_F1:
        N_HelpClick();
        return true;
    case Qt::Key_F2:
        // F2 acts only with Ctrl or Shift, and Ctrl wins when both are held.
        if (ctrl || shift)
            N_Settings(ItemByName(ctrl ? QStringLiteral("N_SaveOpt") : QStringLiteral("N_AnyOpt")));
        return ctrl || shift;
    case Qt::Key_F3:
        // Both keys obey the locks of their menu items (a scenario run locks the load).
        if (!ctrl) {
            if (ItemByName(QStringLiteral("N_LoadConfig"))->isEnabled())
                N_LoadConfigClick();
        } else if (ItemByName(QStringLiteral("N_SaveConfig"))->isEnabled())
            N_SaveConfigClick();
        // F3 is taken even when the item is disabled and nothing runs.
        return true;
    case Qt::Key_F10:
        // F10 closes the main window directly rather than through the exit item's handler.
        close();
        return true;
    default:
        break;
    }
    const char *settingsItems[] = {"N_CommonCtrl", "N_Gen", "N_Meter", "N_masterF", "N_masterL", "N_Mirvak"};
    // Relies on F4 to F9 having consecutive key codes: F4 opens "N_CommonCtrl", F5 "N_Gen", and so
    // on up to F9 "N_Mirvak". Modifiers are not checked here.
    if (key >= Qt::Key_F4 && key <= Qt::Key_F9) {
        N_GenClick(ItemByName(QLatin1String(settingsItems[key - Qt::Key_F4])));
        return true;
    }
    return false;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    // Events of the LB1 list and its viewport are handled here and never reach FormShortCut.
    if (LB1 && (watched == LB1 || watched == LB1->viewport())) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Return, Enter and Escape all hand the current row to ChooseLater, and the key
                // goes no further.
                ChooseLater(LB1->currentRow());
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // A right-button release sets the countdown to 1 and runs one tick at once.
            ListCloseCountdown = 1;
            ListCloseTick();
            return true;
        }
        if (event->type() == QEvent::MouseMove && ActiveListPanel == 2) {
            // At least 1, since sizeHintForRow gives -1 for a list without rows.
            const int itemHeight = std::max(1, LB1->sizeHintForRow(0));
            const int index = std::clamp(
                int(std::trunc(static_cast<QMouseEvent *>(event)->position().y() / itemHeight + 0.5)), 0, 12);
            LB1->setToolTip(ConnectionTypeHintList.value(index));
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only key presses aimed at widgets inside this main window go to FormShortCut.
        if (widget && widget->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (FormShortCut(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::Timer_masterTimer() {
    // The timers hold a step while the user is asked (run time).
    if (Button_Start->isEnabled())
        return;
    // The frequency master is checked first, so the level master steps only while the frequency
    // master's State is not positive. The timer that fired is passed on.
    if (DeviceSettings->MasterF.State > 0)
        MasterFreqStep(sender());
    else if (DeviceSettings->MasterL.State > 0)
        MasterLevStep(sender());
}

void TMainForm::PackWork_TimerTimer() {
    // The timer holds the poll while the user is asked (run time): the mailbox's command waits for the answer.
    if (PackageWork)
        PackageWork->PollCommandFile();
}
