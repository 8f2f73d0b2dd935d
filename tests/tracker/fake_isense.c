// Written in C, so that nothing in it (C++ unique symbols) keeps the library from unloading.
#include "fake_isense.h"

#include <string.h>

// Stands in for a tracker library with functions that do no device work. Each ISD_ function passes
// its name and arguments to record, which looks up the matching entry in logs, updates it and
// hands back the result stored there. The two fake_isd_ controls reach the same entries by name,
// one to choose a result, the other to read back the calls. The number of open trackers is kept
// apart from the logs, and two build switches add a dependency or leave out ISD_ResetAngles.
struct call_log {
    const char *function;
    int32_t result;
    int calls;
    int32_t args[FAKE_ISD_MAX_ARGS];
};

// Results start at 1. ISD_ResetAngles keeps its entry even in a build without that function, so
// asking for its calls then gives 0, not -1.
static struct call_log logs[] = {
    {"ISD_OpenTracker", 1, 0, {0}},      {"ISD_CloseTracker", 1, 0, {0}},
    {"ISD_GetCommInfo", 1, 0, {0}},      {"ISD_GetTrackerConfig", 1, 0, {0}},
    {"ISD_SetTrackerConfig", 1, 0, {0}}, {"ISD_GetStationConfig", 1, 0, {0}},
    {"ISD_SetStationConfig", 1, 0, {0}}, {"ISD_GetTrackerData", 1, 0, {0}},
    {"ISD_SendScript", 1, 0, {0}},       {"ISD_NumOpenTrackers", 1, 0, {0}},
    {"ISD_OpenConfigWindow", 1, 0, {0}}, {"ISD_ResetAngles", 1, 0, {0}},
};

static int open_trackers = 0;

static struct call_log *find(const char *function) {
    for (size_t i = 0; i < sizeof logs / sizeof logs[0]; i++)
        if (strcmp(logs[i].function, function) == 0)
            return &logs[i];
    return NULL;
}

// Only the latest arguments are kept, while calls adds up. The name must be one listed in logs,
// because the entry found is used directly.
static int32_t record(const char *function, int32_t a, int32_t b, int32_t c, int32_t d) {
    struct call_log *log = find(function);
    log->calls++;
    log->args[0] = a;
    log->args[1] = b;
    log->args[2] = c;
    log->args[3] = d;
    return log->result;
}

// A name that is not in logs is ignored.
void fake_isd_set_result(const char *function, int32_t result) {
    struct call_log *log = find(function);
    if (log)
        log->result = result;
}

// An unknown name gives -1 and leaves args untouched.
int fake_isd_calls(const char *function, int32_t args[FAKE_ISD_MAX_ARGS]) {
    const struct call_log *log = find(function);
    if (!log)
        return -1;
    memcpy(args, log->args, sizeof log->args);
    return log->calls;
}

int32_t ISD_OpenTracker(int32_t a, int32_t b, int32_t c, int32_t d) {
    // The count rises whatever result was chosen for the call.
    open_trackers++;
    return record("ISD_OpenTracker", a, b, c, d);
}

// The count stops at 0, so surplus closes cannot make it negative.
int32_t ISD_CloseTracker(int32_t a) {
    if (open_trackers > 0)
        open_trackers--;
    return record("ISD_CloseTracker", a, 0, 0, 0);
}

int32_t ISD_GetCommInfo(int32_t a, int32_t b) {
    return record("ISD_GetCommInfo", a, b, 0, 0);
}

int32_t ISD_GetTrackerConfig(int32_t a, int32_t b, int32_t c) {
    return record("ISD_GetTrackerConfig", a, b, c, 0);
}

int32_t ISD_SetTrackerConfig(int32_t a, int32_t b, int32_t c) {
    return record("ISD_SetTrackerConfig", a, b, c, 0);
}

int32_t ISD_GetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d) {
    return record("ISD_GetStationConfig", a, b, station, d);
}

int32_t ISD_SetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d) {
    return record("ISD_SetStationConfig", a, b, station, d);
}

int32_t ISD_GetTrackerData(int32_t a, int32_t b) {
    return record("ISD_GetTrackerData", a, b, 0, 0);
}

int32_t ISD_SendScript(int32_t a, int32_t b) {
    return record("ISD_SendScript", a, b, 0, 0);
}

// The count is written even when the chosen result is 0.
int32_t ISD_NumOpenTrackers(uint16_t *count) {
    *count = (uint16_t)open_trackers;
    return record("ISD_NumOpenTrackers", 0, 0, 0, 0);
}

int32_t ISD_OpenConfigWindow(int32_t a) {
    return record("ISD_OpenConfigWindow", a, 0, 0, 0);
}

#ifdef FAKE_ISENSE_NEEDS_DEPENDENCY
int fake_dependency_value(void);
int fake_isd_dependency_value(void) {
    return fake_dependency_value();
}
#endif

#ifndef FAKE_ISENSE_WITHOUT_RESET_ANGLES
int32_t ISD_ResetAngles(int32_t a, int32_t b, int32_t c, int32_t d) {
    return record("ISD_ResetAngles", a, b, c, d);
}
#endif
