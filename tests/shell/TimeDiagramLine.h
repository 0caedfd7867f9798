#pragma once

#include "engine/catalogue/ParameterTable.h"
#include "shell/WindowRegistries.h"
#include "views/Form_parammeter.h"
#include "views/Form_timediagr.h"
#include "views/ParamGridCells.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

// The time diagram of a SIN row and the item of its chart menu that opens the colour dialog of the row's line.
struct TLineColourItem {
    TForm_TimeDiagram *Diagram = nullptr;
    QAction *Item = nullptr;
};

// The SIN row `row` (0-based) with its time diagram switched on in the parameter window `params`, which draws its line
// in the time diagram of its unit: the diagram and the line's colour item; none where the switch is not offered.
inline TLineColourItem SwitchOnLineColourItem(TForm_MeasPar *params, int32_t row) {
    EXPECT_NE(params, nullptr);
    QWidget *box = params ? params->CheckBoxAt(ColTimeDiagram, row + 1) : nullptr;
    EXPECT_NE(box, nullptr);
    if (!box || !box->isEnabled())
        return {};
    params->CBoxClick(ColTimeDiagram, row + 1);
    const int32_t unit = ParameterTableOf(1).Rows[row].UnitGroup;
    TLineColourItem line;
    line.Diagram = qobject_cast<TForm_TimeDiagram *>(TimeDiagramWindows[std::size_t(unit)].data());
    EXPECT_NE(line.Diagram, nullptr) << "the row's line is drawn";
    if (line.Diagram)
        for (QAction *action : line.Diagram->PopupMenu_Chart->actions())
            if (action->property("Tag").toInt() == 0)
                line.Item = action;
    EXPECT_NE(line.Item, nullptr) << "the chart menu offers the line";
    return line;
}
