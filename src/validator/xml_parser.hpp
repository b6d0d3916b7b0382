// Well-formedness and declared-encoding checks of one invoice's bytes as they
// are (an enveloped signature included): UTF-8, not empty, an XML declaration
// naming no encoding but UTF-8, then a libxml2 parse whose failure is
// classified as a malformed ("FA3-XML-E001") or truncated ("FA3-XML-E002")
// document. A document that breaks the rules of namespaces is malformed too,
// although libxml2 reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "errors/errors.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/xsd.hpp"

namespace valmoro::validator {

struct ParseResult {
    xmlaccess::Document Document;  // present on success; owned by the caller
    std::optional<errors::ValidationError> Error;
};

class XMLParser {
public:
    // With `parser`, that parser's context reads the document. `knownUTF8`
    // says the bytes were found to be UTF-8 already (as the file reader finds
    // them), so the check is not made a second time.
    ParseResult Parse(std::string_view bytes, xmlaccess::Parser* parser = nullptr, bool knownUTF8 = false) const;
    // True when Parse would find nothing wrong and `validator` would find the
    // parsed document valid, found in one read without a tree (see
    // SchemaValidator::Accepts); false when anything may be wrong.
    bool AcceptsValid(std::string_view bytes, xmlaccess::Parser& parser, xmlaccess::SchemaValidator& validator,
                      bool knownUTF8 = false) const;
    // An error when the XML declaration names a version other than 1.0
    // ("FA3-XML-E001") or an encoding other than UTF-8 ("FA3-ENC-E001").
    std::optional<errors::ValidationError> CheckEncoding(std::string_view bytes) const;

private:
    // What is refused before libxml2 reads the bytes.
    std::optional<errors::ValidationError> checkBytes(std::string_view bytes, bool knownUTF8) const;
};

// Line and column read from a parser or validator message: the number after the
// first "line " and after the first "column " that follows it (case-insensitive);
// 0 where there is none.
std::pair<int, int> extractLineColumn(std::string_view message);

// Digits read one by one; blanks and ":" before the first non-zero digit are
// skipped; anything else stops. Nothing read gives 0.
int parseNumber(std::string_view text);

// The whole declaration "<?xml ... ?>" when the bytes begin with one (up to its
// first "?>", wherever that is); "" otherwise.
std::string_view extractXMLDeclaration(std::string_view bytes);

}  // namespace valmoro::validator
