// Controls of the stand-in tracker library libisense.so. Tests reach them through the handle
// of the loaded library, so that nothing but the loader keeps the library mapped.
//
// Every ISD_ function records its call and returns the result chosen for it (1 until set).
// ISD_OpenTracker counts an open tracker, ISD_CloseTracker one fewer, and ISD_NumOpenTrackers
// writes that count. The state lives in the library: unloading it starts everything afresh.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { FAKE_ISD_MAX_ARGS = 4 };

void fake_isd_set_result(const char *function, int32_t result);

// Number of calls of the function named ("ISD_GetCommInfo"), and the arguments of the last one
// in args (unused places 0).
int fake_isd_calls(const char *function, int32_t args[FAKE_ISD_MAX_ARGS]);

#ifdef __cplusplus
}
#endif
