// The guidance table: one row per reason code (or code family) with its bilingual
// problem and fix texts, evidence path, correction hint and the recipe of its
// evidence value. The rows live in data/guidance.json, embedded at build time;
// texts may hold "${name}" placeholders filled at run time (guidance_params.hpp).
// The table is decoded and checked once and never changes afterwards.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/guidance/guidance_locators.hpp"
#include "logic/guidance/guidance_params.hpp"

namespace valmoro::logic {

// How a row's keys are matched against a reason code, in the order tried:
enum class GuidanceMatch {
    FirstPrefix,    // 1. the whole code starts with the key
    Exact,          // 2. the code's key (guidanceKey) equals the key
    Prefix,         // 3. the whole code starts with the key
    OrderedPrefix,  // 4. in file order with OrderedEquals: the code starts with the key
    OrderedEquals,  //    ... or equals it
    Suffix,         // 5. the whole code ends with the key
};

// One part of a row's evidence value.
struct EvidenceItem {
    enum class Kind {
        Value,              // "v:X": kv(X, first X)
        KeyValue,           // "kv:K=V": kv(K, V)
        Text,               // "text:T": T as it is
        Code,               // "code": the whole reason code
        Detail,             // "detail": the code without its row name and "|"
        AfterColon,         // "after_colon": the code after its first ": "
        AfterColonUnlined,  // "after_colon_unlined": the same, "|xml_line=N" taken out first
        AfterPrefix,        // "after:P": the code without the leading P
        Pipe,               // {"pipe": [[from, to], ...]}: the detail's key=value parts renamed
        Builder,            // "builder:NAME": an evidence builder
        RateBucket,         // {"rate_bucket": {...}}: rateBucketExistenceEvidence
    };
    Kind kind = Kind::Text;
    std::string first;   // element name, key, text or prefix (may hold placeholders)
    std::string second;  // value of a KeyValue item (may hold placeholders)
    std::vector<std::pair<std::string, std::string>> renames;
    GuidanceTextBuilder builder = nullptr;
    std::vector<std::string> rates;
    std::vector<std::string> prefixes;
    std::string netField;
    std::string vatField;
};

// Where a row's evidence points when its path alone cannot say (several
// elements of that name): a named locator and what it is given.
struct EvidenceLocation {
    GuidanceLocator Locate = nullptr;
    std::string Element;    // may hold placeholders
    std::string Value;      // may hold placeholders
    std::string Field;      // the field of an invoice line
    bool RealPath = false;  // a located element's own path replaces the row's path
};

struct GuidanceKey {
    std::string Text;
    GuidanceVars Vars;  // placeholder values that belong to this key
};

struct GuidanceRow {
    GuidanceMatch Match = GuidanceMatch::Exact;
    std::vector<GuidanceKey> Keys;
    std::string ProblemPL;
    std::string ProblemEN;
    std::string FixPL;
    std::string FixEN;
    std::string EvidencePath;
    std::string CorrectionHint;
    std::string CorrectionHintEN;  // the English form of a hint that holds words
    std::vector<EvidenceItem> Evidence;
    bool ConcatEvidence = false;  // items joined with "; " as they are, empty ones kept
    const GuidanceParamsSource* Params = nullptr;
    GuidanceTextBuilder HintBuilder = nullptr;  // tried first; CorrectionHint when it gives ""
    bool LineFromCode = false;                  // the evidence line is the code's "|xml_line="
    EvidenceLocation Location;                  // none when Location.Locate is nullptr
};

struct GuidanceHit {
    const GuidanceRow* Row = nullptr;
    const GuidanceKey* Key = nullptr;
};

class GuidanceTable {
public:
    // Decodes and checks a table document: known match kinds, recipes and value
    // sources, every placeholder provided, no key twice. nullopt with *error set
    // when the document is not a valid table.
    static std::optional<GuidanceTable> Load(std::string_view document, std::string* error = nullptr);

    // The row for a reason code, or {nullptr, nullptr} when the code needs the
    // generic fallback.
    GuidanceHit Find(std::string_view reasonCode) const;

    std::span<const GuidanceRow> Rows() const { return rows_; }

private:
    std::vector<GuidanceRow> rows_;
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> exact_;  // key -> (row, key)
};

// The embedded table, decoded on first use. An embedded table that does not
// decode (a build defect the tests catch) acts as an empty table: every failure
// then gets the generic fallback. *error receives the decoding error, if any.
const GuidanceTable& EmbeddedGuidanceTable(std::string* error = nullptr);

}  // namespace valmoro::logic
