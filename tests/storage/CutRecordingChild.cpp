// One step of the program in the program folder R9_PROGRAM_DIR names, for a test that kills it at each file call:
// "record" makes a recording of one block and ends as a kill would, without saving it; "start" does what a start
// does to the Data folder (journals played back, a cut recording kept). Every message goes to the error output, and
// its text, one line each, to told.txt in the program folder, written at once: a kill right after a message leaves it
// there for the test to read.
#include "engine/EngineBuffers.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StartRecovery.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "state/ProgramSettings.h"
#include "state/ProgramSettingsWrite.h"
#include "state/RecordChangeMask.h"
#include "storage/RecordTick.h"
#include "storage/recording/CutRecording.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    SetMessageBoxHandler([](const MessageRequest &request) {
        std::fprintf(stderr, "%s\n", qPrintable(BoxText(request)));
        QFile told(ProgramDir() + QStringLiteral("told.txt"));
        if (told.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            told.write(request.text.toUtf8() + '\n');
        return int(IdOk);
    });
    InitProgramSettings();
    InstanceNumber = 1;
    const QByteArray mode = argv[1];
    if (mode == "start") {
        TStartRecovery recovery;
        recovery.RecordedFolders();
        recovery.Folder(ProgramDir() + QStringLiteral("Data/"));
        return KeepCutRecording() ? 0 : 1;
    }
    if (mode != "record" || AllocAnalysisBuffers(false) <= 0)
        return 2;
    WritableDeviceSettings().AdcSize = 2048;
    RecordingOn = true;
    NowStamp = 46001.0;
    for (int32_t i = 0; i < DeviceSettings->AdcSize; ++i)
        EngineBuffers.AdcSampleBuffer[i] = int16_t(i % 1000);
    RecordChangeMask |= 0x02;
    RecordTick();
    // Cut off with the recording under way: no save, no close.
    std::_Exit(0);
}
