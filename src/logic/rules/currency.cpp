// Currency and exchange-rate rules. VAT on an invoice in a foreign currency must
// also be shown in PLN, converted at the exchange rate the invoice gives (art.
// 106e ust. 11 and art. 31a of the VAT Act); a PLN invoice has nothing to
// convert. The currency is the first KodWaluty; each rule states how it treats
// an absent one.
#include "logic/rules/currency.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/rules/markers.hpp"
#include "logic/rules/parties.hpp"
#include "schema/value_forms.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// The brackets whose VAT has a PLN counterpart P_14_<b>W (the OSS bracket 5 has none).
constexpr std::string_view kBrackets[] = {"1", "2", "3", "4"};
constexpr std::string_view kRateElements[] = {"KursWaluty", "KursWalutyZ"};

std::string currencyOf(const RuleContext& ctx) { return FirstElementValue(ctx, "KodWaluty"); }
bool isPLN(std::string_view currency) { return textutil::EqualFold(currency, "PLN"); }
bool isForeign(std::string_view currency) { return !currency.empty() && !isPLN(currency); }

std::string vatElement(std::string_view bracket) { return "P_14_" + std::string(bracket); }
std::string plnVatElement(std::string_view bracket) { return "P_14_" + std::string(bracket) + "W"; }

bool anyPlnVatElement(const RuleContext& ctx) {
    for (const std::string_view b : kBrackets) {
        if (ElementExists(ctx, plnVatElement(b))) return true;
    }
    return false;
}

bool anyExchangeRate(const RuleContext& ctx) {
    return ElementExists(ctx, "KursWalutyZ") || ElementExists(ctx, "KursWaluty");
}

// Whether a bracket shows VAT that has to be converted: its VAT element exists
// and is not a zero. ERPs write empty brackets as 0.00 net and 0.00 VAT, and
// zero converts to zero; a text that is not a number still counts as VAT.
bool bracketHasVat(const RuleContext& ctx, std::string_view bracket) {
    const std::string element = vatElement(bracket);
    if (!ElementExists(ctx, element)) return false;
    const ParsedDecimal vat = ParseDecimal(FirstElementValue(ctx, element));
    return !vat.OK || vat.Value != 0;
}

// The first bracket whose VAT is shown without its PLN counterpart.
std::optional<std::string_view> bracketWithoutPln(const RuleContext& ctx) {
    for (const std::string_view b : kBrackets) {
        if (bracketHasVat(ctx, b) && !ElementExists(ctx, plnVatElement(b))) return b;
    }
    return std::nullopt;
}

// The number of a text that is present and numeric; nullopt otherwise.
std::optional<double> presentNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const ParsedDecimal d = ParseDecimal(text);
    if (!d.OK) return std::nullopt;
    return d.Value;
}

// The exchange rate text of rule 007: KursWalutyZ, else the one KursWaluty value
// that all lines agree on (as numbers: "4.3" and "4.30" are one rate); nullopt
// when there is none.
std::optional<std::string> agreedRateText(const RuleContext& ctx) {
    std::string rate = FirstElementValue(ctx, "KursWalutyZ");
    if (!rate.empty()) return rate;
    const std::vector<std::string> rates = AllElementValues(ctx, "KursWaluty");
    if (rates.empty()) return std::nullopt;
    const std::string agreed = schema::CanonicalDecimalOf(rates.front());
    for (const std::string& r : rates) {
        if (schema::CanonicalDecimalOf(r) != agreed) return std::nullopt;
    }
    return rates.front();
}

// The invoice's own exchange rate as a number: the rate of rule 007 when it
// reads as a number above 0; nullopt otherwise.
std::optional<double> invoiceRate(const RuleContext& ctx) {
    const std::optional<std::string> text = agreedRateText(ctx);
    if (!text) return std::nullopt;
    const ParsedDecimal rate = ParseDecimal(*text);
    if (!rate.OK || !(rate.Value > 0)) return std::nullopt;
    return rate.Value;
}

// The VAT fractions a bracket may hold: 23 or 22 %, 8 or 7 %, 5 %; the taxi
// flat rate of bracket 4 is not a rate on the net amount.
std::vector<double> bracketFractions(std::string_view bracket) {
    if (bracket == "1") return {0.23, 0.22};
    if (bracket == "2") return {0.08, 0.07};
    if (bracket == "3") return {0.05};
    return {};
}

// The limit of a simplified invoice in PLN (art. 106e ust. 5 pkt 3).
constexpr double kSimplifiedLimitPLN = 450;
constexpr double kSimplifiedLimitEUR = 100;
// The split-payment threshold in PLN (art. 106e ust. 1 pkt 18a).
constexpr double kSplitPaymentThresholdPLN = 15000;

}  // namespace

Outcome evaluateBUS003(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    if (const auto b = bracketWithoutPln(ctx)) {
        return Outcome::Fail("KSEF-BUS-003_MISSING_P_14_" + std::string(*b) + "W");
    }
    return Outcome::Pass();
}

// Rule 003's test under its own code, which names the missing element.
Outcome evaluateBUS114(const RuleContext& ctx) {
    const std::string currency = currencyOf(ctx);
    if (!isForeign(textutil::TrimSpace(currency))) return Outcome::Pass();
    if (const auto b = bracketWithoutPln(ctx)) {
        return Outcome::Fail("KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=" + plnVatElement(*b));
    }
    return Outcome::Pass();
}

Outcome evaluateBUS005(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    bool anyVat = false;
    for (const std::string_view b : kBrackets) anyVat = anyVat || bracketHasVat(ctx, b);
    if (!anyVat || anyPlnVatElement(ctx)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-005_NO_PLN_TAX_PRESENTATION");
}

Outcome evaluateBUS006(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    if (!anyPlnVatElement(ctx) || anyExchangeRate(ctx)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-006_EXCHANGE_RATE_MISSING");
}

// PLN VAT against the VAT converted at the invoice's rate. Art. 31a converts
// the amounts that determine the taxable amount, and the tax may be taken
// either way: the tax in the currency converted (P_14_x × rate), or the tax
// computed at the bracket's rate on the net converted to PLN (rate × P_13_x,
// rounded to the grosz or not, then × the VAT rate). The two differ by the
// rounding of the currency tax times the rate, so each is accepted within
// 0.02 PLN of its own result. Lines with differing rates (KursWaluty per
// advance) leave no single rate to check against.
Outcome evaluateBUS007(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    const std::optional<std::string> rateText = agreedRateText(ctx);
    if (!rateText) return Outcome::Pass();
    const ParsedDecimal rate = ParseDecimal(*rateText);
    if (!rate.OK || rate.Value == 0) return Outcome::Pass();
    constexpr double kTolerance = 0.02;
    for (const std::string_view b : kBrackets) {
        const std::optional<double> vat = presentNumber(FirstElementValue(ctx, vatElement(b)));
        const std::optional<double> vatPln = presentNumber(FirstElementValue(ctx, plnVatElement(b)));
        if (!vat || !vatPln) continue;
        const auto near = [&](double expected) { return std::fabs(*vatPln - expected) <= kTolerance; };
        if (near(RoundToGrosze(*vat * rate.Value))) continue;
        const std::optional<double> net = presentNumber(FirstElementValue(ctx, "P_13_" + std::string(b)));
        bool fromNet = false;
        if (net) {
            const double netPln = *net * rate.Value;
            for (const double fraction : bracketFractions(b)) {
                fromNet = fromNet || near(RoundToGrosze(fraction * RoundToGrosze(netPln))) ||
                          near(RoundToGrosze(fraction * netPln));
            }
        }
        if (!fromNet) return Outcome::Fail("KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_" + std::string(b));
    }
    return Outcome::Pass();
}

Outcome evaluateBUS004(const RuleContext& ctx) {
    if (!isPLN(currencyOf(ctx))) return Outcome::Pass();
    if (anyPlnVatElement(ctx)) return Outcome::Fail("KSEF-BUS-004_FORBIDDEN_P_14_W_FOR_PLN");
    return Outcome::Pass();
}

Outcome evaluateBUS008(const RuleContext& ctx) {
    if (!isPLN(currencyOf(ctx))) return Outcome::Pass();
    if (anyExchangeRate(ctx)) return Outcome::Fail("KSEF-BUS-008_EXCHANGE_RATE_REDUNDANT_ON_PLN");
    return Outcome::Pass();
}

// Like 004 and 008 together, but an invoice without KodWaluty is held to it too.
Outcome evaluateBUS170(const RuleContext& ctx) {
    const std::string currency = currencyOf(ctx);
    if (isForeign(textutil::TrimSpace(currency))) return Outcome::Pass();
    if (ElementExists(ctx, "KursWaluty") || ElementExists(ctx, "KursWalutyZ")) {
        return Outcome::Fail("KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=ExchangeRatePresent");
    }
    for (const std::string_view b : kBrackets) {
        if (ElementExists(ctx, plnVatElement(b))) {
            return Outcome::Fail("KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=" + plnVatElement(b));
        }
    }
    return Outcome::Pass();
}

// A rate must lie strictly between 0.0001 and 10000: anything outside is a
// typing error (a rate entered as a percentage, a missing decimal point).
Outcome evaluateBUS200(const RuleContext& ctx) {
    for (const std::string_view field : kRateElements) {
        const std::string value = FirstElementValue(ctx, field);
        const std::string_view text = textutil::TrimSpace(value);
        if (text.empty()) continue;
        const ParsedDecimal rate = ParseDecimal(text);
        if (!rate.OK || rate.Value <= 0.0001 || rate.Value >= 10000) {
            return Outcome::Fail("KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=" + std::string(field) +
                                 "|value=" + std::string(text));
        }
    }
    return Outcome::Pass();
}

// Split payment is marked on invoices above 15 000 PLN that cover a supply of
// annex-15 goods or services "na rzecz podatnika", to a taxpayer (art. 106e
// ust. 1 pkt 18a, art. 108a ust. 1a VAT Act). So the rule asks for P_18A only
// where it can tell all of that:
//  - an annex-15 line (or order line of an advance invoice) taxed at a rate
//    with VAT: a supply without Polish VAT (0 % WDT or export, exempt, reverse
//    charge, outside Poland) has no tax to split;
//  - a buyer identified by a Polish NIP: a consumer (BrakID), a buyer known
//    only by a foreign tax number or an EU VAT number is not shown to be a
//    taxpayer under the Act;
//  - the total above 15 000 PLN: a foreign total is converted at the invoice's
//    own rate (KursWalutyZ, else the one KursWaluty all lines agree on), as
//    the tax was; without one the rule cannot decide and leaves the invoice
//    unchecked.
Outcome evaluateBUS055(const RuleContext& ctx) {
    const std::optional<double> total = presentNumber(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    const std::vector<std::string> annex15 = annex15LineRates(ctx);
    const bool taxed = std::any_of(annex15.begin(), annex15.end(),
                                   [](const std::string& rate) { return rateP12ToDecimal(rate) > 0; });
    if (!taxed) return Outcome::Pass();
    if (readBuyerIdentification(ctx).NIP.empty()) return Outcome::Pass();
    double amount = *total;
    if (isForeign(currencyOf(ctx))) {
        const std::optional<double> rate = invoiceRate(ctx);
        if (!rate) return Outcome::Skip("KSEF-BUS-055_FX_RATE_UNAVAILABLE");
        amount = RoundToGrosze(*total * *rate);
    }
    if (amount <= kSplitPaymentThresholdPLN) return Outcome::Pass();
    if (FirstElementValue(ctx, "P_18A") == "1") return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-055_MPP_REQUIRED");
}

// A simplified invoice may be issued only up to 450 PLN, or 100 EUR when the
// amount is stated in euro (art. 106e ust. 5 pkt 3 VAT Act). Only the exact
// code "EUR" selects the euro limit. An amount in any other foreign currency
// is held to 450 PLN converted at the invoice's own rate (KursWalutyZ, else
// the one KursWaluty all lines agree on); without one the rule cannot tell
// and leaves the invoice unchecked.
Outcome evaluateBUS130(const RuleContext& ctx) {
    if (!isInvoiceType(FirstElementValue(ctx, "RodzajFaktury"), "UPR")) return Outcome::Pass();
    const std::optional<double> total = presentNumber(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    const std::string currency = currencyOf(ctx);
    if (currency == "EUR") {
        if (*total > kSimplifiedLimitEUR) {
            return Outcome::Fail("KSEF-BUS-130_UPR_OVER_LIMIT: P_15=" + textutil::FormatFixed(*total, 2) +
                                 " EUR (max 100.00 EUR)");
        }
        return Outcome::Pass();
    }
    if (isForeign(currency)) {
        const std::optional<double> rate = invoiceRate(ctx);
        if (!rate) return Outcome::Skip("KSEF-BUS-130_FX_RATE_UNAVAILABLE");
        const double amount = RoundToGrosze(*total * *rate);
        if (amount > kSimplifiedLimitPLN) {
            return Outcome::Fail("KSEF-BUS-130_UPR_OVER_LIMIT: P_15=" + textutil::FormatFixed(*total, 2) + " " +
                                 currency + " = " + textutil::FormatFixed(amount, 2) + " PLN (max 450.00 PLN)");
        }
        return Outcome::Pass();
    }
    if (*total > kSimplifiedLimitPLN) {
        return Outcome::Fail("KSEF-BUS-130_UPR_OVER_LIMIT: P_15=" + textutil::FormatFixed(*total, 2) +
                             " PLN (max 450.00 PLN)");
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
