#include "tracker/libloader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

// The loader would block opening a FIFO: it is refused at once, named where it was looked for
// directly and on the search path, as are a device and a directory.
TEST(LibloaderOpen, RefusesWhatIsNotARegularFileAtOnce) {
    alarm(20); // a blocked open ends the test rather than hanging it
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("libloader_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string fifo = (dir / "libfifo.so").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string old_path = getenv("LD_LIBRARY_PATH") ? getenv("LD_LIBRARY_PATH") : "";
    setenv("LD_LIBRARY_PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
    struct {
        std::string name, reason;
    } cases[] = {
        {fifo, "is a FIFO"},
        {"fifo.dll", "is a FIFO"}, // libfifo.so on the search path
        {"/dev/null", "is a device"},
        {dir.string(), "is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(libloader_open(c.name.c_str()), nullptr);
        EXPECT_EQ(libloader_error(), LIBLOADER_FAILED);
        EXPECT_NE(std::string(libloader_error_text()).find(c.reason), std::string::npos)
            << libloader_error_text();
    }
    setenv("LD_LIBRARY_PATH", old_path.c_str(), 1);
    std::filesystem::remove_all(dir);
    alarm(0);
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
