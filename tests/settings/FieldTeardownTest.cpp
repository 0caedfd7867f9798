// The settings window and each of its pages hang checks on their fields' leaving and change. Destroyed while a field
// holds typed text, by each road a window or a page ends, nothing of them runs once the destruction began: the field
// is told of no focus and emits nothing (a check run then would run on a window or page whose own part is gone, which
// the sanitizers of this build stop). A window closed is whole while it hides: its close still takes the text.

#include "SetDevFixture.h"
#include "settings/window/MasterFreqPage.h"
#include "settings/window/MasterLevPage.h"
#include "settings/window/MeterPage.h"
#include "settings/window/SyncPage.h"
#include "support/FieldLeavingProbe.h"

#include <QTabWidget>

#include <memory>

namespace {

struct FieldRow {
    const char *tab;
    const char *field;
    int16_t connectionType;
    // The page whose handlers the field runs, where the field lies in it; none for the window's own fields.
    QWidget *(*page)(TForm_SetDev &);
};

QWidget *Meter(TForm_SetDev &w) {
    return w.MeterPage;
}
QWidget *MasterFreq(TForm_SetDev &w) {
    return w.MasterFreqPage;
}
QWidget *MasterLev(TForm_SetDev &w) {
    return w.MasterLevPage;
}
QWidget *Sync(TForm_SetDev &w) {
    return w.SyncPage;
}

// A field of each kind of handler on each page: a spin edit's Change, a handler on its leaving (OnEnterAndExit), the
// page's own event filter with editingFinished, a line edit's text signals, the meter group that the Common page shows.
const FieldRow Rows[] = {
    {"TabSheet_Common", "Edit_CONNECT_L", 3, nullptr},
    {"TabSheet_Common", "Edit_G9_Z", 3, nullptr},
    {"TabSheet_Common", "Edit_M9_Ref", 3, nullptr},
    {"TabSheet_Gen", "Edit_SIN_L", 3, nullptr},
    {"TabSheet_Gen", "Edit_SIN_F", 3, nullptr},
    {"TabSheet_Meter", "Edit_M9_Phasing", 7, Meter},
    {"TabSheet_Meter", "Edit_M9_Lmin", 3, Meter},
    {"TabSheet_Meter", "Edit_M9_F0", 3, Meter},
    {"TabSheet_Meter", "Edit_M9_Tavr", 3, Meter},
    {"TabSheet_MasterFreq", "Edit_RangeFreq_F1", 3, MasterFreq},
    {"TabSheet_MasterFreq", "Edit_SIN_masterF_L", 3, MasterFreq},
    {"TabSheet_MasterFreq", "Edit_masterF_FreqOnTime", 3, MasterFreq},
    {"TabSheet_MasterLev", "Edit_RangeLev_L1", 3, MasterLev},
    {"TabSheet_MasterLev", "Edit_SIN_masterL_F", 3, MasterLev},
    {"TabSheet_Sync", "Edit_Sync_Delay_1", 3, Sync},
};

class FieldTeardown : public SetDevWindowTest {
protected:
    // A fresh window on the row's page, the field holding typed text: the probe on the field, or null when the
    // field could not be typed into.
    std::unique_ptr<FieldLeavingProbe> TypeInto(const FieldRow &row, QWidget *active) {
        settings.ConnectionType = row.connectionType;
        settings.Phasogram = 1;
        settings.MasterF.Source = 1;
        settings.MasterL.Source = 1;
        settings.MasterF.AutoByTime = 1;
        window->RefreshAllPages();
        window->PageControl1->setCurrentWidget(window->findChild<QWidget *>(QLatin1String(row.tab)));
        auto *field = window->findChild<QWidget *>(QLatin1String(row.field));
        if (!field || !field->isEnabled() || !field->isVisible())
            return nullptr;
        auto probe = std::make_unique<FieldLeavingProbe>(field);
        if (!TypeWithoutLeaving(active, field, QStringLiteral("1")))
            return nullptr;
        return probe;
    }

    // The row ended by the road, where the road applies to it.
    void Run(const FieldRow &row, TeardownRoad road, const char *roadName) {
        const std::string name = std::string(row.field) + ", " + roadName;
        if (road == TeardownRoad::PageDeleted && !row.page)
            return;
        window = std::make_unique<TForm_SetDev>();
        std::unique_ptr<QMainWindow> main = ShowForRoad(window.get(), road);
        QWidget *active = main ? static_cast<QWidget *>(main.get()) : window.get();
        std::unique_ptr<FieldLeavingProbe> probe = TypeInto(row, active);
        EXPECT_NE(probe, nullptr) << name << ": the field could not be typed into";
        if (!probe) {
            if (main)
                (void)window.release();
            return;
        }
        const TWindowEnds ends = EndsOf(
            window, main, row.page ? std::function<void()>([this, &row] { delete row.page(*window); }) : nullptr);
        QStringList told, closeTold;
        if (EndByRoad(road, ends, *probe, told, &closeTold))
            EXPECT_EQ(RoadVerdict(road, told, closeTold), "") << name;
    }
};

TEST_F(FieldTeardown, NothingOfTheWindowRunsOnceItsDestructionBegan) {
    for (const auto &[road, roadName] : TeardownRoads)
        for (const FieldRow &row : Rows)
            Run(row, road, roadName);
    window = std::make_unique<TForm_SetDev>();
}

} // namespace
