#include "DemoFixture.h"
#include "FiledCurves.h"

#include "link/Emulator.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "shell/FileChoice.h"
#include "state/DeviceSettingsWrite.h"
#include "state/MainGlobals.h"
#include "support/PackedValue.h"
#include "support/TextClasses.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

// The folders the main window remembers, in the order of their keys in R9.ini.
QString TMainForm::*const FolderFields[] = {&TMainForm::DirCfgFile, &TMainForm::DirMaskFile, &TMainForm::DirReport,
                                            &TMainForm::DirDataFile};
const char *const FolderNames[] = {"Папка конфигураций", "Папка масок", "Папка протоколов", "Папка записей"};
const char *const FolderKeys[] = {"DirСfgFile", "DirMaskFile", "DirReport", "DirDataFile"};

// Every save of a configuration, automatic and chosen, with folders named in every class of characters: the
// configuration folder chosen in the save dialog of a chosen save, the protocol folder in the filing dialog of the
// Stop's, the others as any dialog leaves them. The file is written whatever the folders' names (one the file,
// windows-1251, cannot hold left out of it), the next start reads back what the session set and offers the folders
// chosen, and the user is told once, when such a folder is chosen, never again at the saves after.
class FolderKeysDemoTest : public DemoWindowTest {
protected:
    enum class Save { Stop, Exit, ShortCut, Menu };
    // The SIN level the session leaves, which the next start must read back.
    static constexpr float Level = -13.5f;

    void TearDown() override {
        SetFileChoiceHandler({});
        CommentDialogAnswer = {};
        DemoWindowTest::TearDown();
    }

    // Runs the measurement a few blocks.
    void Run(TMainForm &form) {
        form.Button_Start->click();
        CountBlocks();
        RunBlocks(3);
    }

    // One session that chooses folders named `names` and saves by `save` twice, then a new start: an empty text when
    // the row holds, else what failed.
    QString Session(Save save, const std::array<QString, 4> &names) {
        std::array<QString, 4> folders;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            folders[i] = dir.path(QStringLiteral("Папки/%1/").arg(i) + names[i] + u'/');
            QDir().mkpath(folders[i]);
        }
        // Each session's saves are its own.
        const QString defaultConfig = dir.path(QStringLiteral("Config/default1.cfg"));
        QFile::remove(defaultConfig);
        const QString chosenConfig = folders[0] + QStringLiteral("c.cfg");
        // Whether, when each box showed, the protocol was filed into the protocol folder (after the filing dialog, as
        // the Stop's save is), and the measurement ran (after the chosen save, as the Stop's save does).
        std::vector<std::pair<bool, bool>> whenShown;
        SetMessageBoxHandler([&](const MessageRequest &request) {
            messages.push_back(request);
            whenShown.emplace_back(!QDir(folders[2]).entryList({QStringLiteral("*.html")}, QDir::Files).isEmpty(),
                                   Emulator != nullptr);
            return answer;
        });
        // Every thread's sleep moves this clock: the emulator's blocks and the Stop's settling pass at once.
        const VirtualClock fast(200000, 0);
        TMainForm &form = StartSinDemo();
        WritableDeviceSettings().Sin.Level = Level;
        form.DirMaskFile = folders[1];
        form.DirDataFile = folders[3];
        SetFileChoiceHandler([&](const TFileChoice &) { return chosenConfig; });
        // The comment dialogs: an entry's takes its comment, the filing's the protocol folder.
        CommentDialogAnswer = [&folders](TForm_Cmt &dialog) {
            if (!dialog.Panel_Path->isHidden())
                dialog.DirListChange(folders[2]);
            dialog.BitBtn1->click();
        };
        switch (save) {
        case Save::Stop:
            form.DirCfgFile = folders[0];
            Run(form);
            form.Button_Protocol->click();
            form.StopMeasurement(QString(), false);
            Run(form);
            form.StopMeasurement(QString(), false);
            break;
        case Save::Exit:
            form.DirCfgFile = folders[0];
            form.DirReport = folders[2];
            Run(form);
            form.close();
            break;
        case Save::ShortCut:
        case Save::Menu:
            form.DirReport = folders[2];
            if (save == Save::ShortCut)
                form.FormShortCut(Qt::Key_F3, Qt::ControlModifier);
            else
                form.findChild<QAction *>(QStringLiteral("N_SaveConfig"))->trigger();
            Run(form);
            form.StopMeasurement(QString(), false);
            break;
        }
        // Each folder the files cannot hold is named in one box, when it was chosen: the protocol folder in the
        // filing dialog, before the Stop's save; the configuration folder once a configuration is saved there. No
        // other is named.
        QString failed;
        std::array<int, 4> told{};
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const QString box = BoxText(messages[m]);
            if (box.contains(QStringLiteral("Ничего не записано")))
                failed += QStringLiteral("refused: ") + box + u'\n';
            if (!box.contains(QStringLiteral("не записываются в файлы конфигураций")))
                continue;
            for (std::size_t i = 0; i < folders.size(); ++i)
                told[i] += box.contains(QString::fromUtf8(FolderNames[i]) + QStringLiteral(": ") + folders[i]);
            const auto [filed, running] = whenShown[m];
            if (save == Save::Stop && box.contains(QString::fromUtf8(FolderNames[2])) && filed)
                failed += QStringLiteral("the protocol folder is told after the filing\n");
            if ((save == Save::ShortCut || save == Save::Menu) && box.contains(QString::fromUtf8(FolderNames[0])) &&
                (running || !QFileInfo::exists(chosenConfig)))
                failed += QStringLiteral("the configuration folder is told at the Stop's save\n");
        }
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (told[i] != (CharactersNotInCp1251(names[i]).isEmpty() ? 0 : 1))
                failed += QStringLiteral("folder %1 told %2 times\n").arg(i).arg(told[i]);
        TMemIniFile saved(defaultConfig);
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (saved.ValueExists(ProgramName, QString::fromUtf8(FolderKeys[i])) !=
                CharactersNotInCp1251(names[i]).isEmpty())
                failed += QStringLiteral("the key %1 is in the configuration: %2\n")
                              .arg(i)
                              .arg(saved.ValueExists(ProgramName, QString::fromUtf8(FolderKeys[i])));

        // The next start.
        window.reset();
        messages.clear();
        SetMessageBoxHandler([this](const MessageRequest &request) {
            messages.push_back(request);
            return answer;
        });
        WritableDeviceSettings() = DefaultDeviceSettings();
        TMainForm &next = Start({QStringLiteral("/demo")});
        next.show();
        if (ValueOf(DeviceSettings->Sin.Level) != Level)
            failed += QStringLiteral("the level read back is %1\n").arg(ValueOf(DeviceSettings->Sin.Level));
        if (save == Save::ShortCut || save == Save::Menu) {
            WritableDeviceSettings().Sin.Level = 0;
            if (!LoadConfiguration(chosenConfig) || ValueOf(DeviceSettings->Sin.Level) != Level)
                failed += QStringLiteral("the chosen file does not read back\n");
        }
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (next.*FolderFields[i] != folders[i])
                failed += QStringLiteral("folder %1 in force: %2\n").arg(i).arg(next.*FolderFields[i]);
        for (const MessageRequest &message : messages)
            failed += QStringLiteral("at the next start: ") + BoxText(message) + u'\n';
        window.reset();
        messages.clear();
        return failed;
    }

    // A row of names the file holds, one of every class for one folder after another, and rows that give each folder a
    // name of another class.
    void Table(Save save, unsigned seed) {
        const auto check = [&](const std::array<QString, 4> &names) {
            const QString failed = Session(save, names);
            std::string described;
            for (const QString &name : names)
                described += DescribedText(name) + ' ';
            EXPECT_TRUE(failed.isEmpty()) << described << '\n' << failed.toStdString();
        };
        check({QStringLiteral("конфигурации"), QStringLiteral("маски"), QStringLiteral("протоколы"),
               QStringLiteral("записи")});
        check({QString::fromUtf8("Prüfung ✓😀中文"), QStringLiteral("маски"), QString::fromUtf8("Prüfung"),
               QStringLiteral("записи")});
        TextGenerator generator(seed);
        const std::vector<TextClass> &classes = AllTextClasses();
        for (std::size_t row = 0; row < classes.size(); ++row) {
            std::array<QString, 4> names;
            for (std::size_t i = 0; i < names.size(); ++i) {
                names[i] = generator.Next(classes[(row + i) % classes.size()], 6, QStringLiteral("/"));
                // "." and ".." name no folder of their own.
                if (names[i].count(u'.') == names[i].size())
                    names[i] += u'x';
            }
            check(names);
        }
    }
};

TEST_F(FolderKeysDemoTest, TheStopsSaves) {
    Table(Save::Stop, 1361);
}

TEST_F(FolderKeysDemoTest, TheExitsSave) {
    Table(Save::Exit, 1362);
}

TEST_F(FolderKeysDemoTest, TheShortCutsSaveIntoTheChosenFolderAndTheStopsAfterIt) {
    Table(Save::ShortCut, 1363);
}

TEST_F(FolderKeysDemoTest, TheMenusSaveIntoTheChosenFolderAndTheStopsAfterIt) {
    Table(Save::Menu, 1364);
}

} // namespace
