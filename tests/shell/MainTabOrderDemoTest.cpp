#include "DemoFixture.h"
#include "support/QStringPrinting.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

// The main window by keyboard: Tab goes through its controls in the order its bars show them, and a
// button that a press disables hands the focus on to the next one of its bar.

namespace {

class TabOrderTest : public DemoWindowTest {
protected:
    // A control by its name, or by its caption where it has none (the menu band's buttons).
    static QString Focused() {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("<none>");
        const auto *button = qobject_cast<QToolButton *>(focus);
        return focus->objectName().isEmpty() && button ? button->text() : focus->objectName();
    }
    static QString TabOn() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return Focused();
    }
    // What Tab goes through from `from` until it comes back there.
    static QStringList TabRound(QWidget *from) {
        from->setFocus(Qt::TabFocusReason);
        QStringList names{Focused()};
        for (int i = 0; i < 80 && TabOn() != names.front(); ++i)
            names << Focused();
        return names;
    }
};

TEST_F(TabOrderTest, TabGoesThroughTheBarsInTheirOrderAndOnAfterAPressThatDisablesTheButton) {
    TMainForm &form = StartSinDemo();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    form.Button_Start->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != form.Button_Start)
        GTEST_SKIP() << "the platform gives no focus";

    // Idle: Пауза and Стоп are disabled and skipped.
    const QStringList others{"Управление", "Настройки",   "Сигналы",      "Опции",        "Окна",
                             "Помощь",     "ToolButton1", "Button_Gen",   "ToolButton20", "Button_Power",
                             "qt_tabwidget_tabbar"};
    EXPECT_EQ(TabRound(form.Button_Start),
              QStringList({"Button_Start", "Button_SaveData", "Button_PlayData", "Button_Protocol", "Button_Exit"}) +
                  others);

    // Старт pressed by Space: the focus goes on to Пауза, enabled by the same press, and Tab on from there.
    form.Button_Start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.Button_Start, Qt::Key_Space);
    ASSERT_FALSE(form.Button_Start->isEnabled());
    EXPECT_EQ(Focused(), QStringLiteral("Button_Stop"));
    EXPECT_EQ(TabRound(form.Button_Stop),
              QStringList({"Button_Stop", "Button_Break", "Button_SaveData", "Button_Protocol", "Button_Exit"}) +
                  others);
    // Пауза keeps the focus, pressed and released again.
    for (int press = 0; press < 2; ++press) {
        form.Button_Stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.Button_Stop, Qt::Key_Space);
        EXPECT_EQ(Focused(), QStringLiteral("Button_Stop")) << "press " << press;
        EXPECT_EQ(TabOn(), QStringLiteral("Button_Break")) << "press " << press;
    }
}

} // namespace
