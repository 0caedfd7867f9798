#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;
class TRxCheckListBox;
class TZeltCSpinEdit;

// What a page's editors hold: the numbers, texts, ticks, choices and preset lists typed but not yet applied. Agreeing
// to end a pairing puts the user's settings back in force and the pages show them; what was typed is put
// back over them before it is applied.
class TTypedEntries {
public:
    explicit TTypedEntries(const QWidget &page);
    // Every editor that holds another value than in `shown` (the same page as the settings then in force
    // showed it: what the user typed) as it was taken, its handlers quiet; every editor without `shown`.
    void PutBack(const TTypedEntries *shown = nullptr) const;
    // These are what a page showed of what is in force; a fill of a part of it took the page from `before` to
    // `after`: every editor the fill changed shows what is in force as `after` has it, the others as they were.
    void Follow(const TTypedEntries &before, const TTypedEntries &after);

private:
    std::vector<std::pair<QPointer<TZeltCSpinEdit>, double>> spins_;
    std::vector<std::pair<QPointer<QSpinBox>, int>> counts_;
    std::vector<std::pair<QPointer<QLineEdit>, QString>> lines_;
    std::vector<std::pair<QPointer<QAbstractButton>, bool>> ticks_;
    std::vector<std::pair<QPointer<QComboBox>, int>> choices_;
    // A preset list is typed as a whole: its rows' texts and marks.
    std::vector<std::pair<QPointer<TRxCheckListBox>, std::vector<std::pair<QString, bool>>>> lists_;
};

// Asks to end a pairing before what `page` holds is applied (UserMayWrite of the record); `show` fills the page from
// what is in force. What the user typed there over what it showed of the peer's settings goes back over the
// user's settings, which the pairing's end puts in force and the page shows; nothing the user left as the peer's
// is taken. False where the user keeps the pairing.
bool ConfirmBreakKeepingTyped(QWidget &page, const std::function<void()> &show);
