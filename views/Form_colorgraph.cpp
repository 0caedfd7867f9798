/*
 * Builds a modal dialog that edits one chart series' colour, pen width, marks and point marker.
 * For spectra kinds 1 and 21 in a graph window it also edits the band and recognised-signal
 * colours. Setup sorts the owner into graph window or time diagram, which decides which controls
 * are enabled, and fills them from the series. BitBtn1Click can look the series up again through
 * SeriesLookup, writes the controls back, then accepts. The owner kind stored by Setup decides
 * which widths and colours OK writes.
 */
#include "views/Form_colorgraph.h"

#include "chart/ChartSeries.h"
#include "controls/FormHelpers.h"
#include "controls/Vclutils.h"
#include "views/Fgraph.h"
#include "views/masks/ColourSwatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool IsSpectrumWithBand(int32_t kind) {
    return kind == 1 || kind == 21;
}

// Spectra and phasograms keep the pen width their window gives them.
bool KeepsItsWidth(int32_t kind) {
    return kind == 1 || kind == 2 || kind == 16 || kind == 17 || kind == 21 || kind == 22;
}

// The combo index equals the pointer style number, so Setup and OK map between them directly. OK
// clamps the index to 0..8.
const char *const MarkerNames[TChartSeries::PointerStyleCount] = {
    "Квадрат",     "Круг",   "Треугольник", "Перевернутый Треугольник", "Пересечение", "Косое пересечение",
    "Звезда",      "Алмаз",  "Маленькая точка"};

} // namespace

// The band and signal swatches start disabled and Setup enables them only for kinds 1 and 21. In
// the width spin box, 0 means no pen, because OK hides the pen at 0.
TForm_Color::TForm_Color(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Form_Color"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label2 = NamedControl(new QLabel(QStringLiteral("Цвет графика:"), this), "Label2");
    Shape1 = NamedControl(new TColourSwatch(this), "Shape1");
    Label3 = NamedControl(new QLabel(QStringLiteral("Полоса анализа:"), this), "Label3");
    Shape2 = NamedControl(new TColourSwatch(this), "Shape2");
    Label4 = NamedControl(new QLabel(QStringLiteral("Распознанный сигнал:"), this), "Label4");
    Shape3 = NamedControl(new TColourSwatch(this), "Shape3");
    for (QWidget *control : std::initializer_list<QWidget *>{Label3, Shape2, Label4, Shape3})
        control->setEnabled(false);
    Label6 = NamedControl(new QLabel(QStringLiteral("Толщина линии"), this), "Label6");
    CSEdit_Width = NamedControl(new QSpinBox(this), "CSEdit_Width");
    CSEdit_Width->setRange(0, 10);
    CSEdit_Width->setValue(3);

    RadioGroup2 = NamedControl(new QGroupBox(QStringLiteral("Тип марки"), this), "RadioGroup2");
    CBox_Mark = NamedControl(new QCheckBox(QStringLiteral("Видимость марки"), RadioGroup2), "CBox_Mark");
    RadioButton3 = NamedControl(new QRadioButton(QStringLiteral("Значение по оси Y"), RadioGroup2), "RadioButton3");
    RadioButton6 = NamedControl(new QRadioButton(QStringLiteral("Значение по оси X"), RadioGroup2), "RadioButton6");
    // Marks showing y is the starting choice, and Setup changes it only when a series is set.
    RadioButton3->setChecked(true);
    auto *marks = new QVBoxLayout(RadioGroup2);
    for (QWidget *control : std::initializer_list<QWidget *>{CBox_Mark, RadioButton3, RadioButton6})
        marks->addWidget(control);

    GroupBox6 = NamedControl(new QGroupBox(QStringLiteral("Маркер"), this), "GroupBox6");
    CBox_Marker = NamedControl(new QCheckBox(QStringLiteral("Видимость маркера"), GroupBox6), "CBox_Marker");
    Point_ComboBox = NamedControl(new QComboBox(GroupBox6), "Point_ComboBox");
    for (const char *name : MarkerNames)
        Point_ComboBox->addItem(QString::fromUtf8(name));
    auto *markers = new QGridLayout(GroupBox6);
    markers->addWidget(CBox_Marker, 0, 0, 1, 2);
    markers->addWidget(new QLabel(QStringLiteral("Тип маркера:"), GroupBox6), 1, 0);
    markers->addWidget(Point_ComboBox, 1, 1);

    BitBtn1 = NamedControl(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");
    BitBtn2 = NamedControl(new QPushButton(QStringLiteral("Отмена"), this), "BitBtn2");
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_Color::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The grid holds four label/control rows, then the two groups spanning both columns, with the
    // buttons last.
    auto *grid = new QGridLayout(this);
    const std::pair<QWidget *, QWidget *> rows[] = {
        {Label2, Shape1}, {Label3, Shape2}, {Label4, Shape3}, {Label6, CSEdit_Width}};
    int row = 0;
    for (const auto &[label, control] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }
    grid->addWidget(RadioGroup2, row++, 0, 1, 2);
    grid->addWidget(GroupBox6, row++, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, row, 0, 1, 2);
}

// Time diagrams are another unit's windows; they are known by their class name, so that this dialog
// needs nothing of them.
void TForm_Color::Setup(int32_t kind, QWidget *ownerWindow) {
    // When the owner is neither a graph window nor a time diagram, IsTimeDiagram keeps its earlier
    // value, which is Other on a new dialog.
    owner_ = ownerWindow;
    Kind = kind;
    if (Series)
        Shape1->SetColour(int32_t(QColorToColor(Series->Color())));
    auto *graph = qobject_cast<TForm_Graphic *>(ownerWindow);
    if (graph)
        IsTimeDiagram = OwnerKind::GraphWindow;
    else if (ownerWindow && ownerWindow->inherits("TForm_TimeDiagram"))
        IsTimeDiagram = OwnerKind::TimeDiagram;
    // A hidden pen shows as width 0, the same rule OK uses to hide it.
    const int penWidth = Series && Series->PenVisible() ? Series->LineWidth() : 0;
    // Time diagrams always get an editable width.
    if (IsTimeDiagram == OwnerKind::TimeDiagram) {
        Label6->setEnabled(true);
        CSEdit_Width->setEnabled(true);
        CSEdit_Width->setValue(penWidth);
    }
    if (graph) {
        if (IsSpectrumWithBand(kind)) {
            for (QWidget *control : std::initializer_list<QWidget *>{Label2, Shape1, Label3, Shape2, Label4, Shape3})
                control->setEnabled(true);
            Shape2->SetColour(graph->BandColour);
            Shape3->SetColour(graph->ToneColour);
        }
        // Graph windows get an editable width only for kinds that don't keep the width their
        // window sets. Otherwise the spin box keeps its value but is disabled.
        const bool ownWidth = !KeepsItsWidth(kind);
        Label6->setEnabled(ownWidth);
        CSEdit_Width->setEnabled(ownWidth);
        if (ownWidth)
            CSEdit_Width->setValue(penWidth);
    }
    // Without a series only the colours and width are set, and the mark and marker controls keep
    // their values.
    if (!Series)
        return;
    CBox_Mark->setChecked(Series->MarksVisible());
    (Series->MarksStyleNumber() == TChartSeries::MarksXValue ? RadioButton6 : RadioButton3)->setChecked(true);
    CBox_Marker->setChecked(Series->PointerVisible());
    Point_ComboBox->setCurrentIndex(int(Series->Pointer()));
}

void TForm_Color::BitBtn1Click() {
    // The series is fetched again here because the window may have rebuilt its lines. A null
    // answer closes the dialog without writing anything.
    if (SeriesLookup)
        Series = SeriesLookup();
    if (!Series) {
        accept();
        return;
    }
    Series->SetColor(ColorToQColor(TColor(Shape1->Colour())));
    const int width = CSEdit_Width->value();
    const auto applyWidth = [&] {
        Series->SetLineWidth(width);
        Series->SetPenVisible(width != 0);
    };
    if (IsTimeDiagram == OwnerKind::TimeDiagram)
        applyWidth();
    if (auto *graph = qobject_cast<TForm_Graphic *>(owner_); graph && IsTimeDiagram == OwnerKind::GraphWindow) {
        // For other kinds the window's ToneColour takes the line colour. For kinds 1 and 21 it is
        // then replaced by the signal swatch, and BandColour by the band swatch.
        graph->ToneColour = Shape1->Colour();
        if (IsSpectrumWithBand(Kind)) {
            graph->BandColour = Shape2->Colour();
            graph->ToneColour = Shape3->Colour();
        }
        if (!KeepsItsWidth(Kind))
            applyWidth();
    }
    Series->SetMarks(CBox_Mark->isChecked(),
                     RadioButton6->isChecked() ? TChartSeries::MarksXValue : TChartSeries::MarksValue);
    // A line without pen always shows its points.
    if (width == 0)
        CBox_Marker->setChecked(true);
    // The marker size follows the pen as now stored: 3 with no pen, width + 1 otherwise, and 1
    // when the marker is off. A width of 2 gives 3, and a width of 0 forces the marker on at size
    // 3.
    const int penWidth = Series->PenVisible() ? Series->LineWidth() : 0;
    const int markerSize = CBox_Marker->isChecked() ? (penWidth == 0 ? 3 : penWidth + 1) : 1;
    // An unchecked marker keeps the series' present style, so only visibility and size change.
    const int style = CBox_Marker->isChecked() ? Point_ComboBox->currentIndex() : int(Series->Pointer());
    Series->SetPointer(CBox_Marker->isChecked(), TChartSeries::PointerStyle(std::clamp(style, 0, 8)), markerSize);
    accept();
}
