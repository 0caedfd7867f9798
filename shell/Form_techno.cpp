/*
 * A technical dialog that sends raw commands to the instrument and picks the port used for
 * technical access. It lays out three command groups, each a list of named commands, a hex edit
 * and a run button; choosing a command shows its code, and the first entry lets the user type one.
 * Xilinx and relay commands go out through DspIo as two bytes, board-controller commands through
 * FtSpi as writes to one register, and a raw send marks the settings for recomputation. The port
 * list is rebuilt on every drop-down and its choice is written to the caller's int on change and
 * on close.
 */
#include "shell/Form_techno.h"

#include "controls/FormHelpers.h"
#include "link/Dspio9.h"
#include "link/Ft_spi.h"
#include "link/Library.h"
#include "link/connection/Tr9sendgetcommand.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/StringTable.h"
#include "shell/ListComPorts.h"
#include "shell/TechCommands.h"
#include "state/DeviceSettings.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The register the board-controller commands read and write, and the pause after writes to it.
constexpr int BcRegister = 40;
constexpr uint32_t BcWaitMs = 100;
// Index of the list entry whose code the user types instead of taking it from the table.
constexpr int ReserveEntry = 0;

// A list whose arrow rebuilds it before it drops down.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    // Rebuilding before the base class opens the popup means the popup shows the refreshed items.
    void showPopup() override {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

void Plain(const QString &text) {
    ShowMessage({text, ProgramName, MsgIcon::None, MsgButtons::Ok});
}

// largest is printed in upper-case hex, so 0xFFFF appears as FFFF.
void RefuseCode(const QString &text, uint32_t largest) {
    ShowMessage({QStringLiteral("Значение команды '") + text +
                     QStringLiteral("' не является шестнадцатиричным числом от 0 до ") +
                     QString::number(largest, 16).toUpper() + QStringLiteral("!"),
                 LoadStr(5), MsgIcon::Warning, MsgButtons::Ok});
}

// Besides being read-only, the edit takes the default button colour as background, so a
// non-writable edit looks different from one the user can type in.
void SetEditWritable(QLineEdit *edit, bool writable) {
    edit->setReadOnly(!writable);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, writable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    edit->setPalette(palette);
}

// The width of the command lists: each shows the longest command name whole.
int CommandListWidth() {
    // A throwaway combo holding every name of the three tables; its size hint gives the widest
    // name's width, never below the 170 pixels the layout was drawn for.
    QComboBox probe;
    for (const TechCommand &command : XilinxCommands())
        probe.addItem(QString::fromUtf8(command.Name));
    for (const TechCommand &command : RelayCommands())
        probe.addItem(QString::fromUtf8(command.Name));
    for (const BcCommand &command : BcCommands())
        probe.addItem(QString::fromUtf8(command.Name));
    return std::max(170, probe.minimumSizeHint().width());
}

// The window's heights are laid out for edits and lists 24 pixels high; a font whose lines need more makes
// every height and every row's place grow by as much.
int Tall(int pixels) {
    // Computed once, on the first call, from default line edit and combo heights; it never drops
    // below 1, so small fonts keep the drawn layout. Example: a needed height of 30 gives 1.25,
    // and Tall(58) gives ceil(72.5) = 73.
    static const double scale = [] {
        const int needed = std::max(QLineEdit().sizeHint().height(), QComboBox().sizeHint().height());
        return std::max(1.0, needed / 24.0);
    }();
    return int(std::ceil(pixels * scale));
}

// One group of commands: its list `listWidth` wide, the edit with the label "Hex" and the button, named
// after the group's suffix ("GroupBox_Xilinx", "CB_Xilinx", "Edit_Xilinx", "BitBtn_Xilinx").
void BuildCommandGroup(QWidget *owner, const QString &suffix, const QString &button, int top, int listWidth,
                       QGroupBox *&group, QComboBox *&list, QLineEdit *&edit, QPushButton *&run) {
    // A list wider than 170 pushes the label, edit and button right and widens the group by as
    // much; only vertical values go through Tall.
    const int shift = listWidth - 170;
    group = new QGroupBox(QStringLiteral("Команды ") + button, owner);
    group->setObjectName(QStringLiteral("GroupBox_") + suffix);
    group->setGeometry(8, Tall(top), 380 + shift, Tall(58));
    list = new QComboBox(group);
    list->setObjectName(QStringLiteral("CB_") + suffix);
    list->setGeometry(8, Tall(24), listWidth, Tall(24));
    list->setToolTip(QStringLiteral("Обозначение команды"));
    auto *hex = new QLabel(QStringLiteral("Hex"), group);
    hex->setGeometry(186 + shift, Tall(28), 24, Tall(16));
    edit = new QLineEdit(group);
    edit->setObjectName(QStringLiteral("Edit_") + suffix);
    edit->setGeometry(212 + shift, Tall(24), 76, Tall(24));
    edit->setToolTip(QStringLiteral("Значение команды в\nшестнадцатиричной форме"));
    run = new QPushButton(button, group);
    run->setObjectName(QStringLiteral("BitBtn_") + suffix);
    run->setGeometry(296 + shift, Tall(22), 76, Tall(28));
    run->setToolTip(QStringLiteral("Выполнить текущую команду ") + button);
}

} // namespace

TForm_Tech::TForm_Tech(int *techPort, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      techPort_(techPort) {
    setObjectName(QStringLiteral("Form_Tech"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Технологическая форма"));
    const int listWidth = CommandListWidth();
    // The width grows with the list just as each group does: a 210-pixel list gives 436.
    setFixedSize(396 + listWidth - 170, Tall(266));

    auto *portLabel = new QLabel(QStringLiteral("Технологический порт:"), this);
    portLabel->setGeometry(8, Tall(10), 150, Tall(20));
    auto *ports = new DropDownList(this);
    // The lambda captures this; the list is the dialog's child, so it cannot outlive it.
    ports->OnDropDown = [this] { CB_PortDropDown(); };
    CB_Port = NamedControl<QComboBox>(ports, "CB_Port");
    CB_Port->setGeometry(160, Tall(8), 110, Tall(24));

    BuildCommandGroup(this, QStringLiteral("Xilinx"), QStringLiteral("Xilinx"), 38, listWidth, GroupBox_Xilinx,
                      CB_Xilinx, Edit_Xilinx, BitBtn_Xilinx);
    auto *counterPanel = NamedControl(new QLabel(QStringLiteral("RecvSobCnt"), this), "Panel_RecvSobCnt");
    counterPanel->setGeometry(8, Tall(102), 80, Tall(22));
    Label3 = NamedControl(new QLabel(QStringLiteral("0"), this), "Label3");
    Label3->setGeometry(92, Tall(102), 120, Tall(22));
    Label3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3->setToolTip(
        QStringLiteral("Cчетчик принятых заголовков всех кадров, включая\nслужебные (для обнаружения зависаний)"));

    BuildCommandGroup(this, QStringLiteral("Relay"), QStringLiteral("Relay"), 130, listWidth, GroupBox_Relay, CB_Relay,
                      Edit_Relay, BitBtn_Relay);
    BuildCommandGroup(this, QStringLiteral("I2C_BC"), QStringLiteral("I2C БК"), 196, listWidth, GroupBox_I2C_BC,
                      CB_I2C_BC, Edit_I2C_BC, BitBtn_I2C_BC);

    for (const TechCommand &command : XilinxCommands())
        CB_Xilinx->addItem(QString::fromUtf8(command.Name));
    for (const TechCommand &command : RelayCommands())
        CB_Relay->addItem(QString::fromUtf8(command.Name));
    for (const BcCommand &command : BcCommands())
        CB_I2C_BC->addItem(QString::fromUtf8(command.Name));
    // No command starts chosen, so every edit starts empty and read-only and RefreshTechControls
    // leaves every run button disabled.
    for (QComboBox *list : {CB_Xilinx, CB_Relay, CB_I2C_BC})
        list->setCurrentIndex(-1);
    for (QLineEdit *edit : {Edit_Xilinx, Edit_Relay, Edit_I2C_BC})
        SetEditWritable(edit, false);
    RefreshTechControls();
    // Lists and ports are filled before the connections below, so none of these handlers runs
    // during construction.
    FillPorts();

    connect(CB_Xilinx, &QComboBox::currentIndexChanged, this, &TForm_Tech::CB_XilinxChange);
    connect(CB_Relay, &QComboBox::currentIndexChanged, this, &TForm_Tech::CB_RelayChange);
    connect(CB_I2C_BC, &QComboBox::currentIndexChanged, this, &TForm_Tech::CB_I2C_BCChange);
    connect(BitBtn_Xilinx, &QPushButton::clicked, this, &TForm_Tech::BitBtn_XilinxClick);
    connect(BitBtn_Relay, &QPushButton::clicked, this, &TForm_Tech::BitBtn_RelayClick);
    connect(BitBtn_I2C_BC, &QPushButton::clicked, this, &TForm_Tech::BitBtn_I2C_BCClick);
    connect(CB_Port, &QComboBox::currentIndexChanged, this, &TForm_Tech::CB_PortChange);
}

void TForm_Tech::RefreshTechControls() {
    // Everything is disabled without a DspIo link; a run button also needs a chosen entry, the
    // reserve entry included.
    const bool link = DspIo != nullptr;
    const std::array<std::tuple<QComboBox *, QLineEdit *, QPushButton *>, 3> rows = {{
        {CB_Xilinx, Edit_Xilinx, BitBtn_Xilinx},
        {CB_Relay, Edit_Relay, BitBtn_Relay},
        {CB_I2C_BC, Edit_I2C_BC, BitBtn_I2C_BC},
    }};
    for (const auto &[list, edit, button] : rows) {
        list->setEnabled(link);
        edit->setEnabled(link);
        button->setEnabled(link && list->currentIndex() >= 0);
    }
}

void TForm_Tech::ShowRecvSobCnt(uint32_t count) {
    Label3->setText(QString::number(count));
}

namespace {

// The edit of a command list: empty and read-only for the reserve entry or none (the reserve entry's is
// writable: the user types its code), else the chosen command's code.
void ShowCommandCode(QComboBox *list, QLineEdit *edit, const QString &code) {
    const int index = list->currentIndex();
    edit->setText(index > ReserveEntry ? code : QString());
    SetEditWritable(edit, index == ReserveEntry);
}

} // namespace

void TForm_Tech::CB_XilinxChange() {
    const int index = CB_Xilinx->currentIndex();
    // The code is looked up only for a real command, so index 0 and -1 never index the table here.
    ShowCommandCode(CB_Xilinx, Edit_Xilinx,
                    index > ReserveEntry ? TechCodeText(XilinxCommands()[std::size_t(index)].Code) : QString());
    RefreshTechControls();
}

void TForm_Tech::CB_RelayChange() {
    const int index = CB_Relay->currentIndex();
    ShowCommandCode(CB_Relay, Edit_Relay,
                    index > ReserveEntry ? TechCodeText(RelayCommands()[std::size_t(index)].Code) : QString());
    RefreshTechControls();
}

void TForm_Tech::CB_I2C_BCChange() {
    const int index = CB_I2C_BC->currentIndex();
    ShowCommandCode(CB_I2C_BC, Edit_I2C_BC,
                    index > ReserveEntry ? BcMaskText(BcCommands()[std::size_t(index)].Mask) : QString());
    RefreshTechControls();
}

void TForm_Tech::SendRaw(QComboBox *list, QLineEdit *edit, bool relay) {
    const int index = list->currentIndex();
    if (!DspIo || index < 0)
        return;
    const std::span<const TechCommand> table = relay ? RelayCommands() : XilinxCommands();
    uint16_t code = uint16_t(table[std::size_t(index)].Code);
    // For the reserve entry the typed text replaces the table's code; anything not hexadecimal
    // within 0 to FFFF is refused before any send and before the recompute below.
    if (index == ReserveEntry) {
        const std::optional<uint32_t> typed = ParseTechCode(edit->text(), 0xFFFF);
        if (!typed) {
            RefuseCode(edit->text(), 0xFFFF);
            return;
        }
        code = uint16_t(*typed);
    }
    // Low byte first: a code of 0x1234 goes out as 0x34, then 0x12.
    const uint8_t bytes[2] = {uint8_t(code & 0xFF), uint8_t(code >> 8)};
    const bool sent = relay ? DspIo->SendRelay(sizeof bytes, bytes) : DspIo->SendXilinx(sizeof bytes, bytes);
    if (!sent)
        Plain(relay ? QStringLiteral("Команда R9_setRelay не выдана")
                    : QStringLiteral("Команда R9_setXilinx не выдана"));
    // The instrument's state may have changed under the program either way: recompute and reissue.
    WritableDeviceSettings().Mode |= PendingRecompute;
    SendCommand();
}

void TForm_Tech::BitBtn_XilinxClick() {
    SendRaw(CB_Xilinx, Edit_Xilinx, false);
}

void TForm_Tech::BitBtn_RelayClick() {
    SendRaw(CB_Relay, Edit_Relay, true);
}

void TForm_Tech::BitBtn_I2C_BCClick() {
    const int index = CB_I2C_BC->currentIndex();
    // Needs both the DSP link and the SPI bridge, and a chosen entry.
    if (!DspIo || !FtSpi || index < 0)
        return;
    TFT_SPI &spi = *FtSpi;
    const BcCommand &command = BcCommands()[std::size_t(index)];
    // The typed value, 0 to FF, is written straight to the register, replacing all its bits.
    if (index == ReserveEntry) {
        const std::optional<uint32_t> typed = ParseTechCode(Edit_I2C_BC->text(), 0xFF);
        if (!typed) {
            RefuseCode(Edit_I2C_BC->text(), 0xFF);
            return;
        }
        spi.WriteReg(BcRegister, TFT_SPI::BcBoardChip, int(*typed));
        Sleep(BcWaitMs);
        ShowI2CError();
        return;
    }
    const QString name = QString::fromUtf8(command.Name);
    // The two power commands are recognised by name and only switch the BC bus, on for a nonzero
    // mask and off for zero; they skip the power check below.
    if (name == QLatin1String("BC_Power_On") || name == QLatin1String("BC_Power_Off")) {
        spi.SelectBusBC(command.Mask != 0);
        return;
    }
    // Every other command needs the BC bus powered.
    if (spi.BusBC == 0) {
        Plain(QStringLiteral("Питание БК выключено!"));
        return;
    }
    // A zero mask clears the whole register without reading it first.
    if (command.Mask == 0) {
        spi.WriteReg(BcRegister, TFT_SPI::BcBoardChip, 0);
        ShowI2CError();
        return;
    }
    std::int32_t value = 0;
    const bool read = spi.ReadRegs(BcRegister, TFT_SPI::BcBoardChip, 1, &value);
    ShowI2CError();
    // Without the register's present bits a write would change the bits the command does not name.
    if (!read)
        return;
    // Action sets the mask's bits, otherwise clears them; the rest stay as read. Example: read
    // 0x0F with mask 0x30 set gives 0x3F; mask 0x03 cleared gives 0x0C. Only the low byte is
    // written.
    value = command.Action ? (value | command.Mask) : (value & ~int(command.Mask));
    spi.WriteReg(BcRegister, TFT_SPI::BcBoardChip, value & 0xFF);
    ShowI2CError();
    Sleep(BcWaitMs);
}

void TForm_Tech::FillPorts() {
    // Signals stay blocked while the list is cleared and refilled, so CB_PortChange never writes
    // the passing -1 or a transient entry into techPort_.
    const QSignalBlocker quiet(CB_Port);
    CB_Port->clear();
    CB_Port->addItems(ListComPorts());
    int chosen = -1;
    // The entry whose port matches techPort_ is chosen, the last one if several match; with no
    // match nothing is chosen.
    for (int i = 0; i < CB_Port->count(); ++i)
        if (ComPortOfEntry(CB_Port->itemText(i)) == *techPort_)
            chosen = i;
    CB_Port->setCurrentIndex(chosen);
}

// With no chosen entry the port stored is -1.
void TForm_Tech::CB_PortChange() {
    *techPort_ = CB_Port->currentIndex() < 0 ? -1 : ComPortOfEntry(CB_Port->currentText());
}

void TForm_Tech::CB_PortDropDown() {
    FillPorts();
}

void TForm_Tech::closeEvent(QCloseEvent *event) {
    // The choice is stored again on close, -1 when no port is chosen, before the dialog deletes
    // itself.
    CB_PortChange();
    QDialog::closeEvent(event);
}
