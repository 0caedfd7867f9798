#include "shell/Main.h"

#include "chartlib/Chartlib.h"
#include "controls/FileDialogs.h"
#include "controls/PlacementDamage.h"
#include "controls/WindowPlacement.h"
#include "platform/Cp1251.h"
#include "platform/DiskPath.h"
#include "platform/IniFile.h"
#include "platform/IniFileUpdate.h"
#include "platform/MessageService.h"
#include "platform/ProgramDir.h"
#include "platform/StoredPath.h"
#include "platform/StringTable.h"
#include "shell/StatusBar2.h"
#include "shell/WindowRegistries.h"
#include "state/MainGlobals.h"
#include "storage/MainCaption.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <utility>

namespace {

QString IndexedKey(const char *stem, int i) {
    return QLatin1String(stem) + '[' + QString::number(i) + ']';
}

// Folders come back as stored: one the other program stored has backslash separators and maybe no trailing
// separator, and is read into the '/' form with a trailing '/'; a folder of this file system, which the program
// stores from its dialogs, keeps every character of its name, a backslash too. A relative folder lies beside
// R9.ini, in the program folder, never in the working folder.
QString ReadFolder(TCustomIniFile &ini, const QString &section, const QString &key, const QString &def) {
    QString folder = ini.ReadString(section, key, def);
    if (!folder.startsWith(u'/'))
        folder.replace('\\', '/');
    folder = DiskPath(TPathFolder(ProgramDir()).Absolute(folder));
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    // A dialog shown on a kernel folder may never come back (it reads the files there), so such a folder
    // kept from an earlier run gives way to the program's own folder for that kind.
    return InKernelFolder(folder) ? def : folder;
}

struct SingleWindowKey {
    const char *key;
    QPointer<QWidget> *slot;
};

const SingleWindowKey SingleWindowKeys[] = {
    {"Form_MaskEdit", &Form_MaskEdit}, {"Form_SetDev", &Form_SetDev}, {"Form_Settings", &Form_Settings},
    {"Form_Scenario", &Form_Scenario}, {"Form_Txt", &Form_Txt},       {"Form_Power", &Form_Power},
};

} // namespace

void TMainForm::SaveLayout() {
    TMemIniFile ini(IniFileName);
    const QString section = ProgramName;
    ini.WriteInteger(section, QStringLiteral("ClientTop"), y());
    ini.WriteInteger(section, QStringLiteral("ClientLeft"), x());
    ini.WriteInteger(section, QStringLiteral("ClientHeight"), height());
    ini.WriteInteger(section, QStringLiteral("ClientWidth"), width());
    QMdiSubWindow *active = MdiArea->activeSubWindow();
    ini.WriteInteger(section, QStringLiteral("ActiveMDIChild_Tag"), active ? WindowTag(active->widget()) : 0);
    ini.WriteString(section, QStringLiteral("USB-port"), StatusBar2->PanelText(0));
    for (int i = 0; i < BaseParWindowCount; ++i)
        ini.WriteBool(section, IndexedKey("Form_BaseParam", i), !BaseParWindows[std::size_t(i)].isNull());
    for (int i = 0; i < MeasParWindowCount; ++i)
        ini.WriteBool(section, IndexedKey("Form_MeasParam", i), !MeasParWindows[std::size_t(i)].isNull());
    for (int i = 0; i < GraphWindowCount; ++i)
        ini.WriteBool(section, IndexedKey("Form_Graph", i), !GraphWindows[std::size_t(i)].isNull());
    for (const char *key : {"Form_MaskEdit", "Form_SetDev", "Form_Settings", "Form_Scenario", "Form_Txt", "Form_Power"})
        for (const SingleWindowKey &single : SingleWindowKeys)
            if (qstrcmp(single.key, key) == 0)
                ini.WriteBool(section, QLatin1String(key), !single.slot->isNull());
    QStringList notKept;
    QString breaks;
    for (const TRememberedFolder &folder : RememberedFolders()) {
        // A value of R9.ini is one line: a folder whose name holds a line break would come back as another
        // folder, so the one kept before stays.
        if (const QString own = LineBreaksIn(folder.Folder); !own.isEmpty()) {
            notKept << ShownOnOneLine(QStringLiteral("- ") + folder.Name + QStringLiteral(": ") + folder.Folder);
            breaks = LineBreaksIn(breaks + own);
        } else {
            ini.WriteString(section, folder.Key, folder.Folder);
        }
    }
    ini.WriteInteger(section, QStringLiteral("Технологический порт"), TechPort);
    try {
        ini.UpdateFile();
    } catch (const EIniFileException &e) {
        ShowIniFailure(QString::fromUtf8(e.what()), e.Error());
    }
    if (const QStringList told = std::exchange(FoldersNotKeptTold, notKept); !notKept.isEmpty() && notKept != told)
        ShowMessage({QStringLiteral("Перевод строки (%1, здесь \u21B5) в имени папки не запоминается в %2: папка "
                                    "стоит в нём одной строкой и стала бы другой папкой.\n")
                             .arg(NamedCharacters(breaks), IniFileName) +
                         notKept.join(u'\n') +
                         QStringLiteral("\nВ следующий раз диалог предложит папку, запомненную прежде."),
                     LoadStr(7), MsgIcon::Warning, MsgButtons::Ok});
}

std::vector<TRememberedFolder> TMainForm::RememberedFolders() const {
    return {{QStringLiteral("Папка конфигураций"), QStringLiteral("DirСfgFile"), DirCfgFile},
            {QStringLiteral("Папка масок"), QStringLiteral("DirMaskFile"), DirMaskFile},
            {QStringLiteral("Папка протоколов"), QStringLiteral("DirReport"), DirReport},
            {QStringLiteral("Папка записей"), QStringLiteral("DirDataFile"), DirDataFile}};
}

bool TMainForm::CommitIniUpdate(TIniFileUpdate &update) {
    try {
        update.Commit();
        return true;
    } catch (const EIniFileException &e) {
        ShowIniFailure(QString::fromUtf8(e.what()), e.Error());
        return false;
    }
}

void TMainForm::RestoreLayout() {
    TMemIniFile ini(IniFileName);
    const QString section = ProgramName;
    // Whatever the file says, the window opens on the screen and no larger than it.
    const int top = WidgetCoordinate(ini.ReadInteger(section, QStringLiteral("ClientTop"), y()));
    const int left = WidgetCoordinate(ini.ReadInteger(section, QStringLiteral("ClientLeft"), x()));
    const int height = WidgetCoordinate(ini.ReadInteger(section, QStringLiteral("ClientHeight"), this->height()));
    const int width = WidgetCoordinate(ini.ReadInteger(section, QStringLiteral("ClientWidth"), this->width()));
    QRect wanted(left, top, std::max(width, 200), std::max(height, 150));
    if (const QScreen *screen = FormScreen(this))
        wanted = FitRectInside(wanted, screen->availableGeometry());
    move(wanted.topLeft());
    resize(wanted.size());
    KeepFormReachable(this);
    StatusBar2->SetPanelText(
        0, ini.ReadString(section, QStringLiteral("USB-port"), LoadStr(460) + QStringLiteral(" Нет")));

    // The windows open again each in the state it was left in, however many of them there are.
    KeepingChildStates([&] {
        for (int i = 0; i < BaseParWindowCount; ++i)
            if (ini.ReadInteger(section, IndexedKey("Form_BaseParam", i), 0)) {
                CurrentIndex = i;
                ShowBaseParWindow();
            }
        for (int i = 0; i < MeasParWindowCount; ++i)
            if (ini.ReadInteger(section, IndexedKey("Form_MeasParam", i), 0)) {
                CurrentIndex = i;
                ShowMeasParWindow();
            }
        for (int i = 0; i < GraphWindowCount; ++i)
            if (ini.ReadInteger(section, IndexedKey("Form_Graph", i), 0)) {
                CurrentIndex = i;
                ShowGraphWindow();
            }
        if (ini.ReadInteger(section, QStringLiteral("Form_MaskEdit"), 0))
            N_MasksClick(this);
        if (ini.ReadInteger(section, QStringLiteral("Form_SetDev"), 0))
            ShowRegistryWindow(Form_SetDev, WindowFactories.SetDev, 0, SetDevTag);
        if (ini.ReadInteger(section, QStringLiteral("Form_Txt"), 0))
            ShowTextMessageWindow();
        if (ini.ReadInteger(section, QStringLiteral("Form_Settings"), 0))
            ShowRegistryWindow(Form_Settings, WindowFactories.Settings, 0, SettingsTag);
        if (ini.ReadInteger(section, QStringLiteral("Form_Scenario"), 0))
            N_ScenarClick();
        if (ini.ReadInteger(section, QStringLiteral("Form_Power"), 0))
            Button_PowerClick();

        // The window that was active becomes so again in the state it was left in: an icon stays an icon.
        const int activeTag = ini.ReadInteger(section, QStringLiteral("ActiveMDIChild_Tag"), 0);
        if (activeTag != 0)
            for (QWidget *child : MdiChildren())
                if (WindowTag(child) == activeTag)
                    MdiArea->setActiveSubWindow(SubWindowOf(child));
    });

    const std::pair<const char *, QToolBar *> bands[] = {{"ToolBar_Error", ToolBar_Error},
                                                         {"ToolBar_SelfMeter", ToolBar_SelfMeter},
                                                         {"ToolBar_SelfGen", ToolBar_SelfGen}};
    for (const auto &[name, band] : bands) {
        const int bandTop = ini.ReadInteger(section, QLatin1String(name) + QStringLiteral("_Top"), band->y());
        const int bandLeft = ini.ReadInteger(section, QLatin1String(name) + QStringLiteral("_Left"), band->x());
        band->move(
            FitRectInside(QRect(WidgetCoordinate(bandLeft), WidgetCoordinate(bandTop), band->width(), band->height()),
                          rect())
                .topLeft());
    }
    DirCfgFile = ReadFolder(ini, section, QStringLiteral("DirСfgFile"), ConfigDir);
    DirMaskFile = ReadFolder(ini, section, QStringLiteral("DirMaskFile"), MaskDir);
    DirReport =
        ReadFolder(ini, section, QStringLiteral("DirReport"), ProgramDir() + QStringLiteral("Report/Protocol/"));
    DirDataFile = ReadFolder(ini, section, QStringLiteral("DirDataFile"), ProgramDir() + QStringLiteral("Data/"));
    TechPort = ini.ReadInteger(section, QStringLiteral("Технологический порт"), -1);
    // The folders R9.ini brings were told of when they were chosen.
    SettleRememberedFolders();
    TellUnreadablePlacement(ini);
}

void TMainForm::FitMainCaption() {
    // The title bar leaves room for its frame and its buttons; the caption is measured in its own font.
    const QStyle *look = style();
    const int room = width() - (2 * look->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                                5 * look->pixelMetric(QStyle::PM_TitleBarHeight));
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    setWindowTitle(
        FitCaptionText(CaptionText, room, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); }));
}
