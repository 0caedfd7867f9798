/*
 * Forwards each refresh request to the registered settings window view and drops it while
 * SettingsWindowView returns null. The two master state functions instead look up the master page
 * view of their index, so they work whichever window holds that page.
 */
#include "settings/SettingsWindowButtons.h"

#include "settings/SettingsWindowView.h"
#include "settings/masters/MasterPageView.h"

namespace {

// The view is fetched at every call, so a window opened or closed between two calls is followed;
// the lambda runs only with a live view.
template <typename Call>
void WithWindow(Call call) {
    if (TSettingsWindowView *view = SettingsWindowView())
        call(*view);
}

} // namespace

void MarkLocalGenButton(int kind) {
    WithWindow([kind](TSettingsWindowView &w) { w.MarkLocalGenButton(kind); });
}

void MarkRemoteGenButton(int kind) {
    WithWindow([kind](TSettingsWindowView &w) { w.MarkRemoteGenButton(kind); });
}

void RefreshGenButtons() {
    WithWindow([](TSettingsWindowView &w) { w.RefreshGenButtons(); });
}

void UpdateControlStates() {
    WithWindow([](TSettingsWindowView &w) { w.UpdateControlStates(); });
}

void RefreshAllPages() {
    WithWindow([](TSettingsWindowView &w) { w.RefreshAllPages(); });
}

void RefreshMeterPage() {
    WithWindow([](TSettingsWindowView &w) { w.RefreshMeterPage(); });
}

// Maps to InForceChangingHands, whose default in the view does nothing.
void SettingsWindowBeforeHandover() {
    WithWindow([](TSettingsWindowView &w) { w.InForceChangingHands(); });
}

void ShowMeterBand() {
    WithWindow([](TSettingsWindowView &w) { w.ShowMeterBand(); });
}

void ShowMeterAveraging() {
    WithWindow([](TSettingsWindowView &w) { w.ShowMeterAveraging(); });
}

void ShowGeneratorStates() {
    WithWindow([](TSettingsWindowView &w) { w.ShowGeneratorStates(); });
}

void ShowMasterFreqState() {
    // The master page lookup is independent of the settings window; a null page skips the call.
    if (TMasterPageView *view = MasterPageView(MasterFreqIndex))
        view->ShowState();
}

void ShowMasterLevState() {
    if (TMasterPageView *view = MasterPageView(MasterLevIndex))
        view->ShowState();
}

// Views without the selective page inherit an empty ShowMirvakStartButton.
void ShowMirvakStartButton() {
    WithWindow([](TSettingsWindowView &w) { w.ShowMirvakStartButton(); });
}

void ShowSyncState() {
    WithWindow([](TSettingsWindowView &w) { w.ShowSyncState(); });
}
