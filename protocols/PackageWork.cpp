#include "protocols/PackageWork.h"

#include "chartlib/Chartlib.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/DiskPath.h"
#include "platform/MarkedFile.h"
#include "platform/MessageService.h"
#include "platform/OwnFile.h"
#include "platform/ProgramDir.h"
#include "platform/StoredPath.h"
#include "platform/StringTable.h"
#include "protocols/BatchLog.h"
#include "protocols/BatchTargets.h"
#include "protocols/ProtocolFiles.h"
#include "protocols/ProtocolState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TPackageWork *PackageWork = nullptr;

namespace {

// What a box would have answered had its default button been pressed.
int DefaultAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return IdOk;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return IdYes;
    case MsgButtons::RetryCancel:
        return IdRetry;
    case MsgButtons::AbortRetryIgnore:
        return IdAbort;
    }
    return IdOk;
}

struct EndLine {
    int code;
    int source;
    const char *text;
};

constexpr EndLine EndLines[] = {
    {-2, 1, "Синтаксическая ошибка в файле-расписании"},
    {-3, 0, "Нет доступного порта или порт занят."},
    {-5, 1, "Закрытие программы."},
};

constexpr int MailboxSource = 1;
constexpr int ProgramSource = 0;

// The code of a schedule that cannot be read at all.
constexpr int SyntaxCode = -2;

// The longest mailbox line that is read, in characters: the rest of a longer line is never looked at, so a huge
// mailbox costs no more than a short one. As many bytes are read as that many characters take in UTF-8.
constexpr qsizetype MailboxLineLimit = 299;
constexpr qsizetype MailboxReadLimit = MailboxLineLimit * 4;

// A message of batch control: a line of the batch log, and the end of the run when a code is given.
void Report(const QString &text, int code, int source = MailboxSource) {
    ShowMessage({text, LoadStr(7), MsgIcon::Warning, MsgButtons::Ok, code, source});
}

void Log(const QString &text, int source = MailboxSource) {
    AppendBatchLog(source, text);
}

QString WithoutBlanks(QString text) {
    text.remove(u' ');
    text.remove(u'\t');
    return text;
}

QString WithoutLeadingBlanks(const QString &text) {
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    return text.mid(at);
}

QString SyntaxError(const char *key) {
    return QStringLiteral("Синтаксическая ошибка в строке ") + QLatin1String(key) + QStringLiteral(" файла-расписания");
}

// The schedule and the mailbox name paths as the controlling program wrote them; the file system here knows only
// '/'. A relative path lies in the program folder, as the schedule and the mailbox do, wherever the program was
// started from.
QString LocalPath(const QString &stored) {
    const QString path = QString(stored).replace(u'\\', u'/');
    return path.isEmpty() || IsAbsolutePath(path) ? path : PathInFolder(ProgramDir(), path);
}

bool FileExists(const QString &path) {
    return !path.isEmpty() && QFileInfo(LocalPath(path)).isFile();
}

// The schedule's keys in the order they are looked for.
enum class ScheduleKey { CloseProgram, UsbPort, TimePeriod, ScenarioName, ConfigName, ResultPath };

struct ScheduleKeyName {
    ScheduleKey key;
    const char *name;
};

constexpr ScheduleKeyName ScheduleKeys[] = {
    {ScheduleKey::CloseProgram, "CLOSE_PROGRAM"}, {ScheduleKey::UsbPort, "USB_PORT"},
    {ScheduleKey::TimePeriod, "TIME_PERIOD_MS"},  {ScheduleKey::ScenarioName, "SCENARIO_NAME"},
    {ScheduleKey::ConfigName, "CONFIG_NAME"},     {ScheduleKey::ResultPath, "RESULT_PATH"},
};

QStringList TextLines(const QByteArray &bytes) {
    QStringList lines = FromUtf8OrCp1251(bytes).split(u'\n');
    for (QString &line : lines)
        line.remove(u'\r');
    return lines;
}

// NEW_SCN and NEW_CFG: the named file becomes the run's scenario or configuration and is loaded at once.
void LoadNamedFile(TPackageWork &work, const QString &argument, QString TPackageWork::*name,
                   void (TPackageWork::*load)(), const QString &noName, const QString &missing) {
    if (argument.isEmpty()) {
        Log(noName);
    } else if (FileExists(argument)) {
        work.*name = argument;
        (work.*load)();
    } else {
        Log(missing.arg(argument));
    }
}

// The longest start of a comment that the protocol's comment fields hold whole.
QString FittingComment(QString comment) {
    while (!comment.isEmpty() && !ProtocolCommentFits(comment))
        comment.chop(comment.size() > 1 && comment.back().isLowSurrogate() ? 2 : 1);
    return comment;
}

} // namespace

QString MailboxPath() {
    return ProgramDir() + QStringLiteral("R9_307.mng");
}

QByteArray MailboxAcknowledgement() {
    return QByteArray("NONE\r\n", 6) + '\0';
}

namespace {

// The acknowledgement put in place of the mailbox as a new file. The mailbox is the program's own name in its
// folder, shared with the controlling program (which may run as another user): its name is replaced, never the
// file a link at it leads to (a user's document would be lost). 0, or why not (ENOTSUP for a link).
// Durable: a command whose "NONE" a power cut took back would be carried out again after the restart.
int ReplaceMailbox(const QByteArray &acknowledgement) {
    int error = 0;
    if (WriteFileAtomically(MailboxPath(), acknowledgement, &error, TAtomicFile::TNames::Durable,
                            TAtomicFile::Target::Name))
        return 0;
    return error ? error : EIO;
}

// Why a command taken was not carried out, and what the controlling program is to do: a link at the mailbox is
// never written through, whatever the rights; anything else keeps the program from writing the mailbox.
QString UnacknowledgedText(int error) {
    if (error == ENOTSUP)
        return QStringLiteral(" не выполнена: файл команд — ссылка на другой файл, а отметку о приеме (NONE) "
                              "программа через ссылку не записывает. Управляющая программа должна записывать "
                              "команду в сам файл команд, а не в ссылку, и записать команду заново");
    return QStringLiteral(" не выполнена: программа не может записать в файл команд отметку о приеме (NONE). "
                          "Управляющая программа должна разрешить программе запись в этот файл и записать "
                          "команду заново");
}

} // namespace

int AcknowledgeCommand() {
    const QByteArray acknowledgement = MailboxAcknowledgement();
    const int error = ReplaceMailbox(acknowledgement);
    if (error == 0)
        return 0;
    // A mailbox the program may not replace (a folder closed to it, a write-protected file): written over where it
    // stands, as the system allows, only when it is a regular file of one name (a second name may be a user's
    // document), never through a link.
    QFile mailbox;
    if (!OpenOwnFileForWriting(MailboxPath(), O_WRONLY, mailbox, TWriteCheck::OneName) || !mailbox.resize(0))
        return error;
    // Emptied, the mailbox holds the command no more: it is taken, with as much of the acknowledgement as fits.
    mailbox.write(acknowledgement);
    mailbox.flush();
    ShowCannotOpen(MailboxPath(), error);
    return 0;
}

bool MailboxWriting::operator==(const MailboxWriting &other) const {
    const auto same = [](const timespec &a, const timespec &b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return Bytes == other.Bytes && Device == other.Device && Inode == other.Inode && Size == other.Size &&
           same(Modified, other.Modified);
}

std::optional<MailboxWriting> ReadMailbox() {
    const int handle = ::open(QFile::encodeName(MailboxPath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return std::nullopt;
    std::optional<MailboxWriting> writing;
    struct stat status {};
    if (::fstat(handle, &status) == 0 && S_ISREG(status.st_mode)) {
        writing.emplace();
        writing->Device = status.st_dev;
        writing->Inode = status.st_ino;
        writing->Size = status.st_size;
        writing->Modified = status.st_mtim;
        char buffer[MailboxReadLimit];
        qsizetype got = 0;
        while (got < MailboxReadLimit) {
            const ssize_t count = ::read(handle, buffer + got, std::size_t(MailboxReadLimit - got));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += count;
        }
        writing->Bytes = QByteArray(buffer, got);
    }
    ::close(handle);
    return writing;
}

namespace {

// The bytes without a UTF-8 character cut at their end (by the bound of the read, or by a controlling program
// still writing it).
QByteArrayView WithoutCutUtf8Character(QByteArrayView bytes) {
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.chopped(back) : bytes;
    }
    return bytes;
}

// The first characters of a text, a surrogate pair as one.
QString FirstCharacters(const QString &text, qsizetype count) {
    qsizetype at = 0;
    for (qsizetype taken = 0; at < text.size() && taken < count; ++taken)
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
    return text.left(at);
}

} // namespace

std::optional<MailboxLine> ReadMailboxLine(const QByteArray &bytes) {
    // A NUL ends the text: the acknowledgement carries one, and nothing after it is a command.
    const QByteArray head = bytes.left(MailboxReadLimit);
    const QByteArray text = head.left(head.indexOf('\0') < 0 ? head.size() : head.indexOf('\0'));
    if (text.isEmpty())
        return std::nullopt;
    // The line is UTF-8 or windows-1251 as the controlling program wrote it; a line without its end may stop
    // inside a character, which is no sign of windows-1251.
    const qsizetype end = text.indexOf('\n');
    const QByteArrayView bytesOfLine = end >= 0 ? QByteArrayView(text).first(end) : QByteArrayView(text);
    const QByteArrayView whole = end >= 0 ? bytesOfLine : WithoutCutUtf8Character(bytesOfLine);
    const QString read = (ReadsAsUtf8(whole) ? FromUtf8OrCp1251(whole) : FromCp1251(bytesOfLine.toByteArray())) +
                         (end >= 0 ? QStringLiteral("\n") : QString());
    const QString kept = FirstCharacters(read, MailboxLineLimit);
    MailboxLine line;
    // A line cut at the limit is as long as it will ever be read.
    line.Complete = kept.endsWith(u'\n') || kept.toUcs4().size() == MailboxLineLimit;
    line.Text = QString(kept).remove(u'\n').remove(u'\r');
    const qsizetype equals = line.Text.indexOf(u'=');
    line.Command = (equals < 0 ? line.Text : line.Text.left(equals)).trimmed();
    line.Argument = equals < 0 ? QString() : WithoutLeadingBlanks(line.Text.mid(equals + 1));
    return line;
}

int LogBatchMessage(const MessageRequest &request) {
    AppendBatchLog(request.batchLogSource, request.text);
    // The lines below a box's text stay lines of their own: joined to the text they would run into it.
    for (const QString &line : request.lines)
        AppendBatchLog(request.batchLogSource, line);
    return DefaultAnswer(request.buttons);
}

TPackageWork::TPackageWork(const QString &scheduleFile) : ScheduleFile(scheduleFile) {
    // The previous run's log goes as soon as batch control is taken on: what the start-up tells before the
    // schedule is read (a protocol left open and filed away) belongs to this run's log.
    const bool oldLogGone = StartBatchLog();
    SetBatchMessageSink([this](const MessageRequest &request) {
        const int answer = LogBatchMessage(request);
        if (request.batchCode != 0)
            Finish(request.batchCode);
        return answer;
    });
    if (!oldLogGone)
        ShowCannotRemove(BatchLogPath());
}

TPackageWork::~TPackageWork() {
    WriteEndMessage();
    SetBatchMessageSink({});
}

void TPackageWork::StartPolling() {
    if (OnStartPolling)
        OnStartPolling(PollPeriod);
}

void TPackageWork::StopPolling() {
    if (OnStopPolling)
        OnStopPolling();
}

void TPackageWork::Start() {
    ParseSchedule();
    const BatchTargets &targets = BatchControlTargets();
    if (ResultCode >= 0 && targets.InstrumentOnUsb && targets.InstrumentOnUsb())
        CheckUsbPort();
    if (ResultCode >= 0) {
        if (!ScenarioName.isEmpty())
            LoadScenario();
        else if (!ConfigName.isEmpty())
            LoadConfig();
    }
    if (ResultCode == 0)
        StartPolling();
}

void TPackageWork::Finish(int code) {
    ResultCode = code;
    if (ClosePosted)
        return;
    ClosePosted = true;
    // A command may go on processing events after it (a Stop waits for the instrument): the close it asks
    // for is requested once the command has returned, or the window would delete the controller beneath it.
    if (commandUnderWay_)
        closeAfterCommand_ = true;
    else if (OnCloseRequest)
        OnCloseRequest();
}

void TPackageWork::ParseSchedule() {
    QFile file(ScheduleFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Finish(SyntaxCode);
    } else {
        for (const QString &line : TextLines(file.readAll()))
            if (!ParseScheduleLine(line))
                break;
    }
    // A schedule that could not be read says so in its end line; the names it did not get to are no
    // fault of their own.
    if (ResultCode != SyntaxCode)
        CheckScheduleNames();
}

bool TPackageWork::ParseScheduleLine(const QString &line) {
    if (line.contains(QStringLiteral("==")))
        return true;
    // Only the part before the first "=" names the key: a value may well contain a key's name.
    const qsizetype equals = line.indexOf(u'=');
    const bool hasValue = equals >= 0;
    const QString keyPart = (hasValue ? line.left(equals) : line).toUpper();
    const QString value = hasValue ? line.mid(equals + 1) : QString();
    const ScheduleKeyName *found = nullptr;
    for (const ScheduleKeyName &key : ScheduleKeys)
        if (keyPart.contains(QLatin1String(key.name))) {
            found = &key;
            break;
        }
    if (!found)
        return true;
    switch (found->key) {
    case ScheduleKey::CloseProgram:
        CloseAtEnd = hasValue && WithoutBlanks(value).toUpper().contains(QStringLiteral("YES"));
        return true;
    case ScheduleKey::TimePeriod: {
        PollPeriod = 1000;
        if (!hasValue) {
            Report(SyntaxError(found->name), 0);
            return true;
        }
        bool ok = false;
        const int period = WithoutBlanks(value).toInt(&ok, 10);
        if (!ok) {
            Finish(SyntaxCode);
            return false;
        }
        PollPeriod = period;
        return true;
    }
    case ScheduleKey::UsbPort:
    case ScheduleKey::ScenarioName:
    case ScheduleKey::ConfigName:
    case ScheduleKey::ResultPath:
        break;
    }
    QString &field = found->key == ScheduleKey::UsbPort        ? UsbPort
                     : found->key == ScheduleKey::ScenarioName ? ScenarioName
                     : found->key == ScheduleKey::ConfigName   ? ConfigName
                                                               : ResultPath;
    field.clear();
    if (!hasValue) {
        Report(SyntaxError(found->name), BatchCloseCode);
        return false;
    }
    field = found->key == ScheduleKey::UsbPort ? WithoutBlanks(value) : WithoutLeadingBlanks(value);
    if (found->key != ScheduleKey::ResultPath)
        return true;
    if (field.isEmpty()) {
        Report(QStringLiteral("Не задан каталог результатов в строке RESULT_PATH файла-расписания"), BatchCloseCode);
        return false;
    }
    // Every Start empties the work folder: results filed there would be lost at the next measurement. A folder
    // that cannot be told from one is refused as well (the cause told before).
    const auto refuse = [&field](const QString &before, const QString &after) {
        const QString refused = std::exchange(field, QString());
        Report(before + refused + after, BatchCloseCode);
        return false;
    };
    bool isWork = false;
    if (IsProtocolWorkFolder(LocalPath(field), isWork) != 0)
        return refuse(QStringLiteral("Не могу проверить каталог результатов "),
                      QStringLiteral(" в строке RESULT_PATH файла-расписания: он может служить для построения "
                                     "протоколов и очищаться при каждом пуске измерения"));
    if (isWork)
        return refuse(QStringLiteral("Каталог результатов "),
                      QStringLiteral(" в строке RESULT_PATH файла-расписания служит для построения протоколов и "
                                     "очищается при каждом пуске измерения"));
    field = LocalPath(field);
    if (!field.endsWith(u'/'))
        field += u'/';
    return true;
}

void TPackageWork::CheckScheduleNames() {
    if (ScenarioName.isEmpty()) {
        if (ConfigName.isEmpty()) {
            Report(QStringLiteral("Не задано имя сценария или конфигурации\nв строке SCENARIO_NAME или "
                                  "CONFIG_NAME файла-расписания"),
                   BatchCloseCode);
        } else if (!FileExists(ConfigName)) {
            const QString name = ConfigName;
            ConfigName.clear();
            Report(QStringLiteral("Конфигурация  ") + name + QStringLiteral(" не найдена"), BatchCloseCode);
        }
    } else if (!FileExists(ScenarioName)) {
        const QString name = ScenarioName;
        ScenarioName.clear();
        Report(QStringLiteral("Сценарий ") + name + QStringLiteral(" не найден"), BatchCloseCode);
    }
}

void TPackageWork::CheckUsbPort() {
    const BatchTargets &targets = BatchControlTargets();
    const QString expected = LoadStr(460) + u' ' + UsbPort;
    const QString list =
        targets.ListInstrumentNames ? targets.ListInstrumentNames().join(QStringLiteral("\r\n")) : QString();
    if (list.contains(expected)) {
        if (targets.ShowInstrument)
            targets.ShowInstrument(expected);
        return;
    }
    Report(expected + QStringLiteral(" не найден!"), -3, ProgramSource);
}

void TPackageWork::LoadScenario() {
    const BatchTargets &targets = BatchControlTargets();
    if (targets.ShowScenarioWindow)
        targets.ShowScenarioWindow();
    if (targets.OpenScenarioFile)
        targets.OpenScenarioFile(LocalPath(ScenarioName));
    if (ResultCode == 0)
        Log(QStringLiteral("Загружен сценарий ") + ScenarioName);
}

void TPackageWork::LoadConfig() {
    const BatchTargets &targets = BatchControlTargets();
    if (targets.LoadConfig)
        targets.LoadConfig(LocalPath(ConfigName));
    if (ResultCode == 0)
        Log(QStringLiteral("Загружена конфигурация ") + ConfigName);
}

void TPackageWork::ScenarioFinished() {
    Log(QStringLiteral("Завершен сценарий ") + ScenarioName);
    if (CloseAtEnd)
        Finish(BatchCloseCode);
}

void TPackageWork::ScenarioInterrupted() {
    // The stop that the program's close brings is told by the close's own end line.
    if (ClosePosted)
        return;
    Log(QStringLiteral("Сценарий ") + ScenarioName + QStringLiteral(" прерван остановкой измерения"));
    if (CloseAtEnd)
        Finish(BatchCloseCode);
}

void TPackageWork::ResumePolling() {
    // A command that stops the measurement has its own poll start the timer once it is done.
    if (!ClosePosted && !pollingEnded_ && !commandUnderWay_)
        StartPolling();
}

void TPackageWork::PollCommandFile() {
    StopPolling();
    // Commands never overlap. A command and a scenario step both process pending events while they wait:
    // a poll that comes then is put off, to the end of the command or to the next period after the step.
    if (commandUnderWay_)
        return;
    const auto &stepUnderWay = BatchControlTargets().ScenarioStepUnderWay;
    if (stepUnderWay && stepUnderWay()) {
        ResumePolling();
        return;
    }
    commandUnderWay_ = true;
    const std::optional<MailboxWriting> writing = ReadMailbox();
    std::optional<MailboxLine> line;
    // A command that could not be acknowledged was told once: it is taken again only when the controlling
    // program has written the mailbox anew, the same text too.
    if (writing && writing != unacknowledged_)
        line = ReadMailboxLine(writing->Bytes);
    // The controlling program may still be writing a line that has no line end yet: it is taken once it
    // has stayed the same for one poll period.
    if (line && !line->Complete && unfinished_ != line->Text) {
        unfinished_ = line->Text;
        line.reset();
    }
    if (line) {
        unfinished_.reset();
        CarryOut(line->Command.toUpper(), line->Argument, *writing);
    }
    commandUnderWay_ = false;
    if (std::exchange(closeAfterCommand_, false) && OnCloseRequest)
        OnCloseRequest();
    ResumePolling();
}

void TPackageWork::CarryOut(const QString &command, const QString &argument, const MailboxWriting &writing) {
    // A command whose control a window locks for the scenario's run (or its auto-repeat series) is refused
    // while that lock lasts: it would change the configuration, the measurement or the protocol under the
    // run, or start it again. Each lock is the one of the command's control.
    enum class Lock {
        None,
        Run,         // a run is under way: the scenario window's Start, Open and New
        RunOrSeries, // a run under way or a series waiting: the main window's configuration load and Protocol
        Held,        // a run or series is held, its measurement running: the main window's Start
    };
    struct Action {
        const char *command;
        Lock lock;
        void (*act)(TPackageWork &work, const QString &argument);
    };
    static constexpr Action Actions[] = {
        {"START_SCN", Lock::Run,
         [](TPackageWork &work, const QString &) {
             const BatchTargets &targets = BatchControlTargets();
             if (!targets.StartScenario)
                 return;
             targets.StartScenario();
             if (targets.ScenarioRunning && targets.ScenarioRunning())
                 Log(QStringLiteral("Исполнение сценария ") + work.ScenarioName);
         }},
        {"CLOSE", Lock::None,
         [](TPackageWork &work, const QString &) {
             work.pollingEnded_ = true;
             work.Finish(BatchCloseCode);
         }},
        {"BREAK_SCN", Lock::None,
         [](TPackageWork &, const QString &) {
             // Where the window's Pause is disabled, nothing is paused and nothing is said to be.
             const auto &pause = BatchControlTargets().PauseScenario;
             if (pause && pause())
                 Log(QStringLiteral("Прерван пользователем."));
         }},
        {"NEW_SCN", Lock::Run,
         [](TPackageWork &work, const QString &argument) {
             // The controlling programs know the missing file's text with a Latin C at its start.
             LoadNamedFile(work, argument, &TPackageWork::ScenarioName, &TPackageWork::LoadScenario,
                           QStringLiteral("Не задано имя сценария в команде NEW_SCN"),
                           QStringLiteral("Cценарий %1 не найден"));
         }},
        {"START_R9", Lock::Held,
         [](TPackageWork &, const QString &) {
             if (BatchControlTargets().StartMeasurement)
                 BatchControlTargets().StartMeasurement();
         }},
        // The main window's Stop is never locked for a run: it ends the run and its series.
        {"STOP_R9", Lock::None,
         [](TPackageWork &, const QString &) {
             if (BatchControlTargets().StopMeasurement)
                 BatchControlTargets().StopMeasurement();
         }},
        {"SAVE_PRT", Lock::RunOrSeries,
         [](TPackageWork &, const QString &argument) {
             // The protocol's comment fields hold so much: what they keep of a longer comment is told.
             if (!ProtocolCommentFits(argument))
                 Log(QStringLiteral("Комментарий команды SAVE_PRT не помещается в протокол целиком, записано: ") +
                     FittingComment(argument));
             if (BatchControlTargets().SaveProtocol)
                 BatchControlTargets().SaveProtocol(argument);
         }},
        {"NEW_CFG", Lock::RunOrSeries,
         [](TPackageWork &work, const QString &argument) {
             LoadNamedFile(work, argument, &TPackageWork::ConfigName, &TPackageWork::LoadConfig,
                           QStringLiteral("Не задано имя конфигурации в команде NEW_CFG"),
                           QStringLiteral("Конфигурация %1 не найдена"));
         }},
    };
    for (const Action &action : Actions)
        if (command == QLatin1String(action.command)) {
            // Taken: the controlling program sees "NONE" before the command's work begins.
            Log(QStringLiteral("Получена команда ") + command);
            // A command the controlling program cannot see taken is not carried out: it would read the
            // command left in the mailbox as not taken, and may well write it again.
            if (const int error = AcknowledgeCommand()) {
                ShowCannotOpen(MailboxPath(), error);
                Log(QStringLiteral("Команда ") + command + UnacknowledgedText(error));
                unacknowledged_ = writing;
                return;
            }
            unacknowledged_.reset();
            QCoreApplication::processEvents();
            const BatchTargets &targets = BatchControlTargets();
            const auto &locked = action.lock == Lock::Run           ? targets.ScenarioRunning
                                 : action.lock == Lock::RunOrSeries ? targets.ScenarioRunInProgress
                                                                    : targets.ScenarioRunHeld;
            if (action.lock != Lock::None && locked && locked()) {
                Log(QStringLiteral("Команда ") + command + QStringLiteral(" не выполнена: исполняется сценарий ") +
                    ScenarioName);
                return;
            }
            action.act(*this, argument);
            return;
        }
}

void TPackageWork::WriteEndMessage() {
    StopPolling();
    if (ResultCode == 0)
        return;
    for (const EndLine &line : EndLines)
        if (line.code == ResultCode) {
            AppendBatchLog(line.source, QString::fromUtf8(line.text));
            return;
        }
    AppendBatchLog(ProgramSource, QString());
}

BatchTargets &BatchControlTargets() {
    static BatchTargets targets;
    return targets;
}
