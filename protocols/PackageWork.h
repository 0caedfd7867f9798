#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>
#include <time.h>

// One writing of the mailbox by the controlling program: its first bytes, and what tells it from a later
// writing of the same text (the file, its size and its modification time to the nanosecond). Its change time
// is no part of it: a change of the file's rights or owner (the controlling program letting this one write it)
// writes nothing, and the command left there is still the one refused.
struct MailboxWriting {
    QByteArray Bytes;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    bool operator==(const MailboxWriting &other) const;
};
// The mailbox as it stands: nothing when there is none, or it is no regular file (a pipe is never waited on).
std::optional<MailboxWriting> ReadMailbox();

// The batch controller: another program runs this one unattended through a schedule file, a command
// mailbox and the batch log. While it exists, every message box becomes a line of the batch log.
class TPackageWork {
public:
    explicit TPackageWork(const QString &scheduleFile);
    // Writes the end line of the result code and gives the message boxes back.
    ~TPackageWork();
    TPackageWork(const TPackageWork &) = delete;
    TPackageWork &operator=(const TPackageWork &) = delete;

    // Starts the run: the old log goes, the schedule is read, the instrument checked, the scenario or the
    // configuration loaded, and the mailbox polling starts unless something ended the run.
    void Start();
    // Records the result code; the first call asks the main window to close.
    void Finish(int code);
    // Reads and carries out the command of the mailbox; called by the main window's mailbox timer.
    void PollCommandFile();
    // A Stop turns the mailbox timer off; the run goes on listening once the Stop is over, unless the
    // run is ending.
    void ResumePolling();
    // The end of a scenario run.
    void ScenarioFinished();
    // A run or series ended by the measurement's stop (STOP_R9 or an instrument fault): logged, and the
    // program closes as at the scenario's end; nothing while the program is closing already.
    void ScenarioInterrupted();

    void ParseSchedule();
    void CheckUsbPort();
    void LoadScenario();
    void LoadConfig();

    bool CloseAtEnd = true;
    int ResultCode = 0;
    // The folder the run's results go to (the schedule's RESULT_PATH), ending in a separator.
    QString ResultPath;
    QString ScenarioName;
    QString ConfigName;
    QString UsbPort;
    QString ScheduleFile;
    bool ClosePosted = false;
    int PollPeriod = 1000; // ms

    // Set by the main window: start and stop its mailbox timer, and close it.
    std::function<void(int period)> OnStartPolling;
    std::function<void()> OnStopPolling;
    std::function<void()> OnCloseRequest;

private:
    void WriteEndMessage();
    // False when a schedule line ends the parsing.
    bool ParseScheduleLine(const QString &line);
    void CheckScheduleNames();
    void CarryOut(const QString &command, const QString &argument, const MailboxWriting &writing);
    void StartPolling();
    void StopPolling();

    bool pollingEnded_ = false;         // after CLOSE nothing more is read
    bool commandUnderWay_ = false;      // a poll is reading or carrying out a command
    bool closeAfterCommand_ = false;    // the command under way asked for the close
    std::optional<QString> unfinished_; // a command line without its line end, seen at the last poll
    // The mailbox as it stood when its command could not be acknowledged: that writing is not taken again.
    std::optional<MailboxWriting> unacknowledged_;
};

extern TPackageWork *PackageWork;

struct MessageRequest;
// A message of a batch run as a line of the batch log, answered as its default button would answer. The
// main window keeps messages on this road after it deleted the controller, while its child windows
// close, so that no box opens at the end of a batch run either.
int LogBatchMessage(const MessageRequest &request);

// The first line of the mailbox: the command (trimmed) and its argument (without leading blanks), split at
// the first "=". The line is UTF-8 when its bytes are, else windows-1251; only its first 299 characters are
// looked at. Complete when the line had its line end or was cut at that length; nothing for an empty mailbox.
struct MailboxLine {
    QString Command;
    QString Argument;
    QString Text;
    bool Complete = false;
};
std::optional<MailboxLine> ReadMailboxLine(const QByteArray &bytes);

// What the mailbox holds once a command has been taken: "NONE", the line end and a NUL.
QByteArray MailboxAcknowledgement();

// Writes the acknowledgement into the mailbox: 0 once the command is gone from it, else the error number of
// the failure (the command then still stands there). The controlling program waits for the acknowledgement:
// when no second copy of the mailbox can be made (no room on the disk), the mailbox is overwritten in place
// (its few bytes take the blocks the command freed), and the failure is told.
int AcknowledgeCommand();

QString MailboxPath();
