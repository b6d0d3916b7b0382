// Date rules. A date is a strict YYYY-MM-DD text standing for 00:00 UTC of its
// day; one that does not read so (or a blank one) makes its rule pass, since
// the schema already reports malformed dates. Day differences are elapsed time
// in days as real numbers and every comparison is strict, so "more than 30
// days" fails on day 31.
#include "logic/rules/dates.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "logic/invoice/civil_date.hpp"
#include "logic/rules/parties.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// An issue date more than 30 days after the delivery or service date is worth a
// look even where the statutory deadline (rule 194) has not passed yet.
constexpr double kMaxIssueAfterServiceDays = 30;
// The creation-time heuristics: an issue date more than 60 days after the
// invoice was created (or a delivery more than 60 days after the issue date)
// and a creation more than five years after the issue date.
constexpr double kMaxCreationToIssueDays = 60;
constexpr double kMaxIssueToDeliveryDays = 60;
constexpr int kMaxIssueAgeYears = 5;
// Art. 106i ust. 1: issued no later than the 15th of the month after the supply.
constexpr int kDeadlineDayOfMonth = 15;
// Creation time stamps from 22:00 to 05:59 (in their own offset) are "night".
constexpr int kNightEndsHour = 6;
constexpr int kNightStartsHour = 22;

std::optional<CivilDate> firstDate(const RuleContext& ctx, std::string_view name) {
    return ParseISODate(FirstElementValue(ctx, name));
}

// Elapsed days from one day to another, both at 00:00 UTC.
double dayDifference(const CivilDate& from, const CivilDate& to) {
    return static_cast<double>(MidnightUTC(to) - MidnightUTC(from)) / static_cast<double>(kSecondsPerDay);
}

bool hasPeriod(const RuleContext& ctx) { return ElementExists(ctx, "P_6_Od") || ElementExists(ctx, "OkresFa"); }

// DataWytworzeniaFa as RFC 3339 with its offset, else as a date-time without
// offset taken as UTC.
std::optional<DateTime> parseCreationTimestamp(std::string_view text) {
    if (std::optional<DateTime> stamped = ParseRFC3339(text)) return stamped;
    return ParseDateTimeWithoutOffset(text);
}

// The creation date of rules 168 and 169: the calendar day of DataWytworzeniaFa
// as written; without one, the evaluation date's day in its own zone. None when
// the time stamp does not read or there is nothing to fall back on.
std::optional<CivilDate> creationDate(const RuleContext& ctx) {
    const std::string text = FirstElementValue(ctx, "DataWytworzeniaFa");
    if (!text.empty()) {
        const std::optional<DateTime> stamp = parseCreationTimestamp(text);
        if (!stamp) return std::nullopt;
        return stamp->Date;
    }
    if (!ctx.Reference()) return std::nullopt;
    return FromChrono(ctx.Reference()->Day());
}

// Whether a line's CN code (Combined Nomenclature) shows ordinary goods, whose
// invoice is due under art. 106i ust. 1 alone. Without a CN code the line may
// be a service or a rental, and the Act has later deadlines for many of them
// (ust. 3: 30 days after construction work, the payment deadline for
// rentals, leasing, utilities, security and standing legal or office
// services). Some goods have later deadlines too and are left out: books and
// the press (chapter 49: up to 120 days after delivery), electricity (2716)
// and piped gas (2711), due with the payment deadline.
bool isOrdinaryGoodsCode(std::string_view cn) {
    std::string digits;
    for (const char c : cn) {
        if (c != ' ' && c != '.') digits += c;
    }
    if (digits.size() < 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return !digits.starts_with("49") && !digits.starts_with("2716") && !digits.starts_with("2711");
}

}  // namespace

Outcome evaluateBUS030(const RuleContext& ctx) {
    const std::optional<CivilDate> issued = firstDate(ctx, "P_1");
    if (!issued) return Outcome::Pass();
    // KSeF refuses an issue date later than the day it receives the invoice
    // (a structured invoice is issued on the day it is sent), so the reference
    // date stands for the day of sending and any later P_1 fails.
    const ReferenceDate reference = ctx.Reference().value_or(ReferenceDate::Now());
    if (*issued > FromChrono(reference.Day())) return Outcome::Fail("KSEF-BUS-030_FUTURE_DATE");
    return Outcome::Pass();
}

Outcome evaluateBUS031(const RuleContext& ctx) {
    if (!ElementExists(ctx, "OkresFa")) return Outcome::Pass();
    const std::optional<CivilDate> from = firstDate(ctx, "P_6_Od");
    const std::optional<CivilDate> to = firstDate(ctx, "P_6_Do");
    if (!from || !to || *from <= *to) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-031_PERIOD_START_AFTER_END");
}

Outcome evaluateBUS032(const RuleContext& ctx) {
    if (ElementExists(ctx, "P_6") && ElementExists(ctx, "OkresFa")) {
        return Outcome::Fail("KSEF-BUS-032_DATE_AND_PERIOD_COEXIST");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS115(const RuleContext& ctx) {
    // Corrections, simplified (UPR) and margin invoices follow other timing
    // rules, and a period has no single delivery date to measure from.
    const std::string kind = FirstElementValue(ctx, "RodzajFaktury");
    if (isCorrection(kind) || isInvoiceType(kind, "UPR") || isMarginInvoice(ctx) || hasPeriod(ctx)) {
        return Outcome::Pass();
    }
    const std::optional<CivilDate> issued = firstDate(ctx, "P_1");
    if (!issued) return Outcome::Pass();
    std::string serviceText = FirstElementValue(ctx, "P_6");
    if (serviceText.empty()) serviceText = FirstElementValue(ctx, "P_6_Do");
    const std::optional<CivilDate> service = ParseISODate(serviceText);
    if (!service) return Outcome::Pass();
    if (dayDifference(*service, *issued) > kMaxIssueAfterServiceDays) {
        return Outcome::Fail("KSEF-BUS-115_EXCESSIVE_DATE_GAP");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS168(const RuleContext& ctx) {
    const std::optional<CivilDate> issued = firstDate(ctx, "P_1");
    if (!issued) return Outcome::Pass();
    const std::optional<CivilDate> created = creationDate(ctx);
    if (!created) return Outcome::Pass();
    if (dayDifference(*created, *issued) > kMaxCreationToIssueDays)
        return Outcome::Fail("KSEF-BUS-168_FAR_FUTURE_DATE");
    const std::string deliveryText = FirstElementValue(ctx, "P_6");
    const std::optional<CivilDate> delivery = ParseISODate(deliveryText);
    if (!delivery) return Outcome::Pass();
    const double gap = dayDifference(*issued, *delivery);
    if (gap > kMaxIssueToDeliveryDays) {
        return Outcome::Fail("KSEF-BUS-168_PRE_ISSUE_LIMIT: P_1=" + FirstElementValue(ctx, "P_1") + " is " +
                             textutil::FormatFixed(gap, 0) + " days before P_6=" + deliveryText + " (max 60)");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS169(const RuleContext& ctx) {
    const std::optional<CivilDate> issued = firstDate(ctx, "P_1");
    if (!issued) return Outcome::Pass();
    const std::optional<CivilDate> created = creationDate(ctx);
    if (!created) return Outcome::Pass();
    // Calendar years: 29 February plus five years is 1 March.
    if (*created > AddDate(*issued, kMaxIssueAgeYears, 0, 0)) return Outcome::Fail("KSEF-BUS-169_FAR_PAST_DATE");
    return Outcome::Pass();
}

Outcome evaluateBUS193(const RuleContext& ctx) {
    const std::string issuedText = FirstElementValue(ctx, "P_1");
    const std::optional<CivilDate> issued = ParseISODate(issuedText);
    if (!issued) return Outcome::Pass();
    for (const std::string& due : AllChildValues(ctx, "TerminPlatnosci", "Termin")) {
        const std::optional<CivilDate> dueDate = ParseISODate(due);
        if (dueDate && *dueDate < *issued) {
            return Outcome::Fail("KSEF-BUS-193_PAYMENT_BEFORE_ISSUE: TerminPlatnosci=" + due + " < P_1=" + issuedText);
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS194(const RuleContext& ctx) {
    // Advance invoices follow the payment, not the supply (art. 106i ust. 2);
    // corrections and simplified invoices have deadlines of their own; a period
    // invoice is measured from its period, not from P_6. An invoice to a
    // receipt (FP) is issued on the buyer's request and its deadline runs from
    // the month of that request (art. 106i ust. 6), which the invoice does not
    // state, so it cannot be judged from P_6.
    const std::string kind = FirstElementValue(ctx, "RodzajFaktury");
    if (isCorrection(kind) || isInvoiceType(kind, "ZAL") || isInvoiceType(kind, "UPR") || hasPeriod(ctx) ||
        FirstElementValue(ctx, "FP") == "1") {
        return Outcome::Pass();
    }
    const std::string issuedText = FirstElementValue(ctx, "P_1");
    const std::optional<CivilDate> issued = ParseISODate(issuedText);
    if (!issued) return Outcome::Pass();
    // The deadline binds an invoice the seller must issue: to a buyer it
    // identifies as a taxpayer by a Polish NIP or an EU VAT number (art. 106b
    // ust. 1 pkt 1). Any other buyer may be a consumer, invoiced on request
    // (art. 106b ust. 3) from the month of a request the invoice does not show,
    // or not bound to invoice at all.
    const buyerIdentification buyer = readBuyerIdentification(ctx);
    if (buyer.NIP.empty() && buyer.NrVatUE.empty()) return Outcome::Pass();
    // Which deadline applies depends on what was supplied, so only lines whose
    // CN code shows ordinary goods are judged, each from its own date (P_6A,
    // else the invoice's P_6).
    const std::string invoiceDateText = FirstElementValue(ctx, "P_6");
    int lineNumber = 0;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        ++lineNumber;
        const std::string& lineDateText = line.P_6A;
        if (!isOrdinaryGoodsCode(line.CN)) continue;
        const bool ownDate = !lineDateText.empty();
        const std::string& deliveryText = ownDate ? lineDateText : invoiceDateText;
        const std::optional<CivilDate> delivery = ParseISODate(deliveryText);
        if (!delivery) continue;
        // Month 13 carries into January of the next year.
        const CivilDate deadline =
            CivilFromDays(DaysFromCivil(delivery->Year, delivery->Month + 1, kDeadlineDayOfMonth));
        if (MidnightUTC(*issued) <= UnixSeconds(deadline, 23, 59, 59)) continue;
        const std::string after = ownDate ? "P_6A=" + deliveryText + " (line " + std::to_string(lineNumber) + ")"
                                          : "P_6=" + deliveryText;
        return Outcome::Fail("KSEF-BUS-194_LATE_ISSUE: P_1=" + issuedText + " exceeds 15th-of-next-month deadline after " +
                             after + " (deadline=" + FormatISODate(deadline) + ")");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS197(const RuleContext& ctx) {
    const std::string issuedText = FirstElementValue(ctx, "P_1");
    const std::optional<CivilDate> issued = ParseISODate(issuedText);
    if (!issued) return Outcome::Pass();
    const Weekday day = WeekdayOf(*issued);
    if (day != Weekday::Saturday && day != Weekday::Sunday) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-197_WEEKEND_ISSUE: P_1=" + issuedText + " is " + std::string(WeekdayName(day)));
}

Outcome evaluateBUS198(const RuleContext& ctx) {
    // The hour as written: the time stamp's own offset is the issuer's clock.
    const std::string text = FirstElementValue(ctx, "DataWytworzeniaFa");
    if (text.empty()) return Outcome::Pass();
    const std::optional<DateTime> stamp = parseCreationTimestamp(text);
    if (!stamp || (stamp->Hour >= kNightEndsHour && stamp->Hour < kNightStartsHour)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=" + text +
                         " (hour=" + std::to_string(stamp->Hour) + ")");
}

}  // namespace valmoro::logic
