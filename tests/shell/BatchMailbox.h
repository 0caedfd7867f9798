#pragma once

// The controlling program's side of batch control in a test's program folder: a command written into the mailbox
// whole, and whether the program took it (the mailbox rewritten to its acknowledgement).

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "protocols/PackageWork.h"
#include "shell/Main.h"
#include "state/MainGlobals.h"
#include "support/TempProgramDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QString>

#include <functional>

inline void MailCommand(const TempProgramDir &dir, const QString &command) {
    ASSERT_TRUE(
        WriteFileAtomically(dir.path(QStringLiteral("R9_307.mng")), ToCp1251(command + QStringLiteral("\r\n"))));
}

inline bool MailboxAcknowledged(const TempProgramDir &dir) {
    return dir.read(QStringLiteral("R9_307.mng")) == MailboxAcknowledgement();
}

// The command written and taken, waited for with the tests' deadline.
inline void MailCommandTaken(const TempProgramDir &dir, const QString &command) {
    ASSERT_NO_FATAL_FAILURE(MailCommand(dir, command));
    ASSERT_TRUE(WaitUntil([&dir] { return MailboxAcknowledged(dir); }))
        << command.toStdString() << " was not taken; the batch log:\n"
        << FromCp1251(dir.read(QStringLiteral("R9_307.msg"))).toStdString();
}

// A schedule's line naming `*file` under `key`, as it stands when the schedule is written.
inline std::function<QString()> ScheduleNaming(const char *key, const QString *file) {
    return [key, file] { return QLatin1String(key) + QStringLiteral(" = ") + *file + QStringLiteral("\r\n"); };
}

// STOP_R9 taken, and the measurement it ends ended.
inline void MailStopTaken(const TempProgramDir &dir, const TMainForm &form) {
    ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, QStringLiteral("STOP_R9")));
    ASSERT_TRUE(WaitUntil([&] { return !MeasurementRunning && form.Button_Start->isEnabled(); }));
}

// The program closed by the controlling program's road, its measurement ended.
inline void ExpectClosedByBatch(const TMainForm &form) {
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible() && !MeasurementRunning; })) << "the program did not close";
}
