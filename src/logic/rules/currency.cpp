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

#include "logic/invoice/amount.hpp"
#include "logic/invoice/line_amounts.hpp"
#include "logic/rules/markers.hpp"
#include "logic/rules/parties.hpp"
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

// The invoice's own exchange rate, exactly: KursWalutyZ, else the one
// KursWaluty value that all lines agree on, compared as numbers (1000.50 is
// 1000.5); nullopt when there is none or it is not a number above 0.
std::optional<ExactDecimal> agreedRate(const RuleContext& ctx) {
    std::optional<ExactDecimal> rate;
    if (const std::string z = FirstElementValue(ctx, "KursWalutyZ"); !z.empty()) {
        rate = ParseExactDecimal(z);
    } else {
        for (const std::string& text : AllElementValues(ctx, "KursWaluty")) {
            const std::optional<ExactDecimal> r = ParseExactDecimal(text);
            if (!r || (rate && CompareExact(*r, *rate) != 0)) return std::nullopt;
            rate = r;
        }
    }
    if (!rate || CompareExact(*rate, ExactDecimal{}) <= 0) return std::nullopt;
    return rate;
}

// The invoice's own exchange rate as a number (rule 055, 130).
std::optional<double> invoiceRate(const RuleContext& ctx) {
    const std::optional<ExactDecimal> rate = agreedRate(ctx);
    if (!rate) return std::nullopt;
    return static_cast<double>(rate->Units) / std::pow(10.0, rate->Scale);
}

// Two grosze of rounding between a PLN tax and its reading.
constexpr Grosze kPlnTolerance = 2;

// Every PLN tax of one bracket that the invoice's own amounts allow at the
// exchange rate k (art. 31a and art. 106e ust. 11 VAT Act): the bracket's tax
// in the currency converted; the tax at the bracket's rate on its net
// converted to PLN, rounded to the grosz or not; and, as the tax may be
// computed per line (art. 106e ust. 10), the sum of each line's tax
// converted, or of the tax on each line's net converted. The rate of the net
// readings is one the invoice itself shows for the bracket: a line carries it,
// or the currency tax is that rate of the currency net. The taxi flat rate of
// bracket 4 is not a rate on the net amount.
std::vector<Grosze> plnTaxReadings(const RuleContext& ctx, std::size_t b, Grosze vat, const ExactDecimal& k) {
    std::vector<Grosze> readings;
    const auto add = [&](const std::optional<Grosze>& reading) {
        if (reading) readings.push_back(*reading);
    };
    add(MultiplyGrosze(vat, k));
    if (kRateBrackets[b].Suffix == "4") return readings;
    const BracketLineAmounts& lines = ctx.Amounts().Brackets[b];
    const std::optional<Grosze> net = ParseGrosze(FirstElementValue(ctx, "P_13_" + std::string(kRateBrackets[b].Suffix)));
    for (std::size_t i = 0; i < kRateBrackets[b].Percents.size(); ++i) {
        const int percent = kRateBrackets[b].Percents[i];
        if (percent == 0 || !net) continue;
        const bool shown = lines.CarriesRate(i) || WithinGrosze(vat, ScaleGrosze(*net, percent, 100), kPlnTolerance);
        if (!shown) continue;
        if (const std::optional<Grosze> netPln = MultiplyGrosze(*net, k)) add(ScaleGrosze(*netPln, percent, 100));
        add(MultiplyGrosze(*net, ExactDecimal{k.Units * percent, k.Scale + 2}));
    }
    if (lines.Lines == 0) return readings;
    Grosze convertedTaxes = 0;
    Grosze taxesOfConvertedNets = 0;
    for (const LineValue& line : ctx.Amounts().Lines) {
        if (bracketOfPercent(line.Percent) != static_cast<int>(b)) continue;
        const std::optional<Grosze> tax = MultiplyGrosze(line.Tax, k);
        const std::optional<Grosze> netPln = MultiplyGrosze(line.Net, k);
        if (!tax || !netPln) return readings;
        convertedTaxes += *tax;
        taxesOfConvertedNets += ScaleGrosze(*netPln, line.Percent, 100);
    }
    readings.push_back(convertedTaxes);
    readings.push_back(taxesOfConvertedNets);
    return readings;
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

// PLN VAT against the VAT converted at the invoice's rate, in grosze: it must
// be within 0.02 PLN of one of the readings the invoice's own amounts allow.
// Lines with differing rates (KursWaluty per advance) leave no single rate to
// check against.
Outcome evaluateBUS007(const RuleContext& ctx) {
    if (!isForeign(currencyOf(ctx))) return Outcome::Pass();
    const std::optional<ExactDecimal> rate = agreedRate(ctx);
    if (!rate) return Outcome::Pass();
    for (std::size_t b = 0; b < std::size(kBrackets); ++b) {
        const std::optional<Grosze> vat = ParseGrosze(FirstElementValue(ctx, vatElement(kBrackets[b])));
        const std::optional<Grosze> vatPln = ParseGrosze(FirstElementValue(ctx, plnVatElement(kBrackets[b])));
        if (!vat || !vatPln) continue;
        const std::vector<Grosze> readings = plnTaxReadings(ctx, b, *vat, *rate);
        const bool matches = std::any_of(readings.begin(), readings.end(),
                                         [&](Grosze reading) { return WithinGrosze(*vatPln, reading, kPlnTolerance); });
        if (!matches) return Outcome::Fail("KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_" + std::string(kBrackets[b]));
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
                                   [](const std::string& rate) { return ratePercent(rate) > 0; });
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
