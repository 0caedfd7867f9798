#pragma once

// How the selective page shows its calibrations and line measurements, derived from the state alone (the
// calibration flags, what the settings ask to repeat, playback and the sub-mode), so that every change of
// any of them shows the same for the same state, whatever road it came by.

// Lime: valid, and the settings it was made under hold; yellow: due (not valid, asked to be repeated, or
// in playback not valid); face: nothing to tell (outside its sub-modes, a line measurement not begun).
enum class TMirvakLook { Face, Lime, Yellow };

struct TMirvakCalibrationLooks {
    TMirvakLook Open = TMirvakLook::Face;      // the open-leads calibration (ХХ)
    TMirvakLook Short = TMirvakLook::Face;     // the shorted-leads calibration (КЗ)
    TMirvakLook Load = TMirvakLook::Face;      // the known-load calibration
    TMirvakLook LineOpen = TMirvakLook::Face;  // the open line measured (Zхх)
    TMirvakLook LineShort = TMirvakLook::Face; // the shorted line measured (Zкз)
    TMirvakLook Afc = TMirvakLook::Face;       // the AFC calibration
};

TMirvakCalibrationLooks MirvakCalibrationLooks();
