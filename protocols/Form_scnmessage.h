#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QWidget;
struct ScenarioRow;

// "Введите сообщение при паузе:", the modal editor of a scenario row's pause message (at most 300
// characters, or as many as a message read from a scenario holds).
class TForm_ScnMsg : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ScnMsg(QWidget *owner = nullptr);

    QPlainTextEdit *Memo1;
    QWidget *Panel1;
    QPushButton *BitBtn1; // OK
    QPushButton *BitBtn2; // "Отмена"

    void SetLines(const QStringList &lines);
    QStringList Lines() const;

    // OK with a message the row's field cannot hold whole tells what does not fit and keeps the dialog open.
    void done(int result) override;
};

// Shows the editor with the row's message; OK puts the edited lines into the row (the editor takes OK only for
// lines the row holds whole), Cancel leaves it as it was. True on OK.
bool EditPauseMessage(QWidget *owner, ScenarioRow &row);
