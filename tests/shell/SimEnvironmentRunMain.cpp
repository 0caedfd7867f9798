// A program run on the simulated instrument as a process of its own, which takes the instrument's faults
// and load from its environment (R9_SIM_SST_*), as `R9_USB_BACKEND=sim ./r9` does: the main window
// offscreen in the program folder R9_PROGRAM_DIR runs a selective sub-mode (continuous where it can be) and
// says at each pass end what the run shows, one line each:
//   pass <k> measured=<plan points measured, kHz> z=<|Z| where read, Ohm> status=<status bar> protocol=<entries
//   the pass end added to the protocol, separated by |>
// and "box <text>" for every box. Usage: r9_sim_environment_run <sub-mode> <passes>.
#include "AfcRunSetup.h"
#include "SelectiveSimWindow.h"
#include "ToldInProtocol.h"
#include "support/WaitUntil.h"

#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "platform/MessageService.h"
#include "platform/NoValue.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramDir.h"
#include "selective/MirvakImpedance.h"
#include "selective/MirvakPlan.h"
#include "selective/MirvakRun.h"
#include "selective/MirvakWork.h"
#include "shell/Main.h"
#include "shell/StatusBar2.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double RunSeconds = 240;

void Say(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// What the run shows once a pass ended.
QString PassSeen(TMainForm &form, int pass, TToldInProtocol &protocol) {
    const TMirvakWorkArrays &w = MirvakWorkArrays;
    QStringList measured, z;
    for (int i = 0; i < w.PointCount && std::size_t(i) < w.PointFreq.size(); ++i) {
        const float f = w.PointFreq[std::size_t(i)];
        if (f == NoValue)
            continue;
        measured << QString::number(double(f), 'g', 7);
        if (std::size_t(i) < w.ZMod.size() && w.ZMod[std::size_t(i)] != NoValue)
            z << QString::number(double(w.ZMod[std::size_t(i)]), 'f', 2);
    }
    form.Timer1Timer();
    return QStringLiteral("pass %1 measured=%2 z=%3 status=%4 protocol=%5")
        .arg(pass)
        .arg(measured.join(QLatin1Char(',')), z.join(QLatin1Char(',')), form.StatusBar2->PanelText(3),
             protocol.Newly().join(QLatin1Char('|')));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitNumberFormat();
    const QStringList args = app.arguments();
    bool subModeRead = false, passesRead = false;
    const int subMode = args.size() == 3 ? args[1].toInt(&subModeRead) : 0;
    const int passes = args.size() == 3 ? args[2].toInt(&passesRead) : 0;
    if (!subModeRead || !passesRead || subMode < -1 || subMode > 8 || passes < 1) {
        std::fprintf(stderr, "usage: r9_sim_environment_run <sub-mode -1..8> <passes>\n");
        return 2;
    }
    InstanceNumber = 1;
    if (!WriteSimPrograms(ProgramDir()))
        return 3;
    SetMessageBoxHandler([](const MessageRequest &request) {
        Say(QStringLiteral("box ") + QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return int(IdNo);
    });
    TMainForm form({});
    ShowOnSelectiveRange(form);
    TDeviceSettings &s = WritableDeviceSettings();
    const bool impedance = subMode >= 3 && subMode <= 8;
    SetAfcRun(s, impedance ? std::vector<float>{1.02f, 10, 300, 600} : std::vector<float>{20, 100, 300, 600});
    MirvakBlock &m = s.Mirvak;
    m.SubMode = int8_t(subMode);
    m.SinOn = subMode == 2 ? 0 : 1;
    m.Options = MirvakContinuous;
    m.Fc1 = 95;
    m.FcN = 100;
    if (impedance) {
        // Generator and meter of 135 Ohm on one pair, the line's nominal load 600 Ohm.
        s.ConnectionType = 3;
        s.GenImpedance = 135;
        s.MeterImpedance = 135;
        m.LoadOhm = 600;
        m.SinLevel = -5;
    }
    InstrumentIdent.DspFirmwareVersion = -1;
    form.Button_Start->click();
    if (!WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0; }, RunSeconds)) {
        Say(QStringLiteral("failed the instrument did not start"));
        return 4;
    }
    if (const QString refusal = BeginMirvakRun({}); !refusal.isEmpty()) {
        Say(QStringLiteral("failed ") + refusal);
        return 5;
    }
    int ended = 0;
    TToldInProtocol protocol;
    protocol.Newly();
    TDspIo9 *io = DspIo;
    const auto original = io->OnSstRez;
    io->OnSstRez = [&](TDspIo9 *sender, double re, double im, uint32_t f, uint32_t t, int16_t ovr, int16_t end) {
        original(sender, re, im, f, t, ovr, end);
        if (end != 0 && ended < passes)
            Say(PassSeen(form, ended++, protocol));
    };
    const bool done = WaitUntil([&] { return ended >= passes; }, RunSeconds);
    if (!done) {
        Say(QStringLiteral("failed %1 passes of %2").arg(ended).arg(passes));
        return 6;
    }
    Say(QStringLiteral("end"));
    // The program's Stop would ask where the protocol the run wrote goes: what the run showed is said, and the
    // process ends here.
    std::_Exit(0);
}
