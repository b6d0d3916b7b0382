// Currency and exchange-rate rules. VAT on an invoice in a foreign currency must
// also be shown in PLN, converted at the exchange rate the invoice gives (art.
// 106e ust. 11 and art. 31a of the VAT Act); a PLN invoice has nothing to
// convert. The currency is the first KodWaluty; each rule states how it treats
// an absent one.
#include "logic/rules/currency.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// that all lines agree on (byte for byte); nullopt when there is none.
std::optional<std::string> agreedRateText(const RuleContext& ctx) {
    std::string rate = FirstElementValue(ctx, "KursWalutyZ");
    if (!rate.empty()) return rate;
    const std::vector<std::string> rates = AllElementValues(ctx, "KursWaluty");
    if (rates.empty()) return std::nullopt;
    for (const std::string& r : rates) {
        if (r != rates.front()) return std::nullopt;
    }
    return rates.front();
}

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

// PLN VAT against the VAT converted at the invoice's rate. Lines with differing
// rates (KursWaluty per advance) leave no single rate to check against.
Outcome evaluateBUS007(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    const std::optional<std::string> rateText = agreedRateText(ctx);
    if (!rateText) return Outcome::Pass();
    const ParsedDecimal rate = ParseDecimal(*rateText);
    if (!rate.OK || rate.Value == 0) return Outcome::Pass();
    for (const std::string_view b : kBrackets) {
        const std::optional<double> vat = presentNumber(FirstElementValue(ctx, vatElement(b)));
        const std::optional<double> vatPln = presentNumber(FirstElementValue(ctx, plnVatElement(b)));
        if (!vat || !vatPln) continue;
        if (std::fabs(*vatPln - RoundToGrosze(*vat * rate.Value)) > 0.02) {
            return Outcome::Fail("KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_" + std::string(b));
        }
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

// Split payment is mandatory for annex-15 goods when the invoice total exceeds
// 15 000 PLN (art. 108a ust. 1a of the VAT Act). A foreign total is converted at
// KursWalutyZ; without a usable one the rule cannot decide.
Outcome evaluateBUS055(const RuleContext& ctx) {
    const std::optional<double> total = presentNumber(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    bool annex15 = false;
    for (const faWierszData& line : parseFaWiersze(ctx)) annex15 = annex15 || line.P_12_Zal_15 == "1";
    if (!annex15) return Outcome::Pass();
    double amount = *total;
    if (isForeign(currencyOf(ctx))) {
        const ParsedDecimal rate = ParseDecimal(FirstElementValue(ctx, "KursWalutyZ"));
        if (!rate.OK || rate.Value <= 0) return Outcome::Skip("KSEF-BUS-055_FX_RATE_UNAVAILABLE");
        amount = RoundToGrosze(*total * rate.Value);
    }
    if (amount <= 15000) return Outcome::Pass();
    if (FirstElementValue(ctx, "P_18A") == "1") return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-055_MPP_REQUIRED");
}

// A simplified invoice may be issued only up to 450 PLN or 100 EUR gross (art.
// 106e ust. 5 pkt 3 of the VAT Act). Only the exact code "EUR" selects the euro
// limit; the amount is not converted.
Outcome evaluateBUS130(const RuleContext& ctx) {
    if (!isInvoiceType(FirstElementValue(ctx, "RodzajFaktury"), "UPR")) return Outcome::Pass();
    const std::optional<double> total = presentNumber(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    if (currencyOf(ctx) == "EUR") {
        if (*total > 100) {
            return Outcome::Fail("KSEF-BUS-130_UPR_OVER_LIMIT: P_15=" + textutil::FormatFixed(*total, 2) +
                                 " EUR (max 100.00 EUR)");
        }
        return Outcome::Pass();
    }
    if (*total > 450) {
        return Outcome::Fail("KSEF-BUS-130_UPR_OVER_LIMIT: P_15=" + textutil::FormatFixed(*total, 2) +
                             " PLN (max 450.00 PLN)");
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
