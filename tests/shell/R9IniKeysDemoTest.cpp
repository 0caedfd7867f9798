#include "DemoFixture.h"
#include "support/DamagedNumbers.h"
#include "support/QStringPrinting.h"
#include "support/WaitUntil.h"

#include "controls/WindowPlacement.h"
#include "platform/IniFile.h"
#include "platform/StringTable.h"
#include "protocols/Form_scn.h"
#include "settings/window/Form_SetDev.h"
#include "shell/WindowRegistries.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <map>
#include <optional>
#include <random>

namespace {

// One key of R9.ini that a window reads as a number at start: where it is, the good value of this round
// and, when the window shows it, how it must show. A key with no good value holds a damaged text.
struct StoredKey {
    QString section;
    QString name;
    QString value;
    bool damaged = false;
    std::function<void(TMainForm &)> check; // run for a good value
    bool read = true;                       // false when the window that reads it stays closed
};

QString KeyText(const StoredKey &key) {
    return u'[' + key.section + QStringLiteral("] ") + key.name;
}

class R9IniKeysTest : public DemoWindowTest {
protected:
    // The program's own windows, each reading its keys as it opens.
    void SetUp() override {
        DemoWindowTest::SetUp();
        WindowFactories = installed;
    }

    // The keys of the main window, of the settings window (its page) and of the scenario window (its
    // column widths), each either a good number or a damaged text, drawn for this round.
    std::vector<StoredKey> DrawKeys(std::mt19937 &random) {
        const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
        const auto number = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        std::vector<StoredKey> keys;
        const QString main = ProgramName;
        const auto add = [&](const QString &section, const QString &name, const QString &good,
                             std::function<void(TMainForm &)> check = {}) -> StoredKey & {
            StoredKey key{section, name, good, chance(0.4), std::move(check)};
            if (key.damaged)
                key.value = DamagedIntegerText(random);
            keys.push_back(key);
            return keys.back();
        };
        for (const char *name : {"ClientTop", "ClientLeft"})
            add(main, QLatin1String(name), QString::number(number(0, 40)));
        add(main, QStringLiteral("ClientHeight"), QString::number(number(400, 500)));
        add(main, QStringLiteral("ClientWidth"), QString::number(number(600, 700)));
        // A window opens for 1 only; opened windows are few, so that a round stays short.
        const auto window = [&](const QString &name, const QPointer<QWidget> *slot, double open) -> StoredKey & {
            const bool wanted = chance(open);
            return add(main, name, wanted ? QStringLiteral("1") : QStringLiteral("0"),
                       [slot, wanted](TMainForm &) { EXPECT_EQ(!slot->isNull(), wanted); });
        };
        std::vector<int> openTags;
        const auto registry = [&](const char *stem, auto &windows, int base, double open) {
            for (int i = 0; i < int(windows.size()); ++i) {
                const StoredKey &key =
                    window(QLatin1String(stem) + u'[' + QString::number(i) + u']', &windows[std::size_t(i)], open);
                if (!key.damaged && key.value == QStringLiteral("1"))
                    openTags.push_back(base + i);
            }
        };
        registry("Form_BaseParam", BaseParWindows, BaseParTagBase, 0.2);
        registry("Form_MeasParam", MeasParWindows, MeasParTagBase, 0.1);
        registry("Form_Graph", GraphWindows, GraphTagBase, 0.04);
        for (const auto &[name, slot] :
             {std::pair{"Form_MaskEdit", &Form_MaskEdit}, std::pair{"Form_Txt", &Form_Txt},
              std::pair{"Form_Settings", &Form_Settings}, std::pair{"Form_Power", &Form_Power}})
            window(QLatin1String(name), slot, 0.3);
        const StoredKey settings = window(QStringLiteral("Form_SetDev"), &Form_SetDev, 0.8);
        const StoredKey scenario = window(QStringLiteral("Form_Scenario"), &Form_Scenario, 0.8);
        const int active = openTags.empty() ? 0 : openTags[std::size_t(number(0, int(openTags.size()) - 1))];
        add(main, QStringLiteral("ActiveMDIChild_Tag"), QString::number(active), [active](TMainForm &form) {
            if (active == 0)
                return;
            ASSERT_NE(form.MdiArea->activeSubWindow(), nullptr);
            EXPECT_EQ(WindowTag(form.MdiArea->activeSubWindow()->widget()), active);
        });
        for (const char *band : {"ToolBar_Error", "ToolBar_SelfMeter", "ToolBar_SelfGen"})
            for (const char *side : {"_Top", "_Left"})
                add(main, QLatin1String(band) + QLatin1String(side), QString::number(number(0, 30)));
        const int port = number(0, 20);
        add(main, QStringLiteral("Технологический порт"), QString::number(port),
            [port](TMainForm &form) { EXPECT_EQ(form.TechPort, port); });

        const bool settingsOpen = !settings.damaged && settings.value == QStringLiteral("1");
        const int page = number(0, 3);
        add(LoadStr(446), QStringLiteral("PgCtrl1_APgIdx"), QString::number(page), [page](TMainForm &) {
            auto *window = qobject_cast<TForm_SetDev *>(Form_SetDev.data());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->PageControl1->currentIndex(), page);
        }).read = settingsOpen;

        const bool scenarioOpen = !scenario.damaged && scenario.value == QStringLiteral("1");
        for (int column = 1; column < 8; ++column) {
            const int width = number(60, 150);
            add(QStringLiteral("Сценарий"), QStringLiteral("ColWidth[%1]").arg(column), QString::number(width),
                [column, width](TMainForm &) {
                    auto *window = qobject_cast<TForm_Scenario *>(Form_Scenario.data());
                    ASSERT_NE(window, nullptr);
                    EXPECT_EQ(window->SG->columnWidth(column), ScreenLength(window->SG, width, Qt::Horizontal));
                })
                .read = scenarioOpen;
        }
        return keys;
    }
};

// Every key of R9.ini that the windows read as a number at start and that is none is told, in the one
// message of the file's damaged placements, once; a good key is not named and still has its effect.
// R9_R9INI_ROUNDS sets the number of rounds (each a fresh program folder and a start); CI runs a few.
TEST_F(R9IniKeysTest, EveryDamagedNumberKeyIsToldOnceAndTheGoodOnesAreApplied) {
    const int rounds =
        qEnvironmentVariableIsSet("R9_R9INI_ROUNDS") ? qEnvironmentVariableIntValue("R9_R9INI_ROUNDS") : 4;
    int damagedTold = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempProgramDir folder; // a fresh R9.ini: each file's keys are told once in a run
        std::mt19937 random(unsigned(round) + 96);
        const std::vector<StoredKey> keys = DrawKeys(random);
        {
            TMemIniFile ini(folder.path(QStringLiteral("R9.ini")));
            for (const StoredKey &key : keys)
                ini.WriteString(key.section, key.name, key.value);
            ini.UpdateFile();
        }
        messages.clear();
        TMainForm &form = Start();
        form.resize(1600, 1000);
        form.show();
        QStringList expected;
        for (const StoredKey &key : keys)
            if (key.damaged && key.read)
                expected << KeyText(key);
        const auto told = [this] {
            std::vector<MessageRequest> found;
            for (const MessageRequest &m : messages)
                if (m.text.startsWith(QStringLiteral("Файл настроек поврежден:\n")))
                    found.push_back(m);
            return found;
        };
        ASSERT_TRUE(WaitUntil([&] { return expected.isEmpty() || !told().empty(); }));
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::processEvents();
        const std::vector<MessageRequest> damage = told();
        ASSERT_EQ(damage.size(), expected.isEmpty() ? 0u : 1u);
        if (!expected.isEmpty()) {
            // The box's text: the file, then the line of the keys.
            const QStringList told = damage[0].text.split(u'\n');
            ASSERT_EQ(told.size(), 3) << damage[0].text.toStdString();
            EXPECT_EQ(told[1], folder.path(QStringLiteral("R9.ini")));
            QStringList named = KeysNamedIn(told[2]);
            named.sort();
            expected.sort();
            EXPECT_EQ(named, expected) << told[2].toStdString();
            damagedTold += int(expected.size());
        }
        for (const StoredKey &key : keys)
            if (!key.damaged && key.read && key.check) {
                SCOPED_TRACE((KeyText(key) + u'=' + key.value).toStdString());
                key.check(form);
            }
        ASSERT_TRUE(form.close());
        window.reset();
    }
    EXPECT_GT(damagedTold, 0);
}

} // namespace
