/*
 * Fills the connection layer's service slots and the settings-reset view hooks with settings-side
 * functions, and registers the master services. The connection and storage code then reach the
 * settings window through these slots.
 */
#include "settings/SettingsServices.h"

#include "link/connection/ConnectionServices.h"
#include "settings/GeneratorStates.h"
#include "settings/Masters.h"
#include "settings/MeterSettings.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/SettingsRecompute.h"
#include "settings/SettingsWindowButtons.h"
#include "state/DeviceSettings.h"
#include "storage/SettingsResets.h"
#include "storage/StateCfgChoice.h"

void RegisterSettingsServices() {
    TConnectionServices &services = ConnectionServices();
    services.SelectLocalGenerator = SelectLocalGenerator;
    services.MarkLocalGenButton = MarkLocalGenButton;
    services.ShowMasterFreqState = ShowMasterFreqState;
    services.ShowMasterLevState = ShowMasterLevState;
    services.ShowMirvakStartButton = ShowMirvakStartButton;
    services.ShowSyncState = ShowSyncState;
    services.RecomputeAfterSettings = RecomputeAfterSettings;
    RegisterMasterServices();
    // The lambda dereferences DeviceSettings when it is called, not when it is registered.
    SettingsResetViews().ClearWeightingName = [] { ClearWeightingName(*DeviceSettings); };
    SettingsResetViews().RefreshMeterPage = RefreshMeterPage;
    // Goes through the forwarding function, so a closed window simply skips the handover.
    SettingsResetViews().InForceChangingHands = SettingsWindowBeforeHandover;
    // Assigning again replaces the earlier function; nothing is chained.
    StateCfgRemoteLinkAvailable = IsRemoteLinkAvailable;
}
