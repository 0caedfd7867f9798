#include "selective/MirvakCalibrationLook.h"

#include "selective/MirvakWork.h"
#include "selective/SstSettingsSnapshot.h"
#include "state/DeviceSettings.h"
#include "state/MainGlobals.h"

namespace {

// The codes of MirvakSettingsChanged: 1 every calibration, then each calibration's own.
enum : int32_t {
    EveryCode = 1,
    AfcCode = 2,
    OpenCode = 3,
    ShortCode = 4,
    LoadCode = 5,
    LineOpenCode = 6,
    LineShortCode = 7
};

// A playback shows what its recording holds valid, and every other calibration as due: it cannot make one.
TMirvakLook CalibrationLook(int32_t flag, int32_t code) {
    const bool valid = flag == 1;
    if (PlaybackOn || !valid)
        return valid ? TMirvakLook::Lime : TMirvakLook::Yellow;
    return MirvakCalibrationAsked(code) ? TMirvakLook::Yellow : TMirvakLook::Lime;
}

// A line measurement made under settings every one depends on that changed since tells nothing; one still
// due while the other is done is yellow, so that the pair gives the line's parameters.
TMirvakLook LineLook(int32_t flag, int32_t otherFlag, int32_t code) {
    const bool every = !PlaybackOn && MirvakCalibrationAsked(EveryCode);
    if (flag == 1) {
        if (every)
            return TMirvakLook::Face;
        return !PlaybackOn && MirvakCalibrationAsked(code) ? TMirvakLook::Yellow : TMirvakLook::Lime;
    }
    return otherFlag == 1 && !every ? TMirvakLook::Yellow : TMirvakLook::Face;
}

} // namespace

TMirvakCalibrationLooks MirvakCalibrationLooks() {
    const int32_t sub = DeviceSettings->Mirvak.SubMode;
    TMirvakCalibrationLooks looks;
    if (sub >= 3 && sub <= 8) {
        looks.Open = CalibrationLook(MirvakCalOpenValid, OpenCode);
        looks.Short = CalibrationLook(MirvakCalShortValid, ShortCode);
        looks.Load = CalibrationLook(MirvakCalLoadValid, LoadCode);
        looks.LineOpen = LineLook(MirvakZOpenValid, MirvakZShortValid, LineOpenCode);
        looks.LineShort = LineLook(MirvakZShortValid, MirvakZOpenValid, LineShortCode);
    } else if (sub == 0 || sub == -1) {
        looks.Afc = CalibrationLook(MirvakCalAfcValid, AfcCode);
    }
    return looks;
}
