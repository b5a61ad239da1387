#pragma once
// Shared helpers for tests.

#include <QString>

// Folder of this test's private home (settings, runtime, data), set by the test runner.
QString PastaTeste();
