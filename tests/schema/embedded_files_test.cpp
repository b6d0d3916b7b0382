// The schema set is embedded byte for byte from the folder the build was given.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "valmoro/embedded/fa3_checksum_sha256.hpp"
#include "valmoro/embedded/fa3_elementarne_typy_danych_xsd.hpp"
#include "valmoro/embedded/fa3_kody_krajow_xsd.hpp"
#include "valmoro/embedded/fa3_schemat_xsd.hpp"
#include "valmoro/embedded/fa3_struktury_danych_xsd.hpp"

namespace {

// Reads the whole file in binary mode so that line ends arrive unchanged. A file that cannot be
// opened gives an empty string, which then fails the comparison below.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One entry per embedded file: its name under VALMORO_SCHEMA_DIR, the accessor that returns its
// embedded bytes, and the byte count it must have.
struct EmbeddedCase {
    const char* name;
    std::string_view (*bytes)();
    size_t size;
};

TEST(EmbeddedSchemaFiles, MatchPublishedFilesByteForByte) {
    const EmbeddedCase cases[] = {
        {"schemat.xsd", valmoro::embedded::fa3_schemat_xsd, 183798},
        {"StrukturyDanych_v10-0E.xsd", valmoro::embedded::fa3_struktury_danych_xsd, 31547},
        {"ElementarneTypyDanych_v10-0E.xsd", valmoro::embedded::fa3_elementarne_typy_danych_xsd, 12228},
        {"KodyKrajow_v10-0E.xsd", valmoro::embedded::fa3_kody_krajow_xsd, 39446},
        {"CHECKSUM.sha256", valmoro::embedded::fa3_checksum_sha256, 357},
    };
    for (const auto& c : cases) {
        // Names the file in every failure reported during this pass of the loop.
        SCOPED_TRACE(c.name);
        std::string_view embedded = c.bytes();
        // The size is checked apart from the bytes, so a truncated or padded embedding shows up as
        // a plain count.
        EXPECT_EQ(embedded.size(), c.size);
        EXPECT_EQ(embedded, readFile(std::string(VALMORO_SCHEMA_DIR) + "/" + c.name));
    }
}

}  // namespace
