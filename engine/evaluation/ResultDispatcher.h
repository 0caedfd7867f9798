#pragma once

#include "engine/DispatchSource.h"

// The single entry after a frame was analysed: judges the results of the current signal kind against
// their norms and masks and pushes them to everything that shows or uses them.
// source: a DispatchSource.
void ResultDispatcher(int source);
