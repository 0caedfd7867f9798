/*
 * Applies the interlocks between the maximum frequency, the connection type, the impedances, the
 * analysis band and the remote pairing. MaxFrequencyRefusal builds the text that
 * CheckMaxFrequencyChange shows when it refuses. ApplyConnectionTypeRules must run after each
 * change of ConnectionType, since it compares the new type with PreviousConnectionType and then
 * updates it. ConfirmBreakConnection asks, breaks the link and waits for the peer before it clears
 * both connect states. UserMayWrite routes to it when a write would break the pairing.
 */
#include "settings/SettingsInterlocks.h"

#include "engine/EngineBuffers.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/NumberFormat.h"
#include "platform/StringTable.h"
#include "settings/ImpedanceRules.h"
#include "settings/InterlockTargets.h"
#include "settings/RemoteParamChange.h"
#include "settings/remote/RemoteExchange.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "storage/SettingsLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

// Starts at 0, which is not a forcing type, so the first call releases no flags.
int PreviousConnectionType = 0;

namespace {

constexpr float LowestCoaxialFrequency = 0.3f; // kHz
constexpr float CoaxialImpedance = 75;         // Ohm
constexpr float BridgeImpedance = 124;         // Ohm: the asymmetry-attenuation scheme

// The types that set the impedance flags themselves; leaving one of them releases the flags on the rows
// that otherwise keep the user's flags.
constexpr std::array<int, 4> ForcingTypes = {3, 4, 8, 10};
constexpr std::array<int, 6> ReleasingRows = {1, 2, 5, 6, 7, 9};

template <std::size_t N> bool Contains(const std::array<int, N> &set, int value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool AskYesNo(const QString &text) {
    return ShowMessage({text, LoadStr(7), MsgIcon::Warning, MsgButtons::YesNo}) == IdYes;
}

} // namespace

QString MaxFrequencyRefusal(float F) {
    const TDeviceSettings &s = *DeviceSettings;
    // A side counts only if the connection type connects it and its own flag is off. The message
    // names only the sides that fail this test.
    if (F > MatchedFrequencyThreshold) {
        const bool genOver =
            s.GenImpedance > MatchedImpedanceLimit && !s.GenLowImpedance && SideConnected(s.ConnectionType, true);
        const bool meterOver =
            s.MeterImpedance > MatchedImpedanceLimit && !s.MeterHighImpedance && SideConnected(s.ConnectionType, false);
        if (genOver || meterOver) {
            QString text = QStringLiteral("Невозможна установка максимальной частоты более 1024 кГц\nпри значениях "
                                          "импедансов генератора или измерителя выше 135 Ом\nв согласованном "
                                          "режиме.\nНеобходимо изменить:");
            if (genOver)
                text += QStringLiteral("\n        Импеданс генератора [") + FloatToText(s.GenImpedance) +
                        QStringLiteral(" Ом]");
            if (meterOver)
                text += QStringLiteral("\n        Импеданс измерителя [") + FloatToText(s.MeterImpedance) +
                        QStringLiteral(" Ом]");
            return text;
        }
    }
    // The message shows the current resolution as SampleRate / 32768, since ldexp(1.0, -15) is
    // 1/32768.
    if (F < 80 && s.AdcSizeIndex == 4)
        return QStringLiteral("Невозможно изменение максимальной частоты с ") + FloatToText(s.MaxFrequency) +
               QStringLiteral(" кГц на ") + FloatToText(F) + QStringLiteral(" кГц") +
               QStringLiteral("\nпри значении разрешения спектра равном ") +
               DoubleToText(s.SampleRate * std::ldexp(1.0, -15)) + ' ' + LoadStr(415) +
               QStringLiteral("\nУвеличьте значение разрешения спектра.");
    return {};
}

bool CheckMaxFrequencyChange(float F) {
    const QString refusal = MaxFrequencyRefusal(F);
    if (refusal.isEmpty())
        return true;
    // The shown maximum frequency goes back to the current value before the warning, so the
    // display does not keep the refused F.
    if (InterlockTargets().ShowMaxFrequency)
        InterlockTargets().ShowMaxFrequency(DeviceSettings->MaxFrequency);
    ShowMessage({refusal, LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
    return false;
}

void ResetMeterBand() {
    TDeviceSettings &s = WritableDeviceSettings();
    s.BandF0 = LimitLowFrequency(s.SampleRate / 1024);
    s.BandF1 = s.MaxFrequency;
}

float LimitLowFrequency(float x) {
    return DeviceSettings->ConnectionType > 5 && x < LowestCoaxialFrequency ? LowestCoaxialFrequency : x;
}

void ApplyConnectionTypeRules() {
    TDeviceSettings &s = WritableDeviceSettings();
    const int type = s.ConnectionType;
    // Going from 3 to 1 releases only GenLowImpedance, and going from 4 to 5 releases both. Going
    // from 1 to 5 releases nothing, because 1 is not a forcing type.
    const bool released = Contains(ForcingTypes, PreviousConnectionType);
    if (released && Contains(ReleasingRows, type)) {
        // Types 1 and 6 release the generator's flag, 2 and 7 the meter's, 5 and 9 both.
        if (type != 2 && type != 7)
            s.GenLowImpedance = 0;
        if (type != 1 && type != 6)
            s.MeterHighImpedance = 0;
    }
    // Read after the release, so a flag cleared just above lets the impedance be snapped or set
    // below.
    const bool genFree = s.GenLowImpedance != 0;
    const bool meterFree = s.MeterHighImpedance != 0;
    // Types 1, 5 and 11 snap the generator impedance, and 6, 9 and 12 set it to 75 Ohm. On the
    // meter, 2, 5 and 12 snap it and 7, 9 and 11 set 75 Ohm. A side whose flag is on keeps its
    // value.
    switch (type) {
    case 1:
    case 5:
    case 11:
        if (!genFree)
            s.GenImpedance = SnapImpedance(float(s.GenImpedance));
        break;
    case 6:
    case 9:
    case 12:
        if (!genFree)
            s.GenImpedance = CoaxialImpedance;
        break;
    default:
        break;
    }
    switch (type) {
    case 2:
    case 5:
    case 12:
        if (!meterFree)
            s.MeterImpedance = SnapImpedance(float(s.MeterImpedance));
        break;
    case 7:
    case 9:
    case 11:
        if (!meterFree)
            s.MeterImpedance = CoaxialImpedance;
        break;
    default:
        break;
    }
    // The forcing types override both switches above. Type 3 turns the meter flag on, the
    // generator flag off, and snaps the generator impedance. Types 4, 8 and 10 set both impedances
    // to 124 Ohm on type 4 and to 75 Ohm otherwise, with the generator flag off only on type 8.
    if (type == 3) {
        s.MeterHighImpedance = 1;
        s.GenLowImpedance = 0;
        s.GenImpedance = SnapImpedance(float(s.GenImpedance));
        // A link this side set up keeps the meter at the peer's generator impedance.
        const bool initiatedLink = s.ConnectState >= 1 && s.PeerConnectState == 0;
        if (!initiatedLink)
            s.MeterImpedance = s.GenImpedance;
    } else if (type == 4 || type == 8 || type == 10) {
        s.MeterHighImpedance = 1;
        s.GenLowImpedance = type == 8 ? 0 : 1;
        s.GenImpedance = type == 4 ? BridgeImpedance : CoaxialImpedance;
        s.MeterImpedance = s.GenImpedance;
    }
    // The phasogram needs the coaxial meter alone on the line.
    if (type != 0 && type != 7)
        s.Phasogram = 0;
    PreviousConnectionType = type;
}

void UpdateBandForMtts() {
    TDeviceSettings &s = WritableDeviceSettings();
    // Does nothing unless MTTS is on and the type is 3 or 4. The graph ranges reset only if that
    // target is registered.
    if (s.Mtts.State < 1 || (s.ConnectionType != 3 && s.ConnectionType != 4))
        return;
    s.BandF0 = s.Mtts.F1;
    s.BandF1 = s.Mtts.F2;
    if (InterlockTargets().ResetGraphXRanges)
        InterlockTargets().ResetGraphXRanges();
}

void UpdateMttsLoopMode() {
    const TDeviceSettings &s = *DeviceSettings;
    // -2 is written first and stays for every case not matched below. With no peer connected, type
    // 3 or 8 and MTTS on, the state becomes -1 when AutoMaxLevel is on and 1 when it is off.
    ImpedanceCalState = -2;
    if (s.PeerConnectState <= 0 && (s.ConnectionType == 3 || s.ConnectionType == 8) && s.Mtts.State > 0)
        ImpedanceCalState = s.AutoMaxLevel ? -1 : 1;
}

bool ConfirmBreakConnection() {
    TDeviceSettings &s = WritableDeviceSettings();
    // Without a peer connection there is nothing to break, so the use goes ahead.
    if (s.PeerConnectState <= 0)
        return true;
    // The "c" of "c удаленным" is a Latin letter in the program's text.
    if (!AskYesNo(QStringLiteral("Прервать соединение c удаленным комплексом?")))
        return false;
    // The end of the transmission and the break's program code 6 run inside the wait.
    BreakRemoteConnection();
    // It sleeps until the link reports something rather than spinning on the event queue.
    const uint32_t start = GetTickCount();
    // Each wait is given only the time still left, so the loop ends when PeerConnectState reaches
    // 0 or RemoteDisconnectWaitMs has passed in all.
    for (uint32_t waited = 0; s.PeerConnectState != 0 && waited < RemoteDisconnectWaitMs; waited = TicksSince(start))
        WaitForMessagesExceptInput(RemoteDisconnectWaitMs - waited);
    // Both states are zeroed even after a timeout, so from here on this side counts as unpaired.
    s.ConnectState = 0;
    s.PeerConnectState = 0;
    // The peer's settings go also when its break never came (a broken line, the wait run out).
    CallPeer(RemoteLinkPeers().PeerLetsGo);
    return true;
}

bool UserMayWrite(unsigned parts) {
    // Users goes ahead and BreaksPairing depends on the user's answer. Refused, and any value not
    // listed, gives false.
    switch (UserWriteOf(parts)) {
    case UserWrite::Users:
        return true;
    case UserWrite::BreaksPairing:
        return ConfirmBreakConnection();
    case UserWrite::Refused:
        break;
    }
    return false;
}
