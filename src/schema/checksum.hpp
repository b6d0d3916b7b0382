// SHA-256 digests and checksum lists ("<digest>  <file name>" per line), as the
// published schema set ships them in CHECKSUM.sha256.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::schema {

struct Checksum {
    std::string Hash;  // as written, lower-cased
    std::string Filename;
};

// 64 lower-case hexadecimal digits.
std::string ComputeSHA256(std::string_view bytes);

// Whether the SHA-256 of `bytes` equals `expected`, ignoring letter case.
bool VerifyChecksum(std::string_view bytes, std::string_view expected);

// Entries in line order (empty when the list has none). Lines end in LF or
// CR LF and are trimmed; blank lines and "#" comments are skipped; digest and
// name are separated by two spaces, or else by the first single space, after
// which a "*" (the binary-mode mark of sha256sum -b) is dropped. Errors:
// "invalid checksum format at line N: \"...\"", "invalid hash length at line N:
// expected 64 hex chars, got M" (also for a digest that is not hexadecimal or
// a line with no name: "invalid checksum format ..."), "error reading checksum file: bufio.Scanner:
// token too long" (a line of 64 KiB or more).
std::optional<std::vector<Checksum>> ParseChecksumFile(std::string_view bytes, std::string* error = nullptr);

}  // namespace valmoro::schema
