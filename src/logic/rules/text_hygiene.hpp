// Text hygiene rules: the free texts of an invoice (number, correction reason,
// line names, party names and addresses, footer) and its raw bytes screened for
// what a receiving system may reject or misread: control characters, markup,
// SQL and script injection, discouraged Unicode, processing instructions.
#pragma once

#include <string>
#include <vector>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

// The texts of one labelled field, each trimmed and non-blank.
struct TextField {
    std::string Label;  // "P_2", "PrzyczynaKorekty", "P_7(line_3)", "Nazwa", "AdresL1", "AdresL2", "StopkaFaktury"
    std::vector<std::string> Texts;

    bool operator==(const TextField&) const = default;
};

// The screened fields in a fixed order, so the field a finding names is the
// same on every run: P_2, PrzyczynaKorekty, the line names P_7(line_N) in line
// order (lines counted from 1, lines without a name included in the count),
// Nazwa, AdresL1, AdresL2, StopkaFaktury. Fields without text are left out.
std::vector<TextField> collectTextFields(const RuleContext& ctx);

// The screens of the field rules, applied to already collected fields.
enum class TextScreen {
    ControlChars,          // KSEF-BUS-163
    HTMLTags,              // KSEF-BUS-190
    SQLPattern,            // KSEF-BUS-191
    ScriptInjection,       // KSEF-BUS-192
    UnrecommendedUnicode,  // KSEF-BUS-201
};

// The first text (fields in order, texts in order) that the screen rejects,
// reported with its rule's reason code naming the finding and the field; a pass
// when none is rejected.
Outcome screenTextFields(const std::vector<TextField>& fields, TextScreen screen);

// Code points that XML 1.0 allows but discourages: DEL and the C1 controls
// (U+007F-U+009F but U+0085, next line), the noncharacters U+FDD0-U+FDEF,
// U+FFFE and U+FFFF.
bool isUnrecommendedUnicode(char32_t rune);

Outcome evaluateBUS163(const RuleContext& ctx);  // control characters
Outcome evaluateBUS190(const RuleContext& ctx);  // HTML tags
Outcome evaluateBUS191(const RuleContext& ctx);  // SQL injection patterns
Outcome evaluateBUS192(const RuleContext& ctx);  // script injection patterns
Outcome evaluateBUS201(const RuleContext& ctx);  // discouraged Unicode
Outcome evaluateBUS202(const RuleContext& ctx);  // processing instructions other than the declaration

}  // namespace valmoro::logic
