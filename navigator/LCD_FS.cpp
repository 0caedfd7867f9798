/*
 * Drives the instrument's file system over a TSrvIo server link on a serial port. Each operation
 * issues a request on srv_, then Wait pumps the event loop every 20 ms until the handler that
 * SetHandlers wired to that request clears its pending_ flag, or until the link is gone. Handlers
 * leave their results in shared members (checkResult_, trashCount_, FDiskSpace, entries_ or the
 * view's Items) and turn server codes into text through ErrText. File contents travel through
 * local files: reads land in a transfer-folder file or the exchange file, and writes are sent from
 * a local file descriptor. Close drops srv_ from inside any handler, so every caller tests srv_
 * again after a Wait.
 */
#include "navigator/LCD_FS.h"

#include "controls/Vclutils.h"
#include "navigator/NavMask.h"
#include "navigator/NavMessages.h"
#include "navigator/Win_FS.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pause between two polls of Wait and WaitIdentified; pending events are pumped after each
// pause.
constexpr std::uint32_t ReplyPollMs = 20;

// One row of ServerTexts. ErrText looks the row up by code and uses its text in place of the bare
// number.
struct CodeText {
    std::int32_t code;
    // Texts with this flag set begin with a line break, so the path ends up on a line of its own
    // above the text.
    bool pathFirst; // the path stands before the text
    const char *text;
};

// The server's result codes (0 success; 127 the normal end of a search).
constexpr CodeText ServerTexts[] = {
    {0, false, ""},
    {90, false, "Недопустимый номер версии файловой системы \nили файловая система отсутствует (новая микросхема памяти)."},
    {91, false, "Недостаточный размер flash-диска."},
    {92, false, "Недопустимый размер записи содержащей\nтаблицу имен файлов и директорий (FTB)."},
    {93, false, "Недопустимый размер таблицы распределения\nсекторов данных по файлам (FAT)"},
    {94, false, "Ошибка чтения таблицы имен файлов и директорий (FTB)."},
    {95, false, "Отсутствует метка тома"},
    {96, false, "Недопустимое имя корневого каталога"},
    {100, false, "Активация файловой системы не выполнена."},
    {101, false, "Цепочка файловых операций прервана по команде ПК."},
    {102, true, "\nЗадан неправильный путь"},
    {103, true, "\nНедопустимое имя при попытке создания файла или каталога.\nИмя содержит недопустимые символы, либо его "
                "длина превышает\n47 символов (для файлов длина учитывает расширение)."},
    {104, false, "Недопустимый указатель файла\n\nНапример: файл ранее был закрыт."},
    {105, false, "Задан неверный путь.\n Каталог не найден."},
    {106, false, "Задан неверный путь.\n Файл не найден."},
    {107, false, "Задан неверный путь.\n Каталог либо файл не найден."},
    {108, true, "\nКаталог уже существует."},
    {109, true, "\nФайл уже существует."},
    {110, true, "\nФайл или каталог с таким именем уже существует."},
    {111, true, "\nНельзя переместить каталог в собственный подкаталог"},
    {112, true, "\nФайл открыт (занят другим процессом)"},
    {113, false, "Нет места для записи в таблице имен файлов и каталогов\nНеобходимо очистить корзину,\nесли не помогает - "
                 "число файлов достигло максимально-возможного,\nнужно удалить неиспользуемые и снова очистить корзину."},
    {114, false, "Попытка пользователя изменить защищенные служебные записи\nв таблице имен файлов и каталогов (FTB)."},
    {115, false, "Неудачная попытка записи на полный диск."},
    {116, false, "На диске недостаточно места для записи"},
    {117, false, "Запрещенная попытка удалить или переименовать корневой каталог."},
    {118, true, "\nКаталог не пустой"},
    {119, false, "Неправильная последовательность секторов данных в файле.\nНеобходимо отформатировать flash-диск."},
    {120, false, "Недопустимый номер сектора данных в файле.\nНеобходимо отформатировать flash-диск."},
    {121, false, "Попытка позиционирования за пределы файла."},
    {122, false, "Недопустимый код режима доступа к файлу при открытии."},
    {123, true, "\nФайл открыт только для чтения."},
    {124, true, "\nНедопустимое позиционирование в файле."},
    {125, true, "\nФайл открыт только для записи."},
    {126, false, "Ошибка в процедуре поиска."},
    {127, false, "Поиск успешно завершен."},
};

// Indexed by the status that TSrvIo::Open returns. Index 0 is success, so it has no text.
const char *const OpenTexts[] = {
    "",
    "COM-порт недоступен или отсутствует в системе ",
    "Системная ошибка ",
    "Устройство отключено от ПК (DSR=0) ",
    "Процессор устройства не работает (CTS=0) ",
    "Не создан файл протокола отладки ",
    "Ошибка записи в порт при загрузке ",
    "Ошибка чтения порта при загрузке ",
    " Unknown Error ",
    "Недопустимая версия встроенного ПО ",
    "Устройство отвечает неправильно",
    "Устройство не отвечает ",
};

// The attribute word that SendOpened passes to WrFile: 0x20 when the local file is writable, 0x21
// otherwise.
std::int32_t LocalAttributes(const QString &local) {
    return QFileInfo(local).isWritable() ? 0x20 : 0x21;
}

// 0 when the file went, else the system's error code.
int RemoveLocal(const QString &local) {
    // Owner write permission is added before the unlink. The result, 0 or errno, is what StoreFile
    // shows in its note when the exchange file stays behind.
    QFile::setPermissions(local, QFile::permissions(local) | QFile::WriteOwner);
    return ::unlink(QFile::encodeName(local).constData()) == 0 ? 0 : errno;
}

// Returns the text after the last backslash, or the whole path when there is none, since -1 + 1 is
// 0. For example, "R9:\A\B.TXT" gives "B.TXT".
QString FilePart(const QString &path) {
    return path.mid(path.lastIndexOf('\\') + 1);
}

} // namespace

// A status outside the table gives the same text as index 8. For example, 11 gives the last entry
// and 12 gives " Unknown Error ".
QString TLCD_FS::OpenStatusText(int status) {
    return status >= 0 && status < int(std::size(OpenTexts)) ? OpenTexts[status] : " Unknown Error ";
}

// Builds a message in the form "Код ошибки=<code>", a blank line, then a text. Codes below 90 get
// the flash-emulator text, and a table row overrides it. A code found nowhere keeps its bare
// number: 97 gives "...=97\n\n97". With pathFirst, 108 and "R9:\A" give "...\n\nR9:\A\nКаталог уже
// существует.".
QString TLCD_FS::ErrText(std::int32_t code, const QString &path) {
    QString text = QString::number(code);
    if (code < 90)
        text = "Ошибка эмулятора диска,вызванная невозможностью\nчтения или записи данных flash-памяти.";
    for (const CodeText &entry : ServerTexts) {
        if (entry.code != code)
            continue;
        text = entry.pathFirst ? path + entry.text : QString(entry.text);
        break;
    }
    return "Код ошибки=" + QString::number(code) + "\n\n" + text;
}

TLCD_FS::TLCD_FS(NavigatorListing *view, int port, bool &ok, SerialPort *serialPort)
    : TFileSystem(view), port_(port), serialPort_(serialPort) {
    // On failure, Open has already shown its message and left srv_ null, so every later Connected
    // call reports the device as unavailable.
    ok = Open() == 0;
}

TLCD_FS::~TLCD_FS() {
    Close();
}

// Open calls this before it opens the port, so the ident and disconnect events find their handlers
// from the first frame on.
void TLCD_FS::SetHandlers() {
    TSrvIo &srv = *srv_;
    srv.OnDisconnect = [this](TSrvIo *, std::int16_t err, std::int16_t) {
        // Closing first empties srv_ and all pending_ flags, which ends any Wait loop that is
        // still running before the message box appears. Codes 1 and 2 get names; any other code is
        // shown as a number.
        Close();
        const QString reason = err == 1 ? "CTS = 0" : err == 2 ? "TIMEOUT" : "Fatal Error " + QString::number(err);
        NavBeep();
        NavError("Порт:" + QString::number(port_) + "- DISCONNECT " + reason);
    };
    srv.OnSrvTimeout = [this](TSrvIo *) {
        NavBeep();
        ShowMessage({"Порт:" + QString::number(port_) + "- Нет кадров от сервера", "Внимание!", MsgIcon::Warning,
                     MsgButtons::Ok});
    };
    // WaitIdentified polls identPending_. A server older than MinServerVersion closes the link, so
    // that wait returns false.
    srv.OnIdent = [this](TSrvIo *, std::int32_t vsrv) {
        if (vsrv >= MinServerVersion) {
            identPending_ = false;
            return;
        }
        Close();
        NavError("Порт:" + QString::number(port_) + "- Используется устаревшая версия программы R9.bin");
    };
    // Builds the end handler for file reads and writes. It always clears the flag, notes a local
    // file error, and ignores 0 and 101. 101 is the table's code for a chain interrupted by the
    // PC, which is what Abort leads to. Any other server code cancels the chain through
    // ServerFailed and names operationPath_.
    const auto transferEnd = [this](Pending flag, const char *localText) {
        return [this, flag, localText](TSrvIo *, std::uint32_t, std::uint32_t, std::int32_t winError,
                                       std::int32_t armError) {
            pending_[flag] = false;
            if (winError)
                NavNote(localText);
            if (armError == 0 || armError == 101)
                return;
            ServerFailed(armError);
            NavNote("Порт:" + QString::number(port_) + " " + ErrText(armError, operationPath_));
        };
    };
    srv.OnRdFile = transferEnd(PRdFile, "RdFileEnd Win32 File Error");
    srv.OnWrFile = transferEnd(PWrFile, "WrFileEnd Win32 File Error");
    // Read, write and empty-trash progress all share this lambda, so the view receives only
    // percentages, with no file name.
    const auto progress = [this](TSrvIo *, std::uint32_t n, std::uint32_t i) { Progress(n, i); };
    srv.OnRdProgress = progress;
    srv.OnWrProgress = progress;
    srv.OnEmptyTrashProgress = progress;
    // A failed delete, rename or directory removal also stops the whole chain. A failed create or
    // restore only shows its box.
    ResultHandler(srv.OnDeleteFile, PDeleteFile, true);
    ResultHandler(srv.OnRename, PRename, true);
    ResultHandler(srv.OnRemoveDir, PRemoveDir, true);
    ResultHandler(srv.OnCreateDir, PCreateDir, false);
    ResultHandler(srv.OnRestoreDir, PRestoreDir, false);
    ResultHandler(srv.OnRestoreFile, PRestoreFile, false);
    // StoreFile treats a result of 0 as "the file exists" and then asks before overwriting.
    srv.OnCheckFile = [this](TSrvIo *, std::int32_t armError) {
        pending_[PCheckFile] = false;
        checkResult_ = armError;
    };
    srv.OnGetCurrentDir = [](TSrvIo *, const QByteArray &, std::int32_t) {};
    srv.OnSetCurrentDir = [](TSrvIo *, std::int32_t) {};
    srv.OnFind = [this](TSrvIo *, const QByteArray &name, std::int32_t attr, std::int32_t dateTime, std::int32_t size) {
        OnFindEntry(name, attr, dateTime, size);
    };
    // 127 is the normal end of a search, so only other codes are shown.
    srv.OnFindEnd = [this](TSrvIo *, std::int32_t armError) {
        pending_[PFind] = false;
        if (armError != 127)
            Box(armError, operationPath_);
    };
    srv.OnEmptyTrash = [this](TSrvIo *, std::int32_t, std::int32_t armError) {
        if (FView)
            FView->Progress(QString(), 100);
        pending_[PEmptyTrash] = false;
        if (armError)
            Box(armError, QString());
    };
    // The count is kept even when it is negative, so TrashCount returns it as it came. Only a
    // negative count shows the server's code.
    srv.OnTrashFileCnt = [this](TSrvIo *, std::int32_t count, std::int32_t armError) {
        trashCount_ = count;
        pending_[PTrashFileCnt] = false;
        if (count < 0)
            Box(armError, QString());
    };
    srv.OnDiskSpace = [this](TSrvIo *, std::int32_t disk, std::int32_t data, std::int32_t free, std::int32_t trash,
                             std::int32_t armError) {
        pending_[PDiskSpace] = false;
        // Sizes arrive as 512-byte sectors; a negative count becomes 0. For example, 2000 sectors
        // give 1 024 000 bytes. TrashBytes is therefore never -1 here.
        const auto bytes = [](std::int32_t sectors) { return sectors < 0 ? 0 : std::int64_t(sectors) * 512; };
        FDiskSpace.TotalBytes = bytes(disk);
        FDiskSpace.UsedBytes = bytes(data);
        FDiskSpace.FreeBytes = bytes(free);
        FDiskSpace.TrashBytes = bytes(trash);
        if (armError)
            Box(armError, QString());
    };
}

// Installs the common end handler for requests that return only a result code. It clears the flag,
// stays silent on 0, and otherwise shows the code together with operationPath_, cancelling the
// chain first when cancelOnError is set.
void TLCD_FS::ResultHandler(TSrvIo::ResultEvent &event, Pending flag, bool cancelOnError) {
    event = [this, flag, cancelOnError](TSrvIo *, std::int32_t armError) {
        pending_[flag] = false;
        if (!armError)
            return;
        if (cancelOnError)
            ServerFailed(armError);
        Box(armError, operationPath_);
    };
}

// Sets CancelAll so the loops in Delete, Search and the callers stop at their next check, and
// aborts the server's current operation.
void TLCD_FS::ServerFailed(std::int32_t) {
    CancelAll = true;
    Abort();
}

void TLCD_FS::Box(std::int32_t code, const QString &path) {
    NavError("Порт:" + QString::number(port_) + " " + ErrText(code, path));
}

// Percentages in 64 bits: the 32-bit product overflows for files above 42 MB.
void TLCD_FS::Progress(std::uint32_t n, std::uint32_t i) {
    if (FView)
        FView->Progress(QString(), int(std::uint64_t(i) * 100 / (std::uint64_t(n) + 1)));
}

// Creates a new service object on each call, wires it, then opens the port. On failure the object
// is dropped, the view's rows are cleared and the status text is shown. The status is returned
// either way.
int TLCD_FS::Open() {
    srv_ = std::make_unique<TSrvIo>(nullptr, serialPort_);
    SetHandlers();
    const int status = srv_->Open(port_, false);
    if (status != 0) {
        srv_.reset();
        if (FView)
            FView->Items.clear();
        NavError("Порт:" + QString::number(port_) + " " + OpenStatusText(status));
    }
    return status;
}

// Called from the service's own handlers too: the object goes only after its handler has returned.
void TLCD_FS::Close() {
    if (!srv_)
        return;
    // The next connection must identify itself again before WaitIdentified succeeds.
    identPending_ = true;
    // Clearing every flag ends all Wait loops, whichever request each one was waiting for.
    for (bool &flag : pending_)
        flag = false;
    srv_->Close();
    TSrvIo *srv = srv_.release();
    // The handler is cleared before the deferred delete, so no disconnect event from the released
    // object can reach this one again.
    srv->OnDisconnect = nullptr;
    srv->deleteLater();
}

// True only while srv_ exists. Each call without it shows the unavailable message again and
// records FConnected as false.
bool TLCD_FS::Connected() {
    if (srv_) {
        FConnected = true;
        return true;
    }
    NavError("Устройство Порт:" + QString::number(port_) + " недоступно!");
    FConnected = false;
    return false;
}

// The flag is set here, after the request was issued, and the handler clears it from inside
// PumpMessages. Clearing it again after the loop leaves nothing set when the link dropped instead.
// Passing hourglass shows the wait cursor for the duration of the wait.
void TLCD_FS::Wait(Pending flag, bool hourglass) {
    pending_[flag] = true;
    std::optional<TWaitCursor> cursor;
    if (hourglass)
        cursor.emplace();
    while (pending_[flag] && srv_ && srv_->Connected()) {
        Sleep(ReplyPollMs);
        PumpMessages();
    }
    pending_[flag] = false;
}

// True only when OnIdent cleared identPending_ and the service still exists. A Close during the
// wait makes it false.
bool TLCD_FS::WaitIdentified() {
    while (identPending_ && srv_ && srv_->Connected()) {
        Sleep(ReplyPollMs);
        PumpMessages();
    }
    return !identPending_ && srv_;
}

// With listMode_ 0, each raw entry goes into entries_ for Gather. With listMode_ 1, entries become
// rows. The sub-items are: "<DIR>" or the extension, an empty text or the size, the date as
// "dd.MM.yy hh:mm", and a target path that only directories fill.
void TLCD_FS::OnFindEntry(const QByteArray &rawName, std::int32_t attr, std::int32_t dateTime, std::int32_t size) {
    const QString name = QString::fromLocal8Bit(rawName);
    if (listMode_ == 0) {
        entries_.push_back({name, attr, dateTime, size});
        return;
    }
    if (name == "." || !FView)
        return;
    NavigatorItem item;
    QString target;
    if (attr & FindAttrDirectory) {
        item.Caption = name;
        // ".." takes the parent of the listed directory as its target, which ChangeDir opens when
        // the row is entered.
        if (name == "..") {
            item.ImageIndex = 4;
            ParentPath(listingDir_, target);
        } else {
            item.ImageIndex = 3;
            target = listingDir_ + "\\" + name;
        }
        item.SubItems << "<DIR>" << QString();
    } else {
        QString ext;
        // A file's name is split into the caption and extension columns.
        ListingColumns(name, item.Caption, ext);
        item.ImageIndex = 2;
        item.SubItems << ext << QString::number(size);
    }
    item.SubItems << FromDosDateTime(dateTime).toString("dd.MM.yy hh:mm") << target;
    FView->Items.push_back(item);
}

// The listing is valid only when the Find was issued and the service survived the wait. The
// current path moves to `path` even on failure, so the view shows where it tried to go.
void TLCD_FS::ReadDir(const QString &path) {
    listingDir_ = path;
    listMode_ = 1;
    if (FView)
        FView->Items.clear();
    PumpMessages();
    if (srv_ && Connected() && srv_->Find(path + "\\*.*", FindAllAttributes)) {
        operationPath_ = path;
        Wait(PFind);
        SetListValid(srv_ != nullptr);
        SetCurrentPath(path);
        return;
    }
    SetListValid(false);
    // With a service, the Find request itself was refused. Without one, Connected shows the
    // unavailable message.
    if (srv_)
        NavError("Порт:" + QString::number(port_) + " - Не выполнена Find");
    else
        Connected();
    SetCurrentPath(path);
}

// Collects raw entries instead of rows. Returns false only when there is no service or the request
// is refused. An error the server reports at the end of the search is shown by OnFindEnd, and the
// result is still true.
bool TLCD_FS::Gather(const QString &dir, std::int32_t attrMask) {
    listMode_ = 0;
    entries_.clear();
    if (!srv_ || !srv_->Find(dir + "\\*.*", attrMask))
        return false;
    operationPath_ = dir;
    Wait(PFind);
    return true;
}

bool TLCD_FS::ListEntries(const QString &dir, std::vector<Entry> &entries) {
    if (!Gather(dir, FindAllAttributes))
        return false;
    // Iterates a copy of entries_. The list is only as complete as what arrived before the search
    // ended.
    for (const FoundEntry &found : std::vector<FoundEntry>(entries_))
        if (found.Name != "." && found.Name != "..")
            entries.push_back({found.Name, (found.Attr & FindAttrDirectory) != 0});
    return true;
}

// False only when disconnected, which MakeDir reports as a path-length error. A refused request or
// a server error still returns true; the server error shows its own box.
bool TLCD_FS::CreateDir(const QString &path) {
    if (!Connected())
        return false;
    if (srv_->CreateDir(path)) {
        operationPath_ = path;
        Wait(PCreateDir);
    }
    return true;
}

// Returns true whenever the link was up at the start. A file is deleted with progress 0 and 100
// around it and no wait cursor. A directory is emptied depth first, and then the directory itself
// is removed.
bool TLCD_FS::Delete(const QString &path, std::int32_t isDir) {
    if (!Connected())
        return false;
    if (!isDir) {
        if (FView)
            FView->Progress("Удаление " + path, 0);
        PumpMessages();
        if (srv_->DeleteFile(path)) {
            operationPath_ = path;
            Wait(PDeleteFile, false);
        } else {
            NavNote("Не могу удалить файл " + path);
        }
        if (FView)
            FView->Progress("Удаление " + path, 100);
        PumpMessages();
        return true;
    }
    std::vector<Entry> entries;
    ListEntries(path, entries);
    // The walk stops at a cancel or a lost link. A child that failed still leads to the RemoveDir
    // attempt below, whose server error then shows and cancels the chain.
    for (const Entry &entry : entries) {
        if (CancelAll || !srv_)
            break;
        Delete(path + "\\" + entry.Name, entry.IsDir ? 1 : 0);
    }
    if (!srv_)
        return true;
    if (srv_->RemoveDir(path)) {
        operationPath_ = path;
        Wait(PRemoveDir);
    } else {
        NavNote("Не могу удалить каталог " + path);
    }
    return true;
}

bool TLCD_FS::Rename(const QString &oldPath, const QString &newPath) {
    if (!Connected())
        return false;
    if (FView)
        FView->Progress("Переименование/Перемещение из " + oldPath, 0);
    PumpMessages();
    bool ok = false;
    if (srv_->Rename(oldPath, newPath)) {
        operationPath_ = newPath;
        // CancelAll is cleared for the wait so that only this rename's own error, through
        // ServerFailed, counts against ok. An earlier cancel is then restored. For example, if
        // CancelAll was set before and the rename succeeds, ok is true and CancelAll is still set
        // afterwards.
        const bool cancelled = CancelAll;
        CancelAll = false;
        Wait(PRename);
        ok = srv_ && !CancelAll;
        CancelAll = CancelAll || cancelled;
        if (FView)
            FView->Progress("Переименование/Перемещение из " + oldPath, 100);
    }
    return ok;
}

// Restores a file or directory from the trash. A server error only shows its box.
void TLCD_FS::Restore(const QString &path, bool isDir) {
    if (!Connected())
        return;
    if (!(isDir ? srv_->RestoreDir(path) : srv_->RestoreFile(path)))
        return;
    operationPath_ = path;
    Wait(isDir ? PRestoreDir : PRestoreFile);
}

// Resets foundCount_ so that a following trash Search counts from 0. Returns -1 when disconnected
// or when the request is refused. Only an exact 0 shows the "trash empty" note, naming the drive
// of the current path, or "R9:" when there is none.
std::int32_t TLCD_FS::TrashCount() {
    std::int32_t result = -1;
    foundCount_ = 0;
    if (Connected() && srv_->TrashFileCnt()) {
        operationPath_.clear();
        Wait(PTrashFileCnt);
        result = trashCount_;
    }
    if (result == 0)
        ShowMessage({"Корзина диска " + DriveOfPath(CurrentPath().isEmpty() ? "R9:" : CurrentPath()) + " пуста.",
                     "Внимание!", MsgIcon::Information, MsgButtons::Ok});
    return result;
}

void TLCD_FS::EmptyTrash() {
    // Asks only when the trash holds something. Connected is checked again because the count's
    // wait may have closed the link.
    if (TrashCount() <= 0 || !Connected())
        return;
    const int answer = ShowMessage({"После очистки корзины восстановление \nудаленных ранее файлов и каталогов будет "
                                    "невозможно.\nПроизвести очистку корзины сейчас?",
                                    "Предупреждение!", MsgIcon::Error, MsgButtons::YesNo});
    if (answer != IdYes)
        return;
    if (srv_->EmptyTrash())
        Wait(PEmptyTrash);
    ShowMessage({"Очистка корзины успешно завершена.", "Внимание!", MsgIcon::Information, MsgButtons::Ok});
}

// When disconnected or refused, returns the values from the last successful reply.
DiskSpaceInfo TLCD_FS::GetDiskSpace() {
    if (Connected() && srv_->DiskSpace())
        Wait(PDiskSpace);
    return FDiskSpace;
}

void TLCD_FS::Abort() {
    if (srv_)
        srv_->Abort();
}

// The file is read into a transfer-folder file of the same name through a descriptor handed to
// RdFile. The local copy is then read back into target and removed. When the request is refused,
// the freshly truncated local file is the one read.
void TLCD_FS::LoadText(const QString &path, QStringList &target) {
    if (!Connected())
        return;
    const QString local = TransferFolder() + FilePart(path);
    const int fd = ::open(QFile::encodeName(local).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        NavNote("Не создан " + local);
        return;
    }
    if (srv_->RdFile(path, fd)) {
        operationPath_ = path;
        Wait(PRdFile);
    } else {
        NavNote("Не выдан RdFile");
    }
    ::close(fd);
    QFile file(local);
    if (file.open(QIODevice::ReadOnly))
        TakeText(file.readAll(), target);
    file.close();
    RemoveLocal(local);
}

// Opens the local file read-only, sends it, and closes the descriptor whatever the outcome.
void TLCD_FS::SendLocal(const QString &local, const QString &path, bool withPending) {
    const int fd = OpenLocal(local);
    if (fd < 0)
        return;
    SendOpened(fd, local, path, withPending);
    ::close(fd);
}

int TLCD_FS::OpenLocal(const QString &local) {
    const int fd = ::open(QFile::encodeName(local).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        NavNote("Не открыт " + local);
    return fd;
}

// The local file's attribute word and modification time go with the data. withPending chooses
// between Wait's default cursor setting and no wait cursor.
void TLCD_FS::SendOpened(int fd, const QString &local, const QString &path, bool withPending) {
    const QFileInfo info(local);
    if (srv_->WrFile(path, fd, LocalAttributes(local), ToDosDateTime(info.lastModified()))) {
        operationPath_ = path;
        if (withPending)
            Wait(PWrFile);
        else
            Wait(PWrFile, false);
    } else {
        NavNote("Не выдан WrFile");
    }
}

// Lines are written as they stand: the instrument keeps its own CR LF. Only a text that is whole on the
// local disk goes to the instrument.
void TLCD_FS::SaveText(const QString &path, const QStringList &source) {
    const QString local = TransferFolder() + FilePart(path);
    // An empty list writes zero bytes. Otherwise every line, the last included, ends in CR LF. For
    // example, {"A","B"} gives "A\r\nB\r\n". The local file is removed whether or not it was sent.
    if (!WriteFileAtomically(local, source.isEmpty() ? QByteArray() : (source.join("\r\n") + "\r\n").toLocal8Bit())) {
        NavNote("Не создан " + local);
        return;
    }
    if (Connected())
        SendLocal(local, path, true);
    RemoveLocal(local);
}

void TLCD_FS::CreateEmptyFile(const QString &name) {
    if (!Connected())
        return;
    // The file always goes into the current directory under the file part of `name`, whatever
    // folder `name` itself points into.
    const QString destination = CurrentPath() + "\\" + FilePart(name);
    const QString local = TransferFolder() + FilePart(name);
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        NavNote("Не открыт " + local);
        return;
    }
    file.close();
    SendLocal(local, destination, true);
    RemoveLocal(local);
}

// A stale exchange file is removed first, so a failed or disconnected fetch leaves none behind.
// FFetched is set only when the wait ended with the service alive and with both the local and the
// server error at 0.
void TLCD_FS::FetchFile(const QString &path) {
    const QString exchange = ExchangeFile();
    if (QFileInfo::exists(exchange))
        RemoveLocal(exchange);
    FFetched = false;
    if (!Connected())
        return;
    const int fd = ::open(QFile::encodeName(exchange).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        NavNote("Не создан " + exchange);
        return;
    }
    if (srv_->RdFile(path, fd)) {
        operationPath_ = path;
        Wait(PRdFile);
        FFetched = srv_ && srv_->WinError() == 0 && srv_->ArmError() == 0;
    } else {
        NavNote("Не выдан RdFile");
    }
    ::close(fd);
}

void TLCD_FS::StoreFile(const QString &path) {
    FStoreWritten = false;
    if (!Connected())
        return;
    // The exchange file is opened before anything is asked: without it there is nothing to store.
    const QString exchange = ExchangeFile();
    const int fd = OpenLocal(exchange);
    if (fd < 0)
        return;
    // Yes is the default: a refused CheckFile or a non-zero check result, meaning no such file,
    // writes without asking. A No skips this file, and a Cancel also stops the chain below.
    int answer = IdYes;
    if (srv_->CheckFile(path)) {
        Wait(PCheckFile);
        if (srv_ && checkResult_ == 0)
            answer = AskOverwrite(path);
    } else {
        NavNote("Не могу выполнить CheckFile для " + path);
    }
    if (answer == IdYes && srv_) {
        SendOpened(fd, exchange, path, true);
        // Counts as written only when the write was issued and ended with both error codes at 0.
        FStoreWritten = srv_ && srv_->WinError() == 0 && srv_->ArmError() == 0;
    }
    ::close(fd);
    // The exchange file is consumed by every store attempt, so each transfer fetches it anew.
    if (const int error = RemoveLocal(exchange))
        NavNote("Не могу удалить файл " + exchange + " Err=" + QString::number(error));
    if (answer == IdCancel)
        CancelAll = true;
}

// Needs a destination view with a file system and a live link. TransferTree then walks the source,
// fetching here and storing there.
bool TLCD_FS::CopyTo(const QString &src, const QString &dst, NavigatorListing *destView, std::int32_t isDir) {
    if (!destView || !destView->FileSystem() || !Connected())
        return false;
    return TransferTree(src, dst, destView, isDir, false, 0, nullptr, nullptr);
}

// The same as CopyTo, but with conversion on, and with tag, proc and list passed through to
// TransferTree.
bool TLCD_FS::ConvertTo(const QString &src, const QString &dst, NavigatorListing *destView, std::int32_t tag,
                        std::int32_t isDir, ConvertProc proc, QStringList *list) {
    if (!destView || !destView->FileSystem() || !Connected())
        return false;
    return TransferTree(src, dst, destView, isDir, true, tag, proc, list);
}

// Always returns true. Results are appended to `results`, with directories prefixed "<DIR> ". In
// trash mode the trash attributes are searched and the trash bit decides a match. Each match
// raises foundCount_, and the descent stops once trashCount_ from a preceding TrashCount is
// reached.
bool TLCD_FS::Search(const QString &dir, const QString &mask, SearchResults &results, bool inTrash) {
    QString nameMask, extMask;
    SplitMask(mask, nameMask, extMask);
    if (!Connected())
        return true;
    // An empty trash has no share to show: the percentage stays 0.
    const auto trashProgress = [&] {
        if (!inTrash || !FView)
            return;
        // For example, 3 found of 12 in the trash show 25.
        FView->Progress("Поиск файлов корзины в " + dir, trashCount_ > 0 ? int(std::int64_t(foundCount_) * 100 / trashCount_) : 0);
        PumpMessages();
    };
    trashProgress();
    if (inTrash)
        Sleep(50);
    if (!Gather(dir, inTrash ? FindTrashAttributes : FindAllAttributes))
        return true;
    // Iterates a copy because the recursive Search below calls Gather, which clears and refills
    // entries_.
    for (const FoundEntry &entry : std::vector<FoundEntry>(entries_)) {
        if (CancelAll || !srv_)
            break;
        if (entry.Name == "." || entry.Name == "..")
            continue;
        const bool isDir = entry.Attr & FindAttrDirectory;
        const bool matched = inTrash ? (entry.Attr & FindAttrTrash) != 0 : NameMatches(nameMask, extMask, entry.Name);
        if (matched) {
            results << (isDir ? "<DIR> " : "") + dir + "\\" + entry.Name;
            if (inTrash)
                ++foundCount_;
        }
        // Descends only into directories that are not themselves in the trash. In trash mode, it
        // descends only while fewer than trashCount_ entries have been found.
        if (isDir && !(entry.Attr & FindAttrTrash) && (!inTrash || foundCount_ < trashCount_))
            Search(dir + "\\" + entry.Name, mask, results, inTrash);
    }
    trashProgress();
    return true;
}
