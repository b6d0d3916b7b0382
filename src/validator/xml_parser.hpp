// Well-formedness and declared-encoding checks of one invoice's bytes (after
// signature removal): UTF-8, not empty, an XML declaration naming no encoding
// but UTF-8, then a libxml2 parse whose failure is classified as a malformed
// ("FA3-XML-E001") or truncated ("FA3-XML-E002") document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "errors/errors.hpp"
#include "xmlaccess/document.hpp"

namespace valmoro::validator {

struct ParseResult {
    xmlaccess::Document Document;  // present on success; owned by the caller
    std::optional<errors::ValidationError> Error;
};

class XMLParser {
public:
    ParseResult Parse(std::string_view bytes) const;
    // An error when the XML declaration names an encoding other than UTF-8.
    std::optional<errors::ValidationError> CheckEncoding(std::string_view bytes) const;
};

// Line and column read from a parser or validator message: the number after the
// first "line " and after the first "column " that follows it (case-insensitive);
// 0 where there is none.
std::pair<int, int> extractLineColumn(std::string_view message);

// Digits read one by one; blanks and ":" before the first non-zero digit are
// skipped; anything else stops. Nothing read gives 0.
int parseNumber(std::string_view text);

// The declaration "<?xml ... ?>" when the bytes begin with "<?xml" and its "?>"
// starts before index 200; "" otherwise.
std::string_view extractXMLDeclaration(std::string_view bytes);

// The declared encoding, lower-cased, from a lower-cased text that begins at
// "encoding"; "non-UTF-8" when no quoted, non-empty value follows.
std::string extractDeclaredEncoding(std::string_view fromEncoding);

}  // namespace valmoro::validator
