/*
 * Collects the keys of placement INI files that could not be read, across calls, and reports them
 * per file in one deferred pass. TellUnreadablePlacement records each file-and-key pair once per
 * process. When the queue was empty, it posts TellWaiting to the event loop with a zero timer.
 * TellWaiting takes the queue, empties it and shows one warning per file listing that file's keys.
 */
#include "controls/PlacementDamage.h"

#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QMap>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

struct Untold {
    QSet<QString> told;                 // file name + key, told in this run or waiting to be
    QMap<QString, QStringList> waiting; // the keys of each file not told yet
};

Untold &State() {
    static Untold state;
    return state;
}

void TellWaiting() {
    const QMap<QString, QStringList> waiting = std::exchange(State().waiting, {});
    for (auto file = waiting.cbegin(); file != waiting.cend(); ++file)
        ShowMessage({QStringLiteral("Файл настроек поврежден:\n") + file.key(),
                     LoadStr(7),
                     MsgIcon::Warning,
                     MsgButtons::Ok,
                     0,
                     0,
                     {UnreadableKeysLine(file.value())}});
}

} // namespace

void TellUnreadablePlacement(const TCustomIniFile &ini) {
    Untold &state = State();
    // Only the call that finds the queue empty schedules a pass; later calls just add to the
    // pending one.
    const bool queued = !state.waiting.isEmpty();
    for (const QString &key : ini.UnreadableKeys()) {
        const QString named = ini.FileName() + u'\n' + key;
        if (state.told.contains(named))
            continue;
        state.told.insert(named);
        state.waiting[ini.FileName()].append(key);
    }
    if (!queued && !state.waiting.isEmpty())
        QTimer::singleShot(0, TellWaiting);
}
