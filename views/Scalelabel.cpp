#include "views/Scalelabel.h"

#include "chartlib/Chartlib.h"
#include "controls/FormHelpers.h"
#include "controls/Placemnt.h"
#include "controls/WindowPlacement.h"
#include "engine/EngineBuffers.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/PointVerdicts.h"
#include "platform/DateTime.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "state/MainGlobals.h"
#include "storage/SettingsLayer.h"
#include "views/GraphCellData.h"
#include "views/GraphSources.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

std::array<QPointer<QWidget>, ScaleLabelWindowCount> ScaleLabelWindows;
TScaleLabelHost ScaleLabelHost;

namespace {

constexpr QRgb ScaleLabelNavy = 0x000080;
constexpr QRgb NameYellow = 0xFFFF00;
const QColor ValueWhite = Qt::white;
const QColor ValueRed = Qt::red;

// The value a window shows and the verdict it is judged by (null: not judged, shown white).
struct TShownValue {
    float Value = NoValue;
    const uint8_t *Verdict = nullptr;
    bool Margin = false; // the quality, the smallest margin of its table
};

QFont BigFont() {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    return font;
}

void SetTextColour(QLabel *label, const QColor &colour) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The characters a file name cannot hold; ':' has its own replacement, '=', which the protocol reads.
QString ValueFileStem(const QString &name) {
    QString stem = ReplaceAll(name, QStringLiteral(":"), QStringLiteral("="));
    for (QChar &c : stem)
        if (QStringView(u"/\\*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = u'_';
    return stem;
}

// Raises the window that shows already what is asked, or opens one in the highest free slot.
bool OpenScaleLabel(const QString &name, const std::function<bool(const TFormScaleLabel &)> &shows,
                    const std::function<void(TFormScaleLabel &)> &bind) {
    int freeSlot = -1;
    for (int i = 0; i < ScaleLabelWindowCount; ++i) {
        auto *window = qobject_cast<TFormScaleLabel *>(ScaleLabelWindows[std::size_t(i)].data());
        if (!window) {
            freeSlot = i;
        } else if (shows(*window)) {
            BringFormToFront(window);
            return true;
        }
    }
    if (freeSlot < 0) {
        ShowMessage({LoadStr(440), LoadStr(7), MsgIcon::Warning});
        return false;
    }
    TFormScaleLabel *window = nullptr;
    try {
        window = new TFormScaleLabel(freeSlot, name);
    } catch (const std::bad_alloc &) {
        ShowMessage({LoadStr(20), LoadStr(5), MsgIcon::Warning});
        return false;
    }
    bind(*window);
    ScaleLabelWindows[std::size_t(freeSlot)] = window;
    const int tag = ScaleLabelFirstTag + freeSlot;
    window->setProperty("Tag", tag);
    // A parameter's window stays when the block size changes; a graph point's window goes with its curve.
    window->setProperty("Pinned", window->ShowsRow());
    window->UpdateScaleLabel();
    if (ScaleLabelHost.Place)
        ScaleLabelHost.Place(window, tag);
    else
        window->show();
    return true;
}

// The user's close of a row's window switches the row's value window off through the owner of the settings,
// whose rule keeps it the user's whatever layer lies; false where the switch was off already.
bool SwitchRowTextWindowOff(TTableRowKey key) {
    const ParamDescriptor *row = TableRowOf(key);
    if (!row || !row->Settings->TextWindow)
        return false;
    UserSetsRowSwitch(row->Settings, RowViewSwitch::TextWindow, false);
    return true;
}

TShownValue ShownValue(const TFormScaleLabel &window) {
    TShownValue shown;
    if (window.ShowsRow()) {
        if (const ParamDescriptor *row = TableRowOf({window.TableKind, window.TableRow})) {
            const ParamResult &result = row->Result;
            shown.Value = result.Value;
            shown.Verdict = &result.Verdict;
            shown.Margin = window.TableRow == QualityRow;
        }
        return shown;
    }
    // A curve that the present signal kind does not produce holds no measurement, whatever its array says.
    if (!KindVisible(window.FormIndexPar))
        return shown;
    shown.Value = CurvePointValue(window.FormIndexPar, window.IndexValue);
    if (window.IndexMask >= 0 && window.IndexMask < MaskSlotCount && window.IndexNorm >= 0 &&
        window.IndexNorm < PointVerdictSize(window.IndexMask) && PointVerdicts[window.IndexMask])
        shown.Verdict = &PointVerdicts[window.IndexMask][window.IndexNorm];
    return shown;
}

} // namespace

TFormScaleLabel::TFormScaleLabel(int32_t slot, const QString &name) : Slot(slot) {
    setObjectName(QStringLiteral("FormScaleLabel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(ScaleLabelNavy));
    setPalette(palette);
    const QString shownName = ReplaceAll(name, QStringLiteral("\n"), QString());
    setWindowTitle(shownName + QStringLiteral(" - ") + LoadStr(441));

    // The labels sit on a plain widget of the window's size rather than on the window itself: a new text
    // asks its label's parent to lay out again, and asked of the window, that request travels on to the
    // MDI frame, which would lay itself out at every value. The window fits its width itself (FitWidth).
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    Label1 = new QLabel(shownName, Body);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(Body);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel *label : {Label1, Label2}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFont(BigFont());
    }
    SetTextColour(Label1, QColor(NameYellow));
    SetTextColour(Label2, ValueWhite);

    FormStorage1 = new TFormPlacement(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->SetActive(false);
    const QString iniFileName = ScaleLabelHost.IniFileName ? ScaleLabelHost.IniFileName() : QString();
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : iniFileName);
    FormStorage1->SetIniSection(windowTitle());
    if (const int width = ScaleLabelHost.ClientWidth ? ScaleLabelHost.ClientWidth() : 0; width > 0) {
        FormStorage1->MinMaxInfo().SetMinMaxInfo(TWinMinMaxInfo::MaxSizeWidth, width);
        FormStorage1->MinMaxInfo().SetMinMaxInfo(TWinMinMaxInfo::MaxTrackWidth, width);
    }
    FitFonts(DefaultClientHeight);
    resize(sizeHint());
    FormStorage1->RestoreFormPlacement();
}

TFormScaleLabel::~TFormScaleLabel() {
    FormStorage1->FormDestroy();
}

void TFormScaleLabel::UpdateScaleLabel() {
    const TShownValue shown = ShownValue(*this);
    SetTextColour(Label2, shown.Verdict && int8_t(*shown.Verdict) < 1 ? ValueRed : ValueWhite);
    const QString text = shown.Value == NoValue ? LoadStr(300)
                         : shown.Margin         ? FormatMargin(shown.Value)
                                                : FormatValue(shown.Value);
    if (Label2->text() != text) {
        Label2->setText(text);
        FitTexts();
    }
}

namespace {

// The height a label gives a line of the font: Qt rounds the font's ascent and descent each for its
// metrics, but lays a label's line out at their sum rounded up, which may be a pixel more.
int LineHeight(const QFont &font) {
    const QFontMetricsF metrics(font);
    return std::max(QFontMetrics(font).height(), int(std::ceil(metrics.ascent() + metrics.descent())));
}

// The largest font whose lines, descenders included, are `height` pixels high at most. Whatever font the
// family name finds, its lines are measured: they do not grow in proportion to its size.
QFont FontOfLineHeight(QFont font, int height) {
    height = std::max(1, height);
    font.setPixelSize(height);
    const int line = LineHeight(font);
    if (line <= height)
        return font;
    int size = std::max(1, height * height / line);
    const auto lineAt = [&font](int pixels) {
        font.setPixelSize(pixels);
        return LineHeight(font);
    };
    while (size > 1 && lineAt(size) > height)
        --size;
    while (size + 1 < height && lineAt(size + 1) <= height)
        ++size;
    font.setPixelSize(size);
    return font;
}

} // namespace

// The texts fill the height: the name's line takes four tenths of it, the value's six.
void TFormScaleLabel::FitFonts(int clientHeight) {
    Label1->setFont(FontOfLineHeight(Label1->font(), int(clientHeight * 0.4)));
    Label2->setFont(FontOfLineHeight(Label2->font(), int(clientHeight * 0.6)));
}

QSize TFormScaleLabel::sizeHint() const {
    return {std::max(Label1->sizeHint().width(), Label2->sizeHint().width()) + 5, DefaultClientHeight};
}

void TFormScaleLabel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A width that a frame in its normal state got from elsewhere is the window's own from now on: a tiling
    // gives each window its tile, which a wider text must not grow over.
    const auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!fittingFrame_ && frame && !frame->isMaximized() && !frame->isMinimized() && event->oldSize().isValid() &&
        event->size().width() != event->oldSize().width())
        widthGiven_ = true;
    FitTexts();
}

void TFormScaleLabel::FitTexts() {
    FitFonts(height());
    FitWidth();
    ShrinkFontsToWidth();
    Body->setGeometry(rect());
    const int nameHeight = Label1->sizeHint().height();
    Label1->setGeometry(0, 0, width(), nameHeight);
    Label2->setGeometry(0, nameHeight, width(), std::max(0, height() - nameHeight));
}

// The window is as wide as its wider label and a little more, never wider than the main window's client
// nor reaching past its right edge, where its title buttons would be out of reach. A maximised or
// minimised frame keeps the size the client area gives it, and so does a frame given its width.
void TFormScaleLabel::FitWidth() {
    const int wanted = std::max(Label1->sizeHint().width(), Label2->sizeHint().width()) + 5;
    const int limit = ScaleLabelHost.ClientWidth ? ScaleLabelHost.ClientWidth() : 0;
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame) {
        resize(limit > 0 ? std::min(wanted, limit) : wanted, height());
        return;
    }
    if (frame->isMaximized() || frame->isMinimized() || widthGiven_)
        return;
    int frameWidth = frame->width() - width() + wanted;
    if (limit > 0)
        frameWidth = std::min(frameWidth, limit);
    if (const QMdiArea *area = frame->mdiArea())
        frameWidth = std::min(frameWidth, area->viewport()->width() - std::max(0, frame->x()));
    if (frameWidth != frame->width()) {
        const QScopedValueRollback fitting(fittingFrame_, true);
        frame->resize(frameWidth, frame->height());
    }
}

// A text wider than the window gets a smaller font, the largest whose text fits with the 5 pixels beside it.
void TFormScaleLabel::ShrinkFontsToWidth() {
    const int room = width() - 5;
    for (QLabel *label : {Label1, Label2}) {
        if (label->sizeHint().width() <= room)
            continue;
        QFont font = label->font();
        const auto fits = [&](int pixels) {
            font.setPixelSize(pixels);
            label->setFont(font);
            return label->sizeHint().width() <= room;
        };
        int small = 1, large = font.pixelSize();
        while (large - small > 1) {
            const int middle = (small + large) / 2;
            (fits(middle) ? small : large) = middle;
        }
        fits(small);
    }
}

QString TFormScaleLabel::ValueFileName() const {
    QString folder = ScaleLabelHost.BatchResultFolder ? ScaleLabelHost.BatchResultFolder() : QString();
    if (folder.isEmpty())
        folder = ReportTempFolder();
    else if (!folder.endsWith('/') && !folder.endsWith('\\'))
        folder += '/';
    return folder + ValueFileStem(Label1->text());
}

// Writes the shown value with the time of the newest data for the protocol: the time stamp, "=" and the
// value, and a line with one blank.
void TFormScaleLabel::FormDblClick() {
    const QString fileName = ValueFileName();
    QDir().mkpath(QFileInfo(fileName).path());
    ReplaceTextFile(fileName,
                    DateTimeToText(NowStamp) + QStringLiteral("\r\n=") + Label2->text() + QStringLiteral("\r\n \r\n"));
}

void TFormScaleLabel::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    FormDblClick();
}

void TFormScaleLabel::closeEvent(QCloseEvent *event) {
    FormStorage1->SaveOnClose();
    if (ScaleLabelHost.RemoveWindowMenuItem)
        ScaleLabelHost.RemoveWindowMenuItem(this);
    if (ShowsRow() && ClosingSwitchesRowOff && SwitchRowTextWindowOff({TableKind, TableRow}) &&
        ScaleLabelHost.ShowParams)
        ScaleLabelHost.ShowParams();
    if (Slot >= 0 && Slot < ScaleLabelWindowCount && ScaleLabelWindows[std::size_t(Slot)] == this)
        ScaleLabelWindows[std::size_t(Slot)] = nullptr;
    event->accept();
}

bool ShowParamScaleLabel(const QString &name, int32_t tableKind, int32_t row) {
    if (!TableRowOf({tableKind, row}))
        return false;
    return OpenScaleLabel(
        name, [=](const TFormScaleLabel &window) { return window.TableKind == tableKind && window.TableRow == row; },
        [=](TFormScaleLabel &window) {
            window.TableKind = tableKind;
            window.TableRow = row;
        });
}

bool ShowPointScaleLabel(const QString &name, int16_t indexNorm, int16_t indexValue, int16_t formIndexPar,
                         int16_t indexMask) {
    return OpenScaleLabel(
        name,
        [=](const TFormScaleLabel &window) {
            return !window.ShowsRow() && window.FormIndexPar == formIndexPar && window.IndexValue == indexValue;
        },
        [=](TFormScaleLabel &window) {
            window.IndexNorm = indexNorm;
            window.IndexValue = indexValue;
            window.FormIndexPar = formIndexPar;
            window.IndexMask = indexMask;
        });
}

void UpdateScaleLabels() {
    for (QPointer<QWidget> &slot : ScaleLabelWindows)
        if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data()))
            window->UpdateScaleLabel();
}

void CloseParamScaleLabels(int32_t tableKind, int32_t row) {
    for (QPointer<QWidget> &slot : ScaleLabelWindows)
        if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data());
            window && window->TableKind == tableKind && window->TableRow == row) {
            window->ClosingSwitchesRowOff = false;
            CloseWindowFrame(window);
        }
}

void ClosePointScaleLabels(int16_t graphKind) {
    for (QPointer<QWidget> &slot : ScaleLabelWindows)
        if (auto *window = qobject_cast<TFormScaleLabel *>(slot.data());
            window && !window->ShowsRow() && window->FormIndexPar == graphKind)
            CloseWindowFrame(window);
}
