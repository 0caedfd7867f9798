// Any bytes as a scenario or results file in INI form and as a configuration read into one of its rows.
// The first byte chooses: bit 0 the file is read as a results file, bit 1 the configuration adds a row
// (else it replaces one), the bits above the row. Two files follow, each as a little-endian 32-bit length
// and its bytes: the scenario file, then the configuration (INI or binary). Reading must neither crash
// nor leave a configuration path or comment index that points past the list of names, nor a protocol
// folder without its separator, nor a value in force that the scenario window cannot show.
#include "FuzzInputFiles.h"

#include "engine/catalogue/ParamCatalogue.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "protocols/ScenarClass.h"
#include "protocols/ScenarioConfigRows.h"
#include "protocols/ScenarioFiles.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsInForce.h"
#include "state/FileNameListWrite.h"
#include "state/MainGlobals.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct ScenarioRig {
    ScenarioRig() {
        ProgramVersionText = QStringLiteral("V6.11");
        ConnectionKind = 1; // no link object: nothing is issued
        BuildParamCatalogue();
        SetMessageBoxHandler([](const MessageRequest &) { return int(IdOk); });
        ScenarioProtocolLinks().DirReport = [this] { return &dirReport; };
        ScenarioProtocolLinks().FramesetName = [this] { return &framesetName; };
        if (!QDir().mkpath(ScenarioConfigFolder()))
            std::abort();
        OpenCurrentScenario();
    }
    QString dirReport;
    QString framesetName;
    TDeviceSettings settings = DefaultDeviceSettings();
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool Pooled(int16_t index) {
    return index >= -1 && index < FileNameList.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    static ScenarioRig rig;
    const uint8_t flags = data[0];
    ++data;
    --size;
    const QString scenarioFile = ProgramDir() + QStringLiteral("plan.scn");
    const QString configFile = ScenarioConfigFolder() + QStringLiteral("row.cfg");
    WriteFile(scenarioFile, NextFile(data, size));
    WriteFile(configFile, NextFile(data, size));

    rig.settings = DefaultDeviceSettings();
    DeviceSettingsInForce() = &rig.settings;
    rig.dirReport.clear();
    rig.framesetName.clear();
    WritableFileNameList().clear();
    TScenarClass &scenario = *CurrentScenario;
    ClearScenario(scenario);
    scenario.CommentIndex = -1;

    LoadScenarioIni(scenario, flags & 1, scenarioFile);
    Check(scenario.RowCount() >= 0 && Pooled(scenario.CommentIndex));
    // What is in force is what the window's controls can show.
    Check(scenario.RepeatKind >= 0 && scenario.RepeatKind <= 3 && scenario.RepeatInterval >= 0 &&
          scenario.RepeatInterval <= MaxRepeatIntervalSeconds && scenario.RepeatCount >= 0 &&
          scenario.RepeatCount <= MaxRepeatCount);
    for (const ScenarioRow &row : scenario.Rows)
        Check((row.Prt == 0 || row.Prt == 1) && (row.RemotePrt == 0 || row.RemotePrt == 1) &&
              (row.PauseBefore == 0 || row.PauseBefore == 1));
    if (flags & 1)
        Check(rig.dirReport.isEmpty() || rig.dirReport.endsWith(u'/') || rig.dirReport.endsWith(u'\\'));
    const int index = flags >> 2;
    if (index <= scenario.RowCount())
        ReadConfigIntoRow(configFile, flags & 2, index);
    for (const ScenarioRow &row : scenario.Rows)
        Check(Pooled(row.ConfigIndex));
    return 0;
}
