// Marker and procedure rules. The Adnotacje flags state the legal regime of the
// supply (art. 106e ust. 1 pkt 18-24 VAT Act): a flag counts as set only when it
// holds exactly "1" ("2" is the schema's "no"); rate codes are compared exactly,
// so "OO" or "0 wdt" are not the reverse-charge or intra-EU codes.
#include "logic/rules/markers.hpp"

#include <algorithm>
#include <string_view>

namespace valmoro::logic {

namespace {

// The flags KSEF-BUS-127 reads, in the order it reads them.
constexpr std::string_view kBooleanFlags[] = {"P_16", "P_17", "P_18", "P_18A", "P_19",
                                              "P_20", "P_21", "P_22", "P_23", "P_PMarzyN"};
// The "no" markers of the exemption and new-transport groups, read after the flags.
constexpr std::string_view kNegativeMarkers[] = {"P_19N", "P_22N"};

// Rate codes under which no VAT is due, so split payment cannot apply.
constexpr std::string_view kNoVatRateCodes[] = {"zw", "0 EX", "0 WDT", "0 KR", "np I", "np II"};

// The net summary brackets (art. 106e ust. 1 pkt 13 VAT Act), one per rate or
// kind of supply; an invoice states its sales in them with or without lines.
constexpr std::string_view kNetBrackets[] = {"P_13_1",   "P_13_2",   "P_13_3", "P_13_4", "P_13_5",
                                             "P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_7", "P_13_8",
                                             "P_13_9",   "P_13_10",  "P_13_11"};

constexpr std::string_view kExemptionBases[] = {"P_19A", "P_19B", "P_19C"};

bool flagSet(const RuleContext& ctx, std::string_view name) { return FirstElementValue(ctx, name) == "1"; }

bool anyLineWithRate(const RuleContext& ctx, std::string_view rate) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    return std::any_of(lines.begin(), lines.end(), [&](const faWierszData& line) { return line.P_12 == rate; });
}

bool isNoVatRate(std::string_view rate) {
    return std::find(std::begin(kNoVatRateCodes), std::end(kNoVatRateCodes), rate) != std::end(kNoVatRateCodes);
}

// How many of P_19A, P_19B, P_19C have a non-blank first value.
int filledExemptionBases(const RuleContext& ctx) {
    int filled = 0;
    for (const std::string_view basis : kExemptionBases) {
        if (!FirstElementValue(ctx, basis).empty()) ++filled;
    }
    return filled;
}

bool isValidBoolean(std::string_view value) { return value == "1" || value == "2"; }

// An advance invoice states the goods of the order it is paid for (art. 106f
// ust. 1 pkt 4 VAT Act) in its order lines, and so does its correction. On any
// other kind a Zamowienie block describes no supply of the invoice: its marks
// neither make nor stand in for the invoice's own lines.
bool describesGoodsInOrderLines(const RuleContext& ctx) {
    const std::string kind = FirstElementValue(ctx, "RodzajFaktury");
    return isInvoiceType(kind, "ZAL") || isInvoiceType(kind, "KOR_ZAL");
}

}  // namespace

std::vector<std::string> annex15LineRates(const RuleContext& ctx) {
    std::vector<std::string> rates;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (line.P_12_Zal_15 == "1") rates.push_back(line.P_12);
    }
    // Most invoices have no order: no tag to walk to.
    if (!ctx.Index().NameID("ZamowienieWiersz") || !describesGoodsInOrderLines(ctx)) return rates;
    for (const RecordChildren& line : AllRecordChildren(ctx, "ZamowienieWiersz")) {
        bool marked = false;
        std::string rate;
        for (const auto& [name, value] : line) {
            if (name == "P_12Z_Zal_15") marked = value == "1";
            if (name == "P_12Z") rate = value;
            if (name == "P_12Z_XII") rate = "XII";
        }
        if (marked) rates.push_back(std::move(rate));
    }
    return rates;
}

bool hasInvoiceOrOrderLines(const RuleContext& ctx) {
    if (!parseFaWiersze(ctx).empty()) return true;
    return CountElements(ctx, "ZamowienieWiersz") > 0 && describesGoodsInOrderLines(ctx);
}

JudgedLineRates reverseChargeLineRates(const RuleContext& ctx) {
    JudgedLineRates judged;
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    if (lines.empty()) {
        judged.Rates = orderLineRates(ctx);
        judged.OrderLines = !judged.Rates.empty();
        return judged;
    }
    judged.Rates.reserve(lines.size());
    for (const faWierszData& line : lines) judged.Rates.push_back(line.P_12);
    return judged;
}

std::vector<nstData> parseNST(const RuleContext& ctx) {
    std::vector<nstData> records;
    // Most invoices sell no new means of transport: no tag to walk to.
    if (!ctx.Index().NameID("NowySrodekTransportu")) return records;
    nstData current;
    bool inside = false;
    TokenScan scan(ctx);
    while (scan.Next()) {
        if (scan.Name() == "NowySrodekTransportu") {
            if (scan.IsStart()) {
                current = nstData{};
                inside = true;
            } else {
                records.push_back(current);
                inside = false;
            }
            continue;
        }
        if (!inside || !scan.IsStart()) continue;
        const std::string name(scan.Name());
        const std::optional<std::string> value = scan.ReadValue();
        if (!value) break;  // the reader stopped inside the element: nothing follows
        if (name == "P_22B") {
            current.IsLand = true;
            current.Mileage = *value;
        } else if (name == "P_22C") {
            current.IsWater = true;
            current.Hours = *value;
        } else if (name == "P_22D") {
            current.IsAir = true;
            current.Hours = *value;
        }
    }
    return records;
}

Outcome evaluateBUS045(const RuleContext& ctx) {
    if (!anyLineWithRate(ctx, "oo") || flagSet(ctx, "P_18")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-045_RC_FLAG_MISSING");
}

// "odwrotne obciążenie" is written whenever the buyer accounts for the tax: at
// home ("oo") and for supplies taxed where the buyer is (art. 28b services and
// the like, "np I" / "np II"). An advance invoice states the rates of the order
// in its order lines; an invoice with no lines of either kind (a collective
// correction) has no rate to judge.
Outcome evaluateBUS046(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_18")) return Outcome::Pass();
    const JudgedLineRates judged = reverseChargeLineRates(ctx);
    if (judged.Rates.empty()) return Outcome::Pass();
    for (const std::string& rate : judged.Rates) {
        if (std::find(kBuyerAccountsRateCodes.begin(), kBuyerAccountsRateCodes.end(), rate) !=
            kBuyerAccountsRateCodes.end()) {
            return Outcome::Pass();
        }
    }
    return Outcome::Fail("KSEF-BUS-046_RC_NO_OO_RATE");
}

Outcome evaluateBUS049(const RuleContext& ctx) {
    // The buyer settles the tax under reverse charge; an intra-EU supply is taxed
    // at 0 % in Poland and in the buyer's state: one invoice cannot be both.
    if (anyLineWithRate(ctx, "oo") && anyLineWithRate(ctx, "0 WDT")) {
        return Outcome::Fail("KSEF-BUS-049_RC_WDT_CONFLICT");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS050(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_19")) return Outcome::Pass();
    const int filled = filledExemptionBases(ctx);
    if (filled == 0) return Outcome::Fail("KSEF-BUS-050_EXEMPTION_MISSING_LEGAL_BASIS");
    if (filled > 1) return Outcome::Fail("KSEF-BUS-050_EXEMPTION_MULTIPLE_BASES");
    return Outcome::Pass();
}

// The summary brackets are judged, not the lines: an advance invoice has none
// and still states its sales there. Where the buyer accounts for the tax the
// sales belong in P_13_10 (at home) or P_13_8 / P_13_9 (abroad); an invoice
// with no bracket at all has nothing stated to judge. Presence is enough: the
// amount itself is the totals rules' business.
Outcome evaluateBUS051(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_18")) return Outcome::Pass();
    const auto present = [&ctx](std::string_view bracket) { return ElementExists(ctx, bracket); };
    if (!std::any_of(std::begin(kNetBrackets), std::end(kNetBrackets), present)) return Outcome::Pass();
    if (std::any_of(kBuyerAccountsBuckets.begin(), kBuyerAccountsBuckets.end(), present)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET");
}

Outcome evaluateBUS052(const RuleContext& ctx) {
    if (!isMarginInvoice(ctx) || ElementExists(ctx, "P_13_11")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-052_MARGIN_MISSING_BUCKET");
}

Outcome evaluateBUS053(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_18A")) return Outcome::Pass();
    // Mandatory split payment covers only goods and services of annex 15, which
    // each line marks with P_12_Zal_15 = 1 (an order line of an advance invoice
    // or of its correction with P_12Z_Zal_15 = 1; on other kinds the order lines
    // do not count). An invoice without any such line (a collective correction)
    // has nothing that could carry the marker.
    if (!annex15LineRates(ctx).empty() || !hasInvoiceOrOrderLines(ctx)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER");
}

Outcome evaluateBUS057(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    if (!flagSet(ctx, "P_18A") || lines.empty()) return Outcome::Pass();
    // A line without a rate code is not known to be VAT-free, so it lets the rule pass.
    const bool allWithoutVat = std::all_of(lines.begin(), lines.end(),
                                           [](const faWierszData& line) { return isNoVatRate(line.P_12); });
    if (allWithoutVat) return Outcome::Fail("KSEF-BUS-057_MPP_EXEMPT_CONFLICT");
    return Outcome::Pass();
}

Outcome evaluateBUS073(const RuleContext& ctx) {
    if (!anyLineWithRate(ctx, "zw") || flagSet(ctx, "P_19")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-073_EXEMPTION_NO_BASIS");
}

Outcome evaluateBUS074(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_19") || filledExemptionBases(ctx) > 0) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-074_EXEMPTION_BASIS_EMPTY");
}

Outcome evaluateBUS075(const RuleContext& ctx) {
    if (!ElementExists(ctx, "P_19B") || !FirstElementValue(ctx, "P_19B").empty()) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-075_EXEMPTION_P19B_EMPTY");
}

Outcome evaluateBUS127(const RuleContext& ctx) {
    // Flag by flag in this order, then each flag's elements in document order: the
    // first bad value found that way is the one reported.
    for (const std::string_view flag : kBooleanFlags) {
        for (const std::string& value : AllElementValuesRaw(ctx, flag)) {
            if (value.empty()) return Outcome::Fail("KSEF-BUS-127_EMPTY_BOOLEAN: " + std::string(flag));
            if (!isValidBoolean(value)) {
                return Outcome::Fail("KSEF-BUS-127_INVALID_BOOLEAN: " + std::string(flag) + "=" + value);
            }
        }
    }
    for (const std::string_view marker : kNegativeMarkers) {
        for (const std::string& value : AllElementValuesRaw(ctx, marker)) {
            if (!isValidBoolean(value)) {
                return Outcome::Fail("KSEF-BUS-127_INVALID_BOOLEAN: " + std::string(marker) + "=" + value);
            }
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS151(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_22") || CountElements(ctx, "NowySrodekTransportu") > 0) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-151_MISSING_TRANSPORT_ENTRIES");
}

Outcome evaluateBUS152(const RuleContext& ctx) {
    const std::vector<nstData> records = parseNST(ctx);
    if (records.empty()) {
        // No complete entry was read (the file breaks off inside one): judge by
        // whether any category element occurs at all.
        if (!ElementExists(ctx, "NowySrodekTransportu")) return Outcome::Pass();
        if (ElementExists(ctx, "P_22B") || ElementExists(ctx, "P_22C") || ElementExists(ctx, "P_22D")) {
            return Outcome::Pass();
        }
        return Outcome::Fail("KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY");
    }
    for (const nstData& record : records) {
        if (!record.IsLand && !record.IsWater && !record.IsAir) {
            return Outcome::Fail("KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY");
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS153(const RuleContext& ctx) {
    for (const nstData& record : parseNST(ctx)) {
        if (record.IsLand && record.Mileage.empty()) return Outcome::Fail("KSEF-BUS-153_MISSING_MILEAGE");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS154(const RuleContext& ctx) {
    for (const nstData& record : parseNST(ctx)) {
        if ((record.IsWater || record.IsAir) && record.Hours.empty()) {
            return Outcome::Fail("KSEF-BUS-154_MISSING_HOURS");
        }
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
