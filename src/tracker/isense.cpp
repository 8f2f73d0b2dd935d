/*
 * Binds the functions of isense.dll at run time and forwards calls to them through global function
 * pointers. ISLIB_OpenTracker has to come first, as it alone loads the library; until then the
 * other wrappers find null pointers and return 0. ISLIB_CloseTracker ends the cycle: once the
 * library reports no open tracker, the pointers are cleared and the handle is closed, and a later
 * open loads it afresh. The globals have no lock, so a call that loads or unloads must not overlap
 * with another.
 */
#include "tracker/isense.h"

#include <cstdio>

libloader_handle ISLIB_lib = nullptr;

ISLIB_function4 _ISLIB_OpenTracker = nullptr;
ISLIB_function1 _ISLIB_CloseTracker = nullptr;
ISLIB_function2 _ISLIB_GetCommInfo = nullptr;
ISLIB_function3 _ISLIB_GetTrackerConfig = nullptr;
ISLIB_function3 _ISLIB_SetTrackerConfig = nullptr;
ISLIB_function4 _ISLIB_GetStationConfig = nullptr;
ISLIB_function4 _ISLIB_SetStationConfig = nullptr;
ISLIB_function2 _ISLIB_GetTrackerData = nullptr;
ISLIB_function2 _ISLIB_SendScript = nullptr;
ISLIB_count_function _ISLIB_NumOpenTrackers = nullptr;
ISLIB_function1 _ISLIB_OpenConfigWindow = nullptr;
ISLIB_function4 _ISLIB_ResetAngles = nullptr;

namespace {

// call is used only for codes without a sentence of their own: code 126 prints "LoadLibrary
// failed. Error code 126".
void printErrorMessage(uint32_t code, const char *call) {
    switch (code) {
    case 1:
        fprintf(stderr, "The function is incorrect.\n");
        break;
    case 2:
        fprintf(stderr, "The system cannot find the file specified.\n");
        break;
    case 3:
        fprintf(stderr, "The system cannot find the specified path.\n");
        break;
    case 4:
        fprintf(stderr, "The system cannot open the file.\n");
        break;
    case 5:
        fprintf(stderr, "Access is denied.\n");
        break;
    case 1114:
        fprintf(stderr, "A DLL initialization routine failed.\n");
        break;
    default:
        fprintf(stderr, "%s failed. Error code %d\n", call, static_cast<int>(code));
    }
}

// A missing function is reported and left null; the others are still resolved.
template <typename Function>
void resolve(libloader_handle lib, const char *name, Function &pointer) {
    // The error code is read right after the failed lookup, before another loader call can replace
    // it.
    void *address = libloader_symbol(lib, name);
    if (!address)
        fprintf(stderr, "Failed to load %s. Error code %d\n", name,
                static_cast<int>(libloader_error()));
    // Function is deduced from the global passed in, so the cast follows that pointer's
    // declaration. Nothing checks it against the library's real signature, so a wrong typedef in
    // the header would only show when the function is called.
    pointer = reinterpret_cast<Function>(address);
}

// Fills the function pointers but not ISLIB_lib, which the caller sets from the result. When the
// library cannot be opened, no pointer is touched.
libloader_handle load_ISLIB() {
    libloader_handle lib = libloader_open("isense.dll");
    if (!lib) {
        fprintf(stderr, "Could not load isense.dll\n");
        printErrorMessage(libloader_error(), "LoadLibrary");
        return nullptr;
    }
    // A function added here also needs its line in unload_ISLIB, or its pointer would outlive the
    // library.
    resolve(lib, "ISD_OpenTracker", _ISLIB_OpenTracker);
    resolve(lib, "ISD_CloseTracker", _ISLIB_CloseTracker);
    resolve(lib, "ISD_GetCommInfo", _ISLIB_GetCommInfo);
    resolve(lib, "ISD_GetTrackerConfig", _ISLIB_GetTrackerConfig);
    resolve(lib, "ISD_SetTrackerConfig", _ISLIB_SetTrackerConfig);
    resolve(lib, "ISD_GetStationConfig", _ISLIB_GetStationConfig);
    resolve(lib, "ISD_SetStationConfig", _ISLIB_SetStationConfig);
    resolve(lib, "ISD_GetTrackerData", _ISLIB_GetTrackerData);
    resolve(lib, "ISD_SendScript", _ISLIB_SendScript);
    resolve(lib, "ISD_NumOpenTrackers", _ISLIB_NumOpenTrackers);
    resolve(lib, "ISD_OpenConfigWindow", _ISLIB_OpenConfigWindow);
    resolve(lib, "ISD_ResetAngles", _ISLIB_ResetAngles);
    return lib;
}

// Every pointer is cleared because its address is no longer valid once the library is gone.
// Clearing _ISLIB_OpenTracker also makes the next ISLIB_OpenTracker load the library again.
void unload_ISLIB() {
    _ISLIB_OpenTracker = nullptr;
    _ISLIB_CloseTracker = nullptr;
    _ISLIB_GetCommInfo = nullptr;
    _ISLIB_GetTrackerConfig = nullptr;
    _ISLIB_SetTrackerConfig = nullptr;
    _ISLIB_GetStationConfig = nullptr;
    _ISLIB_SetStationConfig = nullptr;
    _ISLIB_GetTrackerData = nullptr;
    _ISLIB_SendScript = nullptr;
    _ISLIB_NumOpenTrackers = nullptr;
    _ISLIB_OpenConfigWindow = nullptr;
    _ISLIB_ResetAngles = nullptr;
    libloader_close(ISLIB_lib);
    ISLIB_lib = nullptr;
}

} // namespace

int32_t ISLIB_OpenTracker(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!_ISLIB_OpenTracker) {
        ISLIB_lib = load_ISLIB();
        if (!ISLIB_lib)
            return 0;
    }
    // The second test covers a library that was opened but lacks ISD_OpenTracker.
    return _ISLIB_OpenTracker ? _ISLIB_OpenTracker(a, b, c, d) : 0;
}

int32_t ISLIB_CloseTracker(int32_t a) {
    if (!_ISLIB_CloseTracker)
        return 0;
    // The result is kept in a local, since the unloading below may clear the pointer it came
    // through.
    const int32_t result = _ISLIB_CloseTracker(a);
    uint16_t open_trackers = 0;
    // Both conditions are needed: if the count function is missing or returns 0, open_trackers
    // still holds its initial 0, which says nothing about the trackers, and the library stays
    // loaded. With two trackers open, closing one leaves a count of 1 and also keeps it.
    if (ISLIB_NumOpenTrackers(&open_trackers) && open_trackers == 0)
        unload_ISLIB();
    return result;
}

int32_t ISLIB_GetTrackerConfig(int32_t a, int32_t b, int32_t c) {
    return _ISLIB_GetTrackerConfig ? _ISLIB_GetTrackerConfig(a, b, c) : 0;
}

int32_t ISLIB_SetTrackerConfig(int32_t a, int32_t b, int32_t c) {
    return _ISLIB_SetTrackerConfig ? _ISLIB_SetTrackerConfig(a, b, c) : 0;
}

int32_t ISLIB_GetCommInfo(int32_t a, int32_t b) {
    return _ISLIB_GetCommInfo ? _ISLIB_GetCommInfo(a, b) : 0;
}

// The cast wraps instead of rejecting: station 65537 arrives as 1 and -1 as 65535.
int32_t ISLIB_SetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d) {
    return _ISLIB_SetStationConfig
               ? _ISLIB_SetStationConfig(a, b, static_cast<uint16_t>(station), d)
               : 0;
}

int32_t ISLIB_GetStationConfig(int32_t a, int32_t b, int32_t station, int32_t d) {
    return _ISLIB_GetStationConfig
               ? _ISLIB_GetStationConfig(a, b, static_cast<uint16_t>(station), d)
               : 0;
}

int32_t ISLIB_GetTrackerData(int32_t a, int32_t b) {
    return _ISLIB_GetTrackerData ? _ISLIB_GetTrackerData(a, b) : 0;
}

int32_t ISLIB_SendScript(int32_t a, int32_t b) {
    return _ISLIB_SendScript ? _ISLIB_SendScript(a, b) : 0;
}

// While the function is unresolved, count is not written, so a caller has to test the result or
// set the count beforehand, as ISLIB_CloseTracker does.
int32_t ISLIB_NumOpenTrackers(uint16_t *count) {
    return _ISLIB_NumOpenTrackers ? _ISLIB_NumOpenTrackers(count) : 0;
}

int32_t ISLIB_ResetAngles(int32_t a, int32_t b, int32_t c, int32_t d) {
    return _ISLIB_ResetAngles ? _ISLIB_ResetAngles(a, b, c, d) : 0;
}

// Like the other plain wrappers, this does not load the library, so 0 can mean either that the
// function is unresolved or that the library itself returned 0.
int32_t ISLIB_OpenConfigWindow(int32_t a) {
    return _ISLIB_OpenConfigWindow ? _ISLIB_OpenConfigWindow(a) : 0;
}
