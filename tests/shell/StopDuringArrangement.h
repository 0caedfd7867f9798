#pragma once

#include "engine/SignalKindChange.h"
#include "link/Dspio9.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "platform/NoValue.h"
#include "shell/Main.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <ostream>

// What a message pump may carry out while a block is handed over: a click, a timer or the batch mailbox.
struct NestedStop {
    const char *name;
    void (*run)(TMainForm &form);
    bool asks; // it asks first, and the test's answer is yes
};

inline const NestedStop NestedStops[] = {
    {"ToolBarStop", [](TMainForm &form) { form.Button_Break->click(); }, true},
    {"StopOfItsOwnAccord", [](TMainForm &form) { form.StopMeasurement(QString(), false); }, false},
    {"MainWindowClose", [](TMainForm &form) { form.close(); }, true},
};

inline std::ostream &operator<<(std::ostream &out, const NestedStop &stop) {
    return out << stop.name;
}

// The arrangement that a change of signal kind runs pumps messages, with the block that brought the change
// still on the stack. This one posts `stop` first, so the pump carries it out right there; the program's
// own arrangement runs as ever, and where no windows are registered the pass of messages it would run. Put
// back when the test ends.
class StopDuringArrangement {
public:
    StopDuringArrangement(TMainForm &form, const NestedStop &stop)
        : saved_(SignalKindChangeViews().ArrangeGraphWindows), savedAuto_(ProgramSettings.AutoWindowChange) {
        WritableProgramSettings().AutoWindowChange = 1;
        LastSignalKind = int32_t(NoValue); // the next block changes the kind
        SignalKindChangeViews().ArrangeGraphWindows = [this, &form, run = stop.run] {
            if (posted_) {
                Arrange();
                return;
            }
            posted_ = true;
            const void *const before = Link();
            QMetaObject::invokeMethod(
                &form, [&form, run] { run(form); }, Qt::QueuedConnection);
            Arrange();
            const void *const after = Link();
            stoppedInside_ = before && !after;
            replacedInside_ = before && after && after != before;
        };
    }
    ~StopDuringArrangement() {
        SignalKindChangeViews().ArrangeGraphWindows = saved_;
        WritableProgramSettings().AutoWindowChange = savedAuto_;
    }
    StopDuringArrangement(const StopDuringArrangement &) = delete;
    StopDuringArrangement &operator=(const StopDuringArrangement &) = delete;

    bool Posted() const { return posted_; }
    // The Stop ran inside the arrangement's pump, that is inside the hand-over of the block.
    bool StoppedInside() const { return stoppedInside_; }
    // Inside that pump, the link (or the emulator) was released and another one opened.
    bool ReplacedInside() const { return replacedInside_; }

private:
    static const void *Link() { return DspIo ? static_cast<const void *>(DspIo) : Emulator; }
    void Arrange() const {
        if (saved_)
            saved_();
        else
            QCoreApplication::processEvents();
    }

    std::function<void()> saved_;
    int16_t savedAuto_;
    bool posted_ = false;
    bool stoppedInside_ = false;
    bool replacedInside_ = false;
};
