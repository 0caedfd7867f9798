/*
 * Drives one peer's main window through a list of steps on a polling timer. Start arms the timer
 * and the first deadline. On each tick Next runs the current step through Run, which dispatches on
 * the step's first word to the helpers, and it moves on only when the step reports Done. A step
 * that reports Again is tried again on each tick until its deadline passes; then the peer prints
 * the step and a states report and exits with code 2. Lines the test writes to stdin are queued by
 * ReadInput for "await". Status texts from the remote exchange are collected for the "told"
 * report, and all output goes through PeerSay.
 */
#include "RemotePeerScript.h"

#include "controls/Zeltcspinedit.h"
#include "engine/catalogue/ParamCatalogue.h"
#include "engine/catalogue/ParameterTable.h"
#include "engine/evaluation/ProtocolSnapshot.h"
#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "link/Library.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/RunTimer.h"
#include "settings/masters/MasterTimers.h"
#include "settings/remote/RemoteLinkPeers.h"
#include "settings/remote/RemoteTransmissionWatch.h"
#include "shell/Form_textmsg.h"
#include "shell/Main.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettings.h"
#include "state/RemoteMessage.h"
#include "views/Form_parambase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

// Generous for a loaded two-core machine; a step normally holds within a second or two.
constexpr std::chrono::seconds StepTime(90);
// The pause between tries: a step that reports Again is looked at again this many milliseconds
// later, so a wait ends about that soon after its condition holds.
constexpr int PollMs = 10;

QString Number(double value) {
    return QString::number(value, 'g', 9);
}

// May be null; every caller checks it before looking up a child by name, and returns Failed when
// it is null.
QWidget *SettingsWindow() {
    return Form_SetDev.data();
}

// The text-message window's list of texts, one line each, as the user reads them.
QString ReceivedTexts() {
    // Empty when the text window is not open, so a "text" wait keeps returning Again rather than
    // failing.
    auto *window = qobject_cast<TForm_Txt *>(Form_Txt.data());
    return window ? window->RE_Get->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
}

} // namespace

// The number of notify calls in progress: 0 between events, 1 inside a top-level event, and more
// inside an event that a handler's own event processing dispatched.
int TPeerApplication::depth_ = 0;

// Raises the depth for the whole handling of the event, including any events the handler processes
// inside itself.
bool TPeerApplication::notify(QObject *receiver, QEvent *event) {
    ++depth_;
    // The guard's destructor lowers the depth on every way out of notify, a return or an
    // exception, so the count cannot drift.
    const struct Leave {
        ~Leave() { --depth_; }
    } leave;
    return QApplication::notify(receiver, event);
}

// Each line is flushed at once because stdout to a pipe is fully buffered. Without the flush, the
// test reading the pipe could wait on a line the peer has already written.
void PeerSay(const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The notifier watches stdin from construction, so go-aheads that arrive before Start are still
// queued. The timer only runs once Start is called.
TRemotePeerScript::TRemotePeerScript(TMainForm &window, QStringList steps)
    : window_(window), steps_(std::move(steps)), inputReady_(STDIN_FILENO, QSocketNotifier::Read) {
    timer_.setInterval(PollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
    // The test's go-aheads arrive on stdin, read by the main thread as they come: no reader thread
    // outlives the script.
    connect(&inputReady_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
    // A told text gives way to the next one told: the script keeps every one, in order.
    std::function<void(const QString &)> &show = RemoteLinkPeers().ShowStatusText;
    // The handler already in place is captured by value and still called, so each text reaches it
    // as before and is also recorded. The new handler captures this and is not removed again.
    show = [this, shown = show](const QString &text) {
        told_ << text;
        if (shown)
            shown(text);
    };
}

// Reads at most 256 bytes per activation. A line that arrives in pieces waits in pendingInput_
// until its newline comes.
void TRemotePeerScript::ReadInput() {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // EINTR and EAGAIN are transient and leave the notifier on. End of file or any other error
        // turns it off; otherwise the closed descriptor would keep reporting itself readable.
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            inputReady_.setEnabled(false); // the test closed its end
        return;
    }
    pendingInput_.append(buffer, qsizetype(got));
    // Every complete line is queued trimmed, which also drops a carriage return. For example, the
    // bytes "go\r\nne" queue "go" and keep "ne" pending.
    for (qsizetype end = pendingInput_.indexOf('\n'); end >= 0; end = pendingInput_.indexOf('\n')) {
        input_.push_back(QString::fromUtf8(pendingInput_.left(end)).trimmed());
        pendingInput_.remove(0, end + 1);
    }
}

// The first step gets its full StepTime from this moment.
void TRemotePeerScript::Start() {
    deadline_ = std::chrono::steady_clock::now() + StepTime;
    timer_.start();
}

void TRemotePeerScript::Next() {
    // A step that pumps events (a click whose handler waits) must not start the next one inside it, and
    // no step starts inside the program's own handling of an event; the next tick tries again.
    if (!timer_.isActive() || TPeerApplication::InsideAnotherEvent())
        return;
    // The timer is stopped while a step runs. If the step processes events and the timeout fires
    // inside it, the isActive check above returns at once.
    timer_.stop();
    // Running past the last step is success: "end" is printed, and the exit code 0 becomes main's
    // return value through exec.
    if (position_ >= steps_.size()) {
        PeerSay(QStringLiteral("end"));
        QCoreApplication::exit(0);
        return;
    }
    // Split on single spaces: "set Edit_X 12.5" gives the verb "set" and the arguments "Edit_X"
    // and "12.5".
    const QString step = steps_[position_];
    QStringList words = step.split(QLatin1Char(' '));
    const QString verb = words.takeFirst();
    const Outcome outcome = Run(verb, words);
    // A Failed outcome ends the run at once. An Again outcome ends it only after the step's
    // deadline; before that, the step is retried on the next tick.
    if (outcome == Outcome::Failed || (outcome == Outcome::Again && std::chrono::steady_clock::now() > deadline_)) {
        PeerSay(QStringLiteral("failed ") + step);
        Report(QStringLiteral("states"));
        QCoreApplication::exit(2);
        return;
    }
    // Only Done advances. started_ is cleared and the deadline renewed, so each step begins at its
    // first try with its own StepTime.
    if (outcome == Outcome::Done) {
        ++position_;
        started_ = false;
        deadline_ = std::chrono::steady_clock::now() + StepTime;
    }
    timer_.start();
}

TRemotePeerScript::Outcome TRemotePeerScript::Run(const QString &verb, const QStringList &args) {
    // The arguments joined back with single spaces, so a text of several words, as in "send-text
    // hello there", reaches the step whole.
    const QString arg = args.join(QLatin1Char(' '));
    if (verb == QLatin1String("start")) {
        // Start against the simulated instrument; done once it has identified itself.
        if (!started_) {
            // The guard presses Start only on the first try, although the step is retried on every
            // tick until the firmware version is nonzero.
            started_ = true;
            window_.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
            window_.Button_Start->click();
        }
        if (InstrumentIdent.DspFirmwareVersion == 0)
            return Outcome::Again;
        PeerSay(QStringLiteral("started"));
        return Outcome::Done;
    }
    if (verb == QLatin1String("settings")) {
        window_.N_GenClick(nullptr);
        // Fails when the settings window still does not exist after the click handler has run.
        return SettingsWindow() ? Outcome::Done : Outcome::Failed;
    }
    if (verb == QLatin1String("exchange")) {
        auto *box = SettingsWindow() ? SettingsWindow()->findChild<QComboBox *>(QStringLiteral("RG_B_Precision")) : nullptr;
        if (!box)
            return Outcome::Failed;
        // A non-numeric argument gives index 0.
        box->setCurrentIndex(arg.toInt());
        return Outcome::Done;
    }
    // Needs exactly two arguments; any other count falls through to "unknown step" and fails.
    if (verb == QLatin1String("set") && args.size() == 2)
        return SetEdit(args[0], args[1].toDouble());
    if (verb == QLatin1String("click"))
        return Click(arg);
    if (verb == QLatin1String("check")) {
        auto *box = SettingsWindow() ? SettingsWindow()->findChild<QCheckBox *>(arg) : nullptr;
        // A disabled box fails the step instead of being checked, as a user could not check it
        // either.
        if (!box || !box->isEnabled())
            return Outcome::Failed;
        box->setChecked(true);
        return Outcome::Done;
    }
    if (verb == QLatin1String("send-text"))
        return SendText(arg);
    if (verb == QLatin1String("wait"))
        return Wait(arg);
    if (verb == QLatin1String("wait-short")) {
        // As "wait", but given half the exchange's own limit for a transmission: a condition that only
        // that limit would bring about fails.
        if (!started_) {
            started_ = true;
            // The shortened deadline replaces the step's StepTime on the first try only. Later
            // tries keep it, and Next fails the step once it passes.
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(RemoteTransmissionLimitMs / 2);
        }
        return Wait(arg);
    }
    if (verb == QLatin1String("await"))
        return Heard(arg) ? Outcome::Done : Outcome::Again;
    if (verb == QLatin1String("tick")) {
        // One pass of the main window's tick, which serves the status bar's texts.
        window_.Timer1Timer();
        return Outcome::Done;
    }
    if (verb == QLatin1String("say")) {
        PeerSay(arg);
        return Outcome::Done;
    }
    if (verb == QLatin1String("report")) {
        Report(arg);
        return Outcome::Done;
    }
    if (verb == QLatin1String("stop")) {
        // The protocol's save dialog of the Stop is told and declined: nobody sits at this program. The
        // answer ends with the step, so that it never declines a later step's dialog.
        QObject step;
        // The answer is tied to a local object. If StopMeasurement opens no modal dialog, the
        // object is destroyed when this step returns, and the queued answer is dropped with it.
        QTimer::singleShot(0, &step, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                PeerSay(QStringLiteral("dialog ") + dialog->windowTitle());
                dialog->reject();
            }
        });
        window_.StopMeasurement(QString(), false);
        return Outcome::Done;
    }
    // Any other verb, or "set" with the wrong count of arguments, ends here.
    PeerSay(QStringLiteral("unknown step ") + verb);
    return Outcome::Failed;
}

TRemotePeerScript::Outcome TRemotePeerScript::Wait(const QString &condition) {
    // Each condition is read from the current device settings and snapshots with no side effects,
    // so it is safe to look at again on every tick.
    const TDeviceSettings &s = *DeviceSettings;
    bool holds = false;
    // The conditions compare raw state values. "unlinked" needs both the own and the peer connect
    // state at zero or below.
    if (condition == QLatin1String("paired"))
        holds = s.PeerConnectState == 1;
    else if (condition == QLatin1String("linked"))
        holds = s.ConnectState == 2;
    else if (condition == QLatin1String("pairing-failed"))
        holds = s.ConnectState == -1;
    else if (condition == QLatin1String("unlinked"))
        holds = s.ConnectState <= 0 && s.PeerConnectState <= 0;
    else if (condition == QLatin1String("master"))
        holds = s.MasterF.State > 0;
    else if (condition == QLatin1String("sin"))
        holds = s.Sin.State >= 1;
    else if (condition == QLatin1String("remote-sin"))
        holds = s.RemoteGenState[0] == 2;
    else if (condition == QLatin1String("results-ready"))
        holds = LocalProtocolSnapshot.HasData && LocalProtocolSnapshot.Results.size() > 8 &&
                LocalProtocolSnapshot.Results[8] == 1;
    else if (condition == QLatin1String("remote-results"))
        // The protocol takes the ready flag when it writes the peer's entry; the block stays.
        holds = !RemoteProtocolSnapshot.Results.empty();
    else if (condition == QLatin1String("transmission-ended"))
        holds = RemoteMessage.Size == 0 && !(DspIo && DspIo->MsgOutBusy());
    else if (condition == QLatin1String("text"))
        holds = ReceivedTexts().contains(QStringLiteral(">>Удаленный R-9:"));
    else {
        // An unknown condition fails at once instead of waiting out the deadline.
        PeerSay(QStringLiteral("unknown condition ") + condition);
        return Outcome::Failed;
    }
    return holds ? Outcome::Done : Outcome::Again;
}

TRemotePeerScript::Outcome TRemotePeerScript::Click(const QString &name) {
    auto *button = SettingsWindow() ? SettingsWindow()->findChild<QPushButton *>(name) : nullptr;
    // Both failures print their reason first, so the test's log shows which button was missing or
    // disabled.
    if (!button) {
        PeerSay(QStringLiteral("no button ") + name);
        return Outcome::Failed;
    }
    if (!button->isEnabled()) {
        PeerSay(QStringLiteral("disabled ") + name);
        return Outcome::Failed;
    }
    button->click();
    return Outcome::Done;
}

// As the user types a value and leaves the edit: its exit handling snaps it.
TRemotePeerScript::Outcome TRemotePeerScript::SetEdit(const QString &name, double value) {
    auto *edit = SettingsWindow() ? SettingsWindow()->findChild<TZeltCSpinEdit *>(name) : nullptr;
    if (!edit)
        return Outcome::Failed;
    edit->SetValue(value);
    // Sent synchronously, so the edit's exit handling has snapped and stored the value before the
    // step returns Done.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &leave);
    return Outcome::Done;
}

TRemotePeerScript::Outcome TRemotePeerScript::SendText(const QString &text) {
    auto *window = qobject_cast<TForm_Txt *>(Form_Txt.data());
    if (!window)
        return Outcome::Failed;
    // The typed text replaces whatever the send field held before Send is clicked.
    window->RE_Send->setPlainText(text);
    window->Btn_Send->click();
    return Outcome::Done;
}

// Each report prints lines that begin with a word naming it. An unknown kind prints a line but
// does not fail the step.
void TRemotePeerScript::Report(const QString &what) {
    const TDeviceSettings &s = *DeviceSettings;
    if (what == QLatin1String("settings")) {
        // QString::arg takes at most nine strings in one call, so the line is built in two halves,
        // each numbered from %1.
        PeerSay(QStringLiteral("settings ControlLevel=%1 ControlF1=%2 ControlFN=%3 ExchangeMode=%4 GenImpedance=%5 "
                               "GenRef=%6 MeterRef=%7 MeterImpedance=%8 Lmin=%9")
                    .arg(Number(s.ControlLevel), Number(s.ControlF1), Number(s.ControlFN), Number(s.ExchangeMode),
                         Number(s.GenImpedance), Number(s.GenRef), Number(s.MeterRef), Number(s.MeterImpedance),
                         Number(s.Lmin)) +
                QStringLiteral(" MinSnr=%1 BandF0=%2 BandF1=%3 AdcSizeIndex=%4 SpectrumStepIndex=%5 CableVelocity=%6 "
                               "SampleRate=%7")
                    .arg(Number(s.MinSnr), Number(s.BandF0), Number(s.BandF1), Number(s.AdcSizeIndex),
                         Number(s.SpectrumStepIndex), Number(s.CableVelocity), Number(s.SampleRate)));
        PeerSay(QStringLiteral("sin Level=%1 F1=%2").arg(Number(s.Sin.Level), Number(s.Sin.F1)));
    } else if (what == QLatin1String("states")) {
        PeerSay(QStringLiteral("states ConnectState=%1 PeerConnectState=%2 RemoteSin=%3 RemoteBlock=%4 Sin=%5 "
                               "ConnectionType=%6")
                    .arg(s.ConnectState)
                    .arg(s.PeerConnectState)
                    .arg(s.RemoteGenState[0])
                    .arg(s.RemoteGenState[4])
                    .arg(s.Sin.State)
                    .arg(s.ConnectionType));
        // The same status panel as the "status" report, printed here so that a failure shows it.
        PeerSay(QStringLiteral("status ") + window_.StatusBar2->PanelText(3));
        // The mode is printed in hexadecimal, and the busy state as 1 or 0, with 0 when there is
        // no DspIo.
        PeerSay(QStringLiteral("line message=%1 mode=0x%2 busy=%3")
                    .arg(RemoteMessage.Size)
                    .arg(s.Mode, 0, 16)
                    .arg(DspIo && DspIo->MsgOutBusy() ? 1 : 0));
    } else if (what == QLatin1String("remote-results")) {
        // Null when that table window does not exist; then "shown" prints 0.
        const QWidget *table = BaseParWindows[1].data();
        PeerSay(QStringLiteral("remote-results kind=%1 size=%2 shown=%3")
                    .arg(RemoteSignalKind)
                    .arg(RemoteProtocolSnapshot.Results.size())
                    .arg(table && table->isVisible() ? 1 : 0));
        // The loop prints nothing when the table has no rows or no remote results.
        const ParameterTable t = ParameterTableOf(RemoteSignalKind);
        for (int32_t i = 0; t.Rows && t.RemoteResults && i < t.RowCount; ++i)
            PeerSay(QStringLiteral("remote-row ") + QString::fromUtf8(t.Rows[i].Caption).trimmed() +
                    QLatin1Char('=') + Number(t.RemoteResults[i].Value));
    } else if (what == QLatin1String("user")) {
        // What a run the peer started here lends and steps, and whether it runs on.
        const TMasterTimers &timers = MasterTimers();
        // Stepping is 1 when either master timer exists and is running.
        const bool stepping = (timers.Timer_G9master && timers.Timer_G9master->isActive()) ||
                              (timers.Timer_M9master && timers.Timer_M9master->isActive());
        PeerSay(QStringLiteral("user Averaging=%1 MasterF=%2 MasterL=%3 SinF1=%4 BandF0=%5 BandF1=%6 Stepping=%7")
                    .arg(s.AveragingInterval)
                    .arg(s.MasterF.State)
                    .arg(s.MasterL.State)
                    .arg(Number(s.Sin.F1), Number(s.BandF0), Number(s.BandF1))
                    .arg(stepping ? 1 : 0));
    } else if (what == QLatin1String("saved")) {
        // What the next start loads: the configuration Stop saved.
        TMemIniFile saved(ProgramDir() + QStringLiteral("Config/default1.cfg"));
        // Prints "none" when the saved file lacks the key.
        PeerSay(QStringLiteral("saved Averaging=") +
                saved.ReadString(QStringLiteral("Измеритель"), QStringLiteral("Интервал усреднения, сек"),
                                 QStringLiteral("none")));
    } else if (what == QLatin1String("status")) {
        PeerSay(QStringLiteral("status ") + window_.StatusBar2->PanelText(3));
    } else if (what == QLatin1String("told")) {
        PeerSay(QStringLiteral("told ") + told_.join(QLatin1Char('|')));
    } else if (what == QLatin1String("pages")) {
        // The settings window's pages as the user finds them: which of them can be used.
        auto *pages = SettingsWindow() ? SettingsWindow()->findChild<QTabWidget *>(QStringLiteral("PageControl1")) : nullptr;
        QStringList enabled;
        // With no tab widget found, the line ends empty after "enabled=".
        for (int i = 0; pages && i < pages->count(); ++i)
            enabled << QString::number(pages->widget(i)->isEnabled() ? 1 : 0);
        PeerSay(QStringLiteral("pages enabled=") + enabled.join(QLatin1Char(',')));
    } else if (what == QLatin1String("text")) {
        PeerSay(QStringLiteral("text ") + ReceivedTexts());
    } else {
        PeerSay(QStringLiteral("unknown report ") + what);
    }
}

// Removes only the first line equal to the word. Lines that do not match stay queued in order for
// later awaits.
bool TRemotePeerScript::Heard(const QString &word) {
    for (auto it = input_.begin(); it != input_.end(); ++it)
        if (*it == word) {
            input_.erase(it);
            return true;
        }
    return false;
}
