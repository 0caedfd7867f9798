#include "support/CaseEvents.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

std::string CaseName(const ::testing::TestInfo &test) {
    return std::string(test.test_suite_name()) + '.' + test.name();
}

class CaseEvents : public ::testing::EmptyTestEventListener {
public:
    explicit CaseEvents(int file) : file(file) {}

    ~CaseEvents() override { close(file); }

private:
    void OnTestProgramStart(const ::testing::UnitTest &) override { Write("program"); }

    // Asked (matched by the filter, in no other shard) yet not to run: gtest's judgement of a disabled case, which
    // its name alone does not always show (a prefix of a parameterised suite's name).
    void OnTestIterationStart(const ::testing::UnitTest &unit, int) override {
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const ::testing::TestInfo &test = *suite.GetTestInfo(t);
                if (test.is_reportable() && !test.should_run())
                    Write("disabled " + CaseName(test));
            }
        }
    }

    void OnTestStart(const ::testing::TestInfo &test) override { Write("start " + CaseName(test)); }

    void OnTestEnd(const ::testing::TestInfo &test) override {
        const ::testing::TestResult &result = *test.result();
        const char *fate = result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed";
        Write(fate + (' ' + CaseName(test)));
    }

    // The line goes out at once, unbuffered: a crash right after it leaves it in the file. It is the writer's:
    // a child a case forks shares the file, and its lines must not pass for the program's.
    void Write(const std::string &event) {
        const std::string line = std::to_string(getpid()) + ' ' + event + '\n';
        const char *next = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t written = write(file, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            next += written;
            left -= static_cast<size_t>(written);
        }
    }

    int file;
};

} // namespace

void AppendCaseEvents(::testing::TestEventListeners &listeners) {
    const char *path = std::getenv("R9_CASE_EVENTS");
    if (!path)
        return;
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    unsetenv("R9_CASE_EVENTS");
    if (file < 0) {
        std::cerr << "cannot write the cases' events to " << path << '\n';
        return;
    }
    listeners.Append(new CaseEvents(file));
}
