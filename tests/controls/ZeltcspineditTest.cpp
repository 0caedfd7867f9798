/*
 * Tests TZeltCSpinEdit, a spin box that edits a double as text. The tests cover how a value is
 * written as text, how the leading number of the text is read, clamping to the limits, the step
 * chosen by the caret, which keys are taken, the length limit, the Change and Typed signals with
 * Typing, selecting the text on entering the field, and pasting. SpinEdit counts beeps instead of
 * sounding them and exposes the line edit. Tests drive it three ways: by direct calls, by QTest
 * key and mouse events, and by focus events sent straight to it. The paste test replaces the
 * message-box handler so it can read what the user is told.
 */
#include "controls/Zeltcspinedit.h"

#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>

#include <charconv>
#include <string>

namespace {

// Counts beeps instead of sounding them and reaches the text field for setting text and caret.
class SpinEdit : public TZeltCSpinEdit {
public:
    using TZeltCSpinEdit::lineEdit;
    // Raised by the Beep override. Tests compare it after refused keys, clamping on Enter and
    // clicks on a read-only field.
    int beeps = 0;

    // Sets the text and caret straight in the line edit, with no key events. The caret position is
    // what the step tests rely on.
    void SetText(const QString &text, int caret) {
        lineEdit()->setText(text);
        lineEdit()->setCursorPosition(caret);
    }
    // Puts the caret after the last character. The tests treat that position as stepping by the
    // design step.
    void SetText(const QString &text) { SetText(text, static_cast<int>(text.size())); }
    QString Text() const { return lineEdit()->text(); }
    // Finds the arrow's rectangle through the current style, so the click lands on the arrow
    // whatever the style draws. This only works on a shown, laid-out widget, as in the
    // arrow-button test.
    void ClickArrow(QStyle::SubControl arrow) {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        const QRect area = style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, this);
        QTest::mouseClick(this, Qt::LeftButton, {}, area.center());
    }
    // Sends a FocusOut straight to the widget, so leaving the field needs no second widget and no
    // window focus.
    void LeaveField() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(this, &out);
    }

protected:
    void Beep() override { ++beeps; }
};

// Reads with '.' as the decimal point, whatever the locale. If nothing parses, the value stays at
// its initial 0.
double ParseC(const std::string &text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The test expects a design step of 1, and a maximum length of 0 meaning no limit.
TEST(ZeltCSpinEdit, StartsAtZeroWithUnitStepAndNoLengthLimit) {
    SpinEdit edit;
    EXPECT_EQ(edit.Text(), "0");
    EXPECT_EQ(edit.Increment(), 1.0);
    EXPECT_EQ(edit.MaxLength(), 0);
    EXPECT_TRUE(edit.EditorEnabled());
}

// Expected texts from Python: Decimal('%.14e' % x) in fixed notation, trailing zeros dropped. Several
// of these values come out of a 15-digit general format with an exponent.
struct FixedCase {
    double value;
    const char *text;
};

// GetValue must equal the parsed text, so the value is what the text shows. For example,
// 123456789012345678 keeps 15 significant digits as "123456789012346000", and -0.0 shows as "0".
TEST(ZeltCSpinEdit, WritesFixedNotationThatReadsBack) {
    const FixedCase cases[] = {
        {1e-5, "0.00001"},
        {1.5e-7, "0.00000015"},
        {-0.000012345, "-0.000012345"},
        {1e15, "1000000000000000"},
        {1e16, "10000000000000000"},
        {1e20, "100000000000000000000"},
        {1.23456789012345e20, "123456789012345000000"},
        {123456789012345678.0, "123456789012346000"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
        {-2.5, "-2.5"},
        {1e-20, "0.00000000000000000001"},
        {9.99999999999999999, "10"},
        {100, "100"},
        {0.0, "0"},
        {-0.0, "0"},
    };
    SpinEdit edit;
    // Wide limits keep clamping out of the way of every case.
    edit.SetMinValue(-1e30);
    edit.SetMaxValue(1e30);
    for (const FixedCase &c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetValue(c.value);
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(edit.GetValue(), ParseC(c.text));
    }
}

// Only a leading number counts. A comma reads as the point, there is no exponent ("1e5" gives 1),
// leading spaces are skipped, and a second sign ("--5") gives 0.
TEST(ZeltCSpinEdit, ReadsTheLeadingNumberOfTheText) {
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"3,25", 3.25}, {"-1.5xyz", -1.5}, {"abc", 0},  {"", 0},     {"1e5", 1}, {"  7", 7},     {"1.2.3", 1.2},
        {"+4", 4},      {"-", 0},          {".5", 0.5}, {"12.", 12}, {"--5", 0}, {"1,5,7", 1.5},
    };
    SpinEdit edit;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        edit.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.GetValue(), c.value);
    }
}

// Equal limits pin the value. With -3..-1, writing 0 shows -1.
TEST(ZeltCSpinEdit, ClampsOnWriteAndPinsEqualLimits) {
    const struct {
        double min, max, written, shown;
    } cases[] = {
        {0, 10, 12, 10}, {0, 10, -1, 0}, {0, 10, 3.5, 3.5}, {5, 5, 3, 5},
        {5, 5, 100, 5},  {0, 0, 42, 0},  {-3, -1, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " <- " << c.written);
        SpinEdit edit;
        edit.SetMinValue(c.min);
        edit.SetMaxValue(c.max);
        edit.SetValue(c.written);
        EXPECT_EQ(edit.GetValue(), c.shown);
    }
}

// Each path that could move a pinned value is tried: clicks both ways and typed text committed by
// leaving the field.
TEST(ZeltCSpinEdit, PinnedValueSurvivesClicksAndLeavingTheField) {
    SpinEdit edit;
    edit.SetMinValue(5);
    edit.SetMaxValue(5);
    edit.SetValue(1);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "5");
    edit.DownClick();
    EXPECT_EQ(edit.Text(), "5");
    edit.SetText("7");
    edit.LeaveField();
    EXPECT_EQ(edit.Text(), "5");
}

// Typing beyond the maximum is read back unclamped (12 with a maximum of 10). The clamp happens
// only on focus-out.
TEST(ZeltCSpinEdit, ReadingDoesNotClampButLeavingTheFieldDoes) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(10);
    edit.SetText(QString());
    QTest::keyClicks(&edit, "12");
    EXPECT_EQ(edit.Text(), "12");
    EXPECT_EQ(edit.GetValue(), 12);
    edit.LeaveField();
    EXPECT_EQ(edit.Text(), "10");
}

// Enter clamps "12,5" to "10" with one beep. An in-range "7,50" is only rewritten, with '.' and no
// trailing zero.
TEST(ZeltCSpinEdit, EnterClampsNormalisesAndBeeps) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(10);
    edit.SetText(QString());
    QTest::keyClicks(&edit, "12,5");
    EXPECT_EQ(edit.Text(), "12,5");
    EXPECT_EQ(edit.beeps, 0);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.Text(), "10");
    EXPECT_EQ(edit.beeps, 1);

    edit.SetText("7,50");
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.Text(), "7.5");
}

// Step chosen by the caret: 10^e so that the digit right of the caret changes.
TEST(ZeltCSpinEdit, StepFollowsTheDigitRightOfTheCaret) {
    // In "12.345" with the caret at 4, the character to its right is '4', the hundredths digit, so
    // the step is 0.01. With the caret at 1 it is '2', so the step is 1. At the end the design
    // step set by SetIncrement(7) applies.
    const struct {
        const char *text;
        int caret;
        double step;
    } cases[] = {
        {"12.345", 4, 0.01}, {"12.345", 1, 1},   {"12.345", 2, 0.1}, {"12.345", 3, 0.1},
        {"12345", 2, 100},   {"12345", 4, 1},    {"3,25", 2, 0.1},   {"-12", 1, 10},
        {".5", 1, 1},        {"12.345", 6, 7.0}, // at the end: the design step
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " caret " << c.caret);
        SpinEdit edit;
        edit.SetIncrement(7);
        edit.SetText(QString::fromLatin1(c.text), c.caret);
        // GetValue is where the step is taken from the caret, so it must come before reading
        // Increment.
        edit.GetValue();
        EXPECT_DOUBLE_EQ(edit.Increment(), c.step);
    }
}

// Caret 0 has no digit rule of its own, so the 0.01 chosen earlier stays.
TEST(ZeltCSpinEdit, CaretAtTheStartKeepsTheStep) {
    SpinEdit edit;
    edit.SetText("12.345", 4);
    edit.GetValue();
    edit.lineEdit()->setCursorPosition(0);
    edit.GetValue();
    EXPECT_DOUBLE_EQ(edit.Increment(), 0.01);
}

// Caret at 4 gives steps of 0.01: 12.345, 12.355, 12.365, then three downs to 12.335. At the end
// the default design step of 1 gives 13.335.
TEST(ZeltCSpinEdit, ClicksStepByTheCaretDigitUntilTheCaretGoesToTheEnd) {
    SpinEdit edit;
    edit.SetMinValue(-100);
    edit.SetMaxValue(100);
    edit.SetText("12.345", 4);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "12.355");
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "12.365");
    edit.DownClick();
    edit.DownClick();
    edit.DownClick();
    EXPECT_EQ(edit.Text(), "12.335");

    edit.lineEdit()->end(false);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "13.335");
}

// SetText leaves the caret at the end, so Up steps by 1 from 5 to 6. The caret is put back at the
// end before the two Downs (6, 5, 4).
TEST(ZeltCSpinEdit, CursorKeysStepOnce) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(10);
    edit.SetText("5");
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Text(), "6");
    edit.lineEdit()->end(false);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Text(), "4");
}

// The 0.01 taken from the caret becomes the design step once a limit is written, so the caret at
// the end still steps by 0.01.
TEST(ZeltCSpinEdit, WritingALimitMakesTheCaretStepTheDesignStep) {
    SpinEdit edit;
    edit.SetText("12.345", 4);
    edit.GetValue();
    edit.SetMinValue(-100);
    edit.lineEdit()->end(false);
    edit.GetValue();
    EXPECT_DOUBLE_EQ(edit.Increment(), 0.01);
}

// A step set by SetIncrement replaces the caret's one: with the caret at the end, 10 goes to 15.
TEST(ZeltCSpinEdit, AStepWrittenByTheProgramIsTheDesignStep) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(100);
    edit.SetText("10");
    edit.GetValue();
    edit.SetIncrement(5);
    edit.lineEdit()->end(false);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "15");
    EXPECT_EQ(edit.Increment(), 5.0);
}

// With "1234" at the limit of 4, '5' and '-' are refused with a beep each, while '.' and backspace
// are taken without one. The key events afterwards show the same rule in the field.
TEST(ZeltCSpinEdit, LengthLimitRefusesDigitsButNotPointOrBackspace) {
    SpinEdit edit;
    edit.SetMaxLength(4);
    edit.SetText("1234");
    EXPECT_FALSE(edit.KeyPress(u'5'));
    EXPECT_EQ(edit.beeps, 1);
    EXPECT_FALSE(edit.KeyPress(u'-'));
    EXPECT_TRUE(edit.KeyPress(u'.'));
    EXPECT_TRUE(edit.KeyPress(u'\b'));
    EXPECT_EQ(edit.beeps, 2);

    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.Text(), "1234");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "123");
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.Text(), "1235");
}

// The three beeps are for 'a', ' ' and 'x'. The comma stays, as a point.
TEST(ZeltCSpinEdit, OnlyNumberCharactersAreTyped) {
    SpinEdit edit;
    edit.SetMinValue(-100);
    edit.SetMaxValue(100);
    edit.SetText(QString());
    QTest::keyClicks(&edit, "-1a2 ,5x");
    EXPECT_EQ(edit.Text(), "-12,5");
    EXPECT_EQ(edit.beeps, 3);
}

// KeyPress refuses every character. Typing, deleting and pasting leave "5". UpClick and stepDown
// still step.
TEST(ZeltCSpinEdit, DisabledEditorRefusesEveryKeyButTheButtonsWork) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(100);
    edit.SetValue(5);
    edit.SetEditorEnabled(false);
    edit.lineEdit()->end(false);
    for (QChar key : {u'7', u'.', u',', u'\b', u'-'})
        EXPECT_FALSE(edit.KeyPress(key)) << QString(key).toStdString();

    QTest::keyClicks(&edit, "7.");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Text(), "5");

    edit.lineEdit()->end(false);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "6");
    edit.stepDown();
    EXPECT_EQ(edit.Text(), "5");
}

TEST(ZeltCSpinEdit, ArrowButtonsStepAndOnlyBeepWhenReadOnly) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(100);
    edit.resize(120, 30);
    edit.show();
    // ClickArrow needs real geometry, so the widget must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetValue(5);
    edit.lineEdit()->end(false);
    edit.ClickArrow(QStyle::SC_SpinBoxUp);
    EXPECT_EQ(edit.Text(), "6");
    edit.lineEdit()->end(false);
    edit.ClickArrow(QStyle::SC_SpinBoxDown);
    edit.lineEdit()->end(false);
    edit.ClickArrow(QStyle::SC_SpinBoxDown);
    EXPECT_EQ(edit.Text(), "4");
    EXPECT_EQ(edit.beeps, 0);

    // On a read-only field each of the two arrow clicks and the UpClick beeps once (3 in all) and
    // the text stays "4".
    edit.setReadOnly(true);
    edit.ClickArrow(QStyle::SC_SpinBoxUp);
    edit.ClickArrow(QStyle::SC_SpinBoxDown);
    edit.UpClick();
    EXPECT_EQ(edit.Text(), "4");
    EXPECT_EQ(edit.beeps, 3);
}

// Both a written value and a typed key raise Change: 12 becomes 123 with one Change per source.
TEST(ZeltCSpinEdit, ChangeIsRaisedByWrittenValuesAndTyping) {
    SpinEdit edit;
    edit.SetMinValue(0);
    edit.SetMaxValue(100);
    QSignalSpy change(&edit, &TZeltCSpinEdit::Change);
    edit.SetValue(12);
    EXPECT_EQ(change.count(), 1);
    edit.lineEdit()->end(false);
    QTest::keyClick(&edit, Qt::Key_3);
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(edit.GetValue(), 123);
}

// A text the user types is on its way until Enter or leaving the field makes it the value: Typing holds
// from the first key until then (also through the Change of its normalising), and Typed is told once. A
// written or stepped value is no typing, and leaving a field nobody typed in tells nothing.
TEST(ZeltCSpinEdit, TypedTextBecomesTheValueOnEnterOrLeavingAndIsToldOnce) {
    enum class Edit { Type, Write, Step };
    enum class End { Enter, Leave };
    const struct {
        Edit edit;
        End end;
        const char *text; // the field's text once the value is taken
        int typed;        // Typed signals
    } cases[] = {
        {Edit::Type, End::Enter, "10", 1},  {Edit::Type, End::Leave, "10", 1},
        {Edit::Write, End::Enter, "3", 0},  {Edit::Write, End::Leave, "3", 0},
        {Edit::Step, End::Enter, "1.5", 0}, {Edit::Step, End::Leave, "1.5", 0},
    };
    for (const auto &c : cases) {
        const std::string name = std::to_string(int(c.edit)) + "/" + std::to_string(int(c.end));
        SpinEdit edit;
        edit.SetMinValue(0);
        edit.SetMaxValue(10);
        // 0.5 is in range, so the Step case can go up by 1 to 1.5 without clamping.
        edit.SetValue(0.5);
        QStringList typingAtChange;
        // Records at each Change whether Typing held. Typing "12" gives three Changes, one per key
        // and one for the clamp to 10, and all three must read "typing".
        QObject::connect(&edit, &TZeltCSpinEdit::Change, &edit,
                         [&] { typingAtChange << (edit.Typing() ? QStringLiteral("typing") : QStringLiteral("value")); });
        QSignalSpy typed(&edit, &TZeltCSpinEdit::Typed);
        switch (c.edit) {
        case Edit::Type:
            // Selecting everything makes the typed "12" replace the 0.5 rather than join it.
            edit.lineEdit()->selectAll();
            QTest::keyClicks(&edit, "12");
            EXPECT_TRUE(edit.Typing()) << name;
            break;
        case Edit::Write:
            edit.SetValue(3);
            break;
        case Edit::Step:
            QTest::keyClick(&edit, Qt::Key_Up);
            break;
        }
        EXPECT_EQ(typed.count(), 0) << name;
        if (c.end == End::Enter)
            QTest::keyClick(&edit, Qt::Key_Return);
        else
            edit.LeaveField();
        EXPECT_EQ(edit.Text(), c.text) << name;
        EXPECT_EQ(typed.count(), c.typed) << name;
        EXPECT_FALSE(edit.Typing()) << name;
        // Every Change while keys made the text, the clamping's too, belongs to the typing.
        EXPECT_EQ(typingAtChange, c.edit == Edit::Type ? QStringList(3, QStringLiteral("typing"))
                                                       : QStringList{QStringLiteral("value")})
            << name << ": " << typingAtChange.join(' ').toStdString();
    }
}

// CMEnter selects the whole text only while AutoSelect is on.
TEST(ZeltCSpinEdit, EnteringTheFieldSelectsTheTextUnlessTheMouseIsDown) {
    SpinEdit edit;
    edit.SetText("12.5");
    edit.CMEnter();
    EXPECT_EQ(edit.lineEdit()->selectedText(), "12.5");

    edit.lineEdit()->deselect();
    edit.SetAutoSelect(false);
    edit.CMEnter();
    EXPECT_FALSE(edit.lineEdit()->hasSelectedText());
}

// A paste takes only what keys could type: a text with other characters is refused whole, told naming
// them, rather than read as its numeric beginning or as 0; with the editor off nothing goes in, as for keys.
TEST(ZeltCSpinEdit, APasteTakesOnlyWhatKeysCouldType) {
    // given is put on the clipboard, kept is the field's text after the paste, and told is the
    // single message expected, or empty for no message.
    struct Paste {
        const char *name;
        QString given;
        bool editor;
        int maxLength;
        QString kept;
        QString told;
    };
    // The refusal message ends every told text.
    const QString refused = QStringLiteral("\nВставка не принята: вставьте число.");
    const Paste pastes[] = {
        {"a number", QStringLiteral("-12,5"), true, 0, QStringLiteral("-12,57"), {}},
        {"a number with its unit", QStringLiteral("1.5 кГц"), true, 0, QStringLiteral("7"),
         QStringLiteral("Символы \"U+0020 к Г ц\" в число не входят.") + refused},
        {"letters", QStringLiteral("abc"), true, 0, QStringLiteral("7"),
         QStringLiteral("Символы \"a b c\" в число не входят.") + refused},
        {"beyond the length", QStringLiteral("1234"), true, 4, QStringLiteral("7"),
         QStringLiteral("В поле не более 4 символов.") + refused},
        {"the editor off", QStringLiteral("12"), false, 0, QStringLiteral("7"), {}},
    };
    for (const Paste &p : pastes) {
        QStringList boxes;
        // Records each message text and answers IdOk, so no box waits for a user.
        SetMessageBoxHandler([&boxes](const MessageRequest &r) {
            boxes << r.text;
            return int(IdOk);
        });
        // Each paste is tried by Ctrl+V and by the context menu, on a fresh field each time.
        for (const bool byMenu : {false, true}) {
            boxes.clear();
            SpinEdit edit;
            edit.SetMaxLength(p.maxLength);
            edit.SetEditorEnabled(p.editor);
            // With the caret at 0, an accepted paste of "-12,5" goes in before the "7", giving
            // "-12,57". The "1234" case with a limit of 4 would make 5 characters, so it is
            // refused.
            edit.SetText(QStringLiteral("7"), 0);
            QGuiApplication::clipboard()->setText(p.given);
            if (byMenu) {
                // The field's own menu, its paste chosen as the user chooses it.
                QTimer::singleShot(0, &edit, [] {
                    // The context menu runs its own event loop, so this zero-delay timer fires
                    // inside it. It then picks the action whose text contains "Paste" and closes
                    // the menu so the send below returns.
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    ASSERT_NE(menu, nullptr);
                    for (QAction *action : menu->actions())
                        if (action->text().contains(QStringLiteral("Paste")))
                            action->trigger();
                    menu->close();
                });
                // Sending the event opens the line edit's own context menu at (2, 2).
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(&edit, &event);
            } else {
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(edit.Text(), p.kept) << p.name << (byMenu ? " by the menu" : " by the keys");
            EXPECT_EQ(boxes, p.told.isEmpty() ? QStringList() : QStringList{p.told}) << p.name;
        }
        // Resets the handler, since boxes belongs to this case and ends with it.
        SetMessageBoxHandler({});
    }
}

} // namespace
