/*
 * Tells the user, once per change, which remembered folders and which other copied values
 * configurations and scenarios cannot hold. The main window registers a provider of the folders,
 * and one map of last-seen texts decides what is new. That map is keyed by a folder's key or by a
 * value's "[section] key". SettleRememberedFolders should run before the first TellFoldersLeftOut,
 * or the folders present at start count as newly chosen.
 */
#include "storage/FoldersLeftOut.h"

#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QStringList>

#include <map>

namespace {

std::function<std::vector<TRememberedFolder>()> &Source() {
    static std::function<std::vector<TRememberedFolder>()> source;
    return source;
}

// What was last seen (and told where the files leave it out) of each folder by its key, of each other value by
// where it stands.
std::map<QString, QString> &Seen() {
    static std::map<QString, QString> seen;
    return seen;
}

// The values not seen so far as they are now, each noted seen.
std::vector<TTextToStore> NotSeen(const std::vector<TTextToStore> &values) {
    std::vector<TTextToStore> fresh;
    for (const TTextToStore &value : values) {
        // try_emplace stores the text only for a place not seen before; an existing entry is
        // compared, then overwritten. So a value repeated unchanged is told once, and told again
        // only after its text changes.
        const auto [at, added] = Seen().try_emplace(value.where, value.text);
        if (added || at->second != value.text)
            fresh.push_back(value);
        at->second = value.text;
    }
    return fresh;
}

// Nothing is shown for an empty list.
void Tell(const std::vector<TTextToStore> &values, const QString &outcome) {
    if (values.empty())
        return;
    QString all;
    QStringList lines;
    for (const TTextToStore &value : values) {
        all += value.text;
        lines << ShownOnOneLine(QStringLiteral("- ") + value.where + QStringLiteral(": ") + value.text);
    }
    // The characters are gathered from all the values together, so one message names them all,
    // with one cause for each kind found.
    const QString lacking = CharactersNotInCp1251(all);
    const QString breaks = LineBreaksIn(all);
    QStringList causes;
    if (!lacking.isEmpty())
        causes << QStringLiteral("в их кодировке (windows-1251, в которой их читают и другие программы анализатора) "
                                 "таких символов нет");
    if (!breaks.isEmpty())
        causes << QStringLiteral("значение стоит в них одной строкой");
    lines << outcome;
    ShowMessage({QStringLiteral("Символы \"%1\" не записываются в файлы конфигураций и сценариев: %2.")
                     .arg(NamedCharacters(lacking + breaks), causes.join(QStringLiteral(", а "))),
                 LoadStr(7), MsgIcon::Information, MsgButtons::Ok, 0, 0, lines});
}

} // namespace

void SetRememberedFolders(std::function<std::vector<TRememberedFolder>()> folders) {
    Source() = std::move(folders);
}

std::vector<TRememberedFolder> RememberedFolders() {
    // With no provider registered the list is empty, so every teller below does nothing.
    return Source() ? Source()() : std::vector<TRememberedFolder>();
}

bool FolderKeptInFiles(const QString &folder) {
    return HeldInCp1251Line(folder);
}

void SettleRememberedFolders() {
    for (const TRememberedFolder &folder : RememberedFolders())
        Seen()[folder.Key] = folder.Folder;
}

void TellFoldersLeftOut() {
    std::vector<TTextToStore> leftOut;
    for (const TRememberedFolder &folder : RememberedFolders()) {
        // operator[] inserts an empty text for a key never settled, so any non-empty folder under
        // such a key counts as newly chosen.
        QString &seen = Seen()[folder.Key];
        if (seen != folder.Folder && !FolderKeptInFiles(folder.Folder))
            leftOut.push_back({folder.Name, folder.Folder});
        // Seen is updated even for a folder the files keep, so a later change back to a lacking
        // folder is told again.
        seen = folder.Folder;
    }
    Tell(leftOut, leftOut.size() == 1
                      ? QStringLiteral("Папка остается в силе; конфигурации и сценарии записываются без "
                                       "нее, со всеми остальными настройками.")
                      : QStringLiteral("Папки остаются в силе; конфигурации и сценарии записываются без "
                                       "них, со всеми остальными настройками."));
}

void TellValuesLeftOut(const std::vector<TTextToStore> &values) {
    const std::vector<TRememberedFolder> folders = RememberedFolders();
    std::vector<TTextToStore> others;
    for (const TTextToStore &value : values) {
        bool folder = false;
        for (const TRememberedFolder &remembered : folders)
            folder = folder || value.where.endsWith(QStringLiteral("] ") + remembered.Key);
        if (!folder)
            others.push_back(value);
    }
    Tell(NotSeen(others), QStringLiteral("Значения хранятся в R9.ini и остаются в силе; конфигурации записываются без "
                                         "них, со всеми остальными настройками."));
}
