#include "settings/window/TypedEntries.h"

#include "controls/Zeltcspinedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

TTypedEntries::TTypedEntries(const QWidget &page) {
    for (TZeltCSpinEdit *spin : page.findChildren<TZeltCSpinEdit *>())
        spins_.emplace_back(spin, spin->GetValue());
    // The text fields of their own, not those inside a spin edit or a list.
    for (QLineEdit *line : page.findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(line->parent()) && !qobject_cast<QComboBox *>(line->parent()))
            lines_.emplace_back(line, line->text());
    for (QAbstractButton *tick : page.findChildren<QAbstractButton *>())
        if (tick->isCheckable())
            ticks_.emplace_back(tick, tick->isChecked());
    for (QComboBox *choice : page.findChildren<QComboBox *>())
        choices_.emplace_back(choice, choice->currentIndex());
}

void TTypedEntries::PutBack() const {
    const auto quietly = [](QObject *editor, const auto &put) {
        if (editor) {
            const QSignalBlocker quiet(editor);
            put();
        }
    };
    for (const auto &[spin, value] : spins_)
        quietly(spin, [&] { spin->SetValue(value); });
    for (const auto &[line, text] : lines_)
        quietly(line, [&] { line->setText(text); });
    for (const auto &[tick, checked] : ticks_)
        quietly(tick, [&] { tick->setChecked(checked); });
    for (const auto &[choice, index] : choices_)
        quietly(choice, [&] { choice->setCurrentIndex(index); });
}
