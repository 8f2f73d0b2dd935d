// Tracker input: the motion-tracker vendor's library, loaded at run time by the first
// ISLIB_OpenTracker and unloaded by the ISLIB_CloseTracker after which it reports no open
// tracker. Each ISLIB_ wrapper forwards to the library's function of the same name with the
// prefix "ISD_" and returns its result; while that function is not resolved it calls nothing and
// returns 0. Loading problems are reported on standard output.
//
// The arguments and results belong to the vendor: the wrappers pass them through unchanged, in
// order. Each is a 32-bit integer (a handle, a flag, a number, whatever the vendor gives it),
// except the count of ISD_NumOpenTrackers, which is the address of a 16-bit count that the library
// fills. So the vendor library matches these declarations when its functions take and return
// 32-bit integers, as in int32_t ISD_GetCommInfo(int32_t, int32_t); records passed by address
// would need 64-bit arguments on this machine and do not fit.
#pragma once

#include "tracker/libloader.h"

#include <stdint.h>

typedef int32_t (*ISLIB_function1)(int32_t);
typedef int32_t (*ISLIB_function2)(int32_t, int32_t);
typedef int32_t (*ISLIB_function3)(int32_t, int32_t, int32_t);
typedef int32_t (*ISLIB_function4)(int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*ISLIB_count_function)(uint16_t *count);

// The loaded library, or null. The pointers below are null while unloaded, and a pointer stays
// null while loaded when the library lacks that function.
extern libloader_handle ISLIB_lib;

extern ISLIB_function4 _ISLIB_OpenTracker;
extern ISLIB_function1 _ISLIB_CloseTracker;
extern ISLIB_function2 _ISLIB_GetCommInfo;
extern ISLIB_function3 _ISLIB_GetTrackerConfig;
extern ISLIB_function3 _ISLIB_SetTrackerConfig;
extern ISLIB_function4 _ISLIB_GetStationConfig; // the third argument is the station number,
extern ISLIB_function4 _ISLIB_SetStationConfig; // always below 65536
extern ISLIB_function2 _ISLIB_GetTrackerData;
extern ISLIB_function2 _ISLIB_SendScript;
extern ISLIB_count_function _ISLIB_NumOpenTrackers;
extern ISLIB_function1 _ISLIB_OpenConfigWindow;
extern ISLIB_function4 _ISLIB_ResetAngles;

// Loads the library first while ISD_OpenTracker is not resolved; 0 when loading fails, and the
// next call tries again.
int32_t ISLIB_OpenTracker(int32_t a, int32_t b, int32_t c, int32_t d);

// After the call, unloads the library (all pointers back to null) when ISD_NumOpenTrackers
// succeeds and reports 0 open trackers. Returns the result of ISD_CloseTracker.
int32_t ISLIB_CloseTracker(int32_t a);

int32_t ISLIB_GetTrackerConfig(int32_t a, int32_t b, int32_t c);
int32_t ISLIB_SetTrackerConfig(int32_t a, int32_t b, int32_t c);
int32_t ISLIB_GetCommInfo(int32_t a, int32_t b);

// The station is a 16-bit number: only its low 16 bits reach the library.
int32_t ISLIB_SetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d);
int32_t ISLIB_GetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d);

int32_t ISLIB_GetTrackerData(int32_t a, int32_t b);
int32_t ISLIB_SendScript(int32_t a, int32_t b);
int32_t ISLIB_NumOpenTrackers(uint16_t *count);
int32_t ISLIB_ResetAngles(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t ISLIB_OpenConfigWindow(int32_t a);
