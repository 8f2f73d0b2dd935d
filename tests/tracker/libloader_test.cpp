#include "tracker/libloader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LibloaderOpen, TellsAMissingFileFromAnUnloadableOne) {
    struct {
        const char *name;
        uint32_t error;
    } cases[] = {
        {FAKE_LIBRARY_DIR "/empty/libisense.so", LIBLOADER_FILE_NOT_FOUND},
        {"absent.dll", LIBLOADER_FILE_NOT_FOUND}, // searched for as libabsent.so
        {FAKE_LIBRARY_DIR "/broken/libisense.so", LIBLOADER_FAILED},
        // Missing is the library it needs, not the file asked for.
        {FAKE_LIBRARY_DIR "/needy/libisense.so", LIBLOADER_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(libloader_open(c.name), nullptr);
        EXPECT_EQ(libloader_error(), c.error);
        EXPECT_NE(std::string(libloader_error_text()), "");
    }
}

TEST(LibloaderOpen, DllNameOpensTheLinuxLibraryOnTheSearchPath) {
    libloader_handle lib = libloader_open("isense.dll");
    ASSERT_NE(lib, nullptr) << libloader_error_text();
    EXPECT_NE(libloader_symbol(lib, "ISD_OpenTracker"), nullptr);
    EXPECT_NE(libloader_symbol(lib, "fake_isd_calls"), nullptr); // the stand-in, not another

    EXPECT_EQ(libloader_symbol(lib, "ISD_NoSuchFunction"), nullptr);
    EXPECT_EQ(libloader_error(), LIBLOADER_SYMBOL_NOT_FOUND);
    EXPECT_NE(std::string(libloader_error_text()).find("ISD_NoSuchFunction"), std::string::npos);

    EXPECT_NE(libloader_close(lib), 0);
}

} // namespace
