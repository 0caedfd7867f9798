// Any bytes as a batch schedule and as the command mailbox. Neither reader may crash; the schedule leaves
// a result folder that ends in its separator, and only the codes of its faults; the mailbox line is one
// line, split at its first "=". The mailbox is then polled twice as the main window's timer polls it,
// with the windows' part of batch control standing in: a complete line with a known command is answered
// "NONE" and reaches its window's entry once, anything else leaves the mailbox as it was.
#include "FuzzInputFiles.h"

#include "platform/ProgramDir.h"
#include "protocols/BatchLog.h"
#include "protocols/BatchTargets.h"
#include "protocols/PackageWork.h"

#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The windows' entries, each noting its call; every scenario window entry is there.
QStringList &RegisterTargets() {
    static QStringList calls;
    BatchTargets &targets = BatchControlTargets();
    const auto note = [](const char *name) { return [name] { calls << QString::fromLatin1(name); }; };
    targets.StartMeasurement = note("START_R9");
    targets.StopMeasurement = note("STOP_R9");
    targets.StartScenario = note("START_SCN");
    targets.PauseScenario = [] {
        calls << QStringLiteral("BREAK_SCN");
        return true;
    };
    targets.ShowScenarioWindow = [] {};
    // No run is under way, so that every known command reaches its window; the refusals during a run have
    // tests of their own.
    targets.ScenarioRunning = [] { return false; };
    targets.ScenarioRunInProgress = [] { return false; };
    targets.ScenarioRunHeld = [] { return false; };
    targets.SaveProtocol = [](const QString &) { calls << QStringLiteral("SAVE_PRT"); };
    targets.OpenScenarioFile = [](const QString &) { calls << QStringLiteral("NEW_SCN"); };
    targets.LoadConfig = [](const QString &) {
        calls << QStringLiteral("NEW_CFG");
        return true;
    };
    return calls;
}

void ReadSchedule(const QByteArray &bytes) {
    const QString schedule = ProgramDir() + QStringLiteral("plan.lst");
    WriteFile(schedule, bytes);
    TPackageWork work(schedule);
    work.ParseSchedule();
    Check(work.ResultPath.isEmpty() || work.ResultPath.endsWith(u'/'));
    Check(work.ResultCode == 0 || work.ResultCode == -2 || work.ResultCode == -5);
}

void PollMailbox(const QByteArray &bytes) {
    static QStringList &calls = RegisterTargets();
    static const QStringList known = {QStringLiteral("START_SCN"), QStringLiteral("CLOSE"), QStringLiteral("BREAK_SCN"),
                                      QStringLiteral("NEW_SCN"),   QStringLiteral("START_R9"), QStringLiteral("STOP_R9"),
                                      QStringLiteral("SAVE_PRT"),  QStringLiteral("NEW_CFG")};
    const std::optional<MailboxLine> line = ReadMailboxLine(bytes);
    if (line)
        Check(!line->Text.contains(u'\n') && !line->Text.contains(u'\r') && line->Command == line->Command.trimmed() &&
              !line->Argument.startsWith(u' ') && !line->Command.contains(u'='));
    WriteFile(MailboxPath(), bytes);
    calls.clear();
    TPackageWork work(ProgramDir() + QStringLiteral("plan.lst"));
    work.PollCommandFile();
    if (line && !line->Complete) // a line without its end is taken when it stays so for one more poll
        work.PollCommandFile();
    const QString command = line ? line->Command.toUpper() : QString();
    const bool taken = known.contains(command);
    Check(ReadAll(MailboxPath()) == (taken ? MailboxAcknowledgement() : bytes));
    // NEW_SCN and NEW_CFG reach their window only with an existing file's name, CLOSE none.
    if (!taken || command == QStringLiteral("CLOSE"))
        Check(calls.isEmpty());
    else if (command == QStringLiteral("NEW_SCN") || command == QStringLiteral("NEW_CFG"))
        Check(calls.isEmpty() || calls == QStringList{command});
    else
        Check(calls == QStringList{command});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReadSchedule(bytes);
    PollMailbox(bytes);
    QFile::remove(BatchLogPath());
    return 0;
}
