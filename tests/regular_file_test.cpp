/*
 * Runs regular_file_check on paths made in a fresh temporary folder and on /dev/null: a file and a
 * link to it pass, the others fail with a message giving the reason.
 */
#include "base/regular_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

TEST(RegularFile, AcceptsFilesAndLinksToThemAndNamesEverythingElse) {
    char pattern[] = "/tmp/regular_file_test_XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string file = dir + "/file", link = dir + "/link", fifo = dir + "/fifo";
    std::ofstream(file) << "x";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct {
        std::string path;
        bool regular;
        // Empty for an accepted path: find("") gives 0, so the reason check then holds whatever
        // error contains.
        const char *reason;
    } cases[] = {{file, true, ""},
                 {link, true, ""},
                 {fifo, false, "is a FIFO"},
                 {dir, false, "is a directory"},
                 {"/dev/null", false, "is a device"},
                 {dir + "/missing", false, "No such file or directory"}};
    for (auto &c : cases) {
        std::string error;
        EXPECT_EQ(regular_file_check(c.path.c_str(), &error), c.regular) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        if (!c.regular) {
            // rfind from position 0 can match only at the start, so the message must begin with
            // the path.
            EXPECT_EQ(error.rfind(c.path, 0), 0u) << error;
        }
    }
    std::system(("rm -rf " + dir).c_str());
}
