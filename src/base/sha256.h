// SHA-256 digests (FIPS 180-4), for recording which file a run used.
#pragma once

#include <cstddef>
#include <string>

// The digest of size bytes at data, as 64 lower-case hexadecimal digits.
std::string sha256_hex(const void *data, size_t size);
// The digest of the file at path, read in chunks. False with a one-line reason that names the
// path when the file cannot be opened or read.
bool sha256_file(const char *path, std::string *digest, std::string *error);
