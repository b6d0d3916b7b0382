// Marker and procedure rules: the annotation flags of Adnotacje (reverse charge,
// exemption, split payment, margin scheme, new means of transport) checked
// against each other, against the invoice lines and for their own values.
#pragma once

#include <array>
#include <string>
#include <string_view>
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

// The lines whose rates rule 046 judges: the invoice lines (FaWiersz P_12) or, on
// an invoice without any, the order lines of an advance invoice
// (ZamowienieWiersz P_12Z), whose rates it states in their place.
struct JudgedLineRates {
    bool OrderLines = false;         // the rates are the order lines'
    std::vector<std::string> Rates;  // one per line, "" for a line without a rate
};
JudgedLineRates reverseChargeLineRates(const RuleContext& ctx);

// The rate codes of the lines that state goods or services of annex 15: every
// invoice line marked P_12_Zal_15 = 1 (its P_12) and, on an advance invoice
// (ZAL) or its correction (KOR_ZAL), every order line marked P_12Z_Zal_15 = 1
// (its P_12Z, "XII" for P_12Z_XII), in document order; "" for such a line
// without a rate. An advance invoice describes its goods in the order lines, so
// it marks them there; other kinds' order lines are not read.
std::vector<std::string> annex15LineRates(const RuleContext& ctx);
// Whether the invoice has any line that could carry that marker: an invoice
// line or, on ZAL and KOR_ZAL, an order line.
bool hasInvoiceOrOrderLines(const RuleContext& ctx);

// The rate codes under which the buyer accounts for the tax ("oo", "np I",
// "np II") and the summary brackets that hold such sales (P_13_10, P_13_8,
// P_13_9), in the order rules 046 and 051 name them.
inline constexpr std::array<std::string_view, 3> kBuyerAccountsRateCodes = {"oo", "np I", "np II"};
inline constexpr std::array<std::string_view, 3> kBuyerAccountsBuckets = {"P_13_10", "P_13_8", "P_13_9"};

Outcome evaluateBUS045(const RuleContext& ctx);  // "oo" line without P_18
Outcome evaluateBUS046(const RuleContext& ctx);  // P_18 without an "oo" line
Outcome evaluateBUS049(const RuleContext& ctx);  // "oo" and "0 WDT" together
Outcome evaluateBUS050(const RuleContext& ctx);  // P_19 needs exactly one legal basis
Outcome evaluateBUS051(const RuleContext& ctx);  // P_18 without P_13_10, P_13_8 or P_13_9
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
