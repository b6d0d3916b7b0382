// SHA-256 of a text as 64 lower-case hex digits, for tests that check stored hashes.
#pragma once

#include <openssl/sha.h>

#include <string>
#include <string_view>

namespace valmoro::testing {

inline std::string Sha256Hex(std::string_view data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

}  // namespace valmoro::testing
