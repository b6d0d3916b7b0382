// Decoding and matching of the guidance table (data/guidance.json).
#include "logic/guidance/guidance_table.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

#include "logic/guidance/guidance.hpp"
#include "valmoro/embedded/guidance_json.hpp"

namespace valmoro::logic {

namespace {

using nlohmann::json;

// Thrown by each decoding check below; Load catches it, together with any other std::exception
// such as a JSON parse or missing-key error, and turns it into its row-numbered message.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// substr clamps to the string's size, so a prefix longer than s compares a shorter piece and
// simply fails; an empty prefix matches every string.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
    // The size test must come first: for a suffix longer than s, s.size() - suffix.size() would
    // wrap around.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An absent field reads as "", which later code treats as "not set" (no params, no hint builder,
// the kv join); a field that is present but not a JSON string fails the load instead of being
// converted.
std::string text(const json& row, const char* name) {
    const auto it = row.find(name);
    if (it == row.end()) return "";
    if (!it->is_string()) throw TableError(std::string(name) + " is not a text");
    return it->get<std::string>();
}

GuidanceMatch matchKind(const std::string& name) {
    if (name == "exact") return GuidanceMatch::Exact;
    if (name == "first_prefix") return GuidanceMatch::FirstPrefix;
    if (name == "prefix") return GuidanceMatch::Prefix;
    if (name == "ordered_prefix") return GuidanceMatch::OrderedPrefix;
    if (name == "ordered_equals") return GuidanceMatch::OrderedEquals;
    if (name == "suffix") return GuidanceMatch::Suffix;
    // Any other spelling, including another letter case, fails the load rather than falling back
    // to a default match kind.
    throw TableError("unknown match \"" + name + "\"");
}

// The what argument only labels the error message; an empty JSON list gives an empty vector.
std::vector<std::string> textList(const json& list, const char* what) {
    if (!list.is_array()) throw TableError(std::string(what) + " is not a list");
    std::vector<std::string> out;
    for (const json& item : list) {
        if (!item.is_string()) throw TableError(std::string(what) + " holds a non-text");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// An object must hold exactly one key, "pipe" or "rate_bucket"; a text is one of four bare words
// or a prefixed form. The first and second strings stay templates here, and decodeRow checks their
// placeholders afterwards.
EvidenceItem evidenceItem(const json& spec) {
    EvidenceItem item;
    if (spec.is_object()) {
        if (spec.size() != 1) throw TableError("an evidence object has exactly one key");
        if (const auto pipe = spec.find("pipe"); pipe != spec.end()) {
            item.kind = EvidenceItem::Kind::Pipe;
            // Each element must be a two-text list: ["a","b"] adds the rename a→b, while a list of
            // one or three texts fails.
            for (const json& pair : *pipe) {
                const std::vector<std::string> names = textList(pair, "a rename");
                if (names.size() != 2) throw TableError("a rename is a pair");
                item.renames.emplace_back(names[0], names[1]);
            }
            return item;
        }
        if (const auto bucket = spec.find("rate_bucket"); bucket != spec.end()) {
            item.kind = EvidenceItem::Kind::RateBucket;
            // "rates" and "net" are required, because at() throws when they are absent; "prefixes"
            // and "vat" are optional and default to empty.
            item.rates = textList(bucket->at("rates"), "rates");
            item.prefixes = bucket->contains("prefixes") ? textList(bucket->at("prefixes"), "prefixes")
                                                         : std::vector<std::string>{};
            item.netField = bucket->at("net").get<std::string>();
            item.vatField = bucket->value("vat", "");
            return item;
        }
        throw TableError("unknown evidence object " + spec.dump());
    }
    if (!spec.is_string()) throw TableError("an evidence item is a text or an object");
    const std::string s = spec.get<std::string>();
    if (s == "code") {
        item.kind = EvidenceItem::Kind::Code;
    } else if (s == "detail") {
        item.kind = EvidenceItem::Kind::Detail;
    } else if (s == "after_colon") {
        item.kind = EvidenceItem::Kind::AfterColon;
    } else if (s == "after_colon_unlined") {
        item.kind = EvidenceItem::Kind::AfterColonUnlined;
    } else if (startsWith(s, "v:")) {
        item.kind = EvidenceItem::Kind::Value;
        item.first = s.substr(2);
    } else if (startsWith(s, "kv:")) {
        item.kind = EvidenceItem::Kind::KeyValue;
        // The search starts just after "kv:" and stops at the first "=": "kv:K=a=b" gives key "K"
        // and value "a=b", and "kv:=V" gives an empty key.
        const std::size_t eq = s.find('=', 3);
        if (eq == std::string::npos) throw TableError("kv item without \"=\": " + s);
        item.first = s.substr(3, eq - 3);
        item.second = s.substr(eq + 1);
    } else if (startsWith(s, "text:")) {
        item.kind = EvidenceItem::Kind::Text;
        item.first = s.substr(5);
    } else if (startsWith(s, "after:")) {
        item.kind = EvidenceItem::Kind::AfterPrefix;
        item.first = s.substr(6);
    } else if (startsWith(s, "builder:")) {
        item.kind = EvidenceItem::Kind::Builder;
        // Resolving the builder now makes an unknown name fail at load instead of when a failure
        // is explained.
        item.builder = FindEvidenceBuilder(std::string_view(s).substr(8));
        if (item.builder == nullptr) throw TableError("unknown evidence builder " + s);
    } else {
        throw TableError("unknown evidence item \"" + s + "\"");
    }
    return item;
}

// Every "${name}" of a template must be a provided placeholder.
void checkPlaceholders(std::string_view tmpl, const std::set<std::string, std::less<>>& provided) {
    std::size_t at = 0;
    // Each "${" is scanned in turn, and its name ends at the next "}": in "pay ${amount} now" the
    // name is "amount", and the scan resumes after the "}". A "$" or "{" on its own is plain text.
    while ((at = tmpl.find("${", at)) != std::string_view::npos) {
        const std::size_t end = tmpl.find('}', at);
        if (end == std::string_view::npos) throw TableError("unclosed placeholder in \"" + std::string(tmpl) + "\"");
        const std::string_view name = tmpl.substr(at + 2, end - at - 2);
        if (provided.find(name) == provided.end()) {
            throw TableError("placeholder ${" + std::string(name) + "} has no value");
        }
        at = end + 1;
    }
}

GuidanceKey guidanceKeyOf(const json& spec) {
    // A bare text is a key without vars; an object needs "key", and its optional "vars" maps names
    // to texts, where get<std::string> throws on a non-text value.
    if (spec.is_string()) return {spec.get<std::string>(), {}};
    if (!spec.is_object()) throw TableError("a key is a text or an object");
    GuidanceKey key{spec.at("key").get<std::string>(), {}};
    if (const auto vars = spec.find("vars"); vars != spec.end()) {
        for (const auto& [name, value] : vars->items()) key.Vars.emplace_back(name, value.get<std::string>());
    }
    return key;
}

// Only the names are kept, so comparing two such sets ignores both the order and the values of the
// vars.
std::set<std::string, std::less<>> varNames(const GuidanceVars& vars) {
    std::set<std::string, std::less<>> names;
    for (const auto& [name, value] : vars) names.insert(name);
    return names;
}

GuidanceRow decodeRow(const json& spec) {
    if (!spec.is_object()) throw TableError("a row is an object");
    GuidanceRow row;
    row.Match = matchKind(spec.at("match").get<std::string>());
    // "match" and "keys" are required, and a row needs at least one key; every text field is
    // optional.
    for (const json& key : spec.at("keys")) row.Keys.push_back(guidanceKeyOf(key));
    if (row.Keys.empty()) throw TableError("a row without keys");
    row.ProblemPL = text(spec, "problem_pl");
    row.ProblemEN = text(spec, "problem_en");
    row.FixPL = text(spec, "fix_pl");
    row.FixEN = text(spec, "fix_en");
    row.EvidencePath = text(spec, "evidence_path");
    row.CorrectionHint = text(spec, "correction_hint");
    row.CorrectionHintEN = text(spec, "correction_hint_en");
    if (const auto items = spec.find("evidence"); items != spec.end()) {
        for (const json& item : *items) row.Evidence.push_back(evidenceItem(item));
    }
    const std::string join = text(spec, "evidence_join");
    // An absent value and "kv" both leave ConcatEvidence false; only "concat" sets it.
    if (join == "concat") {
        row.ConcatEvidence = true;
    } else if (!join.empty() && join != "kv") {
        throw TableError("unknown evidence_join \"" + join + "\"");
    }
    if (const std::string params = text(spec, "params"); !params.empty()) {
        row.Params = FindGuidanceParams(params);
        if (row.Params == nullptr) throw TableError("unknown params \"" + params + "\"");
    }
    if (const std::string hint = text(spec, "hint_builder"); !hint.empty()) {
        row.HintBuilder = FindHintBuilder(hint);
        if (row.HintBuilder == nullptr) throw TableError("unknown hint_builder \"" + hint + "\"");
    }
    row.LineFromCode = spec.value("line_from_code", false);
    if (const auto locate = spec.find("locate"); locate != spec.end()) {
        if (!locate->is_object()) throw TableError("locate is an object");
        const std::string by = text(*locate, "by");
        // The locator name is resolved at load; a name that FindGuidanceLocator does not know
        // fails the row.
        row.Location.Locate = FindGuidanceLocator(by);
        if (row.Location.Locate == nullptr) throw TableError("unknown locator \"" + by + "\"");
        row.Location.Element = text(*locate, "element");
        row.Location.Value = text(*locate, "value");
        row.Location.Field = text(*locate, "field");
        row.Location.RealPath = locate->value("real_path", false);
        // Every other key is rejected, so a misspelled locate field fails the load instead of
        // being silently ignored.
        for (const auto& [name, value] : locate->items()) {
            if (name != "by" && name != "element" && name != "value" && name != "field" && name != "real_path") {
                throw TableError("unknown locate key \"" + name + "\"");
            }
        }
    }

    // Every key of a row brings the same placeholders, and every placeholder used
    // has a value.
    std::set<std::string, std::less<>> provided = varNames(row.Keys.front().Vars);
    // Every key must bring the same var names as the first key, though the values may differ: keys
    // with vars {x} and {x, y} fail the row.
    for (const GuidanceKey& key : row.Keys) {
        if (varNames(key.Vars) != provided) throw TableError("keys of one row differ in their vars");
    }
    if (row.Params != nullptr) {
        // The names a value source provides are added after the key comparison, so they count when
        // templates are checked but not in the equality test above.
        for (const std::string_view name : row.Params->Provides) provided.emplace(name);
    }
    for (const std::string* tmpl : {&row.ProblemPL, &row.ProblemEN, &row.FixPL, &row.FixEN, &row.EvidencePath,
                                    &row.CorrectionHint, &row.CorrectionHintEN}) {
        checkPlaceholders(*tmpl, provided);
    }
    for (const EvidenceItem& item : row.Evidence) {
        checkPlaceholders(item.first, provided);
        checkPlaceholders(item.second, provided);
    }
    checkPlaceholders(row.Location.Element, provided);
    checkPlaceholders(row.Location.Value, provided);
    return row;
}

}  // namespace

// index is the zero-based position of the row being decoded. A document that does not parse at all
// is therefore reported as row 0, and *error is written only when a pointer is given.
std::optional<GuidanceTable> GuidanceTable::Load(std::string_view document, std::string* error) {
    GuidanceTable table;
    std::size_t index = 0;
    try {
        const json root = json::parse(document);
        for (const json& spec : root.at("rows")) {
            GuidanceRow row = decodeRow(spec);
            // Only Exact rows enter exact_, mapped to (row index, key index), where the row index
            // is the position the row takes in rows_ below. Text repeated among exact rows, even
            // within one row, fails the load; the same text in a row of another kind is not
            // checked.
            if (row.Match == GuidanceMatch::Exact) {
                for (std::size_t k = 0; k < row.Keys.size(); ++k) {
                    if (!table.exact_.emplace(row.Keys[k].Text, std::make_pair(index, k)).second) {
                        throw TableError("key " + row.Keys[k].Text + " twice");
                    }
                }
            }
            // exact_ stores positions rather than pointers, so the reallocation this push_back may
            // cause keeps it valid.
            table.rows_.push_back(std::move(row));
            ++index;
        }
    } catch (const std::exception& e) {
        if (error != nullptr) *error = "guidance row " + std::to_string(index) + ": " + e.what();
        return std::nullopt;
    }
    return table;
}

// Tiers are tried in enum order and the first hit wins. Within a scanned tier, the first row in
// file order and its first matching key win, so an earlier short prefix shadows a later, longer
// one.
GuidanceHit GuidanceTable::Find(std::string_view code) const {
    auto scan = [&](auto matches, auto... kinds) -> GuidanceHit {
        for (const GuidanceRow& row : rows_) {
            // The fold skips a row whose kind differs from every listed kind; with OrderedPrefix
            // and OrderedEquals both listed, rows of the two kinds are tried interleaved in file
            // order.
            if (((row.Match != kinds) && ...)) continue;
            for (const GuidanceKey& key : row.Keys) {
                if (matches(row.Match, key.Text)) return {&row, &key};
            }
        }
        return {};
    };
    auto prefixOf = [&](GuidanceMatch, std::string_view key) { return startsWith(code, key); };

    if (GuidanceHit hit = scan(prefixOf, GuidanceMatch::FirstPrefix); hit.Row != nullptr) return hit;
    // exact_ is keyed by std::string, so the key cut from the code is copied into one for the
    // lookup.
    if (const auto it = exact_.find(std::string(guidanceKey(code))); it != exact_.end()) {
        const GuidanceRow& row = rows_[it->second.first];
        return {&row, &row.Keys[it->second.second]};
    }
    if (GuidanceHit hit = scan(prefixOf, GuidanceMatch::Prefix); hit.Row != nullptr) return hit;
    auto ordered = [&](GuidanceMatch match, std::string_view key) {
        // The row's own match kind picks equality or prefix, letting both ordered kinds share one
        // scan.
        return match == GuidanceMatch::OrderedEquals ? code == key : startsWith(code, key);
    };
    if (GuidanceHit hit = scan(ordered, GuidanceMatch::OrderedPrefix, GuidanceMatch::OrderedEquals);
        hit.Row != nullptr) {
        return hit;
    }
    auto suffixOf = [&](GuidanceMatch, std::string_view key) { return endsWith(code, key); };
    // A code that matches no tier gets the empty hit {nullptr, nullptr}, which the header
    // describes as the generic fallback.
    return scan(suffixOf, GuidanceMatch::Suffix);
}

const GuidanceTable& EmbeddedGuidanceTable(std::string* error) {
    struct Loaded {
        GuidanceTable table;
        std::string error;
    };
    // The static local is initialised once, on first call, thread-safely by the language rules;
    // every later call returns the same table and error. A failed load leaves the default, empty
    // table, so Find then gives an empty hit for every code.
    static const Loaded loaded = [] {
        Loaded l;
        std::optional<GuidanceTable> table = GuidanceTable::Load(embedded::guidance_json(), &l.error);
        if (table) l.table = std::move(*table);
        return l;
    }();
    // The stored decoding error is copied out on every call, not only on the first; it stays empty
    // when the load succeeded.
    if (error != nullptr) *error = loaded.error;
    return loaded.table;
}

}  // namespace valmoro::logic
