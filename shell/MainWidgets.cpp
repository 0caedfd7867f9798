#include "shell/Main.h"

#include "controls/BandPlacement.h"
#include "platform/RunTimer.h"
#include "platform/StringTable.h"
#include "settings/masters/MasterTimers.h"
#include "shell/MainImages.h"
#include "shell/StatusBar2.h"
#include "shell/SummaryButton.h"

#include <QEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

QToolBar *NewBand(QWidget *parent, const char *name) {
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

// Calls `fit` whenever the widget gets an event of one of `types`: a band whose layout asks for another size
// (a caption, an icon or a counter's digits that changed, a button shown or hidden), a band shown or
// hidden, the bar resized with the window.
class BandWatch : public QObject {
public:
    BandWatch(QWidget *widget, std::initializer_list<QEvent::Type> types, std::function<void()> fit)
        : QObject(widget), types_(types), fit_(std::move(fit)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        if (std::find(types_.begin(), types_.end(), event->type()) != types_.end())
            fit_();
        return false;
    }

private:
    std::vector<QEvent::Type> types_;
    std::function<void()> fit_;
};

template <typename Timer = QTimer> Timer *NewTimer(QObject *parent, const char *name, int interval) {
    auto *timer = new Timer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

} // namespace

QToolButton *AddButton(QToolBar *bar, const char *name, const QString &text, const QString &hint) {
    return AddButton(bar, new QToolButton(bar), name, text, hint);
}

QToolButton *AddButton(QToolBar *bar, QToolButton *button, const char *name, const QString &text,
                       const QString &hint) {
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

void TMainForm::BuildControls() {
    ImageLists = BuildMainImages();
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildControlBar();
    layout->addWidget(ControlBar1);
    Splitter1 = new QSplitter(Qt::Horizontal, client);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Memo1 = new QPlainTextEdit(Splitter1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    MdiArea = new QMdiArea(Splitter1);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(QColor(128, 128, 128));
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(MdiArea);
    Splitter1->setStretchFactor(1, 1);
    layout->addWidget(Splitter1, 1);
    BuildStatusBar();
    layout->addWidget(StatusBar2);
    setCentralWidget(client);
    BuildMenus();
    BuildViewMenus();
    BuildTimers();
    PlaceBands();
    WatchBandContents();
    resize(1024, 700);
}

void TMainForm::BuildControlBar() {
    ControlBar1 = new QWidget(this);
    ControlBar1->setObjectName(QStringLiteral("ControlBar1"));
    ControlBar1->setAutoFillBackground(true);

    ToolBar_Menu = NewBand(ControlBar1, "ToolBar_Menu");
    ToolBar_SelfGen = NewBand(ControlBar1, "ToolBar_SelfGen");
    ToolButton1 = AddButton(ToolBar_SelfGen, new TSummaryButton(ToolBar_SelfGen), "ToolButton1",
                            QStringLiteral("Генератор"));
    ToolButton1->setCheckable(true);
    ToolButton1->setChecked(true);
    Button_Gen = AddButton(ToolBar_SelfGen, "Button_Gen", QStringLiteral("Г"), QStringLiteral("Генератор"));
    ToolBar_SelfMeter = NewBand(ControlBar1, "ToolBar_SelfMeter");
    ToolButton20 = AddButton(ToolBar_SelfMeter, new TSummaryButton(ToolBar_SelfMeter), "ToolButton20",
                             QStringLiteral("Измеритель"));
    ToolButton20->setCheckable(true);
    ToolButton20->setChecked(true);
    ToolBar_Error = NewBand(ControlBar1, "ToolBar_Error");
    Button_Power = AddButton(ToolBar_Error, "Button_Power", QStringLiteral("Питание"));
    TlB_Tech = AddButton(ToolBar_Error, "TlB_Tech", QStringLiteral("Сервис"));
    BuildPages();
    Button_Gen->setToolButtonStyle(Qt::ToolButtonIconOnly);
    BindImageList(Button_Gen, ImageLists.ImageList_Gen);
    Button_Gen->setProperty("ImageIndex", 0);
    Button_Power->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BindImageList(Button_Power, ImageLists.ImageList_Buttons);
    // Pressing a summary button never releases it.
    for (QToolButton *summary : {ToolButton1, ToolButton20})
        connect(summary, &QToolButton::toggled, summary, [summary] { summary->setChecked(true); });
    connect(Button_Power, &QToolButton::clicked, this, &TMainForm::Button_PowerClick);
    connect(TlB_Tech, &QToolButton::clicked, this, &TMainForm::TlB_TechClick);
    connect(Button_Gen, &QToolButton::clicked, this, [this] { N_GenClick(Button_Gen); });
}

void TMainForm::BuildPages() {
    PageControl1 = new QTabWidget(ControlBar1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    struct Page {
        const char *sheet;
        const char *bar;
        const char *caption;
        QToolBar **target;
    };
    const Page pages[] = {
        {"TabSheet_Start", "ToolBar_Start", "Старт/Стоп", &ToolBar_Start},
        {"TabSheet_FormView", "ToolBar_FormView", "Формы представления", &ToolBar_FormView},
        {"TabSheet_Scale", "ToolBar_Scale", "Масштабирование", &ToolBar_Scale},
        {"TabSheet_Cursor", "ToolBar_Cursor", "Курсоры", &ToolBar_Cursor},
    };
    for (const Page &page : pages) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QLatin1String(page.sheet));
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        *page.target = NewBand(sheet, page.bar);
        layout->addWidget(*page.target);
        PageControl1->addTab(sheet, QString::fromUtf8(page.caption));
    }
    Button_Start = AddButton(ToolBar_Start, "Button_Start", QStringLiteral("Старт"));
    Button_Stop = AddButton(ToolBar_Start, "Button_Stop", QStringLiteral("Пауза"));
    Button_Stop->setCheckable(true);
    for (QToolButton *button : {Button_Start, Button_Stop}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        BindImageList(button, ImageLists.ImageList_StartStop);
    }
    Button_Break = AddButton(ToolBar_Start, "Button_Break", QStringLiteral("Стоп"));
    Button_SaveData =
        AddButton(ToolBar_Start, "Button_SaveData", QStringLiteral("Запись"), QStringLiteral("Сохранение результатов"));
    Button_PlayData =
        AddButton(ToolBar_Start, "Button_PlayData", QStringLiteral("Просмотр"), QStringLiteral("Просмотр результатов"));
    Button_Exit = AddButton(ToolBar_Start, "Button_Exit", QStringLiteral("Выход"));
    connect(Button_Exit, &QToolButton::clicked, this, &TMainForm::Button_ExitClick);

    Button_Result = AddButton(ToolBar_FormView, "Button_Result", QStringLiteral("Результаты"));
    Button_Spectr = AddButton(ToolBar_FormView, "Button_Spectr", QStringLiteral("Спектр"));
    Button_Reflect = AddButton(ToolBar_FormView, "Button_Reflect", QStringLiteral("ПСС"));
    Button_MTTS = AddButton(ToolBar_FormView, "Button_MTTS", QStringLiteral("МЧС"));
    Button_SST = AddButton(ToolBar_FormView, "Button_SST", QStringLiteral("Мирвак"));
    Button_TimeDiag = AddButton(ToolBar_FormView, "Button_TimeDiag", QStringLiteral("Диаграммы"));
    for (QToolButton *button : {Button_Result, Button_Spectr, Button_Reflect, Button_MTTS, Button_SST, Button_TimeDiag})
        button->setPopupMode(QToolButton::MenuButtonPopup);
    BuildScaleBar();
    BuildCursorBar();
    connect(PageControl1, &QTabWidget::currentChanged, ControlBar1, [this] { ControlBar1->setFocus(); });
}

// The bands sit where R9.ini put them. Until then: the menu band and the pages in the first rows, and
// below them the generator, meter and fault bands, whose summaries may grow to the window's width.
void TMainForm::PlaceBands() {
    for (QToolBar *band : {ToolBar_Menu, ToolBar_SelfGen, ToolBar_SelfMeter, ToolBar_Error})
        band->resize(band->sizeHint());
    ToolBar_Menu->move(0, 0);
    PageControl1->setGeometry(ToolBar_Menu->width() + 8, 0, PagesWidth(), PageControl1->sizeHint().height());
    const int row = std::max(ToolBar_Menu->height(), PageControl1->height()) + 2;
    ToolBar_SelfGen->move(0, row);
    ToolBar_SelfMeter->move(ToolBar_SelfGen->width() + 4, row);
    ToolBar_Error->move(ToolBar_SelfMeter->x() + ToolBar_SelfMeter->width() + 4, row);
    barRowsHeight_ = row + ToolBar_SelfGen->height() + 2;
    ControlBar1->setFixedHeight(barRowsHeight_);
    LayOutBands();
}

int TMainForm::PagesWidth() const {
    int width = PageControl1->tabBar()->sizeHint().width() + 8;
    for (QToolBar *page : {ToolBar_Start, ToolBar_FormView, ToolBar_Scale, ToolBar_Cursor})
        width = std::max(width, page->sizeHint().width() + 8);
    return width;
}

// Each band is refitted when what it shows changes: the bands of the bar to their contents, the bands of
// the pages to their buttons and the pages to the widest of them; the bands are placed again when one is
// shown or hidden and when the bar takes another width.
void TMainForm::WatchBandContents() {
    for (QToolBar *band : {ToolBar_Menu, ToolBar_SelfGen, ToolBar_SelfMeter, ToolBar_Error})
        new BandWatch(band, {QEvent::LayoutRequest}, [this, band] { ResizeBand(band, band->sizeHint().width()); });
    for (QToolBar *page : {ToolBar_Start, ToolBar_FormView, ToolBar_Scale, ToolBar_Cursor})
        new BandWatch(page, {QEvent::LayoutRequest}, [this, page] {
            FitToolBarWidth(page);
            ResizeBand(PageControl1, PagesWidth());
        });
    for (QWidget *band : Bands())
        new BandWatch(band, {QEvent::ShowToParent, QEvent::HideToParent}, [this] { LayOutBands(); });
    new BandWatch(ControlBar1, {QEvent::Resize}, [this] { LayOutBands(); });
}

void TMainForm::FitBand(QToolBar *band) {
    // A band that was never shown keeps the size hint of its first captions until its layout is told.
    band->layout()->invalidate();
    ResizeBand(band, band->sizeHint().width());
}

void TMainForm::ResizeBand(QWidget *band, int width) {
    if (width == band->width())
        return;
    band->resize(width, band->height());
    LayOutBands();
}

std::array<QWidget *, TMainForm::BandCount> TMainForm::Bands() const {
    return {ToolBar_Menu, PageControl1, ToolBar_SelfGen, ToolBar_SelfMeter, ToolBar_Error};
}

// Every shown band stands at its own place unless a band that grew, or a bar that narrowed, leaves it no
// room there: then it goes to the free place nearest to its own, in its row where there is one, else in a
// row of its own below, and the bar grows by that row. Its own place is where it stood before this placing
// first moved it: where R9.ini or the first layout put it. So a band that only made way comes back once the
// room is there again (a shorter summary, a wider window), and R9.ini keeps where a band was seen. A summary
// never makes its band wider than the bar: what does not fit ends in "…".
void TMainForm::LayOutBands() {
    // Before the window is shown the bar has no width of its own yet; it will be the window's.
    const int barWidth = ControlBar1->isVisible() ? ControlBar1->width() : width();
    for (QToolButton *summary : {ToolButton1, ToolButton20}) {
        const QToolBar *band = summary == ToolButton1 ? ToolBar_SelfGen : ToolBar_SelfMeter;
        const int others = band->sizeHint().width() - summary->sizeHint().width();
        summary->setMaximumWidth(std::max(1, barWidth - others));
    }
    const std::array<QWidget *, BandCount> bands = Bands();
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (bands[i]->pos() != bandPlaces_[i])
            bandHomes_[i] = bands[i]->pos();
        if (!bands[i]->isHidden())
            shown.push_back(i);
    }
    // Row by row, from the left: a band keeps its place before the bands of the rows below it take theirs.
    std::stable_sort(shown.begin(), shown.end(), [this](std::size_t a, std::size_t b) {
        const QPoint p = bandHomes_[a], q = bandHomes_[b];
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    std::vector<QRect> wanted;
    for (std::size_t i : shown)
        wanted.emplace_back(bandHomes_[i], bands[i]->size());
    // A window too narrow for the bands' own places (the menu and the pages side by side) has them in its
    // two rows in another order, for the while, where that holds them; a band that grew goes to a row below.
    const bool narrow =
        std::any_of(wanted.begin(), wanted.end(), [barWidth](const QRect &band) { return band.right() >= barWidth; });
    const std::vector<QRect> placed = narrow ? PlaceBandsInRows(wanted, barWidth, barRowsHeight_, 4)
                                             : PlaceBandsInBar(wanted, QRect(0, 0, barWidth, QWIDGETSIZE_MAX / 2), 4);
    int bottom = barRowsHeight_;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const std::size_t i = shown[k];
        bandPlaces_[i] = placed[k].topLeft();
        bands[i]->move(placed[k].topLeft());
        bottom = std::max(bottom, placed[k].bottom() + 1 + 2);
    }
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i]->isHidden())
            bandPlaces_[i] = bands[i]->pos();
    ControlBar1->setFixedHeight(bottom);
}

// Bands put back where R9.ini had them may lie beyond the bar, which is only two rows high (positions
// bounded by the screen alone), or on one another (a band that has grown since). Each goes inside the bar's
// two rows, the left ones first; one that would cover another goes to the nearest free place. The shown
// bands are placed before the hidden ones, so that a hidden band never pushes a shown one aside, and is
// there when the bar's menu shows it again. They are placed from their own places, not from where the
// window pushed them for the while, and where they go becomes their own: so the bar they go into is as
// wide as they need. The window's width is no band's own, whether the window manager fitted a new window
// to a small screen or the window is put back as small as it was left before it is maximised: LayOutBands
// makes the room within it for the while.
void TMainForm::KeepBandsInBar() {
    const std::array<QWidget *, BandCount> all = Bands();
    std::vector<std::size_t> order;
    std::array<QRect, BandCount> own;
    for (std::size_t i = 0; i < all.size(); ++i) {
        order.push_back(i);
        own[i] = QRect(OwnBandPlace(i), all[i]->size());
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return all[a]->isHidden() != all[b]->isHidden() ? !all[a]->isHidden() : own[a].x() < own[b].x();
    });
    std::vector<QRect> wanted;
    for (std::size_t i : order)
        wanted.push_back(own[i]);
    const std::vector<QRect> placed = PlaceBandsInBar(wanted, QRect(0, 0, QWIDGETSIZE_MAX / 2, barRowsHeight_), 4);
    for (std::size_t k = 0; k < order.size(); ++k) {
        all[order[k]]->move(placed[k].topLeft());
        bandPlaces_[order[k]].reset(); // where it stands now is its own place
    }
    LayOutBands();
}

// A band the last placing put where it stands has its own place elsewhere; one found elsewhere was put
// there by someone else, which makes that its own place.
QPoint TMainForm::OwnBandPlace(std::size_t band) const {
    const QPoint at = Bands()[band]->pos();
    return at == bandPlaces_[band] ? bandHomes_[band] : at;
}

// R9.ini keeps where each band stands of its own, not where a narrow window pushed it for the while: the
// next start, in a window with the room, has the bands in their rows again. The window is closing: the
// bands go to their own places, which its placement store then saves.
void TMainForm::PutBandsAtTheirOwnPlaces() {
    const std::array<QWidget *, BandCount> bands = Bands();
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i]->move(OwnBandPlace(i));
}

void TMainForm::ShowSummary(QToolButton *summary, const QString &text) {
    // The meter's is shown again at every command and playback step, mostly as it stands.
    if (summary->text() == text)
        return;
    summary->setText(text);
    FitBand(summary == ToolButton1 ? ToolBar_SelfGen : ToolBar_SelfMeter);
}

void FitToolBarWidth(QToolBar *bar) {
    const QLayout *layout = bar->layout();
    const QMargins margins = layout->contentsMargins();
    int width = margins.left() + margins.right();
    for (QAction *action : bar->actions())
        if (const QWidget *button = bar->widgetForAction(action); button && action->isVisible())
            width += button->sizeHint().width() + layout->spacing();
    bar->setFixedWidth(width);
}

void TMainForm::BuildStatusBar() {
    StatusBar2 = new TStatusBar2(this);
    StatusBar2->SetPanelCount(5);
    StatusBar2->SetOwnerDrawn(3, true);
    StatusBar2->SetOwnerDrawn(4, true);
    StatusBar2->SetSpringPanel(3);
    StatusBar2->SetPanelWidth(4, 25);
    // The frequency start-up applies is read from this panel, so it holds the default from the start.
    StatusBar2->SetPanelText(1, QStringLiteral("256 ") + LoadStr(415));
    StatusBar2->FitPanel(1);
    StatusBar2->OnDrawPanel = [this](QPainter &painter, int panel, const QRect &rect) {
        StatusBar2DrawPanel(painter, panel, rect);
    };
    connect(StatusBar2, &TStatusBar2::PanelClicked, this, &TMainForm::StatusBar2Click);
    connect(StatusBar2, &TStatusBar2::MouseMoved, this, &TMainForm::StatusBar2MouseMove);
}

void TMainForm::BuildTimers() {
    Timer1 = NewTimer(this, "Timer1", 500);
    // The runs' timed steps wait while the user is asked, and go on at their pace after the answer.
    Timer_G9master = NewTimer<TRunTimer>(this, "Timer_G9master", 1000);
    Timer_M9master = NewTimer<TRunTimer>(this, "Timer_M9master", 1000);
    PackWork_Timer = NewTimer<TRunTimer>(this, "PackWork_Timer", 1000);
    Timer_Message = NewTimer(this, "Timer_Message", 100);
    Timer_PowerStatus = NewTimer(this, "Timer_PowerStatus", 1000);
    ListCloseTimer = NewTimer(this, "ListCloseTimer", 500);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    connect(ListCloseTimer, &QTimer::timeout, this, &TMainForm::ListCloseTick);
    connect(Timer_G9master, &TRunTimer::timeout, this, &TMainForm::Timer_masterTimer);
    connect(Timer_M9master, &TRunTimer::timeout, this, &TMainForm::Timer_masterTimer);
    // The masters set their intervals and switch these timers themselves.
    MasterTimers() = {Timer_G9master, Timer_M9master};
    connect(Timer_G9master, &QObject::destroyed, [timer = Timer_G9master] {
        if (MasterTimers().Timer_G9master == timer)
            MasterTimers() = {};
    });
    connect(PackWork_Timer, &TRunTimer::timeout, this, &TMainForm::PackWork_TimerTimer);
    connect(Timer_Message, &QTimer::timeout, this, &TMainForm::Timer_MessageTimer);
    connect(Timer_PowerStatus, &QTimer::timeout, this, &TMainForm::Timer_PowerStatusTimer);
}
