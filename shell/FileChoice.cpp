#include "shell/FileChoice.h"

#include "controls/FileDialogs.h"

#include <QDir>

namespace {

FileChoiceHandler &Handler() {
    static FileChoiceHandler handler;
    return handler;
}

} // namespace

void SetFileChoiceHandler(FileChoiceHandler handler) {
    Handler() = std::move(handler);
}

QString ChooseFile(QWidget *owner, const TFileChoice &choice) {
    if (Handler())
        return Handler()(choice);
    const QString start = QDir(choice.Folder).filePath(choice.FileName);
    if (choice.Save)
        return ChooseSaveFile(owner, choice.Title, start, choice.Filter, false);
    return ChooseOpenFile(owner, choice.Title, start, choice.Filter);
}
