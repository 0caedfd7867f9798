// Planted cases for the test of the case runner (check-case-runs.py), never registered as tests of their
// own: a case that aborts, ones that trip each sanitizer, one that hangs with a second thread waiting, each
// among neighbours with results of their own, and parameters printed with the characters that a CMake list
// reads as its own syntax.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>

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
