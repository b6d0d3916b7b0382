// Texts of the namespace finding, one pair per rule broken.
#include "validator/namespace_finding.hpp"

#include <string>

#include "textutil/textutil.hpp"

namespace valmoro::validator {
namespace {

using xmlaccess::NamespaceFault;

// A name or namespace name from the file, shown at a readable length.
constexpr std::size_t kMaxShownRunes = 100;

// Every name, prefix or libxml2 message placed in a text passes through here, so a very long one
// cannot swell the report.
std::string shown(std::string_view text) { return textutil::CutRunes(text, kMaxShownRunes); }

// The two detail texts are placed inside the sentence framed by NamespaceFinding; the suggestions
// are used as they stand.
struct Texts {
    std::string detailPL, detailEN, suggestionPL, suggestionEN;
};

// Shared by the five faults about the reserved xml and xmlns prefixes and namespaces, since the
// remedy for each is to remove the declaration.
const std::string kReservedPL =
    "Usuń tę deklarację: prefiksy xml i xmlns oraz ich przestrzenie nazw są zastrzeżone i nie wolno ich wiązać "
    "inaczej.";
const std::string kReservedEN =
    "Remove this declaration: the prefixes xml and xmlns and their namespaces are reserved and may not be bound "
    "otherwise.";

// One fault kind covers three cases: a name prefixed xmlns, an element's own prefix, and an
// attribute's prefix, which names its element too.
Texts undeclaredPrefix(const xmlaccess::NamespaceError& f) {
    const std::string p = shown(f.prefix);
    // Prefix and name are cut separately before joining, so a prefix "ds" and the name "Signature"
    // give "ds:Signature".
    const std::string qualified = p + ":" + shown(f.name);
    // A name may not carry xmlns as a prefix at all, so no declaration could help; the only remedy
    // offered is to drop the prefix.
    if (f.prefix == "xmlns") {
        return {"nazwa " + qualified + " ma prefiks xmlns, zastrzeżony dla deklaracji przestrzeni nazw",
                "the name " + qualified + " has the prefix xmlns, reserved for namespace declarations",
                "Usuń prefiks xmlns z tej nazwy.", "Remove the prefix xmlns from this name."};
    }
    Texts t;
    // An empty element field means the undeclared prefix is on the element's own name; otherwise
    // the name is an attribute of that element.
    if (f.element.empty()) {
        t.detailPL = "prefiks " + p + " nazwy elementu " + qualified + " nie jest zadeklarowany";
        t.detailEN = "the prefix " + p + " of element " + qualified + " is not declared";
    } else {
        const std::string element = shown(f.element);
        t.detailPL = "prefiks " + p + " nazwy atrybutu " + qualified + " elementu " + element + " nie jest zadeklarowany";
        t.detailEN = "the prefix " + p + " of the attribute " + qualified + " of element " + element + " is not declared";
    }
    t.suggestionPL = "Zadeklaruj prefiks " + p + " (xmlns:" + p +
                     "=\"…\") w tym elemencie albo w elemencie, który go obejmuje, lub usuń prefiks z nazwy.";
    t.suggestionEN = "Declare the prefix " + p + " (xmlns:" + p +
                     "=\"…\") on this element or on an element around it, or remove the prefix from the name.";
    return t;
}

// Picks the detail and the suggestion by fault kind; Other, and any kind not named in the switch,
// falls through to the generic texts built from libxml2's message.
Texts textsOf(const xmlaccess::NamespaceError& f) {
    switch (f.fault) {
        case NamespaceFault::UndeclaredPrefix:
            return undeclaredPrefix(f);
        case NamespaceFault::EmptyBinding: {
            // The prefix "a" gives the declaration xmlns:a="", shown in the detail and in both
            // suggestions.
            const std::string declaration = "xmlns:" + shown(f.prefix) + "=\"\"";
            return {"prefiks " + shown(f.prefix) + " powiązano z pustą nazwą przestrzeni nazw (" + declaration + ")",
                    "the prefix " + shown(f.prefix) + " is bound to an empty namespace name (" + declaration + ")",
                    "Usuń deklarację " + declaration +
                        " albo wpisz w niej nazwę przestrzeni nazw. Pusta może być tylko deklaracja domyślnej "
                        "przestrzeni nazw (xmlns=\"\").",
                    "Remove the declaration " + declaration +
                        " or write a namespace name in it. Only the default namespace may be declared empty "
                        "(xmlns=\"\")."};
        }
        case NamespaceFault::XMLPrefixRebound:
            return {"prefiks xml powiązano z inną przestrzenią nazw niż http://www.w3.org/XML/1998/namespace",
                    "the prefix xml is bound to a namespace other than http://www.w3.org/XML/1998/namespace",
                    kReservedPL, kReservedEN};
        case NamespaceFault::XMLNamespaceToPrefix:
            return {"przestrzeń nazw http://www.w3.org/XML/1998/namespace powiązano z prefiksem innym niż xml",
                    "the namespace http://www.w3.org/XML/1998/namespace is bound to a prefix other than xml",
                    kReservedPL, kReservedEN};
        case NamespaceFault::XMLNamespaceAsDefault:
            return {"przestrzeń nazw http://www.w3.org/XML/1998/namespace zadeklarowano jako domyślną",
                    "the namespace http://www.w3.org/XML/1998/namespace is declared as the default namespace",
                    kReservedPL, kReservedEN};
        case NamespaceFault::XMLNSPrefixDeclared:
            return {"zadeklarowano prefiks xmlns (xmlns:xmlns=\"…\")", "the prefix xmlns is declared (xmlns:xmlns=\"…\")",
                    kReservedPL, kReservedEN};
        case NamespaceFault::XMLNSNamespaceDeclared:
            return {"zadeklarowano przestrzeń nazw http://www.w3.org/2000/xmlns/, zastrzeżoną dla deklaracji "
                    "przestrzeni nazw",
                    "the namespace http://www.w3.org/2000/xmlns/, reserved for namespace declarations, is declared",
                    kReservedPL, kReservedEN};
        case NamespaceFault::QualifiedName:
            return {"nazwa elementu lub atrybutu ma dwukropek w niedozwolonym miejscu (nazwa z prefiksem ma postać "
                    "prefiks:nazwa)",
                    "a name of an element or attribute has a colon where none may stand (a prefixed name has the "
                    "form prefix:name)",
                    "Popraw nazwę tak, by miała najwyżej jeden dwukropek, między prefiksem a nazwą.",
                    "Correct the name so that it has at most one colon, between the prefix and the name."};
        case NamespaceFault::DuplicateAttribute:
            return {"element ma dwa razy atrybut " + shown(f.name) + " przestrzeni nazw " + shown(f.space) +
                        " (pod dwoma prefiksami)",
                    "an element has the attribute " + shown(f.name) + " of the namespace " + shown(f.space) +
                        " twice (under two prefixes)",
                    "Usuń jeden z tych dwóch atrybutów.", "Remove one of the two attributes."};
        case NamespaceFault::ColonInName:
            return {"nazwa " + shown(f.name) + " instrukcji przetwarzania, encji lub notacji zawiera dwukropek",
                    "the name " + shown(f.name) + " of a processing instruction, entity or notation contains a colon",
                    "Usuń dwukropek z tej nazwy.", "Remove the colon from this name."};
        // Breaks out so that the generic texts below are used.
        case NamespaceFault::Other:
            break;
    }
    // The cut message is shown here; an empty message reads "unknown error" in both languages.
    const std::string message = f.message.empty() ? "unknown error" : shown(f.message);
    return {"błąd przestrzeni nazw: " + message, "namespace error: " + message,
            "Popraw deklaracje przestrzeni nazw (atrybuty xmlns) i prefiksy w nazwach elementów i atrybutów.",
            "Correct the namespace declarations (the xmlns attributes) and the prefixes of element and attribute "
            "names."};
}

}  // namespace

errors::ValidationError NamespaceFinding(const xmlaccess::NamespaceError& fault) {
    // A line that libxml2 gave as zero or negative becomes 0, and the same value is used in the
    // record and in the raw text.
    const int line = fault.line > 0 ? static_cast<int>(fault.line) : 0;
    // Reported as "not well-formed" with column 0.
    errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, line, 0);
    const Texts t = textsOf(fault);
    // Each detail gets a closing period here, so the detail texts carry none of their own.
    err.WithCustomMessages("Dokument narusza zasady przestrzeni nazw XML (Namespaces in XML 1.0): " + t.detailPL + ".",
                           "The document breaks the rules of XML namespaces (Namespaces in XML 1.0): " + t.detailEN +
                               ".");
    err.WithRawMessage("Entity: line " + std::to_string(line) + ": namespace error : " +
                       (fault.message.empty() ? std::string("unknown error") : fault.message));
    // The suggestions are set directly on the fields, apart from the custom messages.
    err.SuggestionPL = t.suggestionPL;
    err.SuggestionEN = t.suggestionEN;
    return err;
}

}  // namespace valmoro::validator
