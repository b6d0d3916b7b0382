// Fuzz target: the schema checksum-list parser on arbitrary bytes. Every entry
// it accepts has its hash lower-cased (a hash that is not hex, or not even
// UTF-8, is kept as lowered and simply never matches).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "schema/checksum.hpp"

using valmoro::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto entries = valmoro::schema::ParseChecksumFile(input, &error);
    if (!entries) {
        if (error.empty()) Fail("refused without an error");
        return 0;
    }
    for (const auto& entry : *entries) {
        for (const char c : entry.Hash) {
            if (c >= 'A' && c <= 'Z') Fail("hash not lower-cased");
        }
    }
    (void)valmoro::schema::VerifyChecksum(input, input.substr(0, 64));
    return 0;
}
