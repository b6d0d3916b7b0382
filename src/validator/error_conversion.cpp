// Schema findings to report records.
#include "validator/error_conversion.hpp"

#include "hints/evidence.hpp"

namespace valmoro::validator {
namespace {

// Path characters only. A quote, blank, colon or other punctuation ends the path.
bool isPathChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
}

// Only the marker's first occurrence is read. The result is empty when the marker is absent or
// followed directly by a non-path character.
std::string pathAfter(std::string_view message, std::string_view marker) {
    const std::size_t at = message.find(marker);
    if (at == std::string_view::npos) {
        return {};
    }
    // For "... element Faktura/Fa/P_1: ...", end stops at ":", giving "Faktura/Fa/P_1".
    std::size_t end = at + marker.size();
    while (end < message.size() && isPathChar(message[end])) {
        ++end;
    }
    return std::string(message.substr(at + marker.size(), end - at - marker.size()));
}

}  // namespace

report::ValidationError errorToReportError(const errors::ValidationError& err) {
    report::ValidationError out;
    out.Code = err.Code;
    out.XPath = err.XPath;
    out.Line = err.Line;
    out.Column = err.Column;
    out.NodeName = err.NodeName;
    out.MessagePL = err.MessagePL;
    out.MessageEN = err.MessageEN;
    out.Value = err.Value;
    out.SuggestionPL = err.SuggestionPL;
    out.SuggestionEN = err.SuggestionEN;
    out.RawLibxml2Msg = err.RawLibxml2Msg;
    out.SchemaType = err.SchemaType;
    out.SchemaFacet = err.SchemaFacet;
    out.SchemaAllowed = err.SchemaAllowed;
    out.SchemaConstraint = err.SchemaConstraint;
    out.SourceURL = err.SourceURL;
    // The SourceRef comes from the first source present: the error's own reference, then the
    // element name, then the schema type. With none of these, a generic schema reference is used
    // for XSD findings; other codes keep it empty.
    if (!err.SourceRef.empty()) {
        out.SourceRef = err.SourceRef;
    } else if (!err.NodeName.empty()) {
        out.SourceRef = "Schemat XSD FA(3), element: " + err.NodeName;
    } else if (!err.SchemaType.empty()) {
        out.SourceRef = "Schemat XSD FA(3), typ: " + err.SchemaType;
    } else if (err.Code == errors::kXSDValidation) {
        out.SourceRef = "Schemat XSD FA(3)";
    }
    return out;
}

std::string extractXPathFromError(std::string_view message) {
    constexpr std::string_view kQuoted = "Element '";
    // The quoted form is tried first: "Element 'P_1': ..." gives "P_1". Empty quotes fall through
    // to the markers below.
    if (const std::size_t at = message.find(kQuoted); at != std::string_view::npos) {
        const std::size_t start = at + kQuoted.size();
        const std::size_t end = message.find('\'', start);
        if (end != std::string_view::npos && end > start) {
            return std::string(message.substr(start, end - start));
        }
    }
    // "element " is tried before "Element ". For a message like "Element '': ...", "Element " is
    // followed by a quote, so that marker yields nothing.
    for (std::string_view marker : {std::string_view("element "), std::string_view("Element ")}) {
        if (std::string path = pathAfter(message, marker); !path.empty()) {
            return path;
        }
    }
    return {};
}

errors::ValidationError schemaErrorToValidationError(const XSDError& e) {
    // Every schema finding gets the schema-validation code at the position libxml2 reported.
    errors::ValidationError err = errors::NewValidationError(errors::kXSDValidation, e.Line, e.Column);
    err.WithRawMessage(e.Message);
    if (!e.Node.empty()) {
        err.NodeName = e.Node;
    }
    // A path supplied with the finding wins over one read from the message text. With neither, the
    // XPath stays empty.
    if (!e.Path.empty()) {
        err.XPath = e.Path;
    } else if (!e.Message.empty()) {
        err.XPath = extractXPathFromError(e.Message);
    }
    if (!e.Value.empty()) {
        err.WithValue(e.Value);
    }
    // Type, facet, allowed values and constraint are read from the raw message. Only fields that
    // were found overwrite the record's own.
    hints::SchemaErrorEvidence evidence = hints::ParseLibxml2Evidence(e.Message);
    if (!evidence.TypeName.empty()) {
        err.SchemaType = std::move(evidence.TypeName);
    }
    if (!evidence.Facet.empty()) {
        err.SchemaFacet = std::move(evidence.Facet);
    }
    if (!evidence.Allowed.empty()) {
        err.SchemaAllowed = std::move(evidence.Allowed);
    }
    if (!evidence.Constraint.empty()) {
        err.SchemaConstraint = std::move(evidence.Constraint);
    }
    return err;
}

report::ValidationError schemaErrorToReportError(const XSDError& e) {
    // The missing-element and namespace details are copied from the XSDError onto the report
    // record after the common conversion.
    report::ValidationError out = errorToReportError(schemaErrorToValidationError(e));
    out.MissingBefore = e.MissingBefore;
    out.MissingBeforeIsOneOf = e.MissingBeforeIsOneOf;
    out.MisplacedBefore = e.MisplacedBefore;
    out.ExpectedNamespace = e.ExpectedNamespace;
    out.MissingChildren = e.MissingChildren;
    out.MissingChildIsOneOf = e.MissingChildIsOneOf;
    out.MissingBranches = e.MissingBranches;
    return out;
}

}  // namespace valmoro::validator
