// Planted cases for the test of the case runner (check-case-runs.py), never registered as tests of their
// own: a case that aborts, ones that trip each sanitizer, one that hangs with a second thread waiting, each
// among neighbours with results of their own, parameters printed with the characters that a CMake list
// reads as its own syntax, a suite whose set-up crashes, a failure that quotes a passing run's output, a
// suite gtest disables by a name behind its prefix, a case that exists only in the runs' environment, and cases
// that fork a child which ends or runs on in the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void PlantedHangWorker(std::shared_future<void> never) { never.wait(); }

} // namespace

TEST(CaseRunPlants, PassesFirst) { SUCCEED(); }

TEST(CaseRunPlants, Aborts) { std::abort(); }

TEST(CaseRunPlants, PassesAfterAbort) { SUCCEED(); }

TEST(CaseRunPlants, FailsOnItsOwn) { ADD_FAILURE() << "planted failure"; }

#ifdef R9_PLANT_SANITIZER
TEST(CaseRunPlants, TripsAddressSanitizer) {
    int *freed = new int(1);
    delete freed;
    volatile int read = *freed;
    (void)read;
}

TEST(CaseRunPlants, TripsUndefinedBehaviourSanitizer) {
    volatile int largest = INT_MAX;
    volatile int beyond = largest + 1;
    (void)beyond;
}
#endif

TEST(CaseRunPlants, Hangs) {
    std::promise<void> never;
    std::shared_future<void> waited = never.get_future().share();
    std::thread worker(PlantedHangWorker, waited);
    waited.wait();
    worker.join();
}

TEST(CaseRunPlants, PassesAfterHang) { SUCCEED(); }

TEST(CaseRunPlants, Skips) { GTEST_SKIP() << "planted skip"; }

// Its output runs on into gtest's line at its end.
TEST(CaseRunPlants, PrintsWithoutANewline) {
    std::cout << "no newline";
    std::cout.flush();
}

// A case alone in its run whose failure prints what a skip prints.
TEST(CaseRunPlantsAlone, FailsSayingSkipped) { ADD_FAILURE() << "[  SKIPPED ] is only text of this failure"; }

class CaseRunPlantsPrinted : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseRunPlantsPrinted, Passes) { EXPECT_FALSE(GetParam().empty()); }

INSTANTIATE_TEST_SUITE_P(Brackets, CaseRunPlantsPrinted,
                         ::testing::Values("[", "]", "[[", ";", "\\", "a[b;c\\", "]]]", "\\;[", "x"));

TEST(CaseRunPlantsAfterPrinted, Passes) { SUCCEED(); }

TEST(CaseRunPlantsSkippedAlone, Skips) { GTEST_SKIP() << "planted skip"; }

// A suite whose set-up crashes before its case starts.
class CaseRunPlantsSetUpCrash : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::abort(); }
};

TEST_F(CaseRunPlantsSetUpCrash, NeverStarts) { SUCCEED(); }

namespace {

// The output of a run of the running case in a child of the program, as a case that looks at a window on a
// screen of its own runs itself; the child's own run of the case returns at once.
std::string ChildRunOfThisCase() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("R9_PLANT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(test->test_suite_name()) + '.' +
                 QLatin1String(test->name())});
    EXPECT_TRUE(child.waitForFinished(10 * 60 * 1000));
    return child.readAll().toStdString();
}

} // namespace

// Fails printing its child's run of itself: the lines of a passing run of this very case.
TEST(CaseRunPlantsQuoting, FailsQuotingItsChild) {
    if (qEnvironmentVariableIsSet("R9_PLANT_CHILD"))
        return;
    ADD_FAILURE() << "planted failure after the child's run:\n" << ChildRunOfThisCase();
}

// Crashes once its child has passed a run of this very case.
TEST(CaseRunPlantsQuoting, AbortsAfterItsChild) {
    if (qEnvironmentVariableIsSet("R9_PLANT_CHILD"))
        return;
    std::cout << ChildRunOfThisCase();
    std::cout.flush();
    std::abort();
}

// gtest disables every case of a suite whose name, behind the prefix of its instantiation, begins with DISABLED_.
class DISABLED_CaseRunPlantsOff : public ::testing::TestWithParam<int> {};

TEST_P(DISABLED_CaseRunPlantsOff, Case) { ADD_FAILURE() << "a disabled case ran"; }

INSTANTIATE_TEST_SUITE_P(On, DISABLED_CaseRunPlantsOff, ::testing::Values(0));

// A case that the program has only in the runs' environment (LC_ALL=C.UTF-8), as a table of cases read from
// the environment would.
class CaseRunPlantOfRunsLocale : public ::testing::Test {
    void TestBody() override { SUCCEED(); }
};

[[maybe_unused]] const bool RunsLocaleCaseRegistered = [] {
    const char *locale = std::getenv("LC_ALL");
    if (locale && std::string_view(locale) == "C.UTF-8")
        ::testing::RegisterTest("CaseRunPlantsOfRunsLocale", "Passes", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> CaseRunPlantOfRunsLocale * { return new CaseRunPlantOfRunsLocale; });
    return true;
}();

// Cases that fork a child, last of the program, so that a child that runs on meets only its own suite's cases.
namespace {

bool ForkedChild = false;

// A child of the running case, which either ends at once or returns to run on in the program as its parent
// does; the parent waits for its end.
void ForkAChild(bool runsOn) {
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!runsOn)
            _exit(0);
        ForkedChild = true;
        return;
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

TEST(CaseRunPlantsForked, ForksAChildThatEnds) { ForkAChild(false); }

TEST(CaseRunPlantsForked, ForksAChildThatRunsOn) { ForkAChild(true); }

// Fails in the child alone, which its parent's pass of the case must not hide.
TEST(CaseRunPlantsForked, FailsInTheChildAlone) { EXPECT_FALSE(ForkedChild) << "planted failure of the child"; }
