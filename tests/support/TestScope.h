#pragma once

#include <QObject>

// An object that lives as long as the running test: the test main makes it for each test and deletes
// it once the test has ended. A helper that posts a call for the test (an answer to a dialog that is
// about to open) gives it this context, since the helper cannot know the test's own locals: a call that
// did not run by the test's end is dropped, instead of running in a later test, where what it captured
// is gone and the window it answers is another test's.
QObject &TestScope();
