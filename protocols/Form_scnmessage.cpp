#include "protocols/Form_scnmessage.h"

#include "controls/EntryLimit.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "protocols/PauseMessage.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MaxMessageLength = 300;

} // namespace

TForm_ScnMsg::TForm_ScnMsg(QWidget *owner) : QDialog(owner) {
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
    LimitEntry(*Memo1, {QStringLiteral("Сообщение при паузе"), MaxMessageLength});
}

void TForm_ScnMsg::SetLines(const QStringList &lines) {
    const QString text = lines.join(u'\n');
    // A message read from a scenario may be longer than one typed here: it is shown, and kept, whole.
    SetEntryText(*Memo1, text);
}

QStringList TForm_ScnMsg::Lines() const {
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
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
