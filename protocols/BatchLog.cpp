#include "protocols/BatchLog.h"

#include "chartlib/Chartlib.h"
#include "platform/Cp1251.h"
#include "platform/EventTime.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"

#include <QFile>

#include <fcntl.h>

QString BatchLogPath() {
    return ProgramDir() + QStringLiteral("R9_307.msg");
}

QByteArray BatchLogLine(int source, const QString &text, TDateTime moment) {
    QString line = source == 1 ? QStringLiteral("R9_307.mng: ") : QStringLiteral("R9_307.exe: ");
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(moment, hour, minute, second, msec);
    line += (hour == 0 && minute == 0 && second == 0 && msec == 0) ? DateToText(moment) : DateTimeToText(moment);
    line += ' ';
    line += QString(text).remove('\n').remove('\r');
    line += QStringLiteral(" \r\n");
    // The controlling program reads windows-1251: a name holding a character it lacks is told by its code.
    return ToCp1251Escaped(line);
}

// The log is the program's own name in the program folder: it is removed, emptied or appended to only where it
// is the program's regular file, never through a link at its name.
bool StartBatchLog() {
    return RemoveOrEmptyOwnFile(BatchLogPath()) == TOwnFileGone::Removed;
}

bool AppendBatchLog(int source, const QString &text) {
    // What came while the user was asked is logged at the moment it came, not at the answer.
    const QByteArray line = BatchLogLine(source, text, EventTime());
    QFile log;
    if (!OpenOwnFileForWriting(BatchLogPath(), O_WRONLY | O_APPEND | O_CREAT, log)) {
        DebugLog(QStringLiteral("R9_307.msg: ") + text);
        return false;
    }
    const qint64 before = log.size();
    if (log.write(line) == line.size() && log.flush())
        return true;
    // The controlling program reads the log line by line: a piece of a line would read as a line of its own,
    // and the next line would be glued to it. What could not be written goes to the debug file instead.
    log.resize(before);
    DebugLog(QStringLiteral("R9_307.msg: ") + text);
    return false;
}
