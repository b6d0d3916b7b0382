// The small invoice model shared by the rules: invoice lines (FaWiersz) as
// records, rounding to grosze, a line's value against its quantity and price,
// summary amounts, and the tests of the line, of the invoice kind and of the
// margin scheme. What the lines give of the rate brackets' sums, in whole
// grosze, is in line_amounts.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/invoice/amount.hpp"

namespace valmoro::logic {

class RuleContext;
class InvoiceIndex;

// One invoice line: each text is the value of the like-named direct child of
// FaWiersz, as the queries read values ("" when absent; of a repeated child the
// later one wins).
struct faWierszData {
    std::string P_8A;                // unit of measure
    std::string P_8B;                // quantity
    std::string P_9A;                // unit net price
    std::string P_9B;                // unit gross price
    std::string P_11;                // net value
    std::string P_11A;               // gross value
    std::string P_11Vat;             // VAT amount
    std::string P_7;                 // name of the goods or service
    std::string P_12;                // rate code; a P_12_XII child sets "XII"
    std::vector<std::string> GTU;    // every GTU child in order, empty ones kept
    std::string NrWierszaFa;         // line number written in the invoice
    std::string P_12_Zal_15;         // annex 15 goods marker
    std::string StanPrzed;           // before-correction marker
    std::string P_10;                // discount
    std::string P_10D;               // P_10_Dodatki (outside the FA(3) schema, read when present)
    std::string CN;                  // Combined Nomenclature code: the line supplies goods
    std::string P_6A;                // the line's own date of supply
    std::int64_t XMLLine = 0;        // line of the FaWiersz start tag in the file; 0 when unpaired

    bool operator==(const faWierszData&) const = default;
};

// The invoice lines in document order (read once per file; the RuleContext holds
// them). Lines still open where the reader stopped are left out.
const std::vector<faWierszData>& parseFaWiersze(const RuleContext& ctx);
// The reading itself, from a token index.
std::vector<faWierszData> parseFaWierszeFromIndex(const InvoiceIndex& index);

// The rate codes of the order lines (ZamowienieWiersz) of an advance invoice, in
// document order: each line's P_12Z, "XII" for a P_12Z_XII, "" for a line with
// neither.
std::vector<std::string> orderLineRates(const RuleContext& ctx);

// x × 100 rounded half away from zero, divided by 100 (1.005 → 1.00, 0.125 → 0.13).
double RoundToGrosze(double x);

// Quantity times unit price after the line's discount (P_10) and addition
// (P_10_Dodatki) per unit, rounded to the grosz; nullopt beyond the range.
std::optional<Grosze> adjustedLineValue(const ExactDecimal& quantity, const ExactDecimal& unitPrice,
                                        const faWierszData& line);
// Whether a line's value (net or gross) is quantity times unit price after the
// line's discount (P_10) and addition (P_10_Dodatki), rounded to grosze, within
// `tolerance`. Art. 106e ust. 1 pkt 10 VAT Act asks the amounts of discounts
// without saying whether per unit or for the line: the official examples give
// it per unit (20 × (1000 − 100) = 18000), other issuers the line's whole
// discount (20 × 1000 − 2000); either reading passes.
bool lineValueMatches(Grosze value, const ExactDecimal& quantity, const ExactDecimal& unitPrice,
                      const faWierszData& line, Grosze tolerance);

// Number read from the first element of that name; 0 when absent, blank or not a number.
double getBucketValue(const RuleContext& ctx, std::string_view name);

// Whether the line is known to supply goods: it carries a Combined Nomenclature
// code (CN), which classifies goods only, or one of the goods groups GTU_01 to
// GTU_10. Any other line may be a service, whose extent (art. 106e ust. 1 pkt 8
// VAT Act) its name can describe without a unit or quantity.
bool isGoodsLine(const faWierszData& line);

// Whether the invoice marks its sales as exempt (P_19 is "1", with the legal
// basis in P_19A, P_19B or P_19C). Such sales may leave out the rate, the net
// sum and the tax (art. 106e ust. 4 pkt 3 VAT Act).
bool isExemptionMarked(const RuleContext& ctx);
// Whether the line shows tax of its own: a P_11Vat other than 0, or a gross
// value that differs from its net.
bool carriesTax(const faWierszData& line);
// A line of exempt sales: rate code "zw", or no rate code on an invoice that
// marks an exemption (the rate it may leave out), unless the line shows tax:
// exempt sales carry none.
bool isExemptLine(const faWierszData& line, bool exemptionMarked);

// Invoice kinds (the value of the first RodzajFaktury), compared under simple
// case folding.
bool isInvoiceType(std::string_view kind, std::string_view code);
// KOR, KOR_ZAL, KOR_ROZ.
bool isCorrection(std::string_view kind);
// The kinds the line-to-summary rules do not apply to: ZAL, the corrections, ROZ, UPR.
bool isLineToSummaryExempt(std::string_view kind);
// A settlement invoice (ROZ) that refers to its advance invoices and leaves 0 to
// pay (P_15 reads as 0): the advances paid the whole price. Its P_15 and rate
// brackets hold the remainder still due (art. 106f ust. 3 VAT Act), so there is
// no bracket to show and a zero total is right.
bool isSettledByAdvances(const RuleContext& ctx);
// The first of P_PMarzy, P_PMarzy_2, P_PMarzy_3_1, P_PMarzy_3_2, P_PMarzy_3_3 that
// holds exactly "1" makes a margin-scheme invoice.
bool isMarginInvoice(const RuleContext& ctx);

}  // namespace valmoro::logic
