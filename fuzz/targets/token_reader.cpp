// Fuzz target: the strict XML token reader on arbitrary bytes. It must stop
// with End or Error, never read outside the input, keep its tokens inside the
// input, and balance its start and end tags.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "xmlaccess/token_reader.hpp"

using valmoro::fuzz::Fail;
using valmoro::xmlaccess::TokenKind;
using valmoro::xmlaccess::TokenReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TokenReader reader(input);
    std::size_t depth = 0;
    std::size_t lastOffset = 0;
    // Every token consumes at least one byte, except an empty-element tag's end.
    for (std::size_t steps = 0; steps <= 2 * size + 2; ++steps) {
        const auto token = reader.Next();
        switch (token.Kind) {
            case TokenKind::StartElement:
                if (token.Local.empty()) Fail("start tag without a local name");
                ++depth;
                break;
            case TokenKind::EndElement:
                if (depth == 0) Fail("end tag without an open element");
                --depth;
                break;
            case TokenKind::CharData:
                break;
            case TokenKind::End:
                if (depth != 0 || reader.Depth() != 0) Fail("clean end inside an element");
                if (reader.Next().Kind != TokenKind::End) Fail("End not repeated");
                return 0;
            case TokenKind::Error:
                if (reader.ErrorMessage().empty()) Fail("error without a message");
                if (reader.ErrorOffset() > size) Fail("error offset beyond the input");
                if (reader.Next().Kind != TokenKind::Error) Fail("Error not repeated");
                return 0;
        }
        if (token.Offset > size || token.Offset < lastOffset) Fail("token offset out of order");
        lastOffset = token.Offset;
        if (depth != reader.Depth()) Fail("Depth() disagrees with the tokens");
    }
    Fail("the reader neither ended nor stopped");
}
