// Test entry: the Qt application object exists as in the program (it also takes the process locale
// from the environment, which is how the Russian-locale run reaches the code under test), and numbers are
// written and read in the C locale, as the program sets them at its start.
#include "platform/NumberFormat.h"
#include "support/CaseEvents.h"
#include "support/SanitizerOptions.h"
#include "support/TestScope.h"

#include <gtest/gtest.h>

#ifdef R9_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

QObject *Scope = nullptr;

class EndScopeWithEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override {
        delete Scope;
        Scope = nullptr;
    }
};

} // namespace

QObject &TestScope() {
    if (!Scope)
        Scope = new QObject;
    return *Scope;
}

int main(int argc, char **argv) {
    // Windows are tested on the offscreen platform unless the caller chose another (Xvfb for a look).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    InitNumberFormat();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new EndScopeWithEachTest);
    AppendCaseEvents(listeners);
    return RUN_ALL_TESTS();
}
