#pragma once

#include "engine/SignalKindChange.h"
#include "link/Dspio9.h"
#include "link/Emulator.h"
#include "link/Library.h"
#include "platform/Clock.h"
#include "platform/NoValue.h"
#include "shell/Main.h"
#include "state/ProgramSettings.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>

// The arrangement that a change of signal kind runs pumps messages, with the block that brought the change
// still on the stack. This one posts a Stop first, as a click or a timer may come, so the pump carries it
// out right there; the program's own arrangement runs as ever, and where no windows are registered the
// pass of messages it would run. Put back when the test ends.
class StopDuringArrangement {
public:
    explicit StopDuringArrangement(TMainForm &form)
        : saved_(SignalKindChangeViews().ArrangeGraphWindows), savedAuto_(ProgramSettings.AutoWindowChange) {
        ProgramSettings.AutoWindowChange = 1;
        LastSignalKind = int32_t(NoValue); // the next block changes the kind
        SignalKindChangeViews().ArrangeGraphWindows = [this, &form] {
            if (posted_) {
                Arrange();
                return;
            }
            posted_ = true;
            const bool linked = DspIo || Emulator;
            // Nested there, the Stop's wait for the generator block's confirmation runs out, as no further
            // block comes while this one is on the stack; virtual time lets it run out at once.
            QMetaObject::invokeMethod(
                &form,
                [&form] {
                    const VirtualClock fast(GetTickCount(), 10);
                    form.StopMeasurement(QString(), false);
                },
                Qt::QueuedConnection);
            Arrange();
            stoppedInside_ = linked && !DspIo && !Emulator;
        };
    }
    ~StopDuringArrangement() {
        SignalKindChangeViews().ArrangeGraphWindows = saved_;
        ProgramSettings.AutoWindowChange = savedAuto_;
    }
    StopDuringArrangement(const StopDuringArrangement &) = delete;
    StopDuringArrangement &operator=(const StopDuringArrangement &) = delete;

    bool Posted() const { return posted_; }
    // The Stop ran inside the arrangement's pump, that is inside the hand-over of the block.
    bool StoppedInside() const { return stoppedInside_; }

private:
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
};
