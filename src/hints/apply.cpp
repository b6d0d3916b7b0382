// Applying the knowledge files and the suggestion table to structural errors.
#include "hints/apply.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "errors/errors.hpp"
#include "hints/evidence.hpp"
#include "hints/knowledge.hpp"
#include "hints/short_hint.hpp"
#include "hints/suggestions.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::hints {
namespace {

// Only codes that come from the parser or the schema validator get their message
// rewritten; for file-level codes (encoding, I/O, schema set) the message says
// what happened and the hint goes into the suggestion.
bool isSchemaLike(std::string_view code) {
    return code.find("XSD") != std::string_view::npos || code.find("XML") != std::string_view::npos ||
           code.starts_with("CVC");
}

// "{ns}P_1" -> "P_1"; a name ending in "}" stays whole.
std::string localName(std::string_view name) {
    auto brace = name.find('}');
    if (brace != std::string_view::npos && brace + 1 < name.size()) {
        return std::string(name.substr(brace + 1));
    }
    return std::string(name);
}

std::string decimal(std::size_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

std::string join(const std::vector<std::string>& items, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < items.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += items[i];
    }
    return out;
}

void setMessages(report::ValidationError& e, std::string pl, std::string en) {
    e.MessagePL = std::move(pl);
    e.MessageEN = std::move(en);
}

void setSuggestions(report::ValidationError& e, std::string pl, std::string en) {
    e.SuggestionPL = std::move(pl);
    e.SuggestionEN = std::move(en);
}

void setSuggestions(report::ValidationError& e, FacetSuggestion s) {
    setSuggestions(e, std::move(s.PL), std::move(s.EN));
}

// Missing element: the expected names, abbreviated past five.
void applyMissingElement(report::ValidationError& e) {
    const auto& names = e.SchemaAllowed;
    std::string pl;
    std::string en;
    if (names.size() == 1) {
        pl = "Brak wymaganego elementu: " + names.front();
        en = "Missing required element: " + names.front();
    } else if (names.size() <= 5) {
        pl = "Brak wymaganego elementu. Oczekiwano: " + join(names, names.size());
        en = "Missing required element. Expected: " + join(names, names.size());
    } else {
        std::string more = decimal(names.size() - 3);
        pl = "Brak wymaganego elementu. Oczekiwano jednego z: " + join(names, 3) + " (+" + more + " więcej)";
        en = "Missing required element. Expected one of: " + join(names, 3) + " (+" + more + " more)";
    }
    if (isSchemaLike(e.Code)) {
        setMessages(e, std::move(pl), std::move(en));
        setSuggestions(e, "Uzupełnij brakujący wymagany element.", "Fill in the missing required element.");
    } else {
        setSuggestions(e, std::move(pl), std::move(en));
    }
}

// What is wrong, read from libxml2's message and from what the schema check
// found out about the element's place: the explanation must follow it (an
// element that is not expected is no missing element, an attribute's fault no
// fault of the element's value).
enum class SchemaErrorKind {
    Other,
    Unexpected,        // "This element is not expected."
    MissingBefore,     // not expected, because an element before it is missing
    WrongNamespace,    // not expected, though in the right namespace it would be in place
    MissingChildren,   // content that ends too soon, with the elements that complete it
    TextInElements,    // character data where only child elements may stand
    ElementsInValue,   // child elements where only a value may stand
    UnknownRoot,       // the root element is not declared (name or namespace)
    AttributeNotAllowed,
    AttributeFixed,    // a value other than the attribute's fixed one
    AttributeMissing,  // a required attribute is absent
    AttributeValue,    // any other fault of an attribute's value
};

// The attribute a message names: "Element 'X', attribute 'a': ..." or "The
// attribute 'a' is required but missing."; "" when it names none.
std::string_view attributeOf(std::string_view raw) {
    for (std::string_view marker : {std::string_view("', attribute '"), std::string_view("The attribute '")}) {
        const std::size_t at = raw.find(marker);
        if (at == std::string_view::npos) continue;
        const std::size_t start = at + marker.size();
        const std::size_t end = raw.find('\'', start);
        if (end != std::string_view::npos && end > start) return raw.substr(start, end - start);
    }
    return {};
}

SchemaErrorKind kindOf(const report::ValidationError& e, const SchemaErrorEvidence& ev) {
    const std::string_view raw = e.RawLibxml2Msg;
    if (raw.find("No matching global declaration available for the validation root") != std::string_view::npos) {
        return SchemaErrorKind::UnknownRoot;
    }
    if (raw.find("' is required but missing") != std::string_view::npos && !attributeOf(raw).empty()) {
        return SchemaErrorKind::AttributeMissing;
    }
    if (raw.starts_with("Element '") && raw.find("', attribute '") != std::string_view::npos) {
        if (raw.find("is not allowed") != std::string_view::npos) return SchemaErrorKind::AttributeNotAllowed;
        if (raw.find("does not match the fixed value constraint") != std::string_view::npos) {
            return SchemaErrorKind::AttributeFixed;
        }
        return SchemaErrorKind::AttributeValue;
    }
    if (raw.find("This element is not expected") != std::string_view::npos) {
        if (!e.ExpectedNamespace.empty()) return SchemaErrorKind::WrongNamespace;
        if (!e.MissingBefore.empty()) return SchemaErrorKind::MissingBefore;
        const std::string found = localName(ev.Element);
        for (const std::string& name : ev.Expected) {
            if (localName(name) == found) {
                return SchemaErrorKind::WrongNamespace;
            }
        }
        return SchemaErrorKind::Unexpected;
    }
    if (raw.find("Missing child element(s)") != std::string_view::npos && !e.MissingChildren.empty()) {
        return SchemaErrorKind::MissingChildren;
    }
    if (raw.find("Character content other than whitespace is not allowed") != std::string_view::npos) {
        return SchemaErrorKind::TextInElements;
    }
    if (raw.find("Element content is not allowed") != std::string_view::npos) {
        return SchemaErrorKind::ElementsInValue;
    }
    return SchemaErrorKind::Other;
}

bool isAttributeKind(SchemaErrorKind kind) {
    return kind == SchemaErrorKind::AttributeNotAllowed || kind == SchemaErrorKind::AttributeFixed ||
           kind == SchemaErrorKind::AttributeMissing || kind == SchemaErrorKind::AttributeValue;
}

// The namespace of the first expected name ("( {ns}P_1 )"), "" when none.
std::string expectedNamespace(std::string_view raw) {
    const std::size_t expected = raw.find("Expected is");
    if (expected == std::string_view::npos) return {};
    const std::size_t open = raw.find('{', expected);
    const std::size_t close = open == std::string_view::npos ? open : raw.find('}', open);
    if (close == std::string_view::npos) return {};
    return std::string(raw.substr(open + 1, close - open - 1));
}

// The fixed value a message quotes last ("... the fixed value constraint '1-0E'.").
std::string fixedValue(std::string_view raw) {
    constexpr std::string_view kMarker = "fixed value constraint '";
    const std::size_t at = raw.find(kMarker);
    const std::size_t end = raw.rfind('\'');
    if (at == std::string_view::npos || end < at + kMarker.size()) return {};
    return std::string(raw.substr(at + kMarker.size(), end - at - kMarker.size()));
}

// The most names libxml2 gives of the elements it expects: a list this long
// may have been cut.
constexpr std::size_t kExpectedNamesCap = 10;

// The names, the first five of them and the count of the others.
std::string listed(const std::vector<std::string>& names, std::string_view more) {
    std::string out = join(names, names.size() > 5 ? 5 : names.size());
    if (names.size() > 5) out += " (+" + decimal(names.size() - 5) + " " + std::string(more) + ")";
    return out;
}

// The words that tie the branches of a choice together, in one language.
struct BranchWords {
    std::string_view with;    // an element and what it needs after it
    std::string_view oneOf;   // before the alternatives an element needs
    std::string_view andAlso; // between the elements one branch needs
    std::string_view orLast;  // before the last branch
};
constexpr BranchWords kBranchWordsPL{" z ", "jednym z ", " i ", ", albo "};
constexpr BranchWords kBranchWordsEN{" with ", "one of ", " and ", ", or "};

using Branch = std::vector<std::string>;

// The branches (all alike up to `depth`) from their element `depth` on, one
// item per element that begins them, in the order the branches give: the
// element alone when it completes its branch, else with what follows it
// ("P_19 with one of P_19A, P_19B, P_19C", "KodUE with NrVatUE").
std::vector<std::string> branchItems(const std::vector<const Branch*>& branches, std::size_t depth,
                                     const BranchWords& words) {
    std::vector<std::string> heads;
    std::vector<std::vector<const Branch*>> groups;
    for (const Branch* branch : branches) {
        const std::string& head = (*branch)[depth];
        const auto at = std::find(heads.begin(), heads.end(), head);
        if (at == heads.end()) {
            heads.push_back(head);
            groups.push_back({branch});
        } else {
            groups[static_cast<std::size_t>(at - heads.begin())].push_back(branch);
        }
    }
    std::vector<std::string> items;
    for (std::size_t g = 0; g < heads.size(); ++g) {
        const std::vector<const Branch*>& group = groups[g];
        std::string item = heads[g];
        const bool complete = std::any_of(group.begin(), group.end(),
                                          [&](const Branch* branch) { return branch->size() == depth + 1; });
        if (!complete && group.size() == 1) {
            const Branch& rest = *group.front();
            item += words.with;
            for (std::size_t k = depth + 1; k < rest.size(); ++k) {
                if (k > depth + 1) item += words.andAlso;
                item += rest[k];
            }
        } else if (!complete) {
            item += words.with;
            item += words.oneOf;
            const std::vector<std::string> alternatives = branchItems(group, depth + 1, words);
            item += join(alternatives, alternatives.size());
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The branches of a choice, each named by what it needs:
// "P_19 with one of P_19A, P_19B, P_19C, or P_19N".
std::string describeBranches(const std::vector<Branch>& branches, const BranchWords& words) {
    std::vector<const Branch*> all;
    for (const Branch& branch : branches) {
        if (!branch.empty()) all.push_back(&branch);
    }
    const std::vector<std::string> items = branchItems(all, 0, words);
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? words.orLast : std::string_view(", ");
        out += items[i];
    }
    return out;
}

// Whether some branch of the choice needs more than its first element: then
// naming the first elements alone would leave the choice incomplete after the
// advice is followed.
bool branchesNeedMore(const std::vector<Branch>& branches) {
    return std::any_of(branches.begin(), branches.end(), [](const Branch& branch) { return branch.size() > 1; });
}

// Elements that must come before `found` and stand after it, and (`missing`,
// possibly none) others that are absent: to be moved and added before it, all
// in the order `all` gives.
void applyMisplacedBefore(report::ValidationError& e, const std::string& found, const std::vector<std::string>& all,
                          const std::vector<std::string>& missing) {
    const std::vector<std::string>& moved = e.MisplacedBefore;
    const std::string movedList = join(moved, moved.size());
    const bool oneMoved = moved.size() == 1;
    if (missing.empty()) {
        if (oneMoved) {
            setMessages(e, "Element " + movedList + " musi poprzedzać element " + found + ", a stoi za nim.",
                        "Element " + movedList + " must come before element " + found + " but stands after it.");
            setSuggestions(e, "Przenieś element " + movedList + " przed element " + found + ".",
                           "Move element " + movedList + " before element " + found + ".");
        } else {
            setMessages(e, "Elementy " + movedList + " muszą poprzedzać element " + found + ", a stoją za nim.",
                        "Elements " + movedList + " must come before element " + found + " but stand after it.");
            setSuggestions(e, "Przenieś elementy " + movedList + " przed element " + found + ", w tej kolejności.",
                           "Move the elements " + movedList + ", in this order, before element " + found + ".");
        }
        return;
    }
    const std::string missingList = join(missing, missing.size());
    const bool oneMissing = missing.size() == 1;
    const std::string order = join(all, all.size());
    setMessages(e,
                (oneMissing ? "Brak elementu " + missingList + ", który musi"
                            : "Brak elementów " + missingList + ", które muszą") +
                    " poprzedzać element " + found + "; " +
                    (oneMoved ? "element " + movedList + ", który też musi go poprzedzać, stoi za nim."
                              : "elementy " + movedList + ", które też muszą go poprzedzać, stoją za nim."),
                (oneMissing ? "Element " + missingList + ", which must come before element " + found + ", is missing; "
                            : "Elements " + missingList + ", which must come before element " + found +
                                  ", are missing; ") +
                    (oneMoved ? "element " + movedList + ", which must come before it too, stands after it."
                              : "elements " + movedList + ", which must come before it too, stand after it."));
    setSuggestions(e,
                   "Przed elementem " + found + " dodaj " + (oneMissing ? "element " : "elementy ") + missingList +
                       " i przenieś tam " + (oneMoved ? "element " : "elementy ") + movedList +
                       ", w kolejności: " + order + ".",
                   "Before element " + found + ", add " + (oneMissing ? "element " : "the elements ") + missingList +
                       " and move " + (oneMoved ? "element " : "the elements ") + movedList +
                       " there, in the order " + order + ".");
}

void applyMissingBefore(report::ValidationError& e, const std::string& found) {
    if (!e.MisplacedBefore.empty() && !e.MissingBeforeIsOneOf) {
        const std::vector<std::string> all = e.MissingBefore;
        std::vector<std::string> missing;
        std::vector<std::string> moved = e.MisplacedBefore;
        for (const std::string& name : all) {
            const auto at = std::find(moved.begin(), moved.end(), name);
            if (at != moved.end()) {
                moved.erase(at);
            } else {
                missing.push_back(name);
            }
        }
        applyMisplacedBefore(e, found, all, missing);
        // Only what is absent is a missing element.
        if (!missing.empty()) {
            e.SchemaFacet = "minOccurs";
            e.SchemaAllowed = missing;
        }
        return;
    }
    const std::vector<std::string>& names = e.MissingBefore;
    if (names.size() == 1) {
        setMessages(e, "Brak elementu " + names.front() + ", który musi poprzedzać element " + found + ".",
                    "Element " + names.front() + ", which must come before element " + found + ", is missing.");
        setSuggestions(e, "Dodaj element " + names.front() + " przed elementem " + found + ".",
                       "Add element " + names.front() + " before element " + found + ".");
    } else if (!e.MissingBeforeIsOneOf) {
        // A sequence is named whole: each of its elements is to be added.
        const std::string list = join(names, names.size());
        setMessages(e, "Brak elementów " + list + ", które muszą poprzedzać element " + found + ".",
                    "Elements " + list + ", which must come before element " + found + ", are missing.");
        setSuggestions(e, "Dodaj przed elementem " + found + " elementy " + list + ", w tej kolejności.",
                       "Add the elements " + list + ", in this order, before element " + found + ".");
    } else if (branchesNeedMore(e.MissingBranches)) {
        const std::string pl = describeBranches(e.MissingBranches, kBranchWordsPL);
        const std::string en = describeBranches(e.MissingBranches, kBranchWordsEN);
        setMessages(e, "Brak elementów, które muszą poprzedzać element " + found + ": " + pl + ".",
                    "Elements that must come before element " + found + " are missing: " + en + ".");
        setSuggestions(e, "Przed elementem " + found + " dodaj " + pl + " — to, co odpowiada danym faktury.",
                       "Before element " + found + ", add " + en + ": whichever fits the invoice's data.");
    } else {
        const std::string pl = listed(names, "więcej");
        const std::string en = listed(names, "more");
        setMessages(e, "Brak elementu, który musi poprzedzać element " + found + ": jednego z " + pl + ".",
                    "An element that must come before element " + found + " is missing: one of " + en + ".");
        setSuggestions(e,
                       "Dodaj przed elementem " + found + " jeden z elementów " + pl +
                           " — ten, który odpowiada danym faktury.",
                       "Add one of the elements " + en + " before element " + found +
                           ": the one that fits the invoice's data.");
    }
    e.SchemaFacet = "minOccurs";
    e.SchemaAllowed = names;
}

// Content that ends too soon: the elements that complete it, to be added at its
// end, not the names libxml2 lists (every one that may come next, optional ones
// first: adding the first of them may fix nothing).
void applyMissingChildren(report::ValidationError& e, const std::string& found) {
    const std::vector<std::string>& names = e.MissingChildren;
    // A sequence is named whole: each of its elements is to be added.
    const std::string pl = e.MissingChildIsOneOf ? listed(names, "więcej") : join(names, names.size());
    const std::string en = e.MissingChildIsOneOf ? listed(names, "more") : join(names, names.size());
    if (e.MissingChildIsOneOf && branchesNeedMore(e.MissingBranches)) {
        const std::string branchesPL = describeBranches(e.MissingBranches, kBranchWordsPL);
        const std::string branchesEN = describeBranches(e.MissingBranches, kBranchWordsEN);
        setMessages(e, "Brak wymaganych elementów w elemencie " + found + ": " + branchesPL + ".",
                    "Element " + found + " lacks required elements: " + branchesEN + ".");
        setSuggestions(e,
                       "Dodaj na końcu elementu " + found + " " + branchesPL + " — to, co odpowiada danym faktury.",
                       "At the end of element " + found + ", add " + branchesEN +
                           ": whichever fits the invoice's data.");
    } else if (e.MissingChildIsOneOf) {
        setMessages(e, "Brak wymaganego elementu w elemencie " + found + ": jednego z " + pl + ".",
                    "Element " + found + " lacks a required element: one of " + en + ".");
        setSuggestions(e,
                       "Dodaj na końcu elementu " + found + " jeden z elementów " + pl +
                           " — ten, który odpowiada danym faktury.",
                       "Add one of the elements " + en + " at the end of element " + found +
                           ": the one that fits the invoice's data.");
    } else if (names.size() == 1) {
        setMessages(e, "Brak wymaganego elementu " + names.front() + " w elemencie " + found + ".",
                    "Element " + found + " lacks the required element " + names.front() + ".");
        setSuggestions(e, "Dodaj element " + names.front() + " na końcu elementu " + found + ".",
                       "Add element " + names.front() + " at the end of element " + found + ".");
    } else {
        setMessages(e, "Brak wymaganych elementów w elemencie " + found + ": " + pl + ".",
                    "Element " + found + " lacks the required elements " + en + ".");
        setSuggestions(e, "Dodaj na końcu elementu " + found + " elementy " + pl + ", w tej kolejności.",
                       "Add the elements " + en + ", in this order, at the end of element " + found + ".");
    }
    e.SchemaFacet = "minOccurs";
    e.SchemaAllowed = names;
}

// The texts of attribute errors, with {a} for the attribute, {e} for its
// element and {v} for the fixed value or the allowed values.
struct AttributeTexts {
    SchemaErrorKind kind;
    bool allowedValues;  // for AttributeValue: the error lists the values allowed
    std::string_view messagePL, messageEN, suggestionPL, suggestionEN;
};

constexpr std::array<AttributeTexts, 5> kAttributeTexts{{
    {SchemaErrorKind::AttributeNotAllowed, false, "Atrybut {a} nie jest dozwolony w elemencie {e}.",
     "The attribute {a} is not allowed on element {e}.", "Usuń atrybut {a} z elementu {e}.",
     "Remove the attribute {a} from element {e}."},
    {SchemaErrorKind::AttributeMissing, false, "Brak wymaganego atrybutu {a} w elemencie {e}.",
     "Element {e} lacks the required attribute {a}.", "Dodaj atrybut {a} do elementu {e}.",
     "Add the attribute {a} to element {e}."},
    {SchemaErrorKind::AttributeFixed, false, "Atrybut {a} elementu {e} musi mieć wartość {v}.",
     "The attribute {a} of element {e} must have the value {v}.", "Wpisz w elemencie {e} {a}=\"{v}\".",
     "Write {a}=\"{v}\" on element {e}."},
    {SchemaErrorKind::AttributeValue, true, "Wartość atrybutu {a} elementu {e} nie jest jedną z dozwolonych.",
     "The value of the attribute {a} of element {e} is not one of the allowed values.",
     "Wpisz w atrybucie {a} jedną z wartości: {v}.", "Enter one of these values in the attribute {a}: {v}."},
    {SchemaErrorKind::AttributeValue, false, "Wartość atrybutu {a} elementu {e} jest niezgodna ze schematem.",
     "The value of the attribute {a} of element {e} does not conform to the schema.",
     "Popraw wartość atrybutu {a} elementu {e}.", "Correct the value of the attribute {a} of element {e}."},
}};

std::string filled(std::string_view format, const std::string& attribute, const std::string& element,
                   const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const std::string_view rest = format.substr(i);
        if (rest.starts_with("{a}") || rest.starts_with("{e}") || rest.starts_with("{v}")) {
            out += rest[1] == 'a' ? attribute : rest[1] == 'e' ? element : value;
            i += 2;
        } else {
            out += format[i];
        }
    }
    return out;
}

void applyAttribute(report::ValidationError& e, SchemaErrorKind kind, const std::string& element) {
    const std::string attribute = localName(attributeOf(e.RawLibxml2Msg));
    const bool allowedValues = e.SchemaFacet == "enumeration" && !e.SchemaAllowed.empty();
    std::string valuePL;
    std::string valueEN;
    if (kind == SchemaErrorKind::AttributeFixed) {
        valuePL = valueEN = e.SchemaConstraint = fixedValue(e.RawLibxml2Msg);
    } else if (allowedValues) {
        valuePL = listed(e.SchemaAllowed, "więcej");
        valueEN = listed(e.SchemaAllowed, "more");
    }
    for (const AttributeTexts& row : kAttributeTexts) {
        if (row.kind != kind || (kind == SchemaErrorKind::AttributeValue && row.allowedValues != allowedValues)) {
            continue;
        }
        setMessages(e, filled(row.messagePL, attribute, element, valuePL),
                    filled(row.messageEN, attribute, element, valueEN));
        setSuggestions(e, filled(row.suggestionPL, attribute, element, valuePL),
                       filled(row.suggestionEN, attribute, element, valueEN));
        return;
    }
}

// Texts of the content-model and attribute errors: the element found and what
// the schema expects in its place. True when the error was one of them.
bool applyContentModel(report::ValidationError& e, const SchemaErrorEvidence& ev, SchemaErrorKind kind) {
    const std::string found = localName(ev.Element.empty() ? e.NodeName : ev.Element);
    if (isAttributeKind(kind)) {
        applyAttribute(e, kind, found);
        return true;
    }
    switch (kind) {
        case SchemaErrorKind::Unexpected: {
            std::string pl = "Element " + found + " nie jest oczekiwany w tym miejscu";
            std::string en = "Element " + found + " is not expected here";
            // Without a list libxml2 says no more (it gives none at a counted
            // repeat, where further elements may well follow).
            if (ev.Expected.empty()) {
                pl += ".";
                en += ".";
            } else if (ev.Expected.size() >= kExpectedNamesCap) {
                // libxml2 names at most ten: more may be allowed here.
                pl += ". Oczekiwano m.in.: " + listed(ev.Expected, "więcej") + ".";
                en += ". Expected, among others: " + listed(ev.Expected, "more") + ".";
            } else {
                pl += ". Oczekiwano: " + listed(ev.Expected, "więcej") + ".";
                en += ". Expected: " + listed(ev.Expected, "more") + ".";
            }
            setMessages(e, std::move(pl), std::move(en));
            setSuggestions(e,
                           "Przenieś element " + found +
                               " na miejsce, które wyznacza mu schemat, albo usuń go, jeśli nie należy do tego elementu.",
                           "Move element " + found +
                               " to the place the schema gives it, or remove it if it does not belong in this element.");
            return true;
        }
        case SchemaErrorKind::MissingBefore:
            applyMissingBefore(e, found);
            return true;
        case SchemaErrorKind::MissingChildren:
            applyMissingChildren(e, found);
            return true;
        case SchemaErrorKind::WrongNamespace: {
            const std::string ns =
                e.ExpectedNamespace.empty() ? expectedNamespace(e.RawLibxml2Msg) : e.ExpectedNamespace;
            setMessages(e, "Element " + found + " ma niewłaściwą przestrzeń nazw (oczekiwano: " + ns + ").",
                        "Element " + found + " is in the wrong namespace (expected: " + ns + ").");
            setSuggestions(e, "Umieść element " + found + " w przestrzeni nazw " + ns + " (sprawdź deklarację xmlns i prefiks).",
                           "Put element " + found + " in the namespace " + ns + " (check the xmlns declaration and the prefix).");
            return true;
        }
        case SchemaErrorKind::TextInElements:
            setMessages(e, "Element " + found + " może zawierać tylko elementy podrzędne, nie tekst.",
                        "Element " + found + " may contain only child elements, not text.");
            setSuggestions(e, "Usuń tekst z elementu " + found + " albo umieść go we właściwym elemencie podrzędnym.",
                           "Remove the text from element " + found + " or put it in the proper child element.");
            return true;
        case SchemaErrorKind::ElementsInValue:
            setMessages(e, "Element " + found + " może zawierać tylko wartość, nie elementy podrzędne.",
                        "Element " + found + " may contain only a value, not child elements.");
            setSuggestions(e, "Usuń elementy podrzędne z elementu " + found + " i wpisz w nim samą wartość.",
                           "Remove the child elements from element " + found + " and enter only its value.");
            return true;
        case SchemaErrorKind::UnknownRoot:
            setMessages(e,
                        "Element główny nie jest elementem Faktura w przestrzeni nazw FA(3) "
                        "(http://crd.gov.pl/wzor/2025/06/25/13775/).",
                        "The root element is not Faktura in the FA(3) namespace "
                        "(http://crd.gov.pl/wzor/2025/06/25/13775/).");
            setSuggestions(e,
                           "Sprawdź nazwę elementu głównego i jego deklarację xmlns: "
                           "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">.",
                           "Check the root element's name and its xmlns declaration: "
                           "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">.");
            return true;
        default:
            break;
    }
    return false;
}

void applyBound(report::ValidationError& e) {
    const bool max = e.SchemaFacet == "maxInclusive";
    std::string pl = (max ? "Wartość powyżej max (" : "Wartość poniżej min (") + e.SchemaConstraint + ")";
    std::string en = (max ? "Value exceeds max (" : "Value below min (") + e.SchemaConstraint + ")";
    if (isSchemaLike(e.Code)) {
        setMessages(e, std::move(pl), std::move(en));
        setSuggestions(e, buildFacetSuggestion(e.SchemaFacet, {{e.SchemaFacet, e.SchemaConstraint}}));
    } else {
        setSuggestions(e, std::move(pl), std::move(en));
    }
}

// Enumeration: the allowed values themselves are the most useful suggestion.
void applyAllowedValues(report::ValidationError& e, const KBEntry& entry) {
    const auto& values = e.SchemaAllowed;
    std::string listPL = join(values, 5);
    std::string listEN = listPL;
    if (values.size() > 5) {
        std::string more = decimal(values.size() - 5);
        listPL += " (+" + more + " więcej)";
        listEN += " (+" + more + " more)";
    }
    if (values.size() == 1) {
        setSuggestions(e, "Zmień wartość na: " + values.front(), "Change value to: " + values.front());
    } else if (langContains(e.MessagePL, "lista") || langContains(e.MessagePL, "wartość")) {
        setSuggestions(e, "Dozwolone: " + listPL, "Allowed: " + listEN);
    } else {
        setSuggestions(e, "Niedozwolona wartość. Dozwolone: " + listPL, "Invalid value. Allowed: " + listEN);
    }
    const std::string& example = entry.Examples.Valid;
    if (!example.empty()) {
        if (!langContains(e.SuggestionPL, "Przykład")) {
            e.SuggestionPL += ". Przykład: " + example;
        }
        if (!langContains(e.SuggestionEN, "Example")) {
            e.SuggestionEN += ". Example: " + example;
        }
    }
}

void applyKnowledgeBase(report::ValidationError& e, const KBEntry& entry) {
    // A value that is not even of the list's base type (letters in a numeric
    // code) comes as an atomic-type error, which reads as a pattern error; the
    // allowed values say more than a format would.
    if (e.SchemaFacet == "pattern" && entry.Facets.count("enumeration") > 0) {
        e.SchemaFacet = "enumeration";
    }
    // The type's instruction quotes the type's own limit; when the element
    // narrows it, the instruction would mislead and the facet suggestion with the
    // reported limit stays.
    const std::string typeLimit = facetValue(entry.Facets, e.SchemaFacet);
    const bool narrowed = !typeLimit.empty() && !e.SchemaConstraint.empty() && typeLimit != e.SchemaConstraint;
    ShortHint hint = BuildShortHint(e.SchemaType, e.SchemaFacet, entry, narrowed ? e.SchemaConstraint : "");
    if (!hint.PL.empty()) {
        if (isSchemaLike(e.Code)) {
            setMessages(e, hint.PL, hint.EN);
            setSuggestions(e, buildFacetSuggestion(e.SchemaFacet, hint.Params));
            const std::string example = entry.Examples.Valid.empty() || narrowed ? "" : exampleForSuggestion(entry.Examples.Valid);
            if (!entry.InstructionPL.empty() && !narrowed) {
                e.SuggestionPL = entry.InstructionPL;
                if (!example.empty() && entry.InstructionPL.find("Przykład") == std::string::npos) {
                    e.SuggestionPL += " Przykład: " + example;
                }
            }
            if (!entry.InstructionEN.empty() && !narrowed) {
                e.SuggestionEN = entry.InstructionEN;
                if (!example.empty() && entry.InstructionEN.find("Example") == std::string::npos) {
                    e.SuggestionEN += " Example: " + example;
                }
            }
        } else {
            setSuggestions(e, hint.PL, hint.EN);
        }
    }
    if (e.SchemaConstraint.empty()) {
        if (auto it = hint.Params.find(e.SchemaFacet); it != hint.Params.end() && !it->second.empty()) {
            e.SchemaConstraint = it->second;
        }
    }
    if (e.SchemaAllowed.empty() && !hint.Allowed.empty()) {
        e.SchemaAllowed = hint.Allowed;
    }
    if (e.SchemaFacet == "enumeration" && !e.SchemaAllowed.empty()) {
        applyAllowedValues(e, entry);
    }
    if (!entry.SourceURL.empty()) {
        e.SourceURL = entry.SourceURL;
    }
}

void applySuggestionTable(report::ValidationError& e, const SchemaErrorEvidence& ev) {
    const std::string& path = e.XPath.empty() ? e.NodeName : e.XPath;
    Suggestion pl = SuggestPL(e.Code, e.RawLibxml2Msg, path);
    if (pl.Text.empty()) {
        return;
    }
    Suggestion en = SuggestEN(e.Code, e.RawLibxml2Msg, path);
    if (isSchemaLike(e.Code)) {
        e.MessagePL = std::move(pl.Text);
        if (!en.Text.empty()) {
            e.MessageEN = std::move(en.Text);
        }
        const std::string& facet = ev.Facet.empty() ? e.SchemaFacet : ev.Facet;
        setSuggestions(e, buildFacetSuggestion(facet, {{facet, e.SchemaConstraint}}));
    } else {
        e.SuggestionPL = std::move(pl.Text);
        if (!en.Text.empty()) {
            e.SuggestionEN = std::move(en.Text);
        }
    }
}

// Rewrites names and allowed values to their local names.
void finish(report::ValidationError& e) {
    e.NodeName = localName(e.NodeName);
    for (std::string& value : e.SchemaAllowed) {
        if (value.find('{') != std::string::npos) {
            value = localName(value);
        }
    }
}

struct FacetSuggestionRow {
    std::string_view facet;
    std::string_view pl;
    std::string_view en;
};

constexpr std::array<FacetSuggestionRow, 10> kFacetSuggestions{{
    {"fractionDigits", "Zaokrąglij wartość do maksymalnie %s miejsc po przecinku.",
     "Round the value to at most %s decimal places."},
    {"totalDigits", "Zmniejsz całkowitą liczbę cyfr do maksymalnie %s.", "Reduce the total number of digits to at most %s."},
    {"maxLength", "Skróć tekst do maksymalnie %s znaków.", "Shorten the text to at most %s characters."},
    {"minLength", "Wydłuż tekst do co najmniej %s znaków.", "Lengthen the text to at least %s characters."},
    {"length", "Wartość musi mieć dokładnie %s znaków.", "The value must have exactly %s characters."},
    {"maxInclusive", "Ustaw wartość nie większą niż %s.", "Set the value not greater than %s."},
    {"minInclusive", "Ustaw wartość nie mniejszą niż %s.", "Set the value not less than %s."},
    {"enumeration", "Wybierz jedną z dozwolonych wartości z listy.", "Choose one of the allowed values from the list."},
    {"minOccurs", "Uzupełnij brakujący wymagany element.", "Fill in the missing required element."},
    {"pattern", "Popraw format pola zgodnie z wymaganym wzorcem.",
     "Correct the field format according to the required pattern."},
}};

std::string fillValue(std::string_view format, std::string_view value) {
    std::string out(format);
    if (auto at = out.find("%s"); at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

}  // namespace

// Long examples (a 512-character text) would swamp the suggestion. The cut never
// splits a UTF-8 sequence, so the text stays valid for every report writer.
std::string exampleForSuggestion(const std::string& example) {
    constexpr std::size_t kMax = 64;
    constexpr std::size_t kKeep = 61;
    if (example.size() <= kMax) {
        return example;
    }
    std::size_t cut = kKeep;
    while (cut > 0 && (static_cast<unsigned char>(example[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return example.substr(0, cut) + "...";
}

FacetSuggestion buildFacetSuggestion(std::string_view facet, const std::map<std::string, std::string>& params) {
    std::string value;
    if (auto it = params.find(std::string(facet)); it != params.end()) {
        value = it->second;
    }
    if (value.empty()) {
        for (const auto& [name, v] : params) {
            if (!v.empty()) {
                value = v;
                break;
            }
        }
    }
    for (const FacetSuggestionRow& row : kFacetSuggestions) {
        if (row.facet == facet) {
            return {fillValue(row.pl, value), fillValue(row.en, value)};
        }
    }
    return {"Popraw dane zgodnie ze schematem dokumentu.", "Correct the data according to the document schema."};
}

bool langContains(std::string_view text, std::string_view part) {
    return textutil::ToLower(text).find(textutil::ToLower(part)) != std::string::npos;
}

void applyHintsToError(report::ValidationError& e) {
    const KnowledgeBase& kb = LoadKnowledgeBase();
    const SchemaErrorEvidence ev = ParseLibxml2Evidence(e.RawLibxml2Msg);

    if (e.NodeName.empty() && !ev.Element.empty()) {
        e.NodeName = ev.Element;
    }
    if (e.SchemaType.empty() && !ev.TypeName.empty()) {
        e.SchemaType = ev.TypeName;
    }
    const SchemaErrorKind kind = isSchemaLike(e.Code) ? kindOf(e, ev) : SchemaErrorKind::Other;
    // An attribute's type is not its element's.
    if (!e.NodeName.empty() && !isAttributeKind(kind)) {
        // The knowledge base is keyed by the element's own type; the message may
        // name none, or a local type that has no entry.
        if (std::string_view type = GetElementType(localName(e.NodeName)); !type.empty()) {
            e.SchemaType = type;
        }
    }
    if (e.SchemaFacet.empty() && !ev.Facet.empty()) {
        e.SchemaFacet = ev.Facet;
    }
    if (e.SchemaConstraint.empty() && !ev.Constraint.empty()) {
        e.SchemaConstraint = ev.Constraint;
    }
    if (e.SchemaAllowed.empty() && !ev.Allowed.empty()) {
        e.SchemaAllowed = ev.Allowed;
    }
    if (e.SchemaFacet == "minOccurs" && e.SchemaAllowed.empty() && !ev.Expected.empty()) {
        e.SchemaAllowed = ev.Expected;
    }

    // Errors of the element structure (an unexpected or missing element, text
    // or child elements where they may not stand, an undeclared root) and of
    // attributes are explained as such; the element's value texts do not apply
    // to them.
    if (applyContentModel(e, ev, kind)) {
        finish(e);
        return;
    }

    // An element with its own explanation gets it whole; nothing else applies.
    // Its texts explain a wrong value: the element-structure errors were
    // explained above, and a missing child is explained below.
    if (!e.NodeName.empty() && e.SchemaFacet != "minOccurs" && isSchemaLike(e.Code)) {
        if (const ElementContext* ctx = LookupElementContext(localName(e.NodeName), e.XPath)) {
            setMessages(e, ctx->ProblemPL, ctx->ProblemEN);
            setSuggestions(e, ctx->FixPL, ctx->FixEN);
            return;
        }
    }

    // A document that does not read keeps the suggestion it was found with
    // (what to check, or what to change in a document that is no invoice), or
    // gets its code's: a suggestion that only names the fault says nothing to do.
    if ((e.Code == errors::kXMLMalformed || e.Code == errors::kXMLUnexpectedEnd) && e.SuggestionPL.empty()) {
        const errors::ErrorMessages& defaults = errors::GetMessages(e.Code);
        setSuggestions(e, defaults.SuggestionPL, defaults.SuggestionEN);
    }

    if (e.SchemaFacet == "minOccurs" && !e.SchemaAllowed.empty()) {
        applyMissingElement(e);
    } else if ((e.SchemaFacet == "maxInclusive" || e.SchemaFacet == "minInclusive") && !e.SchemaConstraint.empty()) {
        applyBound(e);
    } else if (!e.SchemaType.empty() && !e.SchemaFacet.empty() && kb.error.empty()) {
        if (const KBEntry* entry = kb.Find(e.SchemaType)) {
            applyKnowledgeBase(e, *entry);
        }
    }

    if (e.SuggestionPL.empty() && !e.Code.empty()) {
        applySuggestionTable(e, ev);
    }
    finish(e);
}

void ApplyHints(report::ValidationResult& result) {
    for (report::FileResult& file : result.Results) {
        for (report::ValidationError& error : file.Errors) {
            applyHintsToError(error);
        }
    }
}

}  // namespace valmoro::hints
