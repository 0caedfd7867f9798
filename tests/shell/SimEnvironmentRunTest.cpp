// The program on the simulated instrument as a process of its own, given each fault and load through its
// environment: what its passes showed, as r9_sim_environment_run says it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TPassShown {
    QStringList measured;
    std::vector<double> z;
    QString status;
    QStringList protocol;
};

struct TRunShown {
    std::vector<TPassShown> passes;
    QStringList boxes;
    QString errors; // the standard error
    bool ended = false;
};

TRunShown RunProgram(const QString &setting, const QString &value, int subMode, int passes) {
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"R9_SIM_SST_LOST", "R9_SIM_SST_CUT", "R9_SIM_SST_CLIPPED", "R9_SIM_SST_LINE"})
        env.remove(QString::fromLatin1(name));
    if (!setting.isEmpty())
        env.insert(setting, value);
    env.insert(QStringLiteral("R9_USB_BACKEND"), QStringLiteral("sim"));
    env.insert(QStringLiteral("R9_PROGRAM_DIR"), folder.path() + QLatin1Char('/'));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(R9_SIM_ENVIRONMENT_RUN), {QString::number(subMode), QString::number(passes)});
    TRunShown shown;
    // Generous: the program loads the selective program and runs its passes under the sanitizers.
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
    }
    shown.errors = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression pass(QStringLiteral("^pass \\d+ measured=(.*) z=(.*) status=(.*) protocol=(.*)$"));
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line == QStringLiteral("end"))
            shown.ended = true;
        else if (line.startsWith(QStringLiteral("box ")))
            shown.boxes << line.mid(4);
        else if (const QRegularExpressionMatch m = pass.match(line); m.hasMatch()) {
            TPassShown p;
            p.measured = m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &z : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                p.z.push_back(z.toDouble());
            p.status = m.captured(3);
            p.protocol = m.captured(4).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            shown.passes.push_back(p);
        }
    }
    return shown;
}

const QStringList AfcPlan = {QStringLiteral("20"), QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("600")};
const QString Unmeasured = QStringLiteral("Точки плана не измерены: ");

// A fault's text as the status bar tells it while it lasts: with how many of the passes since it came it was in.
QString Lasting(const QString &text, int in, int of) {
    return of > 1 ? text + QStringLiteral(" (в %1 из %2)").arg(in).arg(of) : text;
}
const QString Overload = QStringLiteral("Перегрузка измерительного входа по уровню");

struct TEnvironmentCase {
    const char *setting, *value;
    int subMode, passes;
    std::function<void(const TRunShown &, const std::string &)> check;
};

// Each setting reaches the run: the points it loses, cuts or clips read not measured (or the overload) in
// the passes it names, the status bar tells it while it lasts, in every other pass too, and the protocol once; the
// lead ends connected as it says are what the calibrations and the impedance find. A value that does not
// read is said on the standard error, and the run measures as without it.
TEST(SimEnvironmentRun, EachSettingReachesARunOfTheProgram) {
    const auto everyPass = [](const QStringList &measured, const QString &status) {
        return [measured, status](const TRunShown &run, const std::string &row) {
            for (std::size_t k = 0; k < run.passes.size(); ++k) {
                const TPassShown &p = run.passes[k];
                EXPECT_EQ(p.measured, measured) << row << ", pass " << k;
                EXPECT_EQ(p.status, status.isEmpty() ? status : Lasting(status, int(k + 1), int(k + 1)))
                    << row << ", pass " << k;
                EXPECT_EQ(p.protocol, k == 0 && !status.isEmpty() ? QStringList{status} : QStringList())
                    << row << ", pass " << k;
            }
        };
    };
    const TEnvironmentCase cases[] = {
        {"", "", 0, 3, everyPass(AfcPlan, QString())},
        {"R9_SIM_SST_LOST", "2", 0, 4, everyPass({"20", "300", "600"}, Unmeasured + QStringLiteral("1 из 4"))},
        {"R9_SIM_SST_CUT", "3", 0, 4, everyPass({"20", "100", "600"}, Unmeasured + QStringLiteral("1 из 4"))},
        {"R9_SIM_SST_LOST", "all/2", 0, 4,
         [](const TRunShown &run, const std::string &row) {
             for (std::size_t k = 0; k < run.passes.size(); ++k) {
                 const TPassShown &p = run.passes[k];
                 const bool lost = k % 2 == 0;
                 EXPECT_EQ(p.measured, lost ? QStringList() : AfcPlan) << row << ", pass " << k;
                 const QString told = Unmeasured + QStringLiteral("4 из 4");
                 EXPECT_EQ(p.status, Lasting(told, int(k / 2 + 1), int(k + 1))) << row << ", pass " << k;
                 EXPECT_EQ(p.protocol, k == 0 ? QStringList{told} : QStringList()) << row << ", pass " << k;
             }
         }},
        // The scan's bands from a little below its range: the 30th lies inside it.
        {"R9_SIM_SST_LOST", "30", 1, 2,
         [](const TRunShown &run, const std::string &row) {
             for (std::size_t k = 0; k < run.passes.size(); ++k)
                 EXPECT_TRUE(run.passes[k].status.startsWith(QStringLiteral("Полосы сканирования не измерены: 1 из ")))
                     << row << ", sweep " << k << ": " << run.passes[k].status.toStdString();
         }},
        {"R9_SIM_SST_CLIPPED", "all", 3, 3,
         [](const TRunShown &run, const std::string &row) {
             for (std::size_t k = 0; k < run.passes.size(); ++k) {
                 EXPECT_EQ(run.passes[k].status, Overload) << row << ", pass " << k;
                 EXPECT_TRUE(run.passes[k].measured.isEmpty()) << row << ", pass " << k;
                 EXPECT_EQ(run.passes[k].protocol, k == 0 ? QStringList{Overload} : QStringList())
                     << row << ", pass " << k;
             }
         }},
        // The open ends' calibration takes open ends and refuses the nominal load the instrument has without
        // the setting; so does the short one shorted ends.
        {"R9_SIM_SST_LINE", "open", 4, 1,
         [](const TRunShown &run, const std::string &row) {
             EXPECT_EQ(run.boxes, QStringList()) << row;
             EXPECT_EQ(run.passes[0].status, QStringLiteral("Измеритель импеданса не калиброван в КЗ")) << row;
         }},
        {"", "", 4, 1,
         [](const TRunShown &run, const std::string &row) {
             ASSERT_EQ(run.boxes.size(), 1) << row;
             EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("Разомкните концы"))) << row;
         }},
        {"R9_SIM_SST_LINE", "short", 5, 1,
         [](const TRunShown &run, const std::string &row) {
             EXPECT_EQ(run.boxes, QStringList()) << row;
             EXPECT_EQ(run.passes[0].status, QStringLiteral("Измеритель импеданса не калиброван в ХХ")) << row;
         }},
        {"", "", 5, 1,
         [](const TRunShown &run, const std::string &row) {
             ASSERT_EQ(run.boxes.size(), 1) << row;
             EXPECT_TRUE(run.boxes[0].contains(QStringLiteral("Замкните концы"))) << row;
         }},
        // A chosen load reads its own impedance, to the meter's accuracy before its calibrations.
        {"R9_SIM_SST_LINE", "150", 3, 1,
         [](const TRunShown &run, const std::string &row) {
             ASSERT_EQ(run.passes[0].z.size(), 4u) << row;
             for (double z : run.passes[0].z)
                 EXPECT_NEAR(z, 150, 15) << row;
         }},
        {"R9_SIM_SST_LINE", "1500", 3, 1,
         [](const TRunShown &run, const std::string &row) {
             ASSERT_EQ(run.passes[0].z.size(), 4u) << row;
             for (double z : run.passes[0].z)
                 EXPECT_NEAR(z, 1500, 150) << row;
         }},
        {"R9_SIM_SST_LOST", "two", 0, 2,
         [&everyPass](const TRunShown &run, const std::string &row) {
             EXPECT_TRUE(run.errors.contains(QStringLiteral("R9_SIM_SST_LOST=two is left out")))
                 << row << ": " << run.errors.toStdString();
             everyPass(AfcPlan, QString())(run, row);
         }},
    };
    for (const TEnvironmentCase &c : cases) {
        const std::string row = std::string(c.setting) + "=" + c.value + ", sub-mode " + std::to_string(c.subMode);
        const TRunShown run =
            RunProgram(QString::fromLatin1(c.setting), QString::fromLatin1(c.value), c.subMode, c.passes);
        ASSERT_TRUE(run.ended) << row << ": " << run.errors.toStdString();
        ASSERT_EQ(int(run.passes.size()), c.passes) << row;
        c.check(run, row);
    }
}

} // namespace
