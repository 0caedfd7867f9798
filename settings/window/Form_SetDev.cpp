#include "settings/window/Form_SetDev.h"

#include "controls/FormHelpers.h"
#include "controls/Placemnt.h"
#include "platform/IniFile.h"
#include "platform/StringTable.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/SettingsHost.h"
#include "settings/window/ImpedanceEntry.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/MasterLevPage.h"
#include "settings/window/MeterPage.h"
#include "settings/window/ShopMenu.h"
#include "settings/window/SyncPage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString ActivePageKey = QStringLiteral("PgCtrl1_APgIdx");

QString SettingsIniFile() {
    return SettingsHost().IniFileName ? SettingsHost().IniFileName() : QString();
}

// The in-place editors of the preset lists: Esc there ends the edit, never the window.
constexpr const char *InPlaceListEditors[] = {"Editor_ShopFreq", "Editor_ShopLev", "Editor_ShopSel"};

QWidget *InPlaceEditorWithFocus(QWidget *focus) {
    for (QWidget *w = focus; w; w = w->parentWidget())
        for (const char *name : InPlaceListEditors)
            if (w->objectName() == QLatin1String(name))
                return w;
    return nullptr;
}

// A page's controls at their own size; the window opens large enough to show them whole where the
// screen allows (a plain scroll area asks for less than its contents), and scrolls where it does not.
class TPageScroll : public QScrollArea {
public:
    explicit TPageScroll(QWidget *page) : QScrollArea(page) {
        setObjectName(page->objectName() + QStringLiteral("_Scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        auto *body = new QWidget(this);
        body->setObjectName(page->objectName() + QStringLiteral("_Body"));
        setWidget(body);
        body->installEventFilter(this);
    }

    // With room for the vertical scroll bar, so that a window only too low for the page does not hide
    // its right edge as well.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }

protected:
    // The body's size hint changes as the page fills it and shows or hides its groups; the page's layout
    // has to ask again.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// A page whose unit is not part of the program says so.
void MarkPageNotBuilt(QWidget *page) {
    auto *layout = new QVBoxLayout(page);
    auto *note = new QLabel(QStringLiteral("Страница пока не реализована"), page);
    note->setEnabled(false);
    layout->addWidget(note);
    layout->addStretch();
}

} // namespace

TForm_SetDev::TForm_SetDev(QWidget *owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Form_SetDev"));
    setWindowTitle(LoadStr(446));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    TabSheet_Common = AddPage("TabSheet_Common", QStringLiteral("Общие"));
    TabSheet_Gen = AddPage("TabSheet_Gen", QStringLiteral("Генератор"));
    TabSheet_Meter = AddPage("TabSheet_Meter", QStringLiteral("Измеритель"));
    TabSheet_MasterFreq = AddPage("TabSheet_MasterFreq", QStringLiteral("Мастер частоты"));
    TabSheet_MasterLev = AddPage("TabSheet_MasterLev", QStringLiteral("Мастер уровня"));
    TabSheet_Mirvak = AddPage("TabSheet_Mirvak", QStringLiteral("Мирвак"));
    TabSheet_Sync = AddPage("TabSheet_Sync", QStringLiteral("SYNC"));

    ShopMenu = new TShopMenu(this);
    ShopMenu->AddPopupSource(PageControl1);

    BuildCommonPage();
    BuildGeneratorPage();
    BuildMeterPage();
    BuildMasterPages();
    BuildSyncPage();
    BuildMirvakPage();
    ConnectCommonPage();
    ConnectGeneratorPage();
    // The pages are full now: the window's size hint is asked of them anew, before the window is shown.
    for (int page = 0; page < PageControl1->count(); ++page)
        PageScroll(PageControl1->widget(page))->updateGeometry();
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm_SetDev::PageControl1Change);
    SetSettingsWindowView(this);
    FormStorage1 = NamedControl(new TFormPlacement(this), "FormStorage1");
    FormStorage1->SetActive(!SettingsIniFile().isEmpty());
    FormStorage1->SetIniFileName(SettingsIniFile());
    FormStorage1->SetIniSection(windowTitle());
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1RestorePlacement();
}

TForm_SetDev::~TForm_SetDev() {
    FormStorage1->FormDestroy();
    // A field still holding typed text is not left now: nothing of the window runs once its destruction began
    // (controls/DestructionFocusGuard). A close takes it, while the window is whole. The selective page goes
    // first, while the window its hooks call is whole.
    delete MirvakPage;
    MirvakPage = nullptr;
    if (SettingsWindowView() == this)
        SetSettingsWindowView(nullptr);
}

QWidget *TForm_SetDev::AddPage(const char *name, const QString &caption) {
    auto *page = new QWidget(PageControl1);
    page->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TPageScroll(page));
    PageControl1->addTab(page, caption);
    return page;
}

QScrollArea *TForm_SetDev::PageScroll(QWidget *page) {
    return page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *TForm_SetDev::PageBody(QWidget *page) {
    return PageScroll(page)->widget();
}

void TForm_SetDev::BuildMeterPage() {
    TMeterPageHost host;
    host.DirMaskFile = SettingsHost().DirMaskFile;
    host.ApplyBlockSize = SettingsHost().ApplyBlockSize;
    host.SendRemoteMessage = [](const std::vector<uint8_t> &codes) { SendRemoteMessage(codes); };
    host.SpectrumSizeChoice = [this] { return CBox_Spectr->currentIndex(); };
    host.ShowMirvakCalibration = [this] {
        if (MirvakPage)
            MirvakPage->ShowMirvakCalibration();
    };
    MeterPage = new TMeterPage(std::move(host), PageBody(TabSheet_Meter));
    MeterPage->Edit_RND_pulse = Edit_RND_pulse;
    MeterPage->Edit_Phasing_minF = Edit_Phasing_minF;
    (new QVBoxLayout(PageBody(TabSheet_Meter)))->addWidget(MeterPage);
    // The Common page's own group carries the caption and the frame.
    QGroupBox *meterGroup = MeterPage->MeterGroup();
    meterGroup->setTitle(QString());
    meterGroup->setFlat(true);
    MeterGroupLayout->addWidget(meterGroup);
    meterGroup->show();
}

void TForm_SetDev::BuildMasterPages() {
    TMasterPageHost host;
    host.Edit_SIN_L = Edit_SIN_L;
    host.Edit_SIN_F = Edit_SIN_F;
    host.Refreshing = [this] { return Refreshing != 0; };
    host.IsActivePage = [this](const QWidget *page) {
        const QWidget *active = PageControl1->currentWidget();
        return active && active->isAncestorOf(page);
    };
    MasterFreqPage = new TMasterFreqPage(host, PageBody(TabSheet_MasterFreq));
    MasterLevPage = new TMasterLevPage(host, PageBody(TabSheet_MasterLev));
    (new QVBoxLayout(PageBody(TabSheet_MasterFreq)))->addWidget(MasterFreqPage);
    (new QVBoxLayout(PageBody(TabSheet_MasterLev)))->addWidget(MasterLevPage);
    for (TMasterPage *page : {static_cast<TMasterPage *>(MasterFreqPage), static_cast<TMasterPage *>(MasterLevPage)}) {
        MeterPage->Mirrors.Lmax.emplace_back(page->Edit_Lmax);
        MeterPage->Mirrors.Lmin.emplace_back(page->Edit_Lmin);
        MeterPage->Mirrors.Afc.emplace_back(page->Edit_AFC);
    }
}

void TForm_SetDev::PageControl1Change() {
    const QWidget *active = PageControl1->currentWidget();
    if (active == TabSheet_MasterFreq)
        MasterFreqPage->RefreshState();
    else if (active == TabSheet_MasterLev)
        MasterLevPage->RefreshState();
    else if (active == TabSheet_Mirvak)
        RefreshMirvakState();
}

void TForm_SetDev::BuildSyncPage() {
    SyncPage = new TSyncPage({[this] { return CBox_Spectr->currentIndex(); }}, PageBody(TabSheet_Sync));
    (new QVBoxLayout(PageBody(TabSheet_Sync)))->addWidget(SyncPage);
}

TMirvakPageFactory &MirvakPageFactory() {
    static TMirvakPageFactory factory;
    return factory;
}

void TForm_SetDev::BuildMirvakPage() {
    if (MirvakPageFactory())
        MirvakPage = MirvakPageFactory()(*this, PageBody(TabSheet_Mirvak));
    if (!MirvakPage)
        MarkPageNotBuilt(PageBody(TabSheet_Mirvak));
}

void TForm_SetDev::FillAllPages() {
    Refreshing = 1;
    RefreshRemoteGroup();
    RefreshGeneratorPage();
    if (MeterPage)
        MeterPage->Refresh();
    LoadMasterFreqPage();
    LoadMasterLevPage();
    ShowMirvak();
    RefreshSyncPage();
    UpdateControlStates();
    Refreshing = 0;
}

// A pairing, its end, a playback's settings or a load refresh the pages over what the user is typing: what was typed
// is told from what the pages showed, and put back over what comes, to be applied as the owner's rule then says.
void TForm_SetDev::KeepingTyped(bool whole, const std::function<void()> &fill) {
    const TTypedEntries typed(*this);
    fill();
    const TTypedEntries filled(*this);
    if (!shown_) {
        shown_ = filled;
        return;
    }
    typed.PutBack(&*shown_);
    if (whole)
        shown_ = filled;
    else
        shown_->Follow(typed, filled);
}

void TForm_SetDev::RefreshAllPages() {
    KeepingTyped(true, [this] { FillAllPages(); });
}

// What the pages show of what is in force is taken afresh as it is about to change hands: a value applied since the
// last fill is no longer typed, and the user's typing stays as it is.
void TForm_SetDev::InForceChangingHands() {
    if (Refreshing)
        return;
    const TTypedEntries typed(*this);
    FillAllPages();
    shown_.emplace(*this);
    typed.PutBack(&*shown_);
}

void TForm_SetDev::RefreshMeterPage() {
    if (MeterPage)
        KeepingTyped(false, [this] { MeterPage->Refresh(); });
}

void TForm_SetDev::ShowMeterBand() {
    if (MeterPage)
        KeepingTyped(false, [this] { MeterPage->ShowBand(); });
}

void TForm_SetDev::ShowMeterAveraging() {
    if (MeterPage)
        KeepingTyped(false, [this] { MeterPage->ShowAveraging(); });
}

void TForm_SetDev::LoadMasterFreqPage() {
    MasterFreqPage->Load();
}

void TForm_SetDev::LoadMasterLevPage() {
    MasterLevPage->Load();
}

void TForm_SetDev::RefreshSyncPage() {
    SyncPage->RefreshSyncPage();
}

void TForm_SetDev::ShowSyncState() {
    SyncPage->ShowSyncState();
}

void TForm_SetDev::ShowMirvak() {
    if (MirvakPage)
        MirvakPage->ShowMirvak();
}

void TForm_SetDev::RefreshMirvakState() {
    if (MirvakPage)
        MirvakPage->RefreshMirvakState();
}

void TForm_SetDev::ShowMirvakStartButton() {
    if (MirvakPage)
        MirvakPage->ShowMirvakStartButton();
}

void TForm_SetDev::ShowMirvakSelectionFreq() {
    if (MirvakPage)
        MirvakPage->ShowMirvakSelectionFreq();
}

void TForm_SetDev::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (QWidget *editor = InPlaceEditorWithFocus(focusWidget())) {
        editor->hide();
        return;
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void TForm_SetDev::FormStorage1RestorePlacement() {
    // Read through the window's store, which tells a page that is no number with the other placements.
    if (!SettingsIniFile().isEmpty()) {
        const int page = FormStorage1->ReadInteger(ActivePageKey, PageControl1->currentIndex());
        if (page >= 0 && page < PageControl1->count())
            PageControl1->setCurrentIndex(page);
    }
    PageControl1Change();
    RefreshAllPages();
    RefreshGenButtons();
}

// Called by the placement store inside its one write of R9.ini, whose failure it tells once.
void TForm_SetDev::FormStorage1SavePlacement() {
    const QString file = SettingsIniFile();
    if (!file.isEmpty())
        TIniFile(file).WriteInteger(windowTitle(), ActivePageKey, PageControl1->currentIndex());
}

void TForm_SetDev::closeEvent(QCloseEvent *event) {
    SetSettingsWindowView(nullptr);
    emit Closed();
    QWidget::closeEvent(event);
}
