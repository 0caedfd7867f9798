/*
 * Sends every file-failure message through one replaceable teller. Each Show function builds its
 * Russian text and calls ShowFileFailure with the file name and an error number. ShowFileFailure
 * hands all three to the registered teller, or, when none is registered, prints them to standard
 * error with the cause from FileErrorText on a second line.
 */
#include "platform/FileFailure.h"

#include "platform/FileErrorText.h"
#include "platform/StringTable.h"

#include <cstdio>

namespace {

// A function-local static, so the teller is built on first use whichever caller comes first; it
// stays empty until SetFileFailureTeller fills it.
TFileFailureTeller &Teller() {
    static TFileFailureTeller teller;
    return teller;
}

} // namespace

void SetFileFailureTeller(TFileFailureTeller teller) {
    // Takes effect for every later Show call; passing an empty function brings back the
    // standard-error fallback.
    Teller() = std::move(teller);
}

// Every file failure names its file, so that a batch log tells which file of which protocol failed, and
// its cause where the system gave one.
void ShowFileFailure(const QString &text, const QString &fileName, int error) {
    if (Teller()) {
        Teller()(text, fileName, error);
        return;
    }
    // Error 0 gives an empty cause, so no second line is printed; the calls below that pass 0 each
    // print one line.
    const QString cause = FileErrorText(error);
    std::fprintf(stderr, "%s %s%s%s\n", qUtf8Printable(text), qUtf8Printable(fileName), cause.isEmpty() ? "" : "\n",
                 qUtf8Printable(cause));
}

void ShowCannotOpen(const QString &fileName, int error) {
    ShowFileFailure(LoadStr(413), fileName, error);
}

void ShowCannotRestore(const QString &fileName, int error) {
    ShowFileFailure(QStringLiteral("Не могу восстановить файл"), fileName, error);
}

void ShowCannotRemove(const QString &fileName, int error) {
    ShowFileFailure(QStringLiteral("Не могу удалить файл"), fileName, error);
}

void ShowFileLeftAlone(const QString &fileName) {
    ShowFileFailure(QStringLiteral("Файл не принят и оставлен как есть"), fileName, 0);
}

void ShowWriteLeftInFile(const QString &fileName, const QString &entry) {
    // With an empty entry the text ends "этой записи:"; with entry "12:00 тест" it ends "записи
    // «12:00 тест»:", then the file name follows.
    ShowFileFailure(QStringLiteral("Файл оставлен как есть: после прерванной записи в него писала другая программа; "
                                   "проверьте, не осталось ли в нём части ") +
                        (entry.isEmpty() ? QStringLiteral("этой записи:") : QStringLiteral("записи «%1»:").arg(entry)),
                    fileName, 0);
}

void ShowPlayedBackUnlocked(const QString &lockFile) {
    ShowFileFailure(QStringLiteral("Файловая система папки не поддерживает блокировки: прерванная запись убрана из "
                                   "нее без блокировки; если другой анализатор записывал в эту папку в то же время, "
                                   "проверьте его протоколы. Подключите общую папку с поддержкой блокировок:"),
                    lockFile, 0);
}

void ShowPlayBackPostponed(const QString &lockFile, int error) {
    ShowFileFailure(QStringLiteral("Прерванная запись в папке будет убрана при следующем запуске программы или "
                                   "перед следующей записью в эту папку; до тех пор программа в нее не пишет: "
                                   "не получена блокировка папки"),
                    lockFile, error);
}
