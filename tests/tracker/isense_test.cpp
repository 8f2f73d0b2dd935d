// Each suite expects its own libisense.so on LD_LIBRARY_PATH (none, one that cannot be loaded,
// the full stand-in, the one lacking ISD_ResetAngles); CTest runs each test with it set.
#include "tracker/isense.h"

#include "fake_isense.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the action says on standard error; it says nothing on standard output, where the text
// of the program goes.
std::string captured(const std::function<void()> &action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    // Text still in the C library's buffer has to reach the capture before it is read.
    fflush(stdout);
    std::string said = testing::internal::GetCapturedStderr();
    // Reading the text also ends the capture, so both streams must be read before the next call
    // can capture again.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return said;
}

// Asks the system loader, not our handle, whether the library is still mapped.
bool library_mapped() {
    // RTLD_NOLOAD gives a handle only if the library is already loaded. That handle counts as one
    // more reference, so it is closed again, or this check would itself keep the library mapped.
    void *lib = dlopen("libisense.so", RTLD_LAZY | RTLD_NOLOAD);
    if (lib)
        dlclose(lib);
    return lib != nullptr;
}

// The pointers are read anew at each call, so the list shows their state at that moment. Casting
// them to one type lets a single loop compare them with null.
std::vector<void *> function_pointers() {
    return {reinterpret_cast<void *>(_ISLIB_OpenTracker),
            reinterpret_cast<void *>(_ISLIB_CloseTracker),
            reinterpret_cast<void *>(_ISLIB_GetCommInfo),
            reinterpret_cast<void *>(_ISLIB_GetTrackerConfig),
            reinterpret_cast<void *>(_ISLIB_SetTrackerConfig),
            reinterpret_cast<void *>(_ISLIB_GetStationConfig),
            reinterpret_cast<void *>(_ISLIB_SetStationConfig),
            reinterpret_cast<void *>(_ISLIB_GetTrackerData),
            reinterpret_cast<void *>(_ISLIB_SendScript),
            reinterpret_cast<void *>(_ISLIB_NumOpenTrackers),
            reinterpret_cast<void *>(_ISLIB_OpenConfigWindow),
            reinterpret_cast<void *>(_ISLIB_ResetAngles)};
}

// True only when the library handle and the function pointers are null together, so a partial
// cleanup fails.
bool all_unloaded() {
    for (void *pointer : function_pointers())
        if (pointer)
            return false;
    return ISLIB_lib == nullptr;
}

// One call of each wrapper with arguments that show their order and sign, and what the library
// must receive. The station calls get numbers above 16 bits.
struct wrapper_call {
    const char *function;
    std::function<int32_t()> call;
    std::vector<int32_t> received;
};

// Lives outside the lambda below because the wrapper needs an address to write the count to.
uint16_t open_count;

// The order matters: ISD_OpenTracker comes before ISD_CloseTracker so that a second tracker is
// open when one is closed, and ISD_ResetAngles is last because a test picks it with back().
// Station 0x12345 is expected as 0x2345, and -1 as 0xFFFF.
const std::vector<wrapper_call> &wrapper_calls() {
    static const std::vector<wrapper_call> calls = {
        {"ISD_OpenTracker",
         [] { return ISLIB_OpenTracker(11, -22, INT_MAX, INT_MIN); },
         {11, -22, INT_MAX, INT_MIN}},
        {"ISD_CloseTracker", [] { return ISLIB_CloseTracker(-5); }, {-5, 0, 0, 0}},
        {"ISD_GetCommInfo", [] { return ISLIB_GetCommInfo(7, -8); }, {7, -8, 0, 0}},
        {"ISD_GetTrackerConfig", [] { return ISLIB_GetTrackerConfig(1, 2, 3); }, {1, 2, 3, 0}},
        {"ISD_SetTrackerConfig",
         [] { return ISLIB_SetTrackerConfig(-1, -2, -3); },
         {-1, -2, -3, 0}},
        {"ISD_GetStationConfig",
         [] { return ISLIB_GetStationConfig(4, 5, 0x12345, -6); },
         {4, 5, 0x2345, -6}},
        {"ISD_SetStationConfig",
         [] { return ISLIB_SetStationConfig(-4, 5, -1, 6); },
         {-4, 5, 0xFFFF, 6}},
        {"ISD_GetTrackerData", [] { return ISLIB_GetTrackerData(9, 10); }, {9, 10, 0, 0}},
        {"ISD_SendScript", [] { return ISLIB_SendScript(12, -13); }, {12, -13, 0, 0}},
        {"ISD_NumOpenTrackers", [] { return ISLIB_NumOpenTrackers(&open_count); }, {0, 0, 0, 0}},
        {"ISD_OpenConfigWindow", [] { return ISLIB_OpenConfigWindow(14); }, {14, 0, 0, 0}},
        {"ISD_ResetAngles", [] { return ISLIB_ResetAngles(15, -16, 17, -18); }, {15, -16, 17, -18}},
    };
    return calls;
}

void expect_silent_zeros(const std::vector<wrapper_call> &calls) {
    for (const wrapper_call &c : calls) {
        SCOPED_TRACE(c.function);
        // Starts at -1 so that the 0 expected below must come from the wrapper.
        int32_t result = -1;
        EXPECT_EQ(captured([&] { result = c.call(); }), "");
        EXPECT_EQ(result, 0);
    }
}

// Returns copies in the original order, so the open still precedes the close when another entry is
// left out.
std::vector<wrapper_call> all_but(const char *function) {
    std::vector<wrapper_call> calls;
    for (const wrapper_call &c : wrapper_calls())
        if (std::string(c.function) != function)
            calls.push_back(c);
    return calls;
}

const char NOT_FOUND_LINES[] =
    "Could not load isense.dll\nThe system cannot find the file specified.\n";

TEST(NoLibrary, OpenReportsTheMissingFileAndTriesAgainNextTime) {
    // The second attempt must print the same lines, which shows that a failed load is not
    // remembered as final.
    for (int attempt = 0; attempt < 2; attempt++) {
        int32_t result = -1;
        EXPECT_EQ(captured([&] { result = ISLIB_OpenTracker(1, 2, 3, 4); }), NOT_FOUND_LINES);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(all_unloaded());
    }
}

TEST(NoLibrary, OtherWrappersReturnZeroSilently) {
    expect_silent_zeros(all_but("ISD_OpenTracker"));
}

// The file exists here, so the message carries a numeric code in place of the missing-file
// sentence.
TEST(UnusableLibrary, OpenPrintsTheFallbackLineWithTheLoaderCode) {
    int32_t result = -1;
    EXPECT_EQ(captured([&] { result = ISLIB_OpenTracker(1, 2, 3, 4); }),
              "Could not load isense.dll\nLoadLibrary failed. Error code 126\n");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(all_unloaded());
}

// The library is on the path, but only ISLIB_OpenTracker may load it.
TEST(LibraryNotYetOpened, OtherWrappersNeitherLoadNorCall) {
    expect_silent_zeros(all_but("ISD_OpenTracker"));
    EXPECT_TRUE(all_unloaded());
    EXPECT_FALSE(library_mapped());

    // The call counts live in the library, so it has to be loaded before they can be read.
    ASSERT_EQ(captured([] { ISLIB_OpenTracker(1, 2, 3, 4); }), "");
    auto calls =
        reinterpret_cast<decltype(&fake_isd_calls)>(libloader_symbol(ISLIB_lib, "fake_isd_calls"));
    ASSERT_NE(calls, nullptr);
    int32_t args[FAKE_ISD_MAX_ARGS];
    // Zero calls also shows that opening a tracker does not itself call any of these functions.
    for (const wrapper_call &c : all_but("ISD_OpenTracker"))
        EXPECT_EQ(calls(c.function, args), 0) << c.function;
}

// Opens one tracker, which loads the stand-in, and hands its controls to the test.
class LoadedLibrary : public testing::Test {
  protected:
    void SetUp() override {
        open_output = captured([&] { open_result = ISLIB_OpenTracker(1, 2, 3, 4); });
        // If loading failed, the assertion shows what was printed and the test body is skipped,
        // but TearDown still runs.
        ASSERT_NE(ISLIB_lib, nullptr) << open_output;
        find_controls();
    }

    void TearDown() override {
        // Nothing to close if loading failed or the test has already unloaded the library.
        if (!ISLIB_lib)
            return;
        // A test may have left 0 here, and with that result a close leaves the library loaded.
        set_result("ISD_NumOpenTrackers", 1);
        // Tests may leave several trackers open, so closes repeat until the library is unloaded.
        // The limit of 100 ends the loop if that never happens.
        for (int i = 0; i < 100 && ISLIB_lib; i++)
            ISLIB_CloseTracker(0);
    }

    // The addresses belong to one load of the library, so a test that unloads and reopens it must
    // call this again before using the controls.
    void find_controls() {
        set_result = reinterpret_cast<decltype(&fake_isd_set_result)>(
            libloader_symbol(ISLIB_lib, "fake_isd_set_result"));
        calls = reinterpret_cast<decltype(&fake_isd_calls)>(
            libloader_symbol(ISLIB_lib, "fake_isd_calls"));
        ASSERT_NE(set_result, nullptr);
        ASSERT_NE(calls, nullptr);
    }

    // Every wrapper returns the library's chosen result, and the library sees one more call
    // with exactly the expected arguments.
    void expect_forwarding(const std::vector<wrapper_call> &wrapper_calls) {
        // Each function gets a different result: -2147483648 for the first, -2146483645 for the
        // second, and so on. A wrapper that returned another function's result would be noticed.
        int32_t chosen = INT_MIN;
        for (const wrapper_call &c : wrapper_calls) {
            SCOPED_TRACE(c.function);
            set_result(c.function, chosen);
            int32_t args[FAKE_ISD_MAX_ARGS];
            // Read just before the call, so calls made while earlier entries ran do not disturb
            // the comparison.
            const int before = calls(c.function, args);
            EXPECT_EQ(c.call(), chosen);
            EXPECT_EQ(calls(c.function, args), before + 1);
            EXPECT_EQ(std::vector<int32_t>(args, args + FAKE_ISD_MAX_ARGS), c.received);
            chosen += 1000003;
        }
    }

    std::string open_output;
    int32_t open_result = 0;
    decltype(&fake_isd_set_result) set_result = nullptr;
    decltype(&fake_isd_calls) calls = nullptr;
};

// Two names for one fixture, so that each suite can run against a different build of the library.
class FullLibrary : public LoadedLibrary {};
class PartialLibrary : public LoadedLibrary {};

TEST_F(FullLibrary, OpenLoadsSilentlyAndResolvesEveryFunction) {
    EXPECT_EQ(open_output, "");
    EXPECT_EQ(open_result, 1);
    for (void *pointer : function_pointers())
        EXPECT_NE(pointer, nullptr);
}

// A second tracker is open throughout, so closing one does not unload the library.
TEST_F(FullLibrary, WrappersForwardArgumentsAndResultsUnchanged) {
    // SetUp opened one tracker and the first entry opens another, so the count goes from 2 to 1 at
    // the close entry and does not reach 0.
    expect_forwarding(wrapper_calls());
    EXPECT_NE(ISLIB_lib, nullptr);
}

// The cases lie on both sides of the 16-bit limit: 65535 passes unchanged, 65536 (0x10000) becomes
// 0, and -2 arrives as 0xFFFE, a positive 65534.
TEST_F(FullLibrary, StationNumberReachesTheLibraryAsItsLow16Bits) {
    const struct {
        int32_t station, received;
    } stations[] = {{0, 0}, {65535, 65535}, {65536, 0}, {0x7FFF1234, 0x1234}, {-2, 0xFFFE}};
    for (const auto &s : stations) {
        SCOPED_TRACE(s.station);
        int32_t args[FAKE_ISD_MAX_ARGS];
        ISLIB_GetStationConfig(0, 0, s.station, 0);
        // Called for the arguments it copies out; the station is the third, args[2].
        calls("ISD_GetStationConfig", args);
        EXPECT_EQ(args[2], s.received);
        ISLIB_SetStationConfig(0, 0, s.station, 0);
        calls("ISD_SetStationConfig", args);
        EXPECT_EQ(args[2], s.received);
    }
}

TEST_F(FullLibrary, NumOpenTrackersFillsTheCountGiven) {
    // Starts at a value that differs from the expected count, so a wrapper that wrote nothing
    // would fail.
    uint16_t count = 999;
    ASSERT_NE(ISLIB_OpenTracker(0, 0, 0, 0), 0);
    // The return value is the library's result, 1, while the count is 2: the tracker from SetUp
    // and the one opened here.
    EXPECT_EQ(ISLIB_NumOpenTrackers(&count), 1);
    EXPECT_EQ(count, 2);
}

TEST_F(FullLibrary, UnloadsAfterTheLastCloseAndLoadsAgainOnTheNextOpen) {
    ASSERT_NE(ISLIB_OpenTracker(0, 0, 0, 0), 0); // a second open must not load it twice
    // 77 differs from the default 1 and from the 0 of an unloaded wrapper, so the last close must
    // pass on the library's result even though it also unloads the library.
    set_result("ISD_CloseTracker", 77);

    EXPECT_EQ(ISLIB_CloseTracker(1), 77);
    EXPECT_NE(ISLIB_lib, nullptr);

    EXPECT_EQ(ISLIB_CloseTracker(2), 77);
    EXPECT_TRUE(all_unloaded());
    EXPECT_FALSE(library_mapped());
    expect_silent_zeros(all_but("ISD_OpenTracker"));

    int32_t result = 0;
    EXPECT_EQ(captured([&] { result = ISLIB_OpenTracker(5, 6, 7, 8); }), "");
    EXPECT_EQ(result, 1); // a fresh library: the chosen close result is forgotten
    for (void *pointer : function_pointers())
        EXPECT_NE(pointer, nullptr);
    // The old control addresses went away with the first load.
    find_controls();
    int32_t args[FAKE_ISD_MAX_ARGS];
    // Two closes were recorded before the unload, so a count of 0 confirms that the state is new.
    EXPECT_EQ(calls("ISD_CloseTracker", args), 0);
}

TEST_F(FullLibrary, StaysLoadedWhenTheCountCannotBeRead) {
    set_result("ISD_NumOpenTrackers", 0);
    EXPECT_EQ(ISLIB_CloseTracker(1), 1);
    EXPECT_NE(ISLIB_lib, nullptr);
    EXPECT_NE(_ISLIB_CloseTracker, nullptr);
}

TEST_F(PartialLibrary, MissingFunctionIsReportedAndTheOthersWork) {
    EXPECT_EQ(open_output, "Failed to load ISD_ResetAngles. Error code 127\n");
    // One missing function does not make the open fail: the result is still the library's own 1.
    EXPECT_EQ(open_result, 1);
    EXPECT_EQ(_ISLIB_ResetAngles, nullptr);
    // The last entry is ISD_ResetAngles, whose wrapper must act as if no library were loaded.
    expect_silent_zeros({wrapper_calls().back()});
    expect_forwarding(all_but("ISD_ResetAngles"));
}

} // namespace
