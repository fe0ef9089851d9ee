// A stand-in print library for the binding tests: it records the calls of
// the five exports and lets the test run the registered callbacks.
#include "platform/PrintExports.h"

namespace {
// Print and Preview bump these counters on each call, and nothing here resets them.
int g_prints = 0;
int g_previews = 0;
// Holds the parent from whichever of Print or Preview ran last.
QWidget* g_lastParent = nullptr;
PrintDataCallbackFunc g_callback = nullptr;
PrintDataByTypeCallbackFunc g_callbackByType = nullptr;
} // namespace

extern "C" {
__attribute__((visibility("default"))) int Print(QWidget* parent)
{
    ++g_prints;
    g_lastParent = parent;
    // Print answers 0, while Preview, InsertData and both registrations answer 1.
    return 0;
}
__attribute__((visibility("default"))) int Preview(QWidget* parent)
{
    ++g_previews;
    g_lastParent = parent;
    return 1;
}
__attribute__((visibility("default"))) int InsertData()
{
    return 1;
}
__attribute__((visibility("default"))) int RegisterCallback(PrintDataCallbackFunc callback)
{
    // A later registration replaces the earlier one, and registering null clears it.
    g_callback = callback;
    return 1;
}
__attribute__((visibility("default"))) int RegisterCallbackByType(PrintDataByTypeCallbackFunc callback)
{
    g_callbackByType = callback;
    return 1;
}

// Test access.
__attribute__((visibility("default"))) int FakeCounts(int* prints, int* previews, QWidget** parent)
{
    *prints = g_prints;
    *previews = g_previews;
    *parent = g_lastParent;
    // Bit 1 is set for the plain callback and bit 2 for the by-type one, so having both registered
    // gives 3.
    return (g_callback ? 1 : 0) | (g_callbackByType ? 2 : 0);
}
__attribute__((visibility("default"))) int FakeRows(int type, long startDay, long endDay, int* columns,
                                                    QStringList* cells, BOOL all, QString* group)
{
    // Hands the arguments unchanged to the plain callback and returns its result, or -100 when
    // none is registered; the by-type callback is never run from here.
    return g_callback ? g_callback(type, startDay, endDay, columns, cells, all, group) : -100;
}
}
