// Marker and procedure rules: the annotation flags of Adnotacje (reverse charge,
// exemption, split payment, margin scheme, new means of transport) checked
// against each other, against the invoice lines and for their own values.
#pragma once

#include <string>
#include <vector>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

// One NowySrodekTransportu entry: which category elements it holds and the last
// mileage (P_22B) and hours (P_22C or P_22D, whichever came later) it states.
struct nstData {
    bool IsLand = false;   // a P_22B element was met
    bool IsWater = false;  // a P_22C element was met
    bool IsAir = false;    // a P_22D element was met
    std::string Mileage;
    std::string Hours;

    bool operator==(const nstData&) const = default;
};

// The transport entries in document order; an entry still open where the reader
// stopped is left out.
std::vector<nstData> parseNST(const RuleContext& ctx);

Outcome evaluateBUS045(const RuleContext& ctx);  // "oo" line without P_18
Outcome evaluateBUS046(const RuleContext& ctx);  // P_18 without an "oo" line
Outcome evaluateBUS049(const RuleContext& ctx);  // "oo" and "0 WDT" together
Outcome evaluateBUS050(const RuleContext& ctx);  // P_19 needs exactly one legal basis
Outcome evaluateBUS051(const RuleContext& ctx);  // P_18 without P_13_10
Outcome evaluateBUS052(const RuleContext& ctx);  // margin invoice without P_13_11
Outcome evaluateBUS053(const RuleContext& ctx);  // P_18A without an annex 15 line
Outcome evaluateBUS057(const RuleContext& ctx);  // P_18A on an invoice without VAT
Outcome evaluateBUS073(const RuleContext& ctx);  // "zw" line without P_19
Outcome evaluateBUS074(const RuleContext& ctx);  // P_19 with no basis filled
Outcome evaluateBUS075(const RuleContext& ctx);  // empty P_19B
Outcome evaluateBUS127(const RuleContext& ctx);  // flag values other than 1 or 2
Outcome evaluateBUS151(const RuleContext& ctx);  // P_22 without transport entries
Outcome evaluateBUS152(const RuleContext& ctx);  // transport entry without category
Outcome evaluateBUS153(const RuleContext& ctx);  // land vehicle without mileage
Outcome evaluateBUS154(const RuleContext& ctx);  // vessel or aircraft without hours

}  // namespace valmoro::logic
