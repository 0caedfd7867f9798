/*
 * Routes the main window's file dialogs through one point that tests can replace, and gives the
 * program's own file suffixes readable type names.
 */
#include "shell/FileChoice.h"

#include "controls/FileDialogs.h"
#include "engine/masks/MaskKindTable.h"
#include "platform/DiskPath.h"
#include "platform/ModalQuestion.h"
#include "storage/recording/RecordingFormat.h"

namespace {

// A function-local static, so the handler exists before any caller sets or reads it.
FileChoiceHandler &Handler() {
    static FileChoiceHandler handler;
    return handler;
}

} // namespace

void SetFileChoiceHandler(FileChoiceHandler handler) {
    Handler() = std::move(handler);
}

QString ChooseFile(QWidget *owner, const TFileChoice &choice) {
    // A handler answering in place of the dialog asks as long as the dialog would.
    if (Handler()) {
        // The guard lives until the handler returns, covering the whole answer.
        const TModalQuestion asking;
        return Handler()(choice);
    }
    // The dialog opens on the proposed name inside the chosen folder.
    const QString start = PathInFolder(choice.Folder, choice.FileName);
    if (choice.Save)
        return ChooseSaveFile(owner, choice.Title, start, choice.Filter, choice.DefaultExt, false);
    return ChooseOpenFile(owner, choice.Title, start, choice.Filter, choice.DefaultExt);
}

void RegisterProgramFileTypes() {
    QHash<QString, QString> names{{QStringLiteral("scn"), QStringLiteral("Сценарий")},
                                  {QStringLiteral("cfg"), QStringLiteral("Конфигурация")},
                                  {QStringLiteral("dat"), QStringLiteral("Результаты сценария")}};
    // Each mask kind's pattern gives a suffix; the weighting kind gets its own name, every other
    // kind the mask name. QHash::insert replaces, so a suffix met twice keeps the name inserted
    // last.
    for (std::size_t kind = 0; kind < MaskKindTable.size(); ++kind)
        names.insert(DefaultSuffix(QLatin1String(MaskKindTable[kind].Pattern)),
                     int(kind) == WeightingMaskKind ? QStringLiteral("Взвешивающая характеристика")
                                                    : QStringLiteral("Маска"));
    names.insert(DefaultSuffix(QLatin1String(IndexExtension)), QStringLiteral("Запись результатов"));
    for (const char *extension : StreamExtensions)
        names.insert(DefaultSuffix(QLatin1String(extension)), QStringLiteral("Запись результатов"));
    SetProgramFileTypes(std::move(names));
}
