#pragma once

#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

// What a field with an input mask (a time, a date) does with pastes: a text of its format is taken, by the keys
// and by the edit's own menu; a text the mask would take only in part (more than its places, a letter where a digit
// goes) is refused in one box naming the field and the format, and the field keeps its text, under the box too.
// `valid` fills the field whole.
inline void ExpectMaskedPastes(QLineEdit &edit, const QString &field, const QString &format, const QString &valid) {
    struct Paste {
        QString given;
        bool taken;
        bool byMenu;
    };
    const Paste pastes[] = {
        {valid, true, false},
        {valid, true, true},
        {valid + QStringLiteral(" extra"), false, false},
        {valid + QStringLiteral(" extra"), false, true},
        {QStringLiteral("abc"), false, false},
        {valid.left(2) + QStringLiteral("x"), false, false},
    };
    const std::string name = field.toStdString();
    for (const Paste &p : pastes) {
        QStringList boxes;
        QStringList shownUnderBox; // the field's text while its box stands
        SetMessageBoxHandler([&boxes, &shownUnderBox, &edit](const MessageRequest &r) {
            boxes << r.text;
            shownUnderBox << edit.text();
            return int(IdOk);
        });
        edit.setText(QString());
        edit.setCursorPosition(0);
        const QString before = edit.text();
        QGuiApplication::clipboard()->setText(p.given);
        if (p.byMenu) {
            // The edit's own menu, its paste chosen as the user chooses it.
            QTimer::singleShot(0, &edit, [] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                for (QAction *action : menu->actions())
                    if (action->text().contains(QStringLiteral("Paste")) || action->text().contains(u"Вставить"))
                        action->trigger();
                menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, edit.rect().center(),
                                    edit.mapToGlobal(edit.rect().center()));
            QApplication::sendEvent(&edit, &event);
        } else {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        }
        if (p.taken) {
            EXPECT_EQ(edit.text(), valid) << name << " " << p.given.toStdString() << " menu " << p.byMenu;
            EXPECT_EQ(boxes, QStringList()) << name;
        } else {
            EXPECT_EQ(edit.text(), before) << name << " " << p.given.toStdString() << " menu " << p.byMenu;
            EXPECT_EQ(shownUnderBox, QStringList{before}) << name << ": the box stands over what the field kept";
            EXPECT_EQ(boxes, QStringList{field + QStringLiteral(": вставка \"") + p.given +
                                         QStringLiteral("\" не подходит к формату ") + format +
                                         QStringLiteral(" и не принята.")})
                << name;
        }
        SetMessageBoxHandler({});
    }
}
