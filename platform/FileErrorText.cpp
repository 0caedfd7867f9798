#include "platform/FileErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

struct TErrorText {
    int Error;
    const char *Text;
};

// Each cause the program's file calls may meet, in words that name what is wrong and what to do. A number two
// names share on Linux (EOPNOTSUPP and ENOTSUP, EAGAIN and EWOULDBLOCK) is listed once.
const TErrorText kErrorTexts[] = {
    {ENOSPC, "Нет места на диске"},
    {EDQUOT, "Нет места на диске"},
    {EACCES, "Нет прав на запись"},
    {EPERM, "Нет прав на запись"},
    {EROFS, "Файловая система только для чтения"},
    {EWOULDBLOCK, "Занято другой программой"},
    {EIO, "Ошибка чтения или записи: диск или сетевая папка не отвечает; проверьте диск или подключение к сети"},
    // A lock the file system gives no one (TFileLock reports every such refusal so).
    {ENOLCK, "Файловая система не поддерживает блокировки: подключите общую папку с поддержкой блокировок"},
    // What the program itself refuses to take or change under one of its names.
    {ENOTSUP, "Это не обычный файл: ссылка, канал, устройство или папка"},
    {ENXIO, "Это не обычный файл: канал, сокет или устройство"},
    {EMLINK, "У файла есть второе имя (жесткая ссылка)"},
    {EFBIG, "Файл слишком большой"},
    {ELOOP, "Ссылки на файл замкнуты в круг"},
    {EISDIR, "Это папка, а не файл"},
    {ENOTDIR, "Это не папка"},
    {EEXIST, "Файл с таким именем уже есть"},
    {EXDEV, "Папку или особый файл нельзя перенести на другой диск"},
    {ENOMEM, "Не хватает памяти"},
    {ENAMETOOLONG, "Слишком длинное имя файла или путь к нему: сократите имя или выберите папку с путем короче"},
    {ENOENT, "Файл или папка не найдены: проверьте путь и подключение диска или сетевой папки"},
    // A share that refuses a lock on a file opened only for reading.
    {EBADF, "Файл открыт только для чтения, а это действие требует записи: дайте программе право записи в этот "
            "файл"},
    {EINVAL, "Файловая система не принимает такое имя или действие: выберите другое имя или другую папку"},
    {ENOSYS, "Файловая система не поддерживает это действие: выберите другую папку"},
    {EBUSY, "Файл занят системой или другой программой: закройте ее и повторите"},
    {ETXTBSY, "Файл занят системой или другой программой: закройте ее и повторите"},
    {EMFILE, "Открыто слишком много файлов: закройте лишние окна или программы и повторите"},
    {ENFILE, "Открыто слишком много файлов: закройте лишние окна или программы и повторите"},
    {ENOTEMPTY, "Папка не пуста: уберите из нее файлы или выберите другую папку"},
    {EOVERFLOW, "Файл слишком большой для этого действия"},
    {EINTR, "Действие прервано: повторите его"},
    {ENODEV, "Устройство не найдено: проверьте, подключен ли диск"},
    {ESTALE, "Сетевая папка изменилась на сервере: подключите ее заново и повторите"},
    {ETIMEDOUT, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ENOTCONN, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {EHOSTDOWN, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {EHOSTUNREACH, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ENETDOWN, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ENETUNREACH, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ECONNRESET, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ECONNABORTED, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
    {ECONNREFUSED, "Сетевая папка не отвечает: проверьте подключение к сети и повторите"},
};

} // namespace

QString FileErrorText(int error) {
    if (error == 0)
        return {};
    for (const TErrorText &text : kErrorTexts)
        if (text.Error == error)
            return QString::fromUtf8(text.Text);
    // A cause no file call of the program is known to meet: its number, with the system's words.
    return QStringLiteral("Ошибка системы %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}
