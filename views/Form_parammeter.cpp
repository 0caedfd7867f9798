/*
 * Builds the parameter window of one table: a grid with a header row and one row per parameter,
 * where check box cells toggle the row's switches and the two norm columns hold one in-place
 * editor at a time (a spin edit for numeric norms, a "..." button for mask norms). Presses on
 * check box cells are caught in eventFilter and go through CBoxClick, which writes the row's
 * settings, shows the row again and runs ColumnAction for the switch's side effects. Moving the
 * current cell goes through CurrentCellChanged, which keeps it on a norm column and replaces the
 * editor. Spin edit changes pass SpEdtChange, guarded by the writing_ flag and by
 * AgreeToNormChange with its normLeave_ answer. The free functions at the end reach every open
 * window through the MeasParWindows registry.
 */
#include "views/Form_parammeter.h"

#include "chartlib/Chartlib.h"
#include "controls/GridColumnsInSight.h"
#include "controls/Placemnt.h"
#include "controls/Zeltcspinedit.h"
#include "engine/ConfiguredSignalKind.h"
#include "engine/TimeSeries.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/catalogue/RowAnalysisLoan.h"
#include "engine/masks/MaskArrayWrite.h"
#include "platform/ProgramDir.h"
#include "platform/StringTable.h"
#include "settings/RemoteParamChange.h"
#include "settings/SettingsInterlocks.h"
#include "state/MainGlobals.h"
#include "state/RecordChangeMask.h"
#include "storage/SettingsLayer.h"
#include "views/Form_parambase.h"
#include "views/GraphHost.h"
#include "views/ParamGridCells.h"
#include "views/ParamGrids.h"
#include "views/ParamWindowHost.h"
#include "views/Scalelabel.h"
#include "views/masks/Form_selectmask.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// QPointer nulls itself when its widget is destroyed, so the loops over this registry skip closed
// windows without any deregistration.
std::array<QPointer<QWidget>, MeasParWindowCount> MeasParWindows;
// Its hooks may be empty; each use in this file tests the hook before calling it.
TParamWindowHost ParamWindowHost;

namespace {

constexpr int HeaderRowHeight = 40;

// A row holds its check box within the cell's margins and the norm's spin edit whole above the grid line.
int DataRowHeight() {
    // Computed once, on the first call, from throwaway widgets. For example, with a check box hint
    // of 13 and a spin edit hint of 24 the height is max(20, 20, 25) = 25.
    static const int height =
        std::max({20, QCheckBox().sizeHint().height() + 7, TZeltCSpinEdit().sizeHint().height() + 1});
    return height;
}
// Only a starting width: FormCreate fits every column to its content afterwards.
constexpr int DefaultColumnWidth = 40;
// The caption colour that marks the row holding the current cell.
const QColor CurrentRowText = Qt::blue;

// Packs the column above bit 8 and the row into the low 8 bits, which eventFilter splits again
// with >> 8 and & 0xFF. The row must stay below 256 to decode. For example, column 3, row 5 gives
// 773.
int CellTag(int column, int row) {
    return (column << 8) | row;
}

// One string id per column, looked up by LoadStr; the margin column's text is given directly by
// ParamHeaderText.
const int ParamHeaderTexts[ParamColumnCount] = {427, 428, 429, 435, 436, 437, 430, 438, 431, 0};

QString ParamHeaderText(int column) {
    return column == ColMargin ? QStringLiteral("Расчет\nзапаса") : LoadStr(ParamHeaderTexts[column]);
}

// The grid lets Tab stop only on the two norm columns, and the arrow keys across go from one norm column
// to the other, never onto a check box.
class TNormColumnGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    // Row 0 is the header, so wrapping skips it. For example, with rowCount 5, Tab from the upper
    // norm of row 4 goes to the lower norm of row 1, and Shift+Tab from the lower norm of row 1
    // goes to the upper norm of row 4. Left and right ask NormColumnFor; when it returns -1, the
    // cursor stays put.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return QTableWidget::moveCursor(action, modifiers);
        const int row = current.row();
        const int column = current.column();
        switch (action) {
        case MoveNext:
            if (column == ColLowerNorm)
                return model()->index(row, ColUpperNorm);
            return model()->index(row + 1 < rowCount() ? row + 1 : 1, ColLowerNorm);
        case MovePrevious:
            if (column == ColUpperNorm)
                return model()->index(row, ColLowerNorm);
            return model()->index(row > 1 ? row - 1 : rowCount() - 1, ColUpperNorm);
        case MoveLeft:
        case MoveRight: {
            const int target = NormColumnFor(column, column + (action == MoveLeft ? -1 : 1));
            return target < 0 ? current : model()->index(row, target);
        }
        default:
            return QTableWidget::moveCursor(action, modifiers);
        }
    }
};

// Null while the local result table is closed.
TForm_BasePar *LocalResultTable() {
    return qobject_cast<TForm_BasePar *>(BaseParWindows[0].data());
}

// Only while recording: bit 0 of RecordChangeMask marks that the settings changed.
void NoteSettingsChange() {
    if (RecordingOn)
        RecordChangeMask |= 1;
}

} // namespace

TForm_MeasPar::TForm_MeasPar(int32_t index, QWidget *parent)
    : QWidget(parent), Index(index >= 0 && index < MeasParWindowCount ? index : 0) {
    setObjectName(QStringLiteral("Form_MeasPar"));
    // Closing deletes the window, which also empties its registry slot.
    setAttribute(Qt::WA_DeleteOnClose);
    RunMaskDialog = [](TForm_SetMask &dialog) { dialog.exec(); };
    FormCreate();
}

TForm_MeasPar::~TForm_MeasPar() {
    // The norm editor is taken out of the grid after the storage's teardown.
    FormStorage1->FormDestroy();
    DropNormEditor();
}

QWidget *CreateMeasParWindow(int index) {
    return new TForm_MeasPar(index);
}

QString ParamTableCaption(int32_t tableIndex) {
    return ParamTitlePrefix(tableIndex) + LoadStr(426);
}

void TForm_MeasPar::FormCreate() {
    // RowCount is taken once; the grid gets one row more, because row 0 is the header and grid row
    // r shows table row r - 1.
    RowCount = ParameterTableOf(Index + 1).RowCount;
    setWindowTitle(ParamTableCaption(Index));

    SG = new TNormColumnGrid(RowCount + 1, ParamColumnCount, this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->horizontalHeader()->setDefaultSectionSize(DefaultColumnWidth);
    SG->verticalHeader()->setDefaultSectionSize(DataRowHeight());
    // Items are never edited in place; norms change only through the cell widgets that
    // PlaceNormEditor puts in.
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab and Shift+Tab then go through TNormColumnGrid::moveCursor.
    SG->setTabKeyNavigation(true);
    SG->setProperty("FixedRows", 1);
    // The grid's filter turns Enter into entering the editor; the viewport's filter swallows wheel
    // events.
    SG->installEventFilter(this);
    SG->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SG);

    for (int column = 0; column < ParamColumnCount; ++column) {
        QTableWidgetItem *header = GridItem(SG, column, 0);
        header->setText(ParamHeaderText(column));
        header->setTextAlignment(Qt::AlignCenter);
        header->setBackground(palette().button());
    }
    SetupFixedHeaders(SG, HeaderRowHeight);
    // Every data row gets its caption background and hint, plus its check box cells.
    for (int row = 1; row <= RowCount; ++row) {
        QTableWidgetItem *caption = GridItem(SG, ColCaption, row);
        caption->setBackground(palette().button());
        caption->setToolTip(QString::fromUtf8(RowOf(row).Hint));
        CreateCheckBoxes(row);
    }

    FormStorage1 = new TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    // The GraphHost hook's name is used when it gives a non-empty one; otherwise the file in the
    // program directory is used.
    const QString iniFileName = GraphHost.IniFileName ? GraphHost.IniFileName() : QString();
    FormStorage1->SetIniFileName(iniFileName.isEmpty() ? ProgramDir() + QStringLiteral("R9.ini") : iniFileName);
    // The section is the window title, so each table keeps its own column widths.
    FormStorage1->SetIniSection(windowTitle());
    FormStorage1->OnSavePlacement = [this] { FormStorage1SavePlacement(); };
    FormStorage1->OnRestorePlacement = [this] { FormStorage1RestorePlacement(); };

    // Connected before the first current cell is set, so that setting it places the norm editor
    // through CurrentCellChanged.
    connect(SG, &QTableWidget::currentCellChanged, this, &TForm_MeasPar::CurrentCellChanged);
    KeepColumnsFilled(SG);
    EnableEditors();
    // The window opens with its first columns, the switches a user looks for first, in sight.
    if (RowCount > 0)
        SetCurrentCellInPlace(SG, 1, ColLowerNorm);
    // Fitted after EnableEditors has filled the texts the widths depend on.
    for (int column = 0; column < ParamColumnCount; ++column)
        FitGridColumn(SG, column);
}

// The rows are read through the catalogue at every use: the owner of the settings puts other rows' settings in
// place under an open window.
ParamDescriptor &TForm_MeasPar::RowOf(int gridRow) const {
    // gridRow must be 1..RowCount: 0 is the header and would index before Rows.
    return ParameterTableOf(Index + 1).Rows[gridRow - 1];
}

void TForm_MeasPar::CreateCheckBoxes(int row) {
    ParamDescriptor &param = RowOf(row);
    // Norm columns and cells that ParamCellAllowed refuses get no widget, so CheckBoxAt returns
    // null for them.
    for (int column = ColAnalyse; column < ParamColumnCount; ++column) {
        if (column == ColLowerNorm || column == ColUpperNorm || !ParamCellAllowed(param, column))
            continue;
        // The box shows the switch; a click on its cell goes through CBoxClick, which may refuse it.
        auto *cell = new QWidget;
        // The tag lets eventFilter map a press on this cell back to its column and row.
        cell->setProperty("Tag", CellTag(column, row));
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 4, 3, 3);
        layout->addStretch();
        auto *box = new QCheckBox(cell);
        // The box neither toggles itself nor takes focus: the press reaches the cell's filter, and
        // CBoxClick decides whether the switch changes.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(box);
        layout->addStretch();
        cell->installEventFilter(this);
        SG->setCellWidget(row, column, cell);
    }
}

// The norm columns' cell widget is the norm editor, never a check box.
QWidget *TForm_MeasPar::CheckBoxAt(int column, int row) const {
    if (column == ColLowerNorm || column == ColUpperNorm)
        return nullptr;
    return SG->cellWidget(row, column);
}

bool TForm_MeasPar::BoxChecked(int column, int row) const {
    const QWidget *cell = CheckBoxAt(column, row);
    const QCheckBox *box = cell ? cell->findChild<QCheckBox *>() : nullptr;
    return box && box->isChecked();
}

// Null with no editor, or when the current editor is the mask button cell.
TZeltCSpinEdit *TForm_MeasPar::SpinEdit() const {
    return editorColumn_ < 0 ? nullptr : qobject_cast<TZeltCSpinEdit *>(SG->cellWidget(editorRow_, editorColumn_));
}

QToolButton *TForm_MeasPar::MaskButton() const {
    QWidget *cell = editorColumn_ < 0 ? nullptr : SG->cellWidget(editorRow_, editorColumn_);
    return cell ? cell->findChild<QToolButton *>() : nullptr;
}

// The header row and rows out of range are grey.
int32_t TForm_MeasPar::CellColour(int column, int row) const {
    return row >= 1 && row <= RowCount ? ParamCellColour(RowOf(row), column) : CellGrey;
}

bool TForm_MeasPar::SettingsLocked() const {
    // A recording's tables stay laid when "settings from the file" is switched off during the playback: an
    // edit there would be gone at the playback's end.
    const bool scenario = ParamWindowHost.ScenarioRunning && ParamWindowHost.ScenarioRunning();
    // Locked when writing the tables is refused, or while a scenario runs.
    return UserWriteOf(LaysTables) == UserWrite::Refused || scenario;
}

bool TForm_MeasPar::IsCurrentTable() const {
    // Table index 0 is signal kind 1, hence Index + 1.
    return Index + 1 == ShownSignalKind();
}

void TForm_MeasPar::UpdateRowEnables(int row) {
    const bool locked = SettingsLocked();
    const ParamDescriptor &param = RowOf(row);
    for (int column = ColAnalyse; column < ParamColumnCount; ++column)
        if (QWidget *cell = CheckBoxAt(column, row))
            cell->setEnabled(ParamBoxEnabled(param, column, locked));
}

// Writes every cell from the row's settings. A norm cell is empty where its side is not allowed,
// or where a mask norm has no name (negative). The numeric text written here is what EnableEditors
// reads back into the spin edit.
void TForm_MeasPar::ShowRow(int row) {
    ParamDescriptor &param = RowOf(row);
    GridItem(SG, ColCaption, row)->setText(ParamCaptionText(param));
    for (int column = ColAnalyse; column < ParamColumnCount; ++column) {
        QTableWidgetItem *item = GridItem(SG, column, row);
        item->setBackground(WinColor(ParamCellColour(param, column)));
        if (QWidget *cell = CheckBoxAt(column, row))
            cell->findChild<QCheckBox *>()->setChecked(*ParamSwitch(param, column) != 0);
    }
    const ParamSettings &s = param.Settings;
    const auto normText = [&param](bool allowed, float norm, int16_t maskName) {
        if (!allowed)
            return QString();
        if (!param.TextNorms)
            return FormatValue(norm);
        return maskName >= 0 ? MaskTemplateText(maskName) : QString();
    };
    GridItem(SG, ColLowerNorm, row)->setText(normText(param.LowerNormAllowed, s.LowerNorm, s.LowerMaskName));
    GridItem(SG, ColUpperNorm, row)->setText(normText(param.UpperNormAllowed, s.UpperNorm, s.UpperMaskName));
    UpdateRowEnables(row);
}

void TForm_MeasPar::ShowParams() {
    // Painting is held off so that the whole grid is redrawn once, not after each cell.
    SG->setUpdatesEnabled(false);
    for (int row = 1; row <= RowCount; ++row)
        ShowRow(row);
    // Puts the current row's caption colour and fixed header back after the refill.
    ShowCurrentRowColour(SG->currentRow(), true);
    ShowFixedHeaders(SG);
    SG->setUpdatesEnabled(true);
}

void TForm_MeasPar::EnableEditors() {
    ShowParams();
    const bool locked = SettingsLocked();
    // Only the enabled state follows the lock here; the editor itself stays in place.
    if (QWidget *editor = editorColumn_ < 0 ? nullptr : SG->cellWidget(editorRow_, editorColumn_))
        editor->setEnabled(!locked);
    if (TZeltCSpinEdit *edit = SpinEdit()) {
        // writing_ makes SpEdtChange ignore this programmatic value, so loading the cell text asks
        // nothing and writes nothing.
        writing_ = true;
        edit->SetValue(RoundTo3Decimals(SG->item(editorRow_, editorColumn_)->text().toDouble()));
        writing_ = false;
    }
}

void TForm_MeasPar::ShowCurrentRowColour(int row, bool current) {
    if (row < 1 || row > RowCount)
        return;
    GridItem(SG, ColCaption, row)->setForeground(current ? CurrentRowText : palette().color(QPalette::Text));
    ShowFixedHeader(SG, row);
}

void TForm_MeasPar::CBoxClick(int column, int row) {
    // Presses on a header row, on cells with no box, or on disabled boxes do nothing.
    QWidget *cell = row >= 1 && row <= RowCount ? CheckBoxAt(column, row) : nullptr;
    if (!cell || !cell->isEnabled())
        return;
    // These switches need write permission (protocol switches for the protocol column, tables
    // otherwise) and consent to the remote warning; the time diagram and value window switches
    // toggle without asking.
    const bool breaksLink = column == ColAnalyse || column == ColProtocol || column == ColApplyLower ||
                            column == ColApplyUpper || column == ColMargin;
    const unsigned parts = column == ColProtocol ? LaysProtocolSwitches : LaysTables;
    if (breaksLink && (!UserMayWrite(parts) || !WarnRemoteParamChange())) {
        SG->setFocus();
        return;
    }
    if (column == ColProtocol) {
        UserSetsRowSwitch(RowOf(row).Settings, RowViewSwitch::Protocol, !RowOf(row).Settings->Protocol);
    } else {
        // Flips the switch through a pointer to its field in the writable settings, which is 0 or
        // 1 afterwards.
        uint8_t &flag = WritableRowSettings(RowOf(row)).*ParamSwitchField(column);
        flag = flag ? 0 : 1;
    }
    // The row is shown before ColumnAction, which reads the switch's new value.
    ShowRow(row);
    SG->setFocus();
    ColumnAction(column, row);
    NoteSettingsChange();
}

void TForm_MeasPar::ColumnAction(int column, int row) {
    ParamDescriptor &param = RowOf(row);
    const int32_t tableRow = row - 1;
    switch (column) {
    case ColAnalyse:
        // Set by hand, the row is the user's again, whatever a master run had lent it.
        EndRowAnalysisLoan(param.Settings);
        if (IsCurrentTable())
            if (TForm_BasePar *results = LocalResultTable())
                results->ResizeGrid();
        // When the time diagram switch is on, the row's time series is released if the row is no
        // longer analysed.
        SetParamFromConfig(tableRow, param.Settings->TimeDiagram != 0, Index);
        // The graph window opens only when analysis has just been switched on.
        if (param.GraphKind >= 0 && param.Settings->Analyse == 1 && ParamWindowHost.ShowGraphWindow)
            ParamWindowHost.ShowGraphWindow(param.GraphKind);
        break;
    case ColTimeDiagram:
        BindRowTimeSeries({Index + 1, tableRow}, true);
        break;
    case ColTextWindow:
        BindRowTextWindow(tableRow, Index);
        break;
    case ColApplyLower:
    case ColApplyUpper:
        ApplyMaskSide(column, row);
        // Applying a norm also changes the result table's columns, as the margin switch does.
        [[fallthrough]];
    case ColMargin:
        if (IsCurrentTable())
            if (TForm_BasePar *results = LocalResultTable())
                results->ResizeGrid();
        break;
    default:
        break;
    }
}

// A curve row's mask of the switched side is judged exactly while the row is analysed with that norm
// applied; its graph window, when open, binds it anew.
void TForm_MeasPar::ApplyMaskSide(int column, int row) {
    ParamDescriptor &param = RowOf(row);
    if (param.MaskSlot < 0)
        return;
    // The lower side is chosen by either the apply switch or the norm column of that side. For
    // example, Analyse 1 and ApplyLower 1 with LowerNormAllowed false leave the lower mask
    // inactive.
    const bool lower = column == ColApplyLower || column == ColLowerNorm;
    const int side = lower ? MaskLowerSide : MaskUpperSide;
    TMASK *mask = WritableSlotMask(param.MaskSlot, side);
    if (!mask)
        return;
    const ParamSettings &s = param.Settings;
    mask->Active =
        uint8_t(s.Analyse && (lower ? s.ApplyLower && param.LowerNormAllowed : s.ApplyUpper && param.UpperNormAllowed));
    if (param.GraphKind >= 0 && ParamWindowHost.RebindGraphMasks)
        ParamWindowHost.RebindGraphMasks(param.GraphKind, side);
}

bool TForm_MeasPar::SGSelectCell(int column, int row) {
    // A header row or a row out of range is refused.
    if (row < 1 || row > RowCount)
        return false;
    const int target = NormColumnFor(SG->currentColumn(), column);
    if (target < 0)
        return false;
    SG->setCurrentCell(row, target);
    // When redirected to the other norm column, the cell still moves, but the answer is false.
    return target == column;
}

void TForm_MeasPar::CurrentCellChanged(int row, int column, int previousRow, int previousColumn) {
    // setCurrentCell below emits this signal again; the flag turns the nested call into a no-op.
    if (selecting_)
        return;
    selecting_ = true;
    // A data row's cell outside the norm columns is redirected to a norm column, or back to the
    // previous cell when NormColumnFor gives -1.
    if (row >= 1 && column != ColLowerNorm && column != ColUpperNorm) {
        const int target = NormColumnFor(previousColumn, column);
        if (target >= 0)
            column = target;
        else
            row = previousRow, column = previousColumn;
        SG->setCurrentCell(row, column);
    }
    if (previousRow != row) {
        ShowCurrentRowColour(previousRow, false);
        ShowCurrentRowColour(row, true);
    }
    // The editor is only replaced when the cell really changed, and it is placed only in a data
    // row's norm column.
    if (row != editorRow_ || column != editorColumn_) {
        DropNormEditor();
        if (row >= 1 && (column == ColLowerNorm || column == ColUpperNorm)) {
            editorRow_ = row;
            editorColumn_ = column;
            PlaceNormEditor();
        }
    }
    selecting_ = false;
}

void TForm_MeasPar::DropNormEditor() {
    // A new editor has to ask again, so the previous answer is dropped.
    normLeave_.Drop();
    const int row = editorRow_;
    const int column = editorColumn_;
    // Reset before hiding, so SpinEdit() returns null while the hide's focus-out passes through
    // eventFilter, and no change is committed twice.
    editorRow_ = editorColumn_ = -1;
    QPointer<QWidget> editor = column >= 0 ? SG->cellWidget(row, column) : nullptr;
    if (!editor)
        return;
    // Gone from the screen at once; freed once the event that led here has been handled.
    editor->hide();
    SG->removeCellWidget(row, column);
    // The QPointer keeps deleteLater from touching a widget that is already gone.
    if (editor)
        editor->deleteLater();
}

void TForm_MeasPar::PlaceNormEditor() {
    ParamDescriptor &param = RowOf(editorRow_);
    const bool lower = editorColumn_ == ColLowerNorm;
    // A side that is not allowed gets no editor; its cell keeps its empty text.
    if (!(lower ? param.LowerNormAllowed : param.UpperNormAllowed))
        return;
    const bool locked = SettingsLocked();
    if (param.TextNorms) {
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 4, 3, 3);
        layout->addStretch();
        auto *button = new QToolButton(cell);
        button->setText(QStringLiteral("..."));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setFixedSize(DataRowHeight() - 7, DataRowHeight() - 7);
        button->setEnabled(!locked);
        layout->addWidget(button);
        const int column = editorColumn_;
        const int row = editorRow_;
        // Column and row are captured by value, because editorRow_ and editorColumn_ change when
        // the editor moves.
        connect(button, &QToolButton::clicked, this, [this, column, row] { BtnClick(column, row); });
        SG->setCellWidget(editorRow_, editorColumn_, cell);
        return;
    }
    auto *edit = new TZeltCSpinEdit;
    edit->setProperty("Tag", CellTag(editorColumn_, editorRow_));
    edit->SetIncrement(1);
    // The spin edit's range is the row's scale, rounded to three decimals like its value.
    edit->SetMinValue(RoundTo3Decimals(param.ScaleMin));
    edit->SetMaxValue(RoundTo3Decimals(param.ScaleMax));
    writing_ = true;
    edit->SetValue(RoundTo3Decimals(lower ? param.Settings->LowerNorm : param.Settings->UpperNorm));
    writing_ = false;
    edit->setEnabled(!locked);
    edit->installEventFilter(this);
    connect(edit, &TZeltCSpinEdit::Change, this, &TForm_MeasPar::SpEdtChange);
    SG->setCellWidget(editorRow_, editorColumn_, edit);
}

bool TForm_MeasPar::SpEdtEnter() {
    // True only when the user may write the tables and accepts the remote warning; on refusal,
    // focus goes back to the grid, which leaves the editor.
    if (UserMayWrite(LaysTables) && WarnRemoteParamChange())
        return true;
    SG->setFocus();
    return false;
}

// Asks once per entry into the norm editor; a change that comes without an entry (the mouse wheel) asks
// itself, and one that follows a declined question (the arrow click that entered the editor) is refused
// without asking again.
bool TForm_MeasPar::AgreeToNormChange() {
    // A nested call made while the question is still open gets the stored answer instead of a
    // second question.
    if (normLeave_.Asked() || asking_)
        return normLeave_.Holds();
    asking_ = true;
    // The pairing's end that the question may bring arranges the windows anew, and may close this one.
    const QPointer<TForm_MeasPar> self(this);
    const bool agreed = SpEdtEnter();
    // When the question closed the window, nothing is stored and the change counts as declined.
    if (!self)
        return false;
    normLeave_.Answer(agreed);
    asking_ = false;
    return agreed;
}

void TForm_MeasPar::SpEdtChange() {
    TZeltCSpinEdit *edit = SpinEdit();
    if (!edit || writing_)
        return;
    ParamDescriptor &param = RowOf(editorRow_);
    // What was typed: agreeing to end a pairing puts the user's settings back in force, and the windows,
    // this editor too, show them before the change is made.
    const double typed = edit->GetValue();
    // The norm that stands asks nothing: an editor left as it showed it writes nothing.
    const float standing = editorColumn_ == ColLowerNorm ? param.Settings->LowerNorm : param.Settings->UpperNorm;
    // The typed value is compared after snapping. A value that snaps back to the standing norm
    // writes nothing, unless an agreement already holds.
    if (float(SnapNorm(param, typed)) == standing && !normLeave_.Holds())
        return;
    const QPointer<TForm_MeasPar> self(this);
    const bool agreed = AgreeToNormChange();
    if (!self)
        return;
    // When the change is declined, the editor shows the standing norm again.
    if (!agreed) {
        writing_ = true;
        edit->SetValue(editorColumn_ == ColLowerNorm ? param.Settings->LowerNorm : param.Settings->UpperNorm);
        writing_ = false;
        return;
    }
    // Agreeing may have reloaded the settings and changed the editor's value, so the typed value
    // is put back before it is written.
    if (edit->GetValue() != typed) {
        writing_ = true;
        edit->SetValue(typed);
        writing_ = false;
    }
    const double norm = SnapNorm(param, typed);
    // For rows whose WireBytes is not 4, the step is raised to NormCodeStep so the arrows move by
    // whole codes; it is never lowered here.
    if (param.WireBytes != 4 && edit->Increment() < NormCodeStep(param))
        edit->SetIncrement(NormCodeStep(param));
    (editorColumn_ == ColLowerNorm ? WritableRowSettings(param).LowerNorm : WritableRowSettings(param).UpperNorm) =
        float(norm);
    GridItem(SG, editorColumn_, editorRow_)->setText(FormatValue(norm));
    // The result table's norm cells take the new norm at once.
    RefreshResultNormCells(editorRow_);
    NoteSettingsChange();
}

// The typed text stays as typed while the user edits; the norm the row keeps is shown once the edit is
// left.
void TForm_MeasPar::SpEdtExit() {
    TZeltCSpinEdit *edit = SpinEdit();
    if (!edit)
        return;
    // Commits a pending change first, then shows the norm the row actually keeps, which may be the
    // snapped one.
    SpEdtChange();
    const ParamDescriptor &param = RowOf(editorRow_);
    writing_ = true;
    edit->SetValue(editorColumn_ == ColLowerNorm ? param.Settings->LowerNorm : param.Settings->UpperNorm);
    writing_ = false;
}

// Only while the result table shows this window's table: its row maps belong to the table it shows.
void TForm_MeasPar::RefreshResultNormCells(int row) {
    TForm_BasePar *results = IsCurrentTable() ? LocalResultTable() : nullptr;
    // TableKind is checked too, since the result table's row maps belong to the table it shows;
    // the grid row is passed, as UpdateNormCells expects.
    if (results && results->TableKind == Index + 1)
        results->UpdateNormCells(row);
}

void TForm_MeasPar::BtnClick(int column, int row) {
    // The remote warning is asked before the permission check, unlike SpEdtEnter.
    if (!WarnRemoteParamChange() || !UserMayWrite(LaysTables))
        return;
    EditMaskNorm(column, row);
    RefreshResultNormCells(row);
}

bool TForm_MeasPar::eventFilter(QObject *watched, QEvent *event) {
    // The grid does not scroll with the mouse wheel.
    if (watched == SG->viewport() && event->type() == QEvent::Wheel)
        return true;
    // Enter on a norm cell goes into its editor: the spin edit takes the focus, the "..." button is pressed.
    if (watched == SG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Enter is consumed even on a cell that has no editor.
        if (TZeltCSpinEdit *edit = SpinEdit())
            edit->setFocus(Qt::OtherFocusReason);
        else if (QToolButton *button = MaskButton())
            button->click();
        return true;
    }
    if (auto *edit = qobject_cast<TZeltCSpinEdit *>(watched); edit && edit == SpinEdit()) {
        const auto reason = [event] { return static_cast<QFocusEvent *>(event)->reason(); };
        // Each real entry drops the previous answer and asks. Coming back to the window
        // (ActiveWindowFocusReason) does not ask again.
        if (event->type() == QEvent::FocusIn && !asking_ && reason() != Qt::ActiveWindowFocusReason) {
            normLeave_.Drop();
            AgreeToNormChange();
        } else if (event->type() == QEvent::FocusOut) {
            SpEdtExit();
            // Leaving the editor ends the agreement: the next entry asks again.
            if (reason() != Qt::ActiveWindowFocusReason && normLeave_.Holds())
                normLeave_.Drop();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape also commits the typed norm, just as Return does.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                SpEdtExit();
                SG->setFocus();
                return true;
            }
        }
        return false;
    }
    // Presses on the spin edit, which also carries a Tag, were already taken by the branch above,
    // so only check box cells reach CBoxClick.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *cell = qobject_cast<QWidget *>(watched); cell && cell->property("Tag").isValid()) {
            const int tag = cell->property("Tag").toInt();
            CBoxClick(tag >> 8, tag & 0xFF);
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

void TForm_MeasPar::FormStorage1SavePlacement() {
    // Widths are kept under the window's own ini section.
    SaveGridColumnWidths(*FormStorage1, *SG, ParamColumnCount);
}

void TForm_MeasPar::FormStorage1RestorePlacement() {
    RestoreGridColumnWidths(*FormStorage1, *SG, ParamColumnCount);
}

void ShowParamsOfAllWindows() {
    // Slots of closed windows are null and skipped.
    for (QPointer<QWidget> &slot : MeasParWindows)
        if (auto *window = qobject_cast<TForm_MeasPar *>(slot.data()))
            window->ShowParams();
}

void EnableEditorsOfAllWindows() {
    for (QPointer<QWidget> &slot : MeasParWindows)
        if (auto *window = qobject_cast<TForm_MeasPar *>(slot.data()))
            window->EnableEditors();
}

void SetParamFromConfig(int32_t row, bool releaseIfOff, int32_t tableIndex) {
    // The value window is bound before the time series.
    BindRowTextWindow(row, tableIndex);
    BindRowTimeSeries({tableIndex + 1, row}, releaseIfOff);
}

void BindRowTextWindow(int32_t row, int32_t tableIndex) {
    const ParameterTable table = ParameterTableOf(tableIndex + 1);
    // A row outside the table is ignored.
    if (row < 0 || row >= table.RowCount)
        return;
    ParamDescriptor &param = table.Rows[row];
    const ParamSettings &s = param.Settings;
    // The value window is open exactly while the row is analysed with its switch on. Rows that may
    // not have one, but have a graph, close their graph's point labels when they are not analysed.
    if (param.TextWindowAllowed) {
        if (s.Analyse && s.TextWindow)
            ShowParamScaleLabel(ParamTextWindowPrefix(tableIndex) + QString::fromUtf8(param.Caption), tableIndex + 1,
                                row);
        else
            CloseParamScaleLabels(tableIndex + 1, row);
    } else if (!s.Analyse && param.GraphKind >= 0) {
        ClosePointScaleLabels(param.GraphKind);
    }
}

