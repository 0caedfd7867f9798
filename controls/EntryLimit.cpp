#include "controls/EntryLimit.h"

#include "platform/Cp1251.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace {

// A change of a field's text, found against the text before it: the characters before and after it stand as
// they stood, `added` took the place of `removed` between them.
struct TextChange {
    qsizetype before = 0;
    QString removed;
    QString added;
};

TextChange ChangeBetween(const QString &was, const QString &now) {
    const qsizetype most = std::min(was.size(), now.size());
    qsizetype before = 0;
    while (before < most && now[before] == was[before])
        ++before;
    qsizetype after = 0;
    while (after < most - before && now[now.size() - 1 - after] == was[was.size() - 1 - after])
        ++after;
    return {before, was.mid(before, was.size() - before - after), now.mid(before, now.size() - before - after)};
}

void Tell(const QString &text) {
    ShowMessage({text, LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
}

class EntryGuard : public QObject {
public:
    EntryGuard(QObject *field, EntryLimit limit, QString shown)
        : QObject(field), limit_(std::move(limit)), room_(std::max(limit_.length, shown.size())),
          shown_(std::move(shown)) {
        setObjectName(Name());
    }

    // The field's guard is found by its name: the class has no meta-object of its own to be cast to.
    static QString Name() { return QStringLiteral("r9_EntryGuard"); }

    // What of the field's new text stays: the text itself, or the text before with what fits of the change, the
    // caret after what was kept, and what to tell of what was refused or left out. The field is set to the kept
    // text before that is told, so that the box stands over what the field keeps.
    struct TKept {
        QString text;
        qsizetype caret = 0;
        QString told;
        bool beep = false; // a key beyond the room is refused with a beep, untold
    };
    TKept Kept(const QString &now) const {
        const TextChange change = ChangeBetween(shown_, now);
        const QString lacking = Lacking(change.added);
        if (!lacking.isEmpty())
            return {shown_, change.before + change.removed.size(),
                    QStringLiteral("%1: символы \"%2\" не сохраняются (%3).\nВставка не принята: введите текст без них.")
                        .arg(limit_.field, NamedCharacters(lacking), limit_.lackingWhy)};
        if (change.added.isEmpty() || Fits(now))
            return {now, change.before + change.added.size(), {}};
        // The longest beginning of the change that fits; the rest of the field stays as it stood.
        qsizetype kept = change.added.size();
        QString text;
        do {
            --kept;
            text = now.left(change.before) + change.added.left(kept) + now.mid(change.before + change.added.size());
        } while (kept > 0 && !Fits(text));
        if (change.added.size() <= 1)
            return {text, change.before + kept, {}, true};
        return {text, change.before + kept,
                QStringLiteral("%1 - не более %2 символов: из вставленных %3 принято %4.")
                    .arg(limit_.field)
                    .arg(room_)
                    .arg(change.added.size())
                    .arg(kept)};
    }

    void Shown(const QString &text) { shown_ = text; }
    void ShowWhole(const QString &text) {
        room_ = std::max(limit_.length, text.size());
        shown_ = text;
    }

private:
    bool Fits(const QString &text) const { return text.size() <= room_ && (!limit_.fits || limit_.fits(text)); }

    // The characters of the change the field cannot keep, each once; empty when it keeps them all.
    QString Lacking(const QString &added) const {
        return limit_.lacking && !added.isEmpty() ? limit_.lacking(added) : QString();
    }

    EntryLimit limit_;
    qsizetype room_;
    QString shown_;
};

// Whether every character of `given`, put in at the field's caret (over its selection), goes into the mask: a
// character the mask drops (a letter where a digit goes, one beyond the last place) leaves text and caret as they
// were. A separator of the mask only moves the caret to its next section, as typed, or stands where it stood.
bool TakenWhole(const QLineEdit &edit, const QString &given) {
    QLineEdit scratch;
    scratch.setInputMask(edit.inputMask());
    const QString blank = edit.inputMask().section(u';', 1).left(1);
    QString separators = scratch.displayText();
    separators.remove(blank.isEmpty() ? QStringLiteral(" ") : blank);
    scratch.setText(edit.text());
    if (edit.hasSelectedText())
        scratch.setSelection(edit.selectionStart(), int(edit.selectedText().size()));
    else
        scratch.setCursorPosition(edit.cursorPosition());
    for (const QChar c : given) {
        const QString before = scratch.text();
        const int at = scratch.cursorPosition();
        scratch.insert(QString(c));
        if (scratch.text() == before && scratch.cursorPosition() == at && !separators.contains(c))
            return false;
    }
    return true;
}

class PasteGuard : public QObject {
public:
    PasteGuard(QWidget &events, QLineEdit &edit, std::function<bool(const QString &)> takes)
        : QObject(&edit), events_(events), edit_(edit), takes_(std::move(takes)) {
        events.installEventFilter(this);
        if (&events != &edit)
            edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (watched != &events_ || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return false;
            Paste();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (watched != &edit_ || !drop->mimeData()->hasText() || takes_(drop->mimeData()->text()))
                return false;
            drop->ignore();
            return true;
        }
        case QEvent::ContextMenu:
            if (watched != &events_)
                return false;
            ContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    void Paste() {
        if (edit_.isReadOnly())
            return;
        if (takes_(QGuiApplication::clipboard()->text()))
            edit_.paste();
    }

    // The edit's own menu, with its paste through the guard.
    void ContextMenu(const QPoint &at) {
        std::unique_ptr<QMenu> menu(edit_.createStandardContextMenu());
        const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction *action : menu->actions()) {
            if (!action->text().endsWith(u'\t' + pasteKey))
                continue;
            action->disconnect(&edit_);
            QObject::connect(action, &QAction::triggered, this, [this] { Paste(); });
        }
        menu->exec(at);
    }

    QWidget &events_;
    QLineEdit &edit_;
    std::function<bool(const QString &)> takes_;
};

// A text as a box names it: its beginning where it is long.
QString Quoted(const QString &given) {
    QString shown = given.left(60);
    if (shown.size() < given.size())
        shown += QChar(0x2026);
    return u'"' + shown + u'"';
}

// What a guard left out of an edit, told once the field shows what it kept.
void TellKept(const EntryGuard::TKept &kept) {
    if (kept.beep)
        QApplication::beep();
    if (!kept.told.isEmpty())
        Tell(kept.told);
}

EntryGuard *GuardOf(QObject &field) {
    return static_cast<EntryGuard *>(field.findChild<QObject *>(EntryGuard::Name(), Qt::FindDirectChildrenOnly));
}

} // namespace

void LimitEntry(QLineEdit &edit, EntryLimit limit) {
    // The edit's own limit would cut a paste untold before the guard sees it.
    edit.setMaxLength(32767);
    auto *guard = new EntryGuard(&edit, std::move(limit), edit.text());
    // Only the user's edits are held to the limit; a text the program writes counts as shown.
    QObject::connect(&edit, &QLineEdit::textChanged, guard, [&edit, guard](const QString &text) {
        if (!edit.isModified())
            guard->Shown(text);
    });
    QObject::connect(&edit, &QLineEdit::textEdited, guard, [&edit, guard](const QString &text) {
        const EntryGuard::TKept kept = guard->Kept(text);
        if (kept.text != text) {
            edit.setText(kept.text);
            edit.setModified(true);
            edit.setCursorPosition(int(kept.caret));
        }
        guard->Shown(kept.text);
        TellKept(kept);
    });
}

void LimitEntry(QPlainTextEdit &edit, EntryLimit limit) {
    auto *guard = new EntryGuard(&edit, std::move(limit), edit.toPlainText());
    QObject::connect(&edit, &QPlainTextEdit::textChanged, guard, [&edit, guard] {
        const QString text = edit.toPlainText();
        const EntryGuard::TKept kept = guard->Kept(text);
        if (kept.text != text) {
            const QSignalBlocker blocker(&edit);
            QTextCursor cursor(edit.document());
            // Only the span that differs is replaced, so that the document's undo keeps the rest.
            const TextChange back = ChangeBetween(text, kept.text);
            cursor.setPosition(int(back.before));
            cursor.setPosition(int(back.before + back.removed.size()), QTextCursor::KeepAnchor);
            cursor.insertText(back.added);
            cursor.setPosition(int(kept.caret));
            edit.setTextCursor(cursor);
        }
        guard->Shown(kept.text);
        TellKept(kept);
    });
}

void GuardPastes(QWidget &events, QLineEdit &edit, std::function<bool(const QString &given)> takes) {
    new PasteGuard(events, edit, std::move(takes));
}

void LimitMaskedEntry(QLineEdit &edit, QString field, QString format) {
    GuardPastes(edit, edit, [&edit, field, format](const QString &given) {
        if (TakenWhole(edit, given))
            return true;
        Tell(QStringLiteral("%1: вставка %2 не подходит к формату %3 и не принята.").arg(field, Quoted(given), format));
        return false;
    });
}

void SetEntryText(QLineEdit &edit, const QString &text) {
    if (EntryGuard *guard = GuardOf(edit))
        guard->ShowWhole(text);
    edit.setText(text);
}

void SetEntryText(QPlainTextEdit &edit, const QString &text) {
    EntryGuard *guard = GuardOf(edit);
    if (guard)
        guard->ShowWhole(text);
    edit.setPlainText(text);
}

QString CharactersNotInLine1251(const QString &text) {
    QString lacking = CharactersNotInCp1251(text);
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && !lacking.contains(c))
            lacking += c;
    return lacking;
}
