#include "storage/SettingsLayer.h"

#include "SnapshotTestState.h"
#include "engine/catalogue/ParamSettingsWrite.h"
#include "engine/catalogue/ParameterTable.h"

#include <cstring>
#include <functional>

namespace {

using RowViewSetters = SnapshotTestState;

// The view of a row that each setter writes: its field or fields, set in `expected` as the setter sets them.
struct TViewSetter {
    const char *Name;
    std::function<void(const ParamSettings &)> Set;
    std::function<void(ParamSettings &)> Expected;
};

const TViewSetter ViewSetters[] = {
    {"protocol switch on", [](const ParamSettings &row) { UserSetsRowSwitch(row, RowViewSwitch::Protocol, true); },
     [](ParamSettings &s) { s.Protocol = 1; }},
    {"time diagram switch off",
     [](const ParamSettings &row) { UserSetsRowSwitch(row, RowViewSwitch::TimeDiagram, false); },
     [](ParamSettings &s) { s.TimeDiagram = 0; }},
    {"text window switch on", [](const ParamSettings &row) { UserSetsRowSwitch(row, RowViewSwitch::TextWindow, true); },
     [](ParamSettings &s) { s.TextWindow = 1; }},
    {"Y scale", [](const ParamSettings &row) { UserSetsRowYScale(row, -12.5f, 40.0f); },
     [](ParamSettings &s) {
         s.YScaleMin = -12.5f;
         s.YScaleMax = 40.0f;
     }},
    {"colour", [](const ParamSettings &row) { UserSetsRowColour(row, 0x00123456); },
     [](ParamSettings &s) { s.Colour = 0x00123456; }},
};

ParamDescriptor &Row() {
    return ParameterTableOf(1).Rows[3];
}

// A row's settings as the user has them: the norms and switches differ from the layer's below.
ParamSettings UsersSettings() {
    ParamSettings s = Row().Settings;
    s.Analyse = 1;
    s.Protocol = 0;
    s.ApplyLower = 1;
    s.LowerNorm = 3.0f;
    s.UpperNorm = 9.0f;
    s.TimeDiagram = 1;
    s.TextWindow = 0;
    s.LowerMaskName = -1;
    s.YScaleMin = 0.0f;
    s.YScaleMax = 10.0f;
    s.Colour = 0x000000FF;
    return s;
}

bool SameBytes(const ParamSettings &a, const ParamSettings &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Each setter of a row's view writes its field alone: in force at once, and under a recording that lays the tables
// into the user's row as well, so that it is the user's after the layer's end, while every other field of the user's
// row (the norms, the analysis and norm switches) stays as the user had it and the layer's stay the layer's.
TEST_F(RowViewSetters, EachSetterWritesItsViewFieldAloneInForceAndInTheUsersRow) {
    for (const TViewSetter &setter : ViewSetters) {
        for (const bool layered : {false, true}) {
            SCOPED_TRACE(std::string(setter.Name) + (layered ? " under a recording" : " without a layer"));
            const ParamSettings users = UsersSettings();
            WritableRowSettings(Row()) = users;
            ParamSettings laid = users;
            if (layered) {
                BeginSettingsLayer(SettingsLayerKind::Recording);
                LayOver(LaysTables);
                laid.Analyse = 0;
                laid.LowerNorm = 77.0f;
                laid.ApplyLower = 0;
                laid.UpperNorm = 88.0f;
                WritableRowSettings(Row()) = laid;
            }
            setter.Set(Row().Settings);
            ParamSettings expectedInForce = laid;
            setter.Expected(expectedInForce);
            EXPECT_TRUE(SameBytes(Row().Settings, expectedInForce));
            if (layered)
                EndSettingsLayer(SettingsLayerKind::Recording);
            ParamSettings expectedUsers = users;
            setter.Expected(expectedUsers);
            EXPECT_TRUE(SameBytes(Row().Settings, expectedUsers));
            EXPECT_EQ(Row().Settings->LowerNorm, 3.0f);
            EXPECT_EQ(Row().Settings->Analyse, 1);
        }
    }
}

