// Fuzz target: the schema checksum-list parser on arbitrary bytes. Every entry
// it accepts has a hash of 64 lower-case hexadecimal digits and a name.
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
        if (entry.Hash.size() != 64) Fail("hash of the wrong length");
        for (const char c : entry.Hash) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) Fail("hash not lower-case hexadecimal");
        }
        if (entry.Filename.empty()) Fail("entry without a name");
    }
    (void)valmoro::schema::VerifyChecksum(input, input.substr(0, 64));
    return 0;
}
