#pragma once

#include "shell/DataCommandServices.h"
#include "shell/Main.h"
#include "storage/playback/Play_form.h"
#include "storage/playback/Tr9_playdata.h"

#include <gtest/gtest.h>

// The main window's playback of the recording its file dialog is answered with, stopped on its first block and
// stepped to its end by the test, not by its clock; the playback window stays open. Null, the failure added, where
// the window or its data did not come or a step failed.
inline TR9_PlayData *PlayedToItsEnd(TMainForm &form) {
    form.Button_PlayData->click();
    auto *bar = qobject_cast<TPlayForm *>(PlayForm.data());
    if (bar == nullptr) {
        ADD_FAILURE() << "no playback window opened";
        return nullptr;
    }
    bar->Button_Start->click();
    bar->Button_Stop->click();
    TR9_PlayData *play = bar->PlayData();
    if (play == nullptr) {
        ADD_FAILURE() << "the playback window holds no recording";
        return nullptr;
    }
    while (play->Position() < play->IndexSize())
        if (!play->Step()) {
            ADD_FAILURE() << "the playback's step at " << play->Position() << " of " << play->IndexSize() << " failed";
            return nullptr;
        }
    return play;
}
