#include "protocols/Form_scnmessage.h"

#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "protocols/PauseMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int MaxMessageLength = 300;

} // namespace

TForm_ScnMsg::TForm_ScnMsg(QWidget *owner) : QDialog(owner), limit_(MaxMessageLength) {
    setObjectName(QStringLiteral("Form_ScnMsg"));
    setWindowTitle(QStringLiteral("Введите сообщение при паузе:"));
    // A dialog without border icons: no system menu, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(Panel1);
    resize(400, 220);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm_ScnMsg::KeepWithinLength);
}

void TForm_ScnMsg::SetLines(const QStringList &lines) {
    const QString text = lines.join(u'\n');
    // A message read from a scenario may be longer than one typed here: it is shown, and kept, whole.
    limit_ = std::max<qsizetype>(MaxMessageLength, text.size());
    Memo1->setPlainText(text);
}

QStringList TForm_ScnMsg::Lines() const {
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// A character typed beyond the limit is refused with a beep; of a text pasted or dropped beyond it, what fits
// is kept and the box says how much. What stood in the message before stays whole: the change is found
// against the text before it (the document's own report of a paste takes in the whole text around it).
void TForm_ScnMsg::KeepWithinLength() {
    const QString text = Memo1->toPlainText();
    const qsizetype excess = text.size() - limit_;
    if (excess <= 0) {
        shown_ = text;
        return;
    }
    const qsizetype most = std::min(text.size(), shown_.size());
    qsizetype before = 0;
    while (before < most && text[before] == shown_[before])
        ++before;
    qsizetype after = 0;
    while (after < most - before && text[text.size() - 1 - after] == shown_[shown_.size() - 1 - after])
        ++after;
    const qsizetype added = text.size() - before - after;
    const qsizetype kept = added - excess;
    QTextCursor cursor(Memo1->document());
    cursor.setPosition(int(before + kept));
    cursor.setPosition(int(before + added), QTextCursor::KeepAnchor);
    {
        const QSignalBlocker blocker(Memo1);
        cursor.removeSelectedText();
    }
    Memo1->setTextCursor(cursor);
    shown_ = Memo1->toPlainText();
    if (added <= 1) {
        QApplication::beep();
        return;
    }
    ShowMessage({QStringLiteral("Сообщение при паузе - не более %1 символов: из вставленных %2 принято %3.")
                     .arg(limit_)
                     .arg(added)
                     .arg(kept),
                 LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
}

void TForm_ScnMsg::done(int result) {
    if (result == Accepted) {
        const QString unfit = PauseMessageUnfit(Lines());
        if (!unfit.isEmpty()) {
            // The dialog stays open with the text, for the user to shorten or mend it, or to cancel.
            ShowMessage({unfit + QStringLiteral("\nСообщение не сохранено: исправьте его или нажмите \"Отмена\"."),
                         LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
            Memo1->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

bool EditPauseMessage(QWidget *owner, ScenarioRow &row) {
    TForm_ScnMsg editor(owner);
    editor.SetLines(PauseMessageLines(row));
    if (editor.exec() != QDialog::Accepted)
        return false;
    SetPauseMessage(row, editor.Lines());
    return true;
}
