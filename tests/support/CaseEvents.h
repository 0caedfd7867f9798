#pragma once

#include <gtest/gtest.h>

// When the environment names a file in R9_CASE_EVENTS (the case runner, tests/support/run-cases.py, does), each
// case's start and end are appended to it as they happen, one line each, for the runner to read instead of
// gtest's output for a human: "program" at the start, "disabled <case>" for each asked case gtest leaves out
// as disabled, "start <case>", then "passed|failed|skipped <case>", each after the number of the process that
// writes it. Each line is written at once, so that a crash leaves every line before it. The variable is taken
// out of the environment: a program that a case starts (the test program again, in a child) writes nothing
// into its parent's file. A child a case forks shares the file: where it runs on in the test program, its
// lines carry its own number, and the runner tells the case that forked it.
void AppendCaseEvents(::testing::TestEventListeners &listeners);
