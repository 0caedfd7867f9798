/*
 * Binds the graph window's upper and lower masks to the mask slot of the current signal kind and
 * graph kind, shows them in a panel and the context menu, and draws the active ones over the
 * chart. RebindMasks calls BindMask for each side asked for, then UpdateMaskPanel shows or hides
 * the controls. BindMask records the slot in maskSlots_, gives the mask the window's colour, width
 * and line style, and sets its Active flag from the kind's row settings. It also points matching
 * value windows at the slot's verdicts and renews the menu item. Every display method reads masks
 * back through BoundMask, so it sees only what the last binding chose.
 */
#include "views/Fgraph.h"

#include "chart/Chart.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParamDescriptor.h"
#include "engine/evaluation/PointVerdicts.h"
#include "engine/masks/MaskArrayWrite.h"
#include "engine/masks/MaskSlot.h"
#include "storage/SettingsLayer.h"
#include "views/GraphHost.h"
#include "views/Scalelabel.h"
#include "views/masks/MaskDrawing.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

bool ActiveMask(const TMASK *mask) {
    return mask && mask->Active;
}

// A mask without names yields an empty string, so labels and menu captions still build.
QString FirstName(const TMASK *mask) {
    return mask->Names.isEmpty() ? QString() : mask->Names.first();
}

QToolButton *MaskButton(QWidget *parent, const char *name, const QString &text) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

void TForm_Graphic::BuildMaskPanel() {
    Mask_Panel = new QWidget(this);
    Mask_Panel->setObjectName(QStringLiteral("Mask_Panel"));
    auto *layout = new QHBoxLayout(Mask_Panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    Label_TopMask = new QLabel(Mask_Panel);
    Label_TopMask->setObjectName(QStringLiteral("Label_TopMask"));
    SBtn_TopMask = MaskButton(Mask_Panel, "SBtn_TopMask", QStringLiteral("..."));
    Label_DnMask = new QLabel(Mask_Panel);
    Label_DnMask->setObjectName(QStringLiteral("Label_DnMask"));
    SBtn_DnMask = MaskButton(Mask_Panel, "SBtn_DnMask", QStringLiteral("..."));
    for (QLabel *label : {Label_TopMask, Label_DnMask})
        label->setAutoFillBackground(true);
    for (QWidget *control : std::initializer_list<QWidget *>{Label_TopMask, SBtn_TopMask, Label_DnMask, SBtn_DnMask})
        layout->addWidget(control);
    layout->addStretch();
    ScrollMask_Panel = new QWidget(Mask_Panel);
    ScrollMask_Panel->setObjectName(QStringLiteral("ScrollMask_Panel"));
    auto *scroll = new QHBoxLayout(ScrollMask_Panel);
    scroll->setContentsMargins(0, 0, 0, 0);
    SBtn_Left = MaskButton(ScrollMask_Panel, "SBtn_Left", QStringLiteral("<"));
    Edit_ScaleMask = new QSpinBox(ScrollMask_Panel);
    Edit_ScaleMask->setObjectName(QStringLiteral("Edit_ScaleMask"));
    // The spin box holds the mask scale in percent, 1 to 200, starting at 100. Its changes reach
    // Edit_ScaleMaskChange through the connection made below.
    Edit_ScaleMask->setRange(1, 200);
    Edit_ScaleMask->setValue(100);
    Edit_ScaleMask->setSuffix(QStringLiteral(" %"));
    SBtn_Right = MaskButton(ScrollMask_Panel, "SBtn_Right", QStringLiteral(">"));
    scroll->addWidget(SBtn_Left);
    scroll->addWidget(Edit_ScaleMask);
    scroll->addWidget(SBtn_Right);
    layout->addWidget(ScrollMask_Panel);
    // Stays hidden until UpdateMaskPanel finds an active bound mask.
    Mask_Panel->hide();

    // The file list opens on press and is destroyed on release, so it is visible only while the
    // button is held.
    connect(SBtn_TopMask, &QToolButton::pressed, this, [this] { SBtn_MaskMouseDown(0); });
    connect(SBtn_DnMask, &QToolButton::pressed, this, [this] { SBtn_MaskMouseDown(1); });
    for (QToolButton *button : {SBtn_TopMask, SBtn_DnMask})
        connect(button, &QToolButton::released, this, &TForm_Graphic::SBtn_MaskMouseUp);
    connect(SBtn_Left, &QToolButton::pressed, this, [this] {
        Chart1Click();
        // Modifiers are read once at the press and kept in ShiftState, so they set the step size
        // for the whole hold.
        SBtn_ShiftMouseDown(-1, QGuiApplication::queryKeyboardModifiers());
    });
    connect(SBtn_Right, &QToolButton::pressed, this,
            [this] { SBtn_ShiftMouseDown(1, QGuiApplication::queryKeyboardModifiers()); });
    for (QToolButton *button : {SBtn_Left, SBtn_Right})
        connect(button, &QToolButton::released, this, &TForm_Graphic::SBtn_ShiftMouseUp);
    connect(Edit_ScaleMask, &QSpinBox::valueChanged, this, &TForm_Graphic::Edit_ScaleMaskChange);
}

// A negative result means no slot; BindMask then binds nothing.
int32_t TForm_Graphic::MaskSlot() const {
    return MaskSlotOf(SignalKind, kind_);
}

// Value 2 binds both sides, and 0 or 1 binds one. Any other value only refreshes the panel.
void TForm_Graphic::RebindMasks(int which) {
    if (which == 2) {
        BindMask(0);
        BindMask(1);
    } else if (which == 0 || which == 1) {
        BindMask(which);
    }
    UpdateMaskPanel();
}

// Both sides and the window's slot go to -1, the value BindMask also uses for an unbound side.
void TForm_Graphic::ResetMaskBinding() {
    SeenSignalKind = -9999999;
    maskSlots_[0] = maskSlots_[1] = -1;
    WindowMaskSlot = -1;
    RedrawMovedState();
}

// A side other than 0 or 1 gives null.
const TMASK *TForm_Graphic::BoundMask(int side) const {
    return side == 0 || side == 1 ? SlotMask(maskSlots_[side], side) : nullptr;
}

void TForm_Graphic::BindMask(int side) {
    const int32_t slot = MaskSlot();
    // A slot binds only when it is non-negative and PointVerdictSize reports a size of at least 0
    // for it.
    TMASK *mask = slot >= 0 && PointVerdictSize(slot) >= 0 ? WritableSlotMask(slot, side) : nullptr;
    // A bound mask makes its slot the window's. When this side binds nothing, the window slot is
    // cleared only if the slot is negative or holds no mask on either side. Unbinding one side
    // therefore keeps the slot while the other side still has a mask there.
    maskSlots_[side] = mask ? slot : -1;
    if (mask)
        WindowMaskSlot = slot;
    else if (slot < 0 || (!SlotMask(slot, 0) && !SlotMask(slot, 1)))
        WindowMaskSlot = -1;
    // The window's look is copied into the mask at every binding. The spin box is silenced so
    // showing the mask's scale does not call Edit_ScaleMaskChange and rescale it.
    if (mask) {
        const QSignalBlocker quiet(Edit_ScaleMask);
        Edit_ScaleMask->setValue(mask->Scale);
        mask->Colour = MaskColours[side];
        mask->IsLine = uint8_t(MaskIsLine[side]);
        mask->Width = uint8_t(MaskWidths[side]);
    }
    const ParamDescriptor *param = FindKindParam();
    // With no row, the Active flag keeps its previous value, and neither the value windows nor the
    // menu item are updated.
    if (!param)
        return;
    if (mask) {
        const ParamSettings &s = param->Settings;
        // A side is active only when analysis is on, the side is applied, and the row allows that
        // norm.
        mask->Active = side == 0 ? (s.Analyse && s.ApplyUpper && param->UpperNormAllowed)
                                 : (s.Analyse && s.ApplyLower && param->LowerNormAllowed);
    }
    // The value windows of this kind's points judge by the verdicts of the slot now bound.
    const bool verdicts = WindowMaskSlot >= 0 && PointVerdictSize(WindowMaskSlot) >= 0;
    for (const QPointer<QWidget> &slotWindow : ScaleLabelWindows) {
        auto *valueWindow = qobject_cast<TFormScaleLabel *>(slotWindow.data());
        // Skips closed windows, windows showing a row, and windows of another kind.
        if (!valueWindow || valueWindow->ShowsRow() || valueWindow->FormIndexPar != kind_)
            continue;
        // A value window gets the slot only if it has a norm index (IndexNorm >= 0) and the slot
        // has verdicts; otherwise it gets -1.
        valueWindow->IndexMask = int16_t(valueWindow->IndexNorm >= 0 && verdicts ? WindowMaskSlot : -1);
    }
    UpdateMaskMenuItem(side);
}

// Items carry tag 100 + side, so side 1 uses 101. The old item is removed first, keeping at most
// one per side, and a new one is added only for an active mask with names. A mask with several
// names shows the first followed by "...".
void TForm_Graphic::UpdateMaskMenuItem(int side) {
    const int tag = 100 + side;
    for (QAction *item : PopupMenu_Chart->actions())
        if (item->property("Tag").toInt() == tag) {
            PopupMenu_Chart->removeAction(item);
            delete item;
            break;
        }
    const TMASK *mask = BoundMask(side);
    if (ActiveMask(mask) && !mask->Names.isEmpty()) {
        const QString caption = (side == 0 ? QStringLiteral("Норма сверху: ") : QStringLiteral("Норма снизу: ")) +
                                FirstName(mask) + (mask->Names.size() > 1 ? QStringLiteral("...") : QString());
        QAction *item = PopupMenu_Chart->addAction(caption);
        item->setProperty("Tag", tag);
        connect(item, &QAction::triggered, this, [this, side] { ShowMaskColourDialog(side); });
    }
    Chart1->Repaint();
}

void TForm_Graphic::UpdateMaskPanel() {
    const TMASK *top = BoundMask(0);
    const TMASK *bottom = BoundMask(1);
    const bool upper = ActiveMask(top);
    const bool lower = ActiveMask(bottom);
    Mask_Panel->setVisible(upper || lower);
    Label_TopMask->setVisible(upper);
    // The list button appears only when the mask has more than one file name.
    SBtn_TopMask->setVisible(upper && top->Names.size() > 1);
    Label_DnMask->setVisible(lower);
    SBtn_DnMask->setVisible(lower && bottom->Names.size() > 1);
    if (upper)
        Label_TopMask->setText(QStringLiteral(" норма сверху: ") + FirstName(top) + QLatin1Char(' '));
    if (lower)
        Label_DnMask->setText(QStringLiteral(" норма снизу: ") + FirstName(bottom) + QLatin1Char(' '));
    // The shift and scale controls appear only for kind 0.
    ScrollMask_Panel->setVisible(kind_ == 0 && (upper || lower));
    // The shift and the scale are locked where the tables' editors are (SBtn_ShiftMouseDown).
    ScrollMask_Panel->setEnabled(UserWriteOf(LaysTables) != UserWrite::Refused);
    ColourMaskLabels();
}

// A label shows the mask's colour only while the mask is active, judged and has Passed == 0. The
// text turns white unless bits 8 to 15 of the colour are 0xFF.
void TForm_Graphic::ColourMaskLabels() {
    // Under PRBS nothing judges the oscillogram, so its masks keep whatever mark an earlier kind left.
    const bool judged = !(kind_ == 0 && SignalKind == 4);
    const TMASK *sides[2] = {BoundMask(0), BoundMask(1)};
    QLabel *labels[2] = {Label_TopMask, Label_DnMask};
    for (int side = 0; side < 2; ++side) {
        // The palette is rebuilt on every call, so a mask that passes again loses its colour.
        QPalette look = palette();
        look.setColor(QPalette::Window, look.color(QPalette::Button));
        const TMASK *mask = sides[side];
        if (ActiveMask(mask) && judged && mask->Passed == 0) {
            look.setColor(QPalette::Window, WinColor(mask->Colour));
            if (((mask->Colour >> 8) & 0xFF) != 0xFF)
                look.setColor(QPalette::WindowText, Qt::white);
        }
        labels[side]->setPalette(look);
    }
}

// Any open list is dropped first. The width is at least the label plus the button plus 1, and
// grows to the widest name framed by bars. The height is the row height times the names plus 0.3,
// plus 1: with 16-pixel rows and 3 names that is int(16 × 3.3 + 1) = 53. The list sits just below
// the panel, aligned with the label.
void TForm_Graphic::SBtn_MaskMouseDown(int side) {
    SBtn_MaskMouseUp();
    const TMASK *mask = BoundMask(side);
    if (!mask)
        return;
    const QLabel *label = side == 0 ? Label_TopMask : Label_DnMask;
    const QToolButton *button = side == 0 ? SBtn_TopMask : SBtn_DnMask;
    MaskFileList = new QListWidget(this);
    MaskFileList->setObjectName(QStringLiteral("MaskFileList"));
    MaskFileList->addItems(mask->Names);
    // Row -1 leaves no name selected when the list opens.
    MaskFileList->setCurrentRow(-1);
    int width = label->width() + button->width() + 1;
    const QFontMetrics metrics(MaskFileList->font());
    for (const QString &name : mask->Names)
        width = std::max(width, metrics.horizontalAdvance(QLatin1Char('|') + name + QLatin1Char('|')));
    const int itemHeight = std::max(MaskFileList->sizeHintForRow(0), metrics.height());
    const int height = int(itemHeight * (mask->Names.size() + 0.3) + 1);
    MaskFileList->setGeometry(label->mapTo(this, QPoint(0, 0)).x(), Mask_Panel->height(), width, height);
    MaskFileList->show();
    MaskFileList->raise();
}

// Deleting a null pointer does nothing, so SBtn_MaskMouseDown calls this before every opening.
void TForm_Graphic::SBtn_MaskMouseUp() {
    delete MaskFileList;
    MaskFileList = nullptr;
}

void TForm_Graphic::DrawMasks(QPainter &painter) {
    TChartAxis &bottom = Chart1->BottomAxis();
    TChartAxis &left = Chart1->LeftAxis();
    // The view's mapping lambdas capture the axes by reference and are used only within this call.
    const TMaskView view{bottom.Minimum(),
                         bottom.Maximum(),
                         left.Minimum(),
                         left.Maximum(),
                         [&bottom](double x) { return double(bottom.CalcPosValue(x)); },
                         [&left](double y) { return double(left.CalcPosValue(y)); }};
    // The upper mask is drawn first, so the lower one is painted over it where they overlap.
    for (const TMASK *mask : {BoundMask(0), BoundMask(1)})
        if (ActiveMask(mask))
            DrawMaskOnChart(painter, *mask, view);
}
