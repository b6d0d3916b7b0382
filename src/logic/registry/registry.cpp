// Loading of the rule registry: decoding with the semantics of the document's
// original producer (unknown keys ignored, null and absent keys leave zero
// values, wrong types rejected), provenance check, stable sort by rule ID.
#include "logic/registry/registry.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "textutil/textutil.hpp"
#include "logic/registry/registry_validation.hpp"

namespace valmoro::logic {
namespace {

using Json = nlohmann::ordered_json;

// The first decoding error wins; decoding stops there.
struct DecodeError {
    // Text already in the final form that DecodeRegistry hands to its caller.
    std::string message;
};

// Names the JSON kind for an error message; a number carries its own text, so 1.5 gives "number
// 1.5". Every other kind gives "value".
std::string jsonKind(const Json& v) {
    switch (v.type()) {
        case Json::value_t::string: return "string";
        case Json::value_t::boolean: return "bool";
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number " + v.dump();
        default: return "value";
    }
}

// Thrown through every nesting level and caught only in DecodeRegistry. Paths carry no list index:
// "3" as a step's page gives "json: cannot unmarshal string into field rules.legal_basis.page of
// type int".
[[noreturn]] void typeError(const Json& v, const std::string& path, const char* type) {
    throw DecodeError{"json: cannot unmarshal " + jsonKind(v) + " into field " + path + " of type " + type};
}

// A null leaves out as it was, which is the default value when the key is met on a fresh record.
void decodeString(const Json& v, const std::string& path, std::string& out) {
    if (v.is_null()) return;
    if (!v.is_string()) typeError(v, path, "string");
    out = v.get<std::string>();
}

// A text the findings of every file share: decoded once into one shared copy.
void decodeString(const Json& v, const std::string& path, report::SharedText& out) {
    if (v.is_null()) return;
    if (!v.is_string()) typeError(v, path, "string");
    out = v.get_ref<const std::string&>();
}

// Only JSON true and false are accepted; 0, 1 and "true" are type errors.
void decodeBool(const Json& v, const std::string& path, bool& out) {
    if (v.is_null()) return;
    if (!v.is_boolean()) typeError(v, path, "bool");
    out = v.get<bool>();
}

// Unlike the other decoders, null resets the value; an absent key never reaches this, so
// KsefEnforced stays empty then.
void decodeOptionalBool(const Json& v, const std::string& path, std::optional<bool>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_boolean()) typeError(v, path, "bool");
    out = v.get<bool>();
}

// Whole numbers only: a fraction, an exponent or a value beyond 64 bits is
// an error, as for any integer field of the registry.
void decodeInt(const Json& v, const std::string& path, int64_t& out) {
    if (v.is_null()) return;
    // The parser keeps non-negative integers as unsigned, so both kinds are checked.
    // 9223372036854775808 exceeds int64_t and fails, and so does 3.0, which is a float.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        out = v.get<int64_t>();
        return;
    }
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            out = static_cast<int64_t>(u);
            return;
        }
    }
    typeError(v, path, "int");
}

// A std::function per key lets one table hold lambdas for strings, texts, integers, bools and
// lists.
template <typename T>
using FieldDecoder = std::function<void(const Json&, const std::string&, T&)>;

template <typename T>
struct Field {
    const char* key;
    FieldDecoder<T> decode;
};

// Each macro makes a lambda that binds a key to a member; overload resolution picks the string or
// SharedText decoder from the member's type.
#define VALMORO_STRING_FIELD(T, key, member) \
    Field<T>{key, [](const Json& v, const std::string& p, T& o) { decodeString(v, p, o.member); }}
#define VALMORO_INT_FIELD(T, key, member) \
    Field<T>{key, [](const Json& v, const std::string& p, T& o) { decodeInt(v, p, o.member); }}
#define VALMORO_BOOL_FIELD(T, key, member) \
    Field<T>{key, [](const Json& v, const std::string& p, T& o) { decodeBool(v, p, o.member); }}

// Keys are matched exactly first, then without regard to letter case.
template <typename T>
const Field<T>* findField(const std::vector<Field<T>>& fields, const std::string& key) {
    // A key that equals some field exactly is never taken by a case-folded match of an earlier
    // field; "Rule_ID" reaches RuleID only in the second pass.
    for (const auto& f : fields) {
        if (key == f.key) return &f;
    }
    for (const auto& f : fields) {
        if (textutil::EqualFold(key, f.key)) return &f;
    }
    return nullptr;
}

template <typename T>
void decodeObject(const Json& v, const std::string& path, const char* typeName,
                  const std::vector<Field<T>>& fields, T& out) {
    // A null object leaves out untouched; any other non-object, such as an array, is a type error
    // named after typeName.
    if (v.is_null()) return;
    if (!v.is_object()) typeError(v, path, typeName);
    // Keys are visited in document order and keys without a field are skipped. Two keys that fold
    // to one field, such as "active" then "Active", both decode into the same member in turn.
    for (const auto& [key, value] : v.items()) {
        if (const auto* f = findField(fields, key)) {
            // A top-level path is the bare key; nested paths join keys with dots, as in
            // "rules.legal_basis".
            f->decode(value, path.empty() ? f->key : path + "." + f->key, out);
        }
    }
}

template <typename T, typename Decoder>
void decodeList(const Json& v, const std::string& path, const char* typeName, std::vector<T>& out,
                Decoder decodeElement) {
    // A null list is emptied, unlike null scalars, which keep their value.
    if (v.is_null()) {
        out.clear();
        return;
    }
    if (!v.is_array()) typeError(v, path, typeName);
    // Every element starts default-constructed, so a null element stays an empty record.
    out.assign(v.size(), T{});
    for (std::size_t i = 0; i < v.size(); ++i) decodeElement(v[i], path, out[i]);
}

// Built once, on the first call, and shared by every later decode.
const std::vector<Field<LegalBasisStep>>& stepFields() {
    using S = LegalBasisStep;
    static const std::vector<Field<S>> fields = {
        VALMORO_STRING_FIELD(S, "title_pl", TitlePL),
        VALMORO_STRING_FIELD(S, "title_en", TitleEN),
        VALMORO_STRING_FIELD(S, "excerpt_pl", ExcerptPL),
        VALMORO_STRING_FIELD(S, "excerpt_en", ExcerptEN),
        VALMORO_STRING_FIELD(S, "source", Source),
        VALMORO_INT_FIELD(S, "page", Page),
        VALMORO_STRING_FIELD(S, "source_en", SourceEN),
        VALMORO_INT_FIELD(S, "page_en", PageEN),
        VALMORO_STRING_FIELD(S, "article_ref", ArticleRef),
    };
    return fields;
}

const std::vector<Field<RegistryRule>>& ruleFields() {
    using R = RegistryRule;
    static const std::vector<Field<R>> fields = {
        VALMORO_STRING_FIELD(R, "rule_id", RuleID),
        VALMORO_STRING_FIELD(R, "title_pl", TitlePL),
        VALMORO_STRING_FIELD(R, "title_en", TitleEN),
        VALMORO_STRING_FIELD(R, "source_tier", SourceTier),
        VALMORO_STRING_FIELD(R, "source_url", SourceURL),
        VALMORO_STRING_FIELD(R, "source_ref", SourceRef),
        VALMORO_STRING_FIELD(R, "source_quote_pl", SourceQuotePL),
        VALMORO_STRING_FIELD(R, "source_quote_en", SourceQuoteEN),
        VALMORO_STRING_FIELD(R, "article_ref", ArticleRef),
        VALMORO_STRING_FIELD(R, "quote_hash", QuoteHash),
        VALMORO_STRING_FIELD(R, "quote_type", QuoteType),
        VALMORO_STRING_FIELD(R, "artifact_sha256", ArtifactSHA256),
        VALMORO_STRING_FIELD(R, "validation_type", ValidationType),
        VALMORO_STRING_FIELD(R, "classification", Classification),
        VALMORO_STRING_FIELD(R, "audit_status", AuditStatus),
        VALMORO_STRING_FIELD(R, "reviewer", Reviewer),
        VALMORO_STRING_FIELD(R, "reviewed_at", ReviewedAt),
        VALMORO_STRING_FIELD(R, "author", Author),
        VALMORO_BOOL_FIELD(R, "active", Active),
        VALMORO_STRING_FIELD(R, "deactivation_reason", DeactivationReason),
        VALMORO_STRING_FIELD(R, "classification_tag", ClassificationTag),
        VALMORO_STRING_FIELD(R, "default_severity", DefaultSeverity),
        VALMORO_BOOL_FIELD(R, "disableable", Disableable),
        Field<R>{"ksef_enforced",
                 [](const Json& v, const std::string& p, R& o) { decodeOptionalBool(v, p, o.KsefEnforced); }},
        VALMORO_STRING_FIELD(R, "problem_pl", ProblemPL),
        VALMORO_STRING_FIELD(R, "problem_en", ProblemEN),
        VALMORO_STRING_FIELD(R, "what_to_fix_pl", WhatToFixPL),
        VALMORO_STRING_FIELD(R, "what_to_fix_en", WhatToFixEN),
        VALMORO_INT_FIELD(R, "source_page_pl", SourcePagePL),
        VALMORO_STRING_FIELD(R, "source_passage_pl", SourcePassagePL),
        VALMORO_STRING_FIELD(R, "source_passage_en", SourcePassageEN),
        VALMORO_STRING_FIELD(R, "passage_hash", PassageHash),
        Field<R>{"legal_basis",
                 [](const Json& v, const std::string& p, R& o) {
                     // Each element of legal_basis is decoded as an object through stepFields.
                     decodeList(v, p, "[]LegalBasisStep", o.LegalBasis,
                                [](const Json& e, const std::string& ep, LegalBasisStep& s) {
                                    decodeObject(e, ep, "LegalBasisStep", stepFields(), s);
                                });
                 }},
    };
    return fields;
}

// The top-level keys; each entry of rules is decoded through ruleFields.
const std::vector<Field<Registry>>& registryFields() {
    using G = Registry;
    static const std::vector<Field<G>> fields = {
        VALMORO_STRING_FIELD(G, "registry_version", RegistryVersion),
        VALMORO_STRING_FIELD(G, "brochure_sha256", BrochureSHA256),
        Field<G>{"rules",
                 [](const Json& v, const std::string& p, G& o) {
                     decodeList(v, p, "[]RegistryRule", o.Rules,
                                [](const Json& e, const std::string& ep, RegistryRule& r) {
                                    decodeObject(e, ep, "RegistryRule", ruleFields(), r);
                                });
                 }},
    };
    return fields;
}

#undef VALMORO_STRING_FIELD
#undef VALMORO_INT_FIELD
#undef VALMORO_BOOL_FIELD

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string parseErrorText(const std::string& what) {
    // Keeps the text after the first "] ", so only the message from "parse error..." on remains.
    // Text that does not start with '[' or has no "] " is returned whole.
    if (!what.empty() && what.front() == '[') {
        const auto close = what.find("] ");
        if (close != std::string::npos) return what.substr(close + 2);
    }
    return what;
}

// A null error pointer means the caller wants no text.
void setError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Syntax errors come from the parser and type errors from DecodeError; either one returns nullopt.
// A document that is just null decodes to an empty registry.
std::optional<Registry> DecodeRegistry(std::string_view document, std::string* error) {
    Json root;
    try {
        root = Json::parse(document.begin(), document.end());
    } catch (const Json::exception& e) {
        setError(error, parseErrorText(e.what()));
        return std::nullopt;
    }
    Registry registry;
    try {
        decodeObject(root, "", "Registry", registryFields(), registry);
    } catch (const DecodeError& e) {
        setError(error, e.message);
        return std::nullopt;
    }
    return registry;
}

std::optional<Registry> LoadRegistryFromJSON(std::string_view document, std::string* error) {
    auto registry = DecodeRegistry(document, error);
    if (!registry) return std::nullopt;
    // Checked in document order, so an index in a message is the position in
    // the document.
    if (auto err = ValidateRegistry(&*registry)) {
        setError(error, err->Message);
        return std::nullopt;
    }
    // Compares IDs byte-wise; being stable, it keeps rules with equal IDs in document order.
    std::stable_sort(registry->Rules.begin(), registry->Rules.end(),
                     [](const RegistryRule& a, const RegistryRule& b) { return a.RuleID < b.RuleID; });
    return registry;
}

// Status and classification must match exactly, letter case included. Author and reviewer count as
// the same when equal after trimming and case folding, so "X " and "x" fail, and so do two empty
// names.
bool IsRuleEnforceable(const RegistryRule& rule) {
    if (!rule.Active) return false;
    if (rule.AuditStatus != "IMPLEMENTED") return false;
    if (rule.Classification != "OFFLINE_DETERMINISTIC") return false;
    return !textutil::EqualFold(textutil::TrimSpace(rule.Author), textutil::TrimSpace(rule.Reviewer));
}

// No audit status or author/reviewer check, unlike IsRuleEnforceable.
bool IsActiveBatchRule(const RegistryRule& rule) {
    return rule.Active && rule.Classification == "BATCH_CHECK";
}

// A linear scan that returns the first match; after LoadRegistryFromJSON's stable sort, that is
// the earliest of equal IDs in the document.
const RegistryRule* FindRule(const Registry& registry, std::string_view ruleID) {
    for (const auto& rule : registry.Rules) {
        if (rule.RuleID == ruleID) return &rule;
    }
    return nullptr;
}

}  // namespace valmoro::logic
