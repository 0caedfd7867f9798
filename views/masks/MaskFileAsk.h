#pragma once

#include "engine/masks/TMASK.h"

#include <functional>
#include <utility>

class QWidget;

// What a window that loads mask files asks its user: a missing file is reported with the offer to pick
// its replacement in an open dialog owned by the window, started in the file's folder where it is still there,
// else in the window's folder of mask files (MissingFileFolder); a damaged file is reported and left out.
class TMaskFileAsk : public TMaskFileChooser {
public:
    TMaskFileAsk(QWidget *owner, std::function<QString()> folder) : owner_(owner), folder_(std::move(folder)) {}

    QString ReplaceMissing(const QString &path) override;
    void ReportDamaged(const QString &path, const QString &reason) override;
    void Dropped(int index) override {
        if (OnDropped)
            OnDropped(index);
    }

    // The owner's list of the mask's files follows a file that was let go.
    std::function<void(int index)> OnDropped;

    // The open dialog (owner, where it starts: a folder and the missing file's name, filter); tests put a chooser
    // of their own here.
    std::function<QString(QWidget *owner, const QString &start, const QString &filter)> AskOpenFileName;

private:
    QWidget *owner_;
    std::function<QString()> folder_;
};
