// The pairing this analyser leads and the peer's generator it runs over it, on the simulated instrument (which
// carries the messages and reports their receipts): every road that ends the session or saves the user's
// configuration while paired, then the next session's first Старт. A pairing that a Стоп, a close or a controlling
// program ended does not begin again by itself; a pairing that a configuration its user saved asks for begins again at
// that Старт and shows the peer's generator it runs.

#include "BatchMailbox.h"
#include "DemoFixture.h"
#include "OneRowScenario.h"
#include "PeerMessages.h"
#include "SelectiveSimWindow.h"
#include "SimSessionFixture.h"
#include "SimulatedInstrument.h"

#include "link/Dspio9.h"
#include "link/InstrumentIdent.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "settings/GeneratorStates.h"
#include "shell/FileChoice.h"
#include "shell/ScenarioWindow.h"
#include "shell/WindowRegistries.h"
#include "sim/SimDspApplication.h"
#include "state/DeviceSettingsWrite.h"
#include "state/GeneratorKind.h"
#include "state/MainGlobals.h"
#include "storage/Configuration.h"
#include "support/PackedValue.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <ostream>
#include <string>

namespace {

// A state of the pairing: "Установить соединение" alone, or with the peer's generator its button runs.
struct PairedField {
    const char *name;
    const char *button; // none: the pairing alone
    int kind;           // the peer's generator the button runs
};

const PairedField Fields[] = {
    {"the pairing alone", nullptr, GenKindBlock},
    {"уд.SIN", "Button_SIN_R", GenKindSin},
    {"уд.SIN2", "Button_SIN2_R", GenKindSin2},
    {"уд.МЧС", "Button_MTTS_R", GenKindMtts},
    {"уд.ПСС", "Button_RND_R", GenKindRnd},
    {"уд.ШУМ", "Button_NOISE_R", GenKindNoise},
    {"уд.Блокировка", "Button_Block_R", GenKindBlock},
};

// The peer's generators that are one: a state other than 0 of one of these is a generator run on the peer.
constexpr int PeerGenerators[] = {GenKindSin, GenKindSin2, GenKindMtts, GenKindRnd, GenKindNoise};

class RemoteRunSessionsTest : public SimSessionTest {
protected:
    void SetUp() override {
        SimSessionTest::SetUp();
        WindowFactories.SetDev = installed.SetDev;
    }

    // A session as the program starts one with `arguments`, the default configuration loaded as its first show
    // does, an instrument named in its status bar.
    TMainForm &NewSession(const QStringList &arguments = {}) {
        TMainForm &form = StartSession(arguments);
        form.resize(1600, 1000);
        form.show();
        form.StatusBar2->SetPanelText(0, QStringLiteral("R-9"));
        return form;
    }

    // The blocks the main window's handler took, counted on the way to it.
    struct CountedDelivery {
        decltype(TDspIo9::OnAdcArray) deliver;
        int *blocks;
        void operator()(TDspIo9 *sender, const int16_t *samples, uint32_t n, uint32_t t) const {
            deliver(sender, samples, n, t);
            ++*blocks;
        }
    };

    // The instrument identified and a few of its blocks through the main window: whatever the start sends it has
    // gone out with the start's commands. The start may open the link anew (its program loaded again), so the blocks
    // are counted on the link in use whenever it is not counted yet.
    void Started(TMainForm &form) {
        ASSERT_TRUE(WaitUntil([] { return InstrumentIdent.DspFirmwareVersion > 0 && DspIo; }));
        blocks = 0;
        const auto counted = [this] {
            if (DspIo && !DspIo->OnAdcArray.target<CountedDelivery>())
                DspIo->OnAdcArray = CountedDelivery{DspIo->OnAdcArray, &blocks};
            return blocks >= 3;
        };
        ASSERT_TRUE(WaitUntil(counted, 2 * GenerousSeconds)) << "the instrument's blocks do not arrive";
        ASSERT_FALSE(form.Button_Start->isEnabled());
    }

    void PressStart(TMainForm &form) {
        InstrumentIdent.DspFirmwareVersion = -1;
        form.Button_Start->click();
        ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
        ASSERT_NO_FATAL_FAILURE(Started(form));
    }

    static QPushButton *SettingsButton(TMainForm &form, const char *name) {
        if (!Form_SetDev)
            form.N_GenClick(nullptr);
        return Form_SetDev ? Form_SetDev->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }

    static void Click(TMainForm &form, const char *name) {
        QPushButton *button = SettingsButton(form, name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }

    // The pairing and the field's peer generator confirmed by the peer's receipt.
    static void WaitPaired(const PairedField &field) {
        ASSERT_TRUE(WaitUntil([&] {
            return DeviceSettings->ConnectState == 2 && RemoteGenStateOf(field.kind) == 2 && DspIo &&
                   !DspIo->MsgOutBusy();
        })) << "no pairing with "
            << field.name;
    }

    // "Установить соединение", then the field's button.
    static void Pair(TMainForm &form, const PairedField &field) {
        ASSERT_NO_FATAL_FAILURE(Click(form, "Button_CONNECT"));
        ASSERT_TRUE(WaitUntil([] { return DeviceSettings->ConnectState == 2 && DspIo && !DspIo->MsgOutBusy(); }))
            << "no pairing";
        if (field.button)
            ASSERT_NO_FATAL_FAILURE(Click(form, field.button));
        ASSERT_NO_FATAL_FAILURE(WaitPaired(field));
    }

    // The user's save under `name` in the configuration folder, through the menu's command; the question which
    // state to keep is answered with what it offers: the pairing and the peer's generator.
    static QString SaveAs(TMainForm &form, const QString &name) {
        const QString file = form.ConfigDir + name;
        SetFileChoiceHandler([file](const TFileChoice &) { return file; });
        form.N_SaveConfigClick();
        SetFileChoiceHandler({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return file;
    }

    QString Config(const char *name) const { return dir.path(QStringLiteral("Config/") + QString::fromUtf8(name)); }

    // The message the instrument was handed in this session for the analyser at the line's other end, if any.
    bool MessageHanded() const {
        bool handed = false;
        sim->WithApplication(
            [&](SimDspApplication &app) { handed = !app.Checker().Commands().Message().body.empty(); });
        return handed;
    }

    // The next session, with `loaded` loaded after its start (none: the default configuration its start loads), and
    // its first Старт: the pairing begins again only where `pairs`, and then shows the peer's generator it runs.
    void ExpectNextSession(const PairedField &field, const QString &loaded, bool pairs) {
        TMainForm &next = NewSession();
        if (!loaded.isEmpty())
            ASSERT_TRUE(LoadConfiguration(loaded));
        ASSERT_NO_FATAL_FAILURE(PressStart(next));
        const auto peerGeneratorShown = [&next] { return (next.Button_Gen->property("ImageIndex").toInt() & 2) != 0; };
        if (pairs) {
            ASSERT_NO_FATAL_FAILURE(WaitPaired(field));
            if (field.kind != GenKindBlock)
                EXPECT_TRUE(WaitUntil(peerGeneratorShown)) << "the peer's generator the pairing runs is not shown";
        } else {
            EXPECT_FALSE(MessageHanded()) << "the instrument was given a message for the peer";
            EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 0) << "a pairing its user ended began again";
            for (int kind : PeerGenerators)
                EXPECT_EQ(RemoteGenStateOf(kind), 0) << "the peer's generator " << kind << " is taken as running";
            EXPECT_FALSE(peerGeneratorShown()) << "a generator of the peer is shown as running";
        }
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
        window.reset();
    }

    void ClearConfigFolder() const {
        for (const QString &name : QDir(dir.path(QStringLiteral("Config"))).entryList(QDir::Files))
            QFile::remove(Config(name.toUtf8().constData()));
    }

    int blocks = 0;
};

class RemoteRunRoadsTest;

// One road of the session's end or save while paired; the file the next session loads (none: the default
// configuration its start loads), and whether that file asks for the pairing.
struct Road {
    const char *name;
    std::function<QString(RemoteRunRoadsTest &, TMainForm &, const PairedField &)> end;
    bool pairs;
};

void PrintTo(const Road &road, std::ostream *out) {
    *out << road.name;
}

class RemoteRunRoadsTest : public RemoteRunSessionsTest, public ::testing::WithParamInterface<Road> {
public:
    using RemoteRunSessionsTest::SaveAs;

    // The program killed: its window goes with no close, and nothing is saved.
    void Kill() {
        window.reset();
        MeasurementRunning = false;
    }

    // A scenario of one row, the configuration saved now (while paired), started from its window; a row of
    // `seconds` ends by itself (none: the row's time as added). The row pairs again as its configuration asks.
    void StartScenarioOfThisPairing(TMainForm &form, const PairedField &field, int seconds) {
        const QString row = Config("строка.cfg");
        ASSERT_TRUE(SaveConfiguration(row, false));
        ASSERT_NO_FATAL_FAILURE(StartOneRowScenario(form, row, dir.path(QStringLiteral("прогон.scn")), seconds));
        ASSERT_TRUE(WaitUntil([] { return ScenarioRunning != 0; })) << "the scenario did not start";
        ASSERT_NO_FATAL_FAILURE(WaitPaired(field));
    }
};

QString Stop(TMainForm &form) {
    form.Button_Break->click();
    return {};
}

std::vector<Road> Roads() {
    return {
        {"the main window's Стоп",
         [](RemoteRunRoadsTest &, TMainForm &form, const PairedField &) { return Stop(form); }, false},
        {"the close",
         [](RemoteRunRoadsTest &, TMainForm &form, const PairedField &) { return form.close(), QString(); }, false},
        // The user's save while paired: the question offers the pairing and the peer's generator, which the file keeps
        // as the user's choice.
        {"a save while paired, then Стоп",
         [](RemoteRunRoadsTest &t, TMainForm &form, const PairedField &) {
             const QString file = t.SaveAs(form, QStringLiteral("связь.cfg"));
             Stop(form);
             return file;
         },
         true},
        {"Стоп, then a save",
         [](RemoteRunRoadsTest &t, TMainForm &form, const PairedField &) {
             Stop(form);
             return t.SaveAs(form, QStringLiteral("после стопа.cfg"));
         },
         false},
        // The peer ends the pairing; the main window's Стоп then finds none.
        {"the peer's break, then Стоп",
         [](RemoteRunRoadsTest &, TMainForm &form, const PairedField &) {
             PeerMessageArrives(PeerMessageOf({Break_R}));
             EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 0) << "the pairing did not end";
             return Stop(form);
         },
         false},
        // A scenario's row whose configuration asks for the pairing: the row pairs again, the Стоп ends the row.
        {"a scenario's row that stores the pairing, then Стоп",
         [](RemoteRunRoadsTest &t, TMainForm &form, const PairedField &field) {
             t.StartScenarioOfThisPairing(form, field, 0);
             EXPECT_EQ(ScenarioRunning, 1) << "the row still measures";
             return Stop(form);
         },
         false},
        {"a scenario's row that stores the pairing, to the scenario's end, then Стоп",
         [](RemoteRunRoadsTest &t, TMainForm &form, const PairedField &field) {
             t.StartScenarioOfThisPairing(form, field, 3);
             EXPECT_TRUE(WaitUntil([] { return ScenarioRunning == 0; })) << "the scenario did not end by itself";
             EXPECT_TRUE(MeasurementRunning);
             return Stop(form);
         },
         false},
        // The program killed while paired saves nothing: the next start finds no default configuration.
        {"a kill while paired",
         [](RemoteRunRoadsTest &t, TMainForm &, const PairedField &) {
             t.Kill();
             return QString();
         },
         false},
    };
}

TEST_P(RemoteRunRoadsTest, APairingItsUserEndedNeverBeginsAgainAndOneThatBeginsShowsThePeersGenerator) {
    const Road &road = GetParam();
    for (const PairedField &field : Fields) {
        SCOPED_TRACE(field.name);
        QString loaded;
        {
            TMainForm &form = NewSession();
            ASSERT_NO_FATAL_FAILURE(PressStart(form));
            ASSERT_NO_FATAL_FAILURE(Pair(form, field));
            loaded = road.end(*this, form, field);
            ASSERT_FALSE(MeasurementRunning);
        }
        // A default configuration the road saved stores the peer's generators as a break leaves them: none but its
        // block (a kill saves none).
        if (loaded.isEmpty() && !road.pairs && QFileInfo::exists(Config("default1.cfg"))) {
            TMemIniFile saved(Config("default1.cfg"));
            EXPECT_EQ(saved.ReadInteger(QStringLiteral("Управление удаленным R9"),
                                        QStringLiteral("Установить соединение"), -9),
                      0);
            EXPECT_EQ(saved.ReadInteger(QStringLiteral("Генератор"), QStringLiteral("уд.Блокировка GenStart"), -9), 1);
            for (const char *key :
                 {"уд.SIN GenStart", "уд.SIN2 GenStart", "уд.MTTS GenStart", "уд.RND GenStart", "уд.NOISE GenStart"})
                EXPECT_EQ(saved.ReadInteger(QStringLiteral("Генератор"), QString::fromUtf8(key), -9), 0) << key;
        }
        ExpectNextSession(field, loaded, road.pairs);
        ClearConfigFolder();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RemoteRunRoadsTest, ::testing::ValuesIn(Roads()),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             return "road" + std::to_string(info.index);
                         });

// A controlling program's road: the session started with a schedule that names a configuration asking for the pairing,
// which START_R9 begins; the road ends the session.
class RemoteRunBatchRoadsTest;

struct BatchRoad {
    const char *name;
    std::function<void(RemoteRunBatchRoadsTest &, TMainForm &)> end;
};

void PrintTo(const BatchRoad &road, std::ostream *out) {
    *out << road.name;
}

class RemoteRunBatchRoadsTest : public RemoteRunSessionsTest, public ::testing::WithParamInterface<BatchRoad> {
public:
    void Mail(const QString &command) { ASSERT_NO_FATAL_FAILURE(MailCommandTaken(dir, command)); }
    QString plain;
};

std::vector<BatchRoad> BatchRoads() {
    const auto stopped = [](RemoteRunBatchRoadsTest &t, TMainForm &form) {
        ASSERT_NO_FATAL_FAILURE(t.Mail(QStringLiteral("STOP_R9")));
        ASSERT_TRUE(WaitUntil([&] { return !MeasurementRunning && form.Button_Start->isEnabled(); }));
    };
    return {
        {"STOP_R9", stopped},
        // As the user's load of one does, a configuration without the pairing ends it.
        {"NEW_CFG without the pairing, STOP_R9",
         [stopped](RemoteRunBatchRoadsTest &t, TMainForm &form) {
             ASSERT_NO_FATAL_FAILURE(t.Mail(QStringLiteral("NEW_CFG=") + t.plain));
             EXPECT_TRUE(WaitUntil([] { return DeviceSettings->ConnectState == 0; })) << "the pairing goes on";
             stopped(t, form);
         }},
        {"CLOSE",
         [](RemoteRunBatchRoadsTest &t, TMainForm &form) {
             ASSERT_NO_FATAL_FAILURE(t.Mail(QStringLiteral("CLOSE")));
             EXPECT_TRUE(WaitUntil([&] { return !form.isVisible() && !MeasurementRunning; }))
                 << "the program did not close";
         }},
    };
}

TEST_P(RemoteRunBatchRoadsTest, APairingTheControllingProgramEndedNeverBeginsAgain) {
    for (const PairedField &field : Fields) {
        SCOPED_TRACE(field.name);
        const QString paired = Config("связь.cfg");
        {
            TMainForm &form = NewSession();
            plain = SaveAs(form, QStringLiteral("без связи.cfg"));
            ASSERT_NO_FATAL_FAILURE(PressStart(form));
            ASSERT_NO_FATAL_FAILURE(Pair(form, field));
            ASSERT_TRUE(SaveConfiguration(paired, false));
            EXPECT_TRUE(form.StopMeasurement(QString(), false));
        }
        QFile::remove(Config("default1.cfg"));
        dir.write(QStringLiteral("plan.lst"),
                  ToCp1251(QStringLiteral("CONFIG_NAME = ") + paired + QStringLiteral("\r\nTIME_PERIOD_MS=20\r\n")));
        dir.write(QStringLiteral("R9_307.mng"), "NONE\r\n");
        {
            TMainForm &form = NewSession({QStringLiteral("plan.lst")});
            ASSERT_NE(PackageWork, nullptr);
            InstrumentIdent.DspFirmwareVersion = -1;
            ASSERT_NO_FATAL_FAILURE(Mail(QStringLiteral("START_R9")));
            ASSERT_NO_FATAL_FAILURE(Started(form));
            // The schedule's configuration pairs as it asks, and shows the peer's generator.
            ASSERT_NO_FATAL_FAILURE(WaitPaired(field));
            GetParam().end(*this, form);
            ASSERT_FALSE(MeasurementRunning);
            ASSERT_TRUE(QFileInfo::exists(Config("default1.cfg"))) << "the Stop saved no default configuration";
        }
        ExpectNextSession(field, QString(), false);
        ClearConfigFolder();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, RemoteRunBatchRoadsTest, ::testing::ValuesIn(BatchRoads()),
                         [](const ::testing::TestParamInfo<BatchRoad> &info) {
                             return "road" + std::to_string(info.index);
                         });

// Configurations loaded one after another before the session's first Старт: the last one's pairing, or none, is what
// that Старт begins, and the pairing list of one before it never reaches the instrument.
TEST_F(RemoteRunSessionsTest, OfConfigurationsLoadedBeforeTheStartTheLastOnesPairingBegins) {
    const PairedField &sin = Fields[1];
    QString paired, plain;
    {
        TMainForm &form = NewSession();
        plain = SaveAs(form, QStringLiteral("без связи.cfg"));
        ASSERT_NO_FATAL_FAILURE(PressStart(form));
        ASSERT_NO_FATAL_FAILURE(Pair(form, sin));
        paired = SaveAs(form, QStringLiteral("связь.cfg"));
        form.Button_Break->click();
    }
    struct Loads {
        const char *name;
        QString last;
        bool pairs;
    };
    const Loads cases[] = {
        {"the pairing twice", paired, true},
        {"the pairing, then a configuration without it", plain, false},
    };
    for (const Loads &c : cases) {
        SCOPED_TRACE(c.name);
        TMainForm &next = NewSession();
        ASSERT_TRUE(LoadConfiguration(paired));
        ASSERT_TRUE(LoadConfiguration(c.last));
        ASSERT_NO_FATAL_FAILURE(PressStart(next));
        if (c.pairs) {
            EXPECT_NO_FATAL_FAILURE(WaitPaired(sin));
        } else {
            EXPECT_FALSE(MessageHanded()) << "the instrument was given the pairing list of the configuration replaced";
            EXPECT_EQ(ValueOf(DeviceSettings->ConnectState), 0);
            // Nothing stands in the way of the pairing the user then asks for.
            EXPECT_NO_FATAL_FAILURE(Pair(next, sin));
        }
        EXPECT_TRUE(next.StopMeasurement(QString(), false));
        window.reset();
    }
}

} // namespace
