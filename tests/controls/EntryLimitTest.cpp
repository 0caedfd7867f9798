#include "controls/EntryLimit.h"

#include "platform/MessageService.h"
#include "support/MaskedEntryPastes.h"
#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The boxes the fields show, kept instead of shown, and what the field showed while each stood.
struct Boxes {
    explicit Boxes(std::function<QString()> fieldText = {}) {
        SetMessageBoxHandler([this, fieldText](const MessageRequest &r) {
            texts << r.text;
            if (fieldText)
                shownUnder << fieldText();
            return int(IdOk);
        });
    }
    ~Boxes() { SetMessageBoxHandler({}); }
    QStringList texts;
    QStringList shownUnder;
};

// A one-line and a several-line field, driven alike: the user's keys and pastes go to the widget itself.
class Field {
public:
    virtual ~Field() = default;
    virtual QWidget &Widget() = 0;
    virtual QString Text() const = 0;
    virtual void Show(const QString &text) = 0;
    // Caret at `from`, with the characters up to `to` selected.
    virtual void Select(int from, int to) = 0;
    virtual int Caret() const = 0;

    void Type(const QString &text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, &Widget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void Paste(const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&Widget(), Qt::Key_V, Qt::ControlModifier);
    }
};

class LineField : public Field {
public:
    explicit LineField(const EntryLimit &limit) { LimitEntry(edit_, limit); }
    QWidget &Widget() override { return edit_; }
    QString Text() const override { return edit_.text(); }
    void Show(const QString &text) override { SetEntryText(edit_, text); }
    void Select(int from, int to) override { edit_.setSelection(from, to - from); }
    int Caret() const override { return edit_.cursorPosition(); }

private:
    QLineEdit edit_;
};

class MemoField : public Field {
public:
    explicit MemoField(const EntryLimit &limit) { LimitEntry(edit_, limit); }
    QWidget &Widget() override { return edit_; }
    QString Text() const override { return edit_.toPlainText(); }
    void Show(const QString &text) override { SetEntryText(edit_, text); }
    void Select(int from, int to) override {
        QTextCursor cursor(edit_.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit_.setTextCursor(cursor);
    }
    int Caret() const override { return edit_.textCursor().position(); }

private:
    QPlainTextEdit edit_;
};

EntryLimit TenCharacters() {
    return {QStringLiteral("Поле"), 10, {}, CharactersNotInLine1251, QStringLiteral("в кодировке файла их нет")};
}

std::unique_ptr<Field> MakeField(bool memo, const EntryLimit &limit) {
    if (memo)
        return std::make_unique<MemoField>(limit);
    return std::make_unique<LineField>(limit);
}

class EntryLimitOf : public ::testing::TestWithParam<bool> {};

struct Edit {
    const char *name;
    QString shown;
    int from, to; // the caret and the selection before the edit
    bool paste;   // a paste, else keys
    QString given;
    QString kept;
    QString told; // the one box's text; empty: none
};

// The field keeps what stood in it whole; of a change beyond its room what fits at the caret is kept, told in one
// box for a paste and not at all for a key (a beep); a change holding a character the file cannot keep is
// refused whole, told naming it. The box stands over what the field kept.
TEST_P(EntryLimitOf, AFieldKeepsWhatStoodAndTellsWhatItLeftOut) {
    const QString tooLong = QStringLiteral("from the limit's own length on nothing is kept");
    const std::vector<Edit> edits = {
        {"a key within", QStringLiteral("abc"), 1, 1, false, QStringLiteral("x"), QStringLiteral("axbc"), {}},
        {"a key beyond at the end",
         QStringLiteral("0123456789"),
         10,
         10,
         false,
         QStringLiteral("x"),
         QStringLiteral("0123456789"),
         {}},
        {"a key beyond at the start",
         QStringLiteral("0123456789"),
         0,
         0,
         false,
         QStringLiteral("x"),
         QStringLiteral("0123456789"),
         {}},
        {"keys beyond, one by one",
         QStringLiteral("01234567"),
         4,
         4,
         false,
         QStringLiteral("xyz"),
         QStringLiteral("0123xy4567"),
         {}},
        {"a key over a selection",
         QStringLiteral("0123456789"),
         2,
         5,
         false,
         QStringLiteral("x"),
         QStringLiteral("01x56789"),
         {}},
        {"a paste within", QStringLiteral("ab"), 1, 1, true, QStringLiteral("жжж"), QStringLiteral("aжжжb"), {}},
        {"a paste beyond in the middle", QStringLiteral("ab"), 1, 1, true, QString(20, u'ж'),
         u'a' + QString(8, u'ж') + u'b', QStringLiteral("Поле - не более 10 символов: из вставленных 20 принято 8.")},
        {"a paste beyond over a selection", QStringLiteral("0123456789"), 2, 5, true, QStringLiteral("XXXXXX"),
         QStringLiteral("01XXX56789"), QStringLiteral("Поле - не более 10 символов: из вставленных 6 принято 3.")},
        {"a paste into a full field", QStringLiteral("0123456789"), 10, 10, true, tooLong, QStringLiteral("0123456789"),
         QStringLiteral("Поле - не более 10 символов: из вставленных %1 принято 0.").arg(tooLong.size())},
        {"a paste of a character the file lacks", QStringLiteral("ab"), 1, 1, true, QStringLiteral("Линия ✓ 1"),
         QStringLiteral("ab"),
         QStringLiteral("Поле: символы \"✓\" не сохраняются (в кодировке файла их нет).\nВставка не принята: введите "
                        "текст без них.")},
        {"a paste beyond with characters the file lacks", QStringLiteral("ab"), 1, 1, true,
         QStringLiteral("ł") + QString(20, u'ж') + QStringLiteral("ş😀ł"), QStringLiteral("ab"),
         QStringLiteral("Поле: символы \"ł ş 😀\" не сохраняются (в кодировке файла их нет).\nВставка не принята: "
                        "введите текст без них.")},
        {"a key the file lacks", QStringLiteral("ab"), 2, 2, false, QStringLiteral("ü"), QStringLiteral("ab"),
         QStringLiteral("Поле: символы \"ü\" не сохраняются (в кодировке файла их нет).\nВставка не принята: введите "
                        "текст без них.")},
        {"a tab pasted", QStringLiteral("ab"), 1, 1, true, QStringLiteral("x\ty"), QStringLiteral("ab"),
         QStringLiteral("Поле: символы \"U+0009\" не сохраняются (в кодировке файла их нет).\nВставка не принята: "
                        "введите текст без них.")},
    };
    for (const Edit &e : edits) {
        auto field = MakeField(GetParam(), TenCharacters());
        Boxes boxes([&field] { return field->Text(); });
        field->Show(e.shown);
        field->Select(e.from, e.to);
        if (e.paste)
            field->Paste(e.given);
        else
            field->Type(e.given);
        EXPECT_EQ(field->Text(), e.kept) << e.name;
        EXPECT_EQ(boxes.texts, e.told.isEmpty() ? QStringList() : QStringList{e.told}) << e.name;
        // The box opens once the field shows what it kept, never over the whole paste.
        EXPECT_EQ(boxes.shownUnder, e.told.isEmpty() ? QStringList() : QStringList{e.kept}) << e.name;
    }
}

// A text the program shows (read from a file) may be longer than the room: it shows whole, an edit keeps it whole,
// and typing in it keeps its length at most.
TEST_P(EntryLimitOf, ATextShownLongerThanTheRoomStaysWhole) {
    Boxes boxes;
    auto field = MakeField(GetParam(), TenCharacters());
    const QString read = QString(15, u'д');
    field->Show(read);
    EXPECT_EQ(field->Text(), read);
    field->Select(15, 15);
    field->Type(QStringLiteral("x"));
    EXPECT_EQ(field->Text(), read);
    QTest::keyClick(&field->Widget(), Qt::Key_Backspace);
    field->Type(QStringLiteral("xy"));
    EXPECT_EQ(field->Text(), read.chopped(1) + u'x');
    field->Show(QStringLiteral("abc"));
    field->Select(3, 3);
    field->Paste(QString(20, u'z'));
    EXPECT_EQ(field->Text(), QStringLiteral("abc") + QString(7, u'z'));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Поле - не более 10 символов: из вставленных 20 принято 7.")});
}

// Beside its length, a field may have a room of its own (a page's field where '&' takes five characters): a paste
// keeps the longest beginning that fits it.
TEST_P(EntryLimitOf, APasteKeepsTheLongestBeginningThatFitsTheFieldsOwnRoom) {
    Boxes boxes;
    EntryLimit limit = TenCharacters();
    limit.fits = [](const QString &text) { return text.toHtmlEscaped().size() <= 12; };
    auto field = MakeField(GetParam(), limit);
    field->Paste(QStringLiteral("a&b&c"));
    EXPECT_EQ(field->Text(), QStringLiteral("a&b&"));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Поле - не более 10 символов: из вставленных 5 принято 4.")});
}

INSTANTIATE_TEST_SUITE_P(Fields, EntryLimitOf, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Memo" : "Line"; });

// Characters of every kind, each pasted alone between two others: what windows-1251 holds (the codec of Qt's
// ICU, not the program's own table, says which) stays in a one-line field, anything else (a Latin letter with a
// mark, another script, a symbol, an emoji, a control character) is refused, named in the box.
TEST(EntryLimit, EveryCharacterAFileOfWindows1251HoldsIsKeptAndNoOther) {
    std::vector<char32_t> characters;
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x0001, 0x04ff}, {0x2000, 0x22ff}, {0x2460, 0x24ff}, {0x2700, 0x27bf},
        {0x3040, 0x30ff}, {0x4e00, 0x4e3f}, {0xfb00, 0xfb4f}, {0x1f300, 0x1f6ff},
    };
    for (const auto &[first, last] : ranges)
        for (char32_t c = first; c <= last; ++c)
            characters.push_back(c);
    QStringList wrong;
    QLineEdit edit;
    LimitEntry(edit, {QStringLiteral("Поле"), 100, {}, CharactersNotInLine1251, QStringLiteral("нет")});
    for (const char32_t c : characters) {
        const QString character = QString::fromUcs4(&c, 1);
        QStringEncoder encoder("windows-1251", QStringEncoder::Flag::Stateless);
        const QByteArray bytes = encoder.encode(character);
        // The codec writes '?' for what it lacks; C0 and C1 control characters are no text of a line.
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        const bool holds = !encoder.hasError() && !control && (bytes != "?" || c == u'?');
        Boxes boxes;
        SetEntryText(edit, QStringLiteral("xy"));
        edit.setCursorPosition(1);
        QGuiApplication::clipboard()->setText(u'a' + character + u'b');
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        const bool kept = edit.text() == u'x' + (u'a' + character + u'b') + u'y';
        const bool refused = edit.text() == QStringLiteral("xy") && boxes.texts.size() == 1;
        if (holds ? !kept || !boxes.texts.isEmpty() : !refused)
            wrong << QStringLiteral("U+%1 -> \"%2\" %3").arg(uint(c), 4, 16).arg(edit.text(), boxes.texts.join(u'|'));
    }
    EXPECT_EQ(wrong, QStringList());
}

// A field with an input mask takes a paste or a drop of its format, and refuses, told, one the mask would take only
// in part.
TEST(EntryLimit, AMaskedFieldTakesAPasteOrADropOnlyWhole) {
    QLineEdit edit;
    edit.setInputMask(QStringLiteral("90:00:00;_"));
    LimitMaskedEntry(edit, QStringLiteral("Интервал"), QStringLiteral("чч:мм:сс"));
    ExpectMaskedPastes(edit, QStringLiteral("Интервал"), QStringLiteral("чч:мм:сс"), QStringLiteral("12:34:56"));

    for (const bool whole : {true, false}) {
        Boxes boxes;
        edit.setText(QString());
        QMimeData dragged;
        dragged.setText(whole ? QStringLiteral("01:02:03") : QStringLiteral("01:02:03:04"));
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
        EXPECT_EQ(edit.text(), whole ? QStringLiteral("01:02:03") : QStringLiteral("::")) << whole;
        EXPECT_EQ(boxes.texts.size(), whole ? 0 : 1) << whole;
    }
}

} // namespace
