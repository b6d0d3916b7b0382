// Signature removal and the root-element check.
#include "validator/document_checks.hpp"

#include <re2/re2.h>

#include "xmlaccess/token_reader.hpp"

namespace valmoro::validator {
namespace {

// <[prefix:]Signature, one white-space character, attributes that declare the
// W3C XML Signature namespace in double quotes, then everything up to the first
// closing Signature tag (any prefix). "." spans lines.
constexpr std::string_view kSignaturePattern =
    R"((?s)<(?:[\w-]+:)?Signature\s[^>]*xmlns(?::[\w-]+)?="http://www\.w3\.org/2000/09/xmldsig#"[^>]*>.*?</(?:[\w-]+:)?Signature>)";

// Compiled once and never destroyed: workers abandoned after their time-out
// may still use it while the process exits.
const RE2& signaturePattern() {
    static const RE2* const kPattern = new RE2(kSignaturePattern);
    return *kPattern;
}

}  // namespace

std::string StripXMLSignature(std::string_view bytes) {
    if (bytes.find("xmldsig#") == std::string_view::npos) {
        return std::string(bytes);
    }
    std::string out(bytes);
    // Blanked in place: white space between the root's children is allowed
    // where the signature stood.
    std::size_t from = 0;
    while (from < out.size()) {
        re2::StringPiece input(out.data() + from, out.size() - from);
        re2::StringPiece found;
        if (!signaturePattern().Match(input, 0, input.size(), RE2::UNANCHORED, &found, 1)) {
            break;
        }
        const std::size_t start = static_cast<std::size_t>(found.data() - out.data());
        const std::size_t end = start + found.size();
        for (std::size_t i = start; i < end; ++i) {
            if (out[i] != '\n' && out[i] != '\r') {
                out[i] = ' ';
            }
        }
        from = end > start ? end : start + 1;
    }
    return out;
}

std::string extractRootElementName(std::string_view bytes) { return xmlaccess::FirstStartTagLocalName(bytes); }

std::optional<errors::ValidationError> checkRootElement(std::string_view bytes) {
    const std::string name = extractRootElementName(bytes);
    if (name.empty() || name == "Faktura") {
        return std::nullopt;
    }
    errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, 0, 0);
    err.WithCustomMessages("Dokument nie jest fakturą FA(3). Element główny: <" + name + "> (oczekiwano: <Faktura>)",
                           "Document is not an FA(3) invoice. Root element: <" + name + "> (expected: <Faktura>)");
    return err;
}

}  // namespace valmoro::validator
