#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The one road for user messages. Normally a task-modal message box with the icon, caption and buttons
// that the message calls for; while batch control runs, no window may open: the text goes to the batch
// log instead and the call answers as if the default button had been pressed.

enum class MsgIcon { None, Information, Warning, Error, Question };

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Answers, numbered as the program's callers compare them.
enum MsgResult : int { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

// The result code with which a message ends a batch run: a file that cannot be read or found, a fault of
// the schedule or of a command.
constexpr int BatchCloseCode = -5;

struct MessageRequest {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::Warning;
    MsgButtons buttons = MsgButtons::Ok;
    int batchCode = 0; // result code that ends the batch run, 0 for a message after which it goes on
    int batchLogSource = 0; // the batch log's source of the line: 1 the files and the mailbox, 0 the program
    // Lines that follow the text, each on a line of its own (the cause of a failure, what a damaged file
    // lacked): in a box below the text, in the batch log as lines of their own after the text's, since
    // the log joins the text's own line breaks.
    QStringList lines = {};
};

int ShowMessage(const MessageRequest &request);

// A message no action of the user's asked for (an event of the instrument, a timer's look): shown once the user
// has answered what is asked now, after what came before it, so that no box opens over a question; dropped when
// `context` is gone by then.
void ShowMessageAfterQuestions(QObject *context, MessageRequest request);

// The text a box shows: the request's text and its lines, one below the other.
QString BoxText(const MessageRequest &request);

// Puts the cause of a file failure (FileErrorText of the error number) on a line below the request's
// text; nothing for 0.
void AddFileErrorCause(MessageRequest &request, int error);

// An INI file (R9.ini, a configuration) that could not be written: the writer's text, which names the file,
// with the cause of the error number below it, as a warning box "Ошибка!", or while batch control runs
// lines of its log.
void ShowIniFailure(const QString &text, int error);

// Batch control installs this while it runs; it writes the batch log line and records the code.
// Returns the answer the caller gets instead of a box's.
using BatchMessageSink = std::function<int(const MessageRequest &)>;
void SetBatchMessageSink(BatchMessageSink sink);
bool BatchMessagesDiverted();

// Tests (and the offscreen end-to-end run) replace the box itself; an empty handler restores it.
using MessageBoxHandler = std::function<int(const MessageRequest &)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
