/*
 * Tests of the service window and the text-message window of the main window. The TechCommands
 * cases check the command tables, the text forms of their codes and the parsing of a typed code,
 * with no window at all. The MainWindowTest cases open the service window without an instrument
 * and follow the chosen technological port across a restart, using pseudo-terminals as COM ports.
 * The TextWindowTest cases send and receive texts, refuse texts that are too long or have
 * characters the link cannot carry, keep the list's height and follow the popup menu; each test's
 * TearDown drops the remote and text messages so the next one starts empty.
 */
#include "MainFixture.h"
#include "support/PackedValue.h"
#include "support/Screenshot.h"

#include "platform/IniFile.h"
#include "platform/SerialPort.h"
#include "settings/remote/RemoteExchange.h"
#include "shell/Form_techno.h"
#include "shell/Form_textmsg.h"
#include "shell/TechCommands.h"
#include "shell/WindowRegistries.h"
#include "state/DeviceSettingsWrite.h"
#include "state/RemoteMessage.h"
#include "state/TextMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <fcntl.h>
#include <map>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A linear search by exact name that returns a pointer into the table, or null when no entry
// matches; the callers dereference it directly, so every name they pass must be in the table.
const TechCommand *FindCommand(std::span<const TechCommand> table, const char *name) {
    for (const TechCommand &command : table)
        if (QLatin1String(command.Name) == QLatin1String(name))
            return &command;
    return nullptr;
}

TEST(TechCommands, ListsAndCodes) {
    EXPECT_EQ(XilinxCommands().size(), 49u);
    EXPECT_EQ(RelayCommands().size(), 53u);
    EXPECT_EQ(BcCommands().size(), 20u);
    // Both tables start with the same placeholder entry, trailing space included; the BC table
    // starts with it too.
    for (auto table : {XilinxCommands(), RelayCommands()})
        EXPECT_STREQ(table[0].Name, "Резервная ");
    EXPECT_STREQ(BcCommands()[0].Name, "Резервная ");
    // Codes print as hex with a 0x prefix and at least two digits: 0 gives "0x00", while 0x1F6
    // keeps its three. BcMaskText pads nothing, so 0x4 gives "0x4".
    EXPECT_EQ(TechCodeText(FindCommand(XilinxCommands(), "Active_Reset_Soft")->Code), "0xFFFFFFF9");
    EXPECT_EQ(TechCodeText(FindCommand(XilinxCommands(), "Passive_Reset_Soft")->Code), "0xFFFFFFFA");
    EXPECT_EQ(TechCodeText(FindCommand(XilinxCommands(), "Sync_Negative_Edge")->Code), "0x1F6");
    EXPECT_EQ(TechCodeText(FindCommand(XilinxCommands(), "DecInterp0")->Code), "0x00");
    EXPECT_EQ(BcMaskText(0x4), "0x4");
    EXPECT_EQ(BcMaskText(0x80), "0x80");
}

// Every impedance relay switches on with the code one above its off code, the 600 Ohm meter load too.
TEST(TechCommands, ImpedanceRelaysSwitchOnOneAboveOff) {
    // The std::map orders the names, so every _Off name is checked against its _On partner
    // regardless of the table's order.
    std::map<std::string, int> codes;
    for (const TechCommand &command : RelayCommands())
        codes[command.Name] = command.Code;
    int pairs = 0;
    for (const auto &[name, code] : codes) {
        // rfind(prefix, 0) == 0 is a prefix test, so only the ZMeter_ and ZGen_ relays count.
        const bool impedance = name.rfind("ZMeter_", 0) == 0 || name.rfind("ZGen_", 0) == 0;
        if (!impedance || !name.ends_with("_Off"))
            continue;
        // Dropping the four characters of "_Off" and adding "_On" turns, for example,
        // ZMeter_600_Off into ZMeter_600_On.
        const std::string on = name.substr(0, name.size() - 4) + "_On";
        ASSERT_TRUE(codes.count(on)) << on;
        EXPECT_EQ(codes[on], code + 1) << on;
        ++pairs;
    }
    EXPECT_EQ(pairs, 9);
    EXPECT_EQ(codes["ZMeter_600_On"], 0x1B);
}

TEST(TechCommands, TypedCodes) {
    // Each case is a typed text, the largest code allowed and the expected code, or none when
    // refused. Hex is taken with or without 0x, in either case and with outer spaces. Empty input,
    // a bare prefix, non-hex characters, an inner space, a sign, a value above the limit ("100"
    // against 0xFF) and one past 32 bits are all refused.
    const struct {
        const char *text;
        uint32_t largest;
        std::optional<uint32_t> code;
    } cases[] = {
        {"1F6", 0xFFFF, 0x1F6}, {"0x1f6", 0xFFFF, 0x1F6}, {" FF ", 0xFFFF, 0xFF},    {"FFFF", 0xFFFF, 0xFFFF},
        {"0", 0xFF, 0},         {"", 0xFFFF, {}},         {"0x", 0xFFFF, {}},        {"G1", 0xFFFF, {}},
        {"12G", 0xFFFF, {}},    {"1 2", 0xFFFF, {}},      {"-1", 0xFFFF, {}},        {"+1", 0xFFFF, {}},
        {"10000", 0xFFFF, {}},  {"100", 0xFF, {}},        {"FFFFFFFFF", 0xFFFF, {}}, {"ф", 0xFFFF, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTechCode(QString::fromUtf8(c.text), c.largest), c.code);
    }
}

// Without a connection nothing of the service window can be used; the edits show the chosen code.
TEST_F(MainWindowTest, ServiceWindowWithoutInstrument) {
    TMainForm &form = Start();
    form.TlB_TechClick();
    auto *tech = qobject_cast<TForm_Tech *>(Form_Tech.data());
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(tech->windowTitle(), "Технологическая форма");
    for (QWidget *control : std::initializer_list<QWidget *>{tech->CB_Xilinx, tech->Edit_Xilinx, tech->BitBtn_Xilinx,
                                                             tech->CB_Relay, tech->Edit_Relay, tech->BitBtn_Relay,
                                                             tech->CB_I2C_BC, tech->Edit_I2C_BC, tech->BitBtn_I2C_BC})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // No command is chosen when the window opens, so the edits start empty.
    EXPECT_EQ(tech->CB_Xilinx->currentIndex(), -1);

    // The pointer difference gives the command's place in the table, which is its index in the
    // combo box, since the box lists the table in order.
    tech->CB_Xilinx->setCurrentIndex(int(FindCommand(XilinxCommands(), "Active_Reset_Soft") - XilinxCommands().data()));
    EXPECT_EQ(tech->Edit_Xilinx->text(), "0xFFFFFFF9");
    EXPECT_TRUE(tech->Edit_Xilinx->isReadOnly());
    // Index 0 is the placeholder entry: it has no code, so the edit is cleared and left writable
    // for a typed code.
    tech->CB_Xilinx->setCurrentIndex(0);
    EXPECT_EQ(tech->Edit_Xilinx->text(), "");
    EXPECT_FALSE(tech->Edit_Xilinx->isReadOnly());
    // Item 8 of the BC list carries the mask 0x4.
    tech->CB_I2C_BC->setCurrentIndex(8);
    EXPECT_EQ(tech->Edit_I2C_BC->text(), "0x4");
    // The handlers do nothing without a link.
    tech->BitBtn_Xilinx->click();
    tech->BitBtn_I2C_BCClick();
    EXPECT_TRUE(messages.empty());
    SaveScreenshot(*tech, QStringLiteral("service-window"));
    tech->close();
    // Closing deletes the window later; delivering the deferred deletes lets Form_Tech become
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_Tech.isNull());
}

// A pseudo-terminal standing in for a COM port; the other ports of the table lead nowhere.
struct TerminalPorts {
    // Every port from 1 to MaxComPort is first pointed at a device that does not exist. Only after
    // the master opens, is granted and is unlocked does `port` get the slave's name; otherwise
    // master stays -1, which the tests assert against.
    explicit TerminalPorts(int port) {
        for (int n = 1; n <= MaxComPort; ++n)
            SetComPortDevice(n, QStringLiteral("/nonexistent/tty"));
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            SetComPortDevice(port, QString::fromLocal8Bit(::ptsname(master)));
    }
    // The port names are cleared so that no later test sees these devices.
    ~TerminalPorts() {
        for (int n = 1; n <= MaxComPort; ++n)
            SetComPortDevice(n, QString());
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
};

// The technological port chosen in the window is the main window's TechPort, kept in R9.ini; reopening
// the window selects it again, and a port that no longer opens leaves the list without a choice.
TEST_F(MainWindowTest, TechnologicalPortPersists) {
    // Held by pointer so the ports can be torn down in the middle of the test, before another set
    // is made.
    auto ports = std::make_unique<TerminalPorts>(3);
    ASSERT_GE(ports->master, 0);
    TMainForm &form = Start();
    form.show();
    // TechPort -1 is no choice, so the list opens without a selection.
    form.TechPort = -1;
    form.TlB_TechClick();
    auto *tech = qobject_cast<TForm_Tech *>(Form_Tech.data());
    ASSERT_NE(tech, nullptr);
    // Port 3 is the only one that opens, so it is the only item in the list.
    ASSERT_EQ(tech->CB_Port->count(), 1);
    EXPECT_EQ(tech->CB_Port->itemText(0), "Порт:3");
    EXPECT_EQ(tech->CB_Port->currentIndex(), -1);
    tech->CB_Port->setCurrentIndex(0);
    tech->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.TechPort, 3);

    form.TlB_TechClick();
    tech = qobject_cast<TForm_Tech *>(Form_Tech.data());
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(tech->CB_Port->currentText(), "Порт:3");
    tech->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The window is closed and destroyed, so the next Start reads TechPort back from the ini file.
    ASSERT_TRUE(form.close());
    window.reset();
    TMainForm &again = Start();
    again.show();
    EXPECT_EQ(again.TechPort, 3);
    // Port 3 now leads nowhere and only port 5 opens: the stored 3 matches no item and the list
    // shows no choice.
    ports.reset();
    TerminalPorts none(5);
    again.TlB_TechClick();
    tech = qobject_cast<TForm_Tech *>(Form_Tech.data());
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(tech->CB_Port->currentIndex(), -1);
    tech->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TextWindowTest : MainWindowTest {
    void TearDown() override {
        DropRemoteMessages();
        ClearTextMessages();
        MainWindowTest::TearDown();
    }
    TForm_Txt *Open(TMainForm &form) {
        form.ShowTextMessageWindow();
        return qobject_cast<TForm_Txt *>(Form_Txt.data());
    }
};

TEST_F(TextWindowTest, SendListsTheMessageAndHandsItToTheLink) {
    TMainForm &form = Start();
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(WindowTag(text), 105);
    EXPECT_FALSE(text->Btn_Send->isEnabled());
    // With ConnectState 2, ShowIncomingMessage refreshes the Send button, which is enabled from
    // then on.
    WritableDeviceSettings().ConnectState = 2;
    text->ShowIncomingMessage();
    EXPECT_TRUE(text->Btn_Send->isEnabled());

    // Sending an empty edit lists nothing and leaves Mode at 0.
    WritableDeviceSettings().Mode = 0;
    text->Btn_SendClick();
    EXPECT_EQ(text->RE_Get->toPlainText(), "");
    EXPECT_EQ(ValueOf(DeviceSettings->Mode), 0);

    text->RE_Send->setPlainText(QStringLiteral("a\nb"));
    text->Btn_SendClick();
    EXPECT_EQ(OutgoingTextMessage, "a\nb");
    const QString listed = text->RE_Get->toPlainText();
    // Each listed message is a header line, made of a space, the hh:mm time and ">>R-9:", followed
    // by the text itself.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \\d\\d:\\d\\d >>R-9:\na\nb$")).match(listed).hasMatch())
        << listed.toStdString();
    EXPECT_TRUE(text->RE_Send->toPlainText().isEmpty());
    // The message waits for the link in the outgoing buffer.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(RemoteMessage.Message), RemoteMessage.Size),
              QByteArray("\x00\x00\xF0\x03\x00\x00\x00"
                         "a\nb",
                         10));
    // A send sets bit 0x200 of Mode, and the buffer above holds seven bytes ahead of the three
    // text bytes, ten bytes in all.
    EXPECT_TRUE(DeviceSettings->Mode & 0x200);
    // Moving one character in makes charFormat read the format of the header's first character.
    QTextCursor header(text->RE_Get->document());
    header.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(header.charFormat().foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(header.charFormat().fontWeight(), QFont::Bold);
}

// A received text is listed once, under a blue header.
TEST_F(TextWindowTest, IncomingTextShowsOnce) {
    TMainForm &form = Start();
    // The text arrives before the window opens: opening lists it and clears IncomingTextMessage,
    // so a second ShowIncomingMessage adds nothing.
    IncomingTextMessage = QStringLiteral("привет");
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    const QString listed = text->RE_Get->toPlainText();
    EXPECT_TRUE(listed.endsWith(QStringLiteral(">>Удаленный R-9:\nпривет"))) << listed.toStdString();
    EXPECT_TRUE(IncomingTextMessage.isEmpty());
    text->ShowIncomingMessage();
    EXPECT_EQ(text->RE_Get->toPlainText(), listed);
    QTextCursor header(text->RE_Get->document());
    header.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(header.charFormat().foreground().color(), QColor(0, 0, 255));
    SaveScreenshot(*text, QStringLiteral("text-window"));
}

// A message the link cannot carry is refused with the size message and stays in the edit.
TEST_F(TextWindowTest, TooLongMessageStaysInTheEdit) {
    TMainForm &form = Start();
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    // One character past the largest text that fits is refused with a box, and the edit keeps the
    // text.
    const QString longText(31994, QLatin1Char('x'));
    text->RE_Send->setPlainText(longText);
    WritableDeviceSettings().Mode = 0;
    text->Btn_SendClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Длина сообщения слишком велика!\nДлина Вашего сообщения равна 31.252 Кб.\n"
                                "Максимальный размер сообщения равен 31.250 Кб.");
    EXPECT_EQ(text->RE_Send->toPlainText(), longText);
    EXPECT_TRUE(text->RE_Get->toPlainText().isEmpty());
    EXPECT_EQ(DeviceSettings->Mode & 0x200, 0);
    // Exactly 16000 words go out.
    text->RE_Send->setPlainText(QString(31993, QLatin1Char('x')));
    // 31993 characters plus the seven bytes that come before the text, as in the three-character
    // message of ten bytes, make 32000 bytes.
    text->Btn_SendClick();
    EXPECT_EQ(RemoteMessage.Size, 32000);
}

// A message with characters the link's code page lacks is refused with one box naming them, and stays in the
// edit as typed; nothing goes to the link.
TEST_F(TextWindowTest, AMessageWithCharactersTheLinkLacksStaysInTheEdit) {
    TMainForm &form = Start();
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    WritableDeviceSettings().ConnectState = 2;
    text->ShowIncomingMessage();
    WritableDeviceSettings().Mode = 0;
    // The text holds "≥" twice and an emoji outside the BMP; the box names each such character
    // once, in the order typed.
    const QString typed = QStringLiteral("Уровень ≥ 5 дБ ≥ 3 \U0001F600");
    text->RE_Send->setFocus();
    // Going through toUcs4 sends the emoji, which is a surrogate pair in QString, as one key
    // event.
    for (const char32_t c : typed.toUcs4())
        QTest::sendKeyEvent(QTest::Click, text->RE_Send, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    ASSERT_EQ(text->RE_Send->toPlainText(), typed);
    QTest::mouseClick(text->Btn_Send, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Символы \"≥\U0001F600\" не передаются")))
        << messages[0].text.toStdString();
    EXPECT_EQ(text->RE_Send->toPlainText(), typed);
    EXPECT_TRUE(text->RE_Get->toPlainText().isEmpty());
    EXPECT_EQ(DeviceSettings->Mode & 0x200, 0);
    EXPECT_TRUE(OutgoingTextMessage.isEmpty());
}

// The window keeps the height of its list in R9.ini, in the section of its caption.
TEST_F(TextWindowTest, ListHeightIsKept) {
    TMainForm &form = Start();
    form.show();
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    // The list gets 90 pixels at the top of the splitter, and the send edit gets the rest.
    text->Splitter1->setSizes({90, text->Splitter1->height() - 90});
    QCoreApplication::processEvents();
    ASSERT_EQ(text->RE_Get->height(), 90);
    // Closing the sub-window is what writes the list's height to the ini file.
    form.SubWindowOf(text)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Form_Txt.isNull());
    TMemIniFile ini(form.IniFileName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Текстовые сообщения"), QStringLiteral("RE_Get_Height"), 0), 90);
    text = Open(form);
    ASSERT_NE(text, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(text->RE_Get->height(), 90);
}

TEST_F(TextWindowTest, PopupMenuFollowsFocusAndSelection) {
    TMainForm &form = Start();
    form.show();
    TForm_Txt *text = Open(form);
    ASSERT_NE(text, nullptr);
    text->RE_Send->setPlainText(QStringLiteral("abc"));
    text->RE_Send->setFocus();
    QApplication::setActiveWindow(&form);
    text->RE_Send->selectAll();
    // Without focus in the send edit, the popup's checks would not hold, so the test is skipped.
    if (QApplication::focusWidget() != text->RE_Send)
        GTEST_SKIP() << "the platform gives no focus";
    // With the whole text of the focused edit selected, N1 and N2 are enabled; N1 takes the text
    // out of the edit and N3 brings it back.
    text->PopupMenu1Popup();
    EXPECT_TRUE(text->N1->isEnabled());
    EXPECT_TRUE(text->N2->isEnabled());
    text->N1Click();
    EXPECT_TRUE(text->RE_Send->toPlainText().isEmpty());
    text->N3Click();
    EXPECT_EQ(text->RE_Send->toPlainText(), "abc");
}

} // namespace
