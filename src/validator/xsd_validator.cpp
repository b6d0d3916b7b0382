// Schema compilation from memory, validation and the reduction of
// libxml2's validity errors into findings.
#include "validator/xsd_validator.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <tuple>

#include "textutil/textutil.hpp"
#include "validator/xml_parser.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::validator {
namespace {

// Where the published set places its type schemas; their imports and includes
// name this remote folder, which the compiler must never be sent to.
constexpr std::string_view kPublishedTypesLocation =
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";

constexpr std::string_view kGenericFailure = "schema validation failed";

// How far around an error's line the value look-up searches.
constexpr int kValueWindow = 5;

std::string decimal(int n) { return std::to_string(n); }

// The local name with any "{namespace}" in front removed.
std::string_view afterLastBrace(std::string_view name) {
    const std::size_t brace = name.rfind('}');
    return brace == std::string_view::npos ? name : name.substr(brace + 1);
}

// The text of the element named `localName`: the one libxml2 reported on
// `line` when there is such an element, else the first in document order. (The
// first alone would give, for an error in the buyer's Adres, the seller's.)
std::optional<std::string> extractValueFromDocument(const xmlaccess::Document& document, std::string_view localName,
                                                    int line) {
    std::string expression = "//*[local-name()='";
    expression += localName;
    expression += "']";
    const std::vector<xmlaccess::Node> nodes = document.Find(expression);
    if (nodes.empty()) {
        return std::nullopt;
    }
    if (line > 0) {
        for (const xmlaccess::Node& node : nodes) {
            if (node.Line() == line) {
                return node.TextContent();
            }
        }
    }
    return nodes.front().TextContent();
}

// Values of the errors libxml2 gave a node for are the node's own text, filled
// in by reduceErrors: the text as written, where a quote in the message would
// be cut at an apostrophe and a type that collapses white space would show it
// collapsed. The message, the line window and the document search remain for
// errors without a node.
void fillValues(std::vector<XSDError>& errors, const xmlaccess::Document& document, std::string_view bytes) {
    for (XSDError& e : errors) {
        if (!e.Path.empty()) {
            // A missing attribute has no value; the element's text is not one.
            if (e.Message.find("' is required but missing") != std::string::npos) e.Value.clear();
        } else if (auto value = extractValueFromMessage(e.Message)) {
            e.Value = std::move(*value);
        } else if (!e.Node.empty()) {
            const std::string_view local = afterLastBrace(e.Node);
            std::optional<std::string> value;
            if (e.Line > 0) {
                value = extractValueAtLine(bytes, local, e.Line);
            }
            if (!value) {
                value = extractValueFromDocument(document, local, e.Line);
            }
            if (value) {
                e.Value = std::move(*value);
            }
        }
        if (e.Value.size() > kMaxValueRunes) {  // bytes: at least as many as characters
            e.Value = textutil::CutRunes(e.Value, kMaxValueRunes);
        }
    }
}

// The messages libxml2 gives for a value that breaks its type: a facet, or the
// atomic type it adds after a facet error. Either is one fault of the value.
bool isValueError(std::string_view message) {
    return message.find("[facet '") != std::string_view::npos ||
           message.find("is not a valid value of the atomic type") != std::string_view::npos ||
           message.find("is not a valid value of the union type") != std::string_view::npos ||
           message.find("is not a valid value of the local atomic type") != std::string_view::npos;
}

using Fit = xmlaccess::ContentModel::Fit;
using Names = std::vector<ExpectedName>;

// The most runs through one element's content model, and the most elements
// added, when looking for what is missing in it: enough for the required
// elements that follow optional ones in the schema's sequences.
constexpr std::size_t kMaxModelRuns = 128;
constexpr std::size_t kMaxMissingLength = 8;
constexpr std::size_t kLongerBranch = 3;

// Whether `part` is `whole` with some of its names left out.
bool holdsInOrder(const Names& whole, const Names& part) {
    auto at = whole.begin();
    for (const ExpectedName& name : part) {
        at = std::find(at, whole.end(), name);
        if (at == whole.end()) return false;
        ++at;
    }
    return true;
}

// The sequences of elements that, added to `start` (names the model accepts,
// with `first` the names that may follow them), make the content fit: followed
// by `last`, not refused, or, without `last`, complete. Shortest first. An
// element that is optional where it would stand, one after which nothing may
// follow that could not have followed without it, is left out: it is never
// what is missing; so is a sequence that holds a shorter one found (what it
// adds is an optional group). Once sequences of some length are found, those
// up to kLongerBranch elements longer are still looked for (the other branches
// of a choice: P_22 with P_42_5 and NowySrodekTransportu beside P_22N), no
// more. The search also ends at kMaxMissingLength elements,
// or when kMaxModelRuns runs are used up; then what the lengths searched to
// their end gave is kept (a long run of optional elements after the one that
// is missing can use them up).
std::vector<Names> missingSequences(const xmlaccess::ContentModel& model, const Names& start, const Names& first,
                                    const ExpectedName* last) {
    struct Path {
        Names added;
        Names next;  // what may follow them
    };
    std::vector<Path> paths{{{}, first}};
    std::vector<Names> found;
    std::size_t runs = 0;
    Names sequence = start;  // start, then the names tried after it
    std::size_t longest = kMaxMissingLength;
    for (std::size_t length = 1; length <= longest && !paths.empty(); ++length) {
        const std::size_t foundShorter = found.size();
        std::vector<Path> longer;
        for (const Path& path : paths) {
            sequence.resize(start.size());
            sequence.insert(sequence.end(), path.added.begin(), path.added.end());
            for (const ExpectedName& name : path.next) {
                if (++runs > kMaxModelRuns) {
                    found.resize(foundShorter);
                    return found;
                }
                sequence.push_back(name);
                Names next;
                const Fit fit = model.Accepts(sequence, &next, last);
                sequence.pop_back();
                Names added = path.added;
                added.push_back(name);
                if (last != nullptr ? fit != Fit::Refused : fit == Fit::Complete) {
                    const bool holdsShorter = std::any_of(
                        found.begin(), found.end(), [&](const Names& other) { return holdsInOrder(added, other); });
                    if (!holdsShorter) found.push_back(std::move(added));
                    continue;
                }
                const bool optional = std::all_of(next.begin(), next.end(), [&](const ExpectedName& n) {
                    return std::find(path.next.begin(), path.next.end(), n) != path.next.end();
                });
                if (!optional) longer.push_back({std::move(added), std::move(next)});
            }
        }
        paths = std::move(longer);
        if (!found.empty()) longest = std::min(longest, length + kLongerBranch);
    }
    return found;
}

// What the sequences found say is missing: the one sequence, in order; or,
// when there are several (the branches of a choice), their first elements, in
// the order of `first`, one of which is missing, and (`branches`) every
// sequence, those of one first element together in that order: what each
// branch needs, so that the advice names P_19 with its basis, not P_19 alone.
// Nothing when none was found.
void nameMissing(const std::vector<Names>& found, const Names& first, std::vector<std::string>& names, bool& oneOf,
                 std::vector<std::vector<std::string>>& branches) {
    if (found.size() == 1) {
        for (const ExpectedName& name : found.front()) names.push_back(name.local);
        return;
    }
    std::vector<std::vector<std::string>> grouped;
    for (const ExpectedName& name : first) {
        const bool begins =
            std::any_of(found.begin(), found.end(), [&](const Names& sequence) { return sequence.front() == name; });
        if (!begins || std::find(names.begin(), names.end(), name.local) != names.end()) continue;
        names.push_back(name.local);
        for (const Names& sequence : found) {
            if (sequence.front().local != name.local) continue;
            std::vector<std::string>& branch = grouped.emplace_back();
            for (const ExpectedName& element : sequence) branch.push_back(element.local);
        }
    }
    oneOf = names.size() > 1;
    if (oneOf) branches = std::move(grouped);
}

// Which of `sequence` stand in `after` (an element's later siblings), in the
// sequence's order; a name the sequence holds twice stands there twice only if
// `after` does.
Names standingAfter(const Names& sequence, Names after) {
    Names out;
    for (const ExpectedName& name : sequence) {
        const auto at = std::find(after.begin(), after.end(), name);
        if (at == after.end()) continue;
        out.push_back(name);
        after.erase(at);
    }
    return out;
}

// Of the branches of a choice found missing, the one whose elements the parent
// has, later: the document follows that branch, only out of order. Several of
// them: the one with most of its elements there, the first on a tie.
void preferBranchStandingAfter(std::vector<Names>& found, const Names& after) {
    if (found.size() < 2) return;
    std::size_t best = found.size();
    std::size_t most = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::size_t there = standingAfter(found[i], after).size();
        if (there > most) {
            most = there;
            best = i;
        }
    }
    if (best < found.size()) found = {std::move(found[best])};
}

// What an element that the schema does not expect where it stands is at fault
// for, read from its parent's content model: in its own namespace the schema
// may not allow it there, though in the namespace of its parent or of an
// element expected there it would be in place (libxml2's list of expected
// names cannot tell: it stops at ten and leaves out the names of counted
// repeats); or elements are missing right before it, without which it cannot
// stand there. When an expected element the parent does have would put it in
// place, the two are out of order and nothing is missing (a NIP after the
// name, where the name must follow a NIP or one of its alternatives); of the
// elements that must come before it, those the parent has after it are named
// as to be moved, not added (a form variant after the creation date, with the
// form code before both missing). Each
// question runs the parent's children before the element through the model,
// so what is said of one element depends on its parent alone.
void placeUnexpected(XSDError& e, xmlaccess::Node element, const xmlaccess::Schema& schema) {
    const xmlaccess::Node parent = element.Parent();
    if (!parent || e.Message.find("This element is not expected") == std::string::npos) return;
    const std::optional<xmlaccess::ContentModel> model = xmlaccess::ContentModel::Of(schema, parent);
    if (!model) return;
    const Names before = xmlaccess::ChildNames(parent, element);
    // The model's names, then any other libxml2 lists.
    Names expected = model->Next(before);
    for (ExpectedName& name : expectedNames(e.Message)) {
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) expected.push_back(std::move(name));
    }
    const ExpectedName self{std::string(element.Namespace()), std::string(element.LocalName())};
    const auto fitsWith = [&](const Names& sequence, const ExpectedName& last) {
        return model->Accepts(sequence, nullptr, &last) != Fit::Refused;
    };
    std::vector<std::string> spaces{std::string(parent.Namespace())};
    for (const ExpectedName& name : expected) {
        if (std::find(spaces.begin(), spaces.end(), name.ns) == spaces.end()) spaces.push_back(name.ns);
    }
    for (const std::string& ns : spaces) {
        if (ns != self.ns && fitsWith(before, {ns, self.local})) {
            e.ExpectedNamespace = ns;
            return;
        }
    }
    for (const ExpectedName& name : expected) {
        if (parent.HasChildElement(name.local)) {
            Names moved = before;
            moved.push_back(name);
            if (fitsWith(moved, self)) return;
        }
    }
    // An element that must come before this one but stands after it is out of
    // place, not missing: adding it as the advice for a missing one says would
    // give the invoice the element twice.
    const Names children = xmlaccess::ChildNames(parent);
    const Names after(children.begin() + static_cast<std::ptrdiff_t>(std::min(before.size() + 1, children.size())),
                      children.end());
    std::vector<Names> found = missingSequences(*model, before, expected, &self);
    preferBranchStandingAfter(found, after);
    nameMissing(found, expected, e.MissingBefore, e.MissingBeforeIsOneOf, e.MissingBranches);
    if (found.size() == 1) {
        for (const ExpectedName& name : standingAfter(found.front(), after)) e.MisplacedBefore.push_back(name.local);
    }
}

// What an element whose content ends too soon lacks: libxml2 lists every name
// that may come next, optional ones first, so adding the first one named may
// fix nothing. The element's content model tells which elements, added at its
// end, complete it.
void completeContent(XSDError& e, xmlaccess::Node element, const xmlaccess::Schema& schema) {
    if (e.Message.find("Missing child element(s)") == std::string::npos) return;
    const std::optional<xmlaccess::ContentModel> model = xmlaccess::ContentModel::Of(schema, element);
    if (!model) return;
    const Names children = xmlaccess::ChildNames(element);
    const Names first = model->Next(children);
    nameMissing(missingSequences(*model, children, first, nullptr), first, e.MissingChildren, e.MissingChildIsOneOf,
                e.MissingBranches);
}

// What only the parsed document tells of the kept errors: the line on which an
// element's start tag begins (libxml2 gives the one where it ends), and, from
// the schema's content models, the place of elements that are not expected and
// what completes content that ends too soon.
void inspectElements(std::vector<XSDError>& errors, const std::vector<std::size_t>& sources,
                     const std::vector<xmlaccess::StructuredError>& raw, const xmlaccess::Schema& schema,
                     const xmlaccess::Document& document, std::string_view bytes) {
    std::vector<xmlaccess::Node> elements;
    std::vector<std::size_t> of;  // index in errors of each element
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const xmlaccess::Node element = raw[sources[i]].element;
        if (!element) continue;
        elements.push_back(element);
        of.push_back(i);
    }
    const std::vector<long> lines = xmlaccess::StartTagLines(document, bytes, elements);
    for (std::size_t k = 0; k < elements.size(); ++k) {
        XSDError& e = errors[of[k]];
        if (lines[k] > 0) e.Line = static_cast<int>(lines[k]);
        placeUnexpected(e, elements[k], schema);
        completeContent(e, elements[k], schema);
    }
}

}  // namespace

std::vector<ExpectedName> expectedNames(std::string_view message) {
    std::vector<ExpectedName> names;
    const std::size_t expected = message.find("Expected is");
    const std::size_t open = message.find('(', expected == std::string_view::npos ? message.size() : expected);
    const std::size_t close = message.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return names;
    std::string_view list = message.substr(open + 1, close - open - 1);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = textutil::TrimSpace(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item.empty() || item.starts_with("##") || item.find('*') != std::string_view::npos) continue;
        if (item.starts_with('{')) {
            const std::size_t brace = item.find('}');
            if (brace == std::string_view::npos || brace + 1 == item.size()) continue;
            names.push_back({std::string(item.substr(1, brace - 1)), std::string(item.substr(brace + 1))});
        } else {
            names.push_back({{}, std::string(item)});
        }
    }
    return names;
}

std::string rewriteSchemaLocation(std::string_view text, std::string_view file) {
    std::string published = "schemaLocation=\"";
    published += kPublishedTypesLocation;
    published += file;
    published += '"';
    std::string out(text);
    const std::size_t at = out.find(published);
    if (at != std::string::npos) {
        out.replace(at, published.size(), "schemaLocation=\"" + std::string(file) + "\"");
    }
    return out;
}

namespace {

xmlaccess::SchemaParseResult compileSet(std::string_view main, const SchemaFiles& files) {
    xmlaccess::SchemaTexts texts;
    for (const auto& [name, text] : files) texts.emplace(name, text);
    return xmlaccess::ParseSchemaFromMemory(main, texts);
}

// Polish invoices name Poland and the złoty far more often than anything else
// (the seller's and the buyer's address, the seller's VAT prefix, the
// currency), and the euro is the foreign currency they name most; in the
// published lists these values come 168th of 254 countries, 21st of 28 EU
// countries, 119th and 49th of 182 currencies.
std::string screenCountryCodes(std::string_view text) { return CommonValuesFirst(text, "TKodKraju", {"PL"}); }
std::string screenMain(std::string_view text) {
    return CommonValuesFirst(CommonValuesFirst(text, "TKodWaluty", {"PLN", "EUR"}), "TKodyKrajowUE", {"PL"});
}

}  // namespace

CompiledSchemas::CompiledSchemas(std::shared_ptr<const xmlaccess::Schema> published)
    : screen_(published), published_(std::move(published)) {
    std::call_once(compileOnce_, [] {});
    compiled_ = true;
}

CompiledSchemas::CompiledSchemas(std::shared_ptr<const xmlaccess::Schema> screen, std::string main,
                                 SchemaFiles publishedTexts)
    : screen_(std::move(screen)), main_(std::move(main)), texts_(std::move(publishedTexts)) {}

const std::shared_ptr<const xmlaccess::Schema>& CompiledSchemas::Published() const {
    std::call_once(compileOnce_, [this] {
        xmlaccess::SchemaParseResult compiled = compileSet(main_, texts_);
        published_ = compiled.schema ? std::move(compiled.schema) : screen_;
        SchemaFiles().swap(texts_);
        compiled_ = true;
    });
    return published_;
}

bool CompiledSchemas::PublishedCompiled() const { return compiled_; }

std::string CommonValuesFirst(std::string_view text, std::string_view type,
                              std::initializer_list<std::string_view> values) {
    const std::string open = "<xsd:simpleType name=\"" + std::string(type) + "\"";
    const std::size_t begin = text.find(open);
    if (begin == std::string_view::npos) return std::string(text);
    const std::size_t end = text.find("</xsd:simpleType>", begin);
    if (end == std::string_view::npos) return std::string(text);
    std::string block(text.substr(begin, end - begin));
    constexpr std::string_view kEnumeration = "<xsd:enumeration ";
    constexpr std::string_view kEnumerationEnd = "</xsd:enumeration>";
    // The last value first, so that the first ends up in front.
    for (auto it = std::rbegin(values); it != std::rend(values); ++it) {
        const std::string tag = std::string(kEnumeration) + "value=\"" + std::string(*it) + "\"";
        const std::size_t at = block.find(tag);
        const std::size_t front = block.find(kEnumeration);
        if (at == std::string::npos || at == front) continue;
        const std::size_t tagEnd = block.find('>', at);
        if (tagEnd == std::string::npos) continue;
        std::size_t elementEnd = tagEnd + 1;
        if (block[tagEnd - 1] != '/') {
            const std::size_t close = block.find(kEnumerationEnd, tagEnd);
            if (close == std::string::npos) continue;
            elementEnd = close + kEnumerationEnd.size();
        }
        const std::string element = block.substr(at, elementEnd - at);
        block.erase(at, elementEnd - at);
        block.insert(front, element);
    }
    std::string out(text.substr(0, begin));
    out += block;
    out += text.substr(end);
    return out;
}

std::optional<std::string> XSDValidator::ParseSchema() {
    // The compiler is handed the set from memory, the remote import and include
    // locations rewritten to the sibling names; no copy goes to disk.
    SchemaFiles files = {
        {std::string(schema::kCountryCodesSchemaFile), loader_.GetCountryCodesSchema()},
        {std::string(schema::kElementaryTypesSchemaFile),
         rewriteSchemaLocation(loader_.GetElementaryTypesSchema(), schema::kCountryCodesSchemaFile)},
        {std::string(schema::kTypesSchemaFile),
         rewriteSchemaLocation(loader_.GetTypesSchema(), schema::kElementaryTypesSchemaFile)},
        {std::string(schema::kMainSchemaFile),
         rewriteSchemaLocation(loader_.GetMainSchema(), schema::kTypesSchemaFile)},
    };
    // The screen is made of the embedded set alone: its files are the published
    // ones (their checksums were verified), which compile cleanly, so it is
    // known to mean the same. A set from a folder is compiled once, as it is.
    if (loader_.GetSource() == schema::SchemaSource::Embedded) {
        SchemaFiles screen = files;
        screen[0].second = screenCountryCodes(screen[0].second);
        screen[3].second = screenMain(screen[3].second);
        if (screen != files) {
            xmlaccess::SchemaParseResult compiled = compileSet(schema::kMainSchemaFile, screen);
            if (compiled.schema) {
                schemas_ = std::make_shared<const CompiledSchemas>(
                    std::move(compiled.schema), std::string(schema::kMainSchemaFile), std::move(files));
                return std::nullopt;
            }
        }
    }
    xmlaccess::SchemaParseResult compiled = compileSet(schema::kMainSchemaFile, files);
    if (!compiled.schema) {
        return "failed to parse main schema: " + compiled.error;
    }
    schemas_ = std::make_shared<const CompiledSchemas>(std::move(compiled.schema));
    return std::nullopt;
}

XSDValidation XSDValidator::Validate(std::string_view bytes) const {
    if (!schemas_) {
        return {{}, "schema not parsed: call ParseSchema() first"};
    }
    xmlaccess::ParseResult parsed = xmlaccess::Parse(bytes, xmlaccess::kInvoiceParseOptions);
    if (!parsed.document) {
        return {{}, "XML parsing error: " + parsed.error};
    }
    return ValidateParsed(schemas_->Published(), parsed.document, bytes);
}

void XSDValidator::Free() { schemas_.reset(); }

XSDValidation ValidateParsed(const std::shared_ptr<const xmlaccess::Schema>& schema,
                             const xmlaccess::Document& document, std::string_view bytes,
                             xmlaccess::SchemaValidator* validator) {
    if (!schema) {
        return {{}, "schema not parsed: call ParseSchema() first"};
    }
    const xmlaccess::ValidationOutcome outcome = validator != nullptr && validator->schema() == schema
                                                     ? validator->Validate(document)
                                                     : xmlaccess::ValidateDocument(*schema, document);
    if (outcome.valid) {
        return {};
    }
    XSDValidation result;
    result.omitted = outcome.omitted;
    std::vector<std::size_t> sources;
    result.errors = reduceErrors(outcome.errors, &sources);
    if (result.errors.empty()) {
        // libxml2 called the document invalid without saying why; it still fails.
        XSDError generic;
        generic.Message = std::string(kGenericFailure);
        result.errors.push_back(std::move(generic));
        return result;
    }
    inspectElements(result.errors, sources, outcome.errors, *schema, document, bytes);
    fillValues(result.errors, document, bytes);
    return result;
}

std::vector<XSDError> reduceErrors(const std::vector<xmlaccess::StructuredError>& errors,
                                   std::vector<std::size_t>* sources) {
    std::vector<XSDError> kept;
    std::set<std::string, std::less<>> seen;
    for (std::size_t index = 0; index < errors.size(); ++index) {
        const xmlaccess::StructuredError& e = errors[index];
        const std::string_view message = textutil::TrimSpace(e.message);
        if (message.empty() || message == "schema validation failed" || message == "Schema validation failed") {
            continue;
        }
        XSDError out;
        out.Message = std::string(message);
        out.Node = extractNodeName(message);
        out.Line = static_cast<int>(e.line);
        out.Column = static_cast<int>(e.column);
        if (out.Line == 0) {
            std::tie(out.Line, out.Column) = extractLineColumn(message);
        }
        std::string key = e.located ? e.path : "line_" + decimal(out.Line);
        key += '\n';
        key += isValueError(message) ? std::string_view("value") : message;
        if (!seen.insert(std::move(key)).second) {
            continue;
        }
        if (e.located) {
            out.Path = e.path;
            out.Value = e.value;
        }
        kept.push_back(std::move(out));
        if (sources != nullptr) sources->push_back(index);
    }
    return kept;
}

std::string extractNodeName(std::string_view message) {
    constexpr std::string_view kMarker = "Element '";
    const std::size_t at = message.find(kMarker);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t start = at + kMarker.size();
    const std::size_t end = message.find('\'', start);
    if (end == std::string_view::npos || end == start) {
        return {};
    }
    return std::string(afterLastBrace(message.substr(start, end - start)));
}

std::optional<std::string> extractValueFromMessage(std::string_view message) {
    constexpr std::string_view kMarker = "The value '";
    const std::size_t at = message.find(kMarker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + kMarker.size();
    const std::size_t end = message.find('\'', start);
    return std::string(message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::optional<std::string> extractValueAtLine(std::string_view bytes, std::string_view localName, int line) {
    // <[prefix:]Name[ attributes]>text</ on one line; the name must end where
    // the tag name ends, so P_1 does not match P_13.
    const RE2 tag("<(?:[a-zA-Z0-9_]*:)?" + RE2::QuoteMeta(localName) + R"((?:\s[^>]*)?>([^<]*)</)");
    if (!tag.ok()) {
        return std::nullopt;
    }
    const int first = std::max(1, line - kValueWindow);
    const int last = line + kValueWindow;
    int number = 0;
    std::size_t pos = 0;
    // Lines end as every finding counts them: at a line feed, a carriage
    // return or the pair of both.
    while (pos <= bytes.size() && number < last) {
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        const std::string_view text =
            bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++number;
        if (number >= first) {
            std::string captured;
            if (RE2::PartialMatch(text, tag, &captured)) {
                return std::string(textutil::TrimSpace(captured));
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return std::nullopt;
}

}  // namespace valmoro::validator
