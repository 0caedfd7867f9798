#pragma once

// The controlling program's side of batch control in a test's program folder: a command written into the mailbox
// whole, and whether the program took it (the mailbox rewritten to its acknowledgement).

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "protocols/PackageWork.h"
#include "support/TempProgramDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QString>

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
