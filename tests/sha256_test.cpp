/*
 * Checks sha256_hex against fixed digests, then sha256_file against the sha256sum command on files
 * of 0 to 130 bytes. The second test needs a writable /tmp and sha256sum on the path; it rewrites
 * one file for each length and removes its directory at the end.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(Sha256, KnownDigests) {
    struct {
        std::string message;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (auto &c : cases)
        EXPECT_EQ(sha256_hex(c.message.data(), c.message.size()), c.digest)
            << c.message.substr(0, 20);
}

// Every length around the block and padding boundaries, against the system's sha256sum.
TEST(Sha256, FilesOfEveryLengthAcrossTwoBlocksMatchSha256sum) {
    char pattern[] = "/tmp/sha256_test_XXXXXX";
    std::string dir = mkdtemp(pattern), path = dir + "/data";
    for (size_t length = 0; length <= 130; length++) {
        std::string bytes;
        // The factor 37 is odd, so no byte value repeats within 130 bytes, and swapped or dropped
        // bytes change the digest.
        for (size_t k = 0; k < length; k++)
            bytes += (char)(k * 37 + 11);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before they are hashed.
        std::ofstream(path, std::ios::binary) << bytes;
        std::string digest, error;
        ASSERT_TRUE(sha256_file(path.c_str(), &digest, &error)) << error;
        FILE *pipe = popen(("sha256sum " + path).c_str(), "r");
        // Room for 64 hex digits and the terminator; the scan leaves the file name unread.
        char expected[65] = "";
        ASSERT_EQ(std::fscanf(pipe, "%64s", expected), 1);
        pclose(pipe);
        EXPECT_EQ(digest, expected) << length;
    }
    std::string digest, error;
    EXPECT_FALSE(sha256_file((dir + "/missing").c_str(), &digest, &error));
    EXPECT_NE(error.find("missing: No such file"), std::string::npos) << error;
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
