// Date rules: a table of failing and passing edits of the base invoice per rule,
// every case with a fixed reference date (or none), plus the Polish day of the
// future limit and of the creation-date fall-back under machines' zones
// east and west of Poland.
#include <gtest/gtest.h>

#include "../scoped_time_zone.hpp"
#include "invoice_edits.hpp"
#include "logic/invoice/civil_date.hpp"
#include "set_value.hpp"

namespace valmoro::logic::testing {
namespace {

// The base's P_6 is 2026-03-09 and its single payment term is 2026-03-24; these exact texts are
// what InPlaceOfP6 and WithTermins match.
std::string Base() { return BaseInvoice(); }

// The base with P_1 and P_6 set (an empty P_6 keeps the base's).
std::string Dates(std::string_view issued, std::string_view delivered = "") {
    std::string xml = SetValue(Base(), "P_1", issued);
    // With only P_1 given, P_6 stays 2026-03-09, so the BUS-030 and BUS-197 rows judge P_1 alone.
    if (!delivered.empty()) xml = SetValue(std::move(xml), "P_6", delivered);
    return xml;
}

std::string Created(std::string xml, std::string_view stamp) {
    // The creation day is read in the stamp's own offset. 2025-01-02T00:30+02:00 is 2 January, so
    // P_1 on 3 March passes, while the same instant written 2025-01-01T22:30Z is 1 January and
    // gives 61 days. 24:00 starts the next day, so 2025-01-01T24:00Z passes where 23:59:59 fails.
    // An empty stamp falls back to the reference day, as a missing one does.
    return SetValue(std::move(xml), "DataWytworzeniaFa", stamp);
}

// Without DataWytworzeniaFa, BUS-168 and BUS-169 count from the row's reference day, and pass when
// the row has none.
std::string NotCreated(std::string xml) { return RemoveElement(std::move(xml), "DataWytworzeniaFa"); }

std::string OkresFa(std::string_view from, std::string_view to) {
    // The outer OkresFa matters: BUS-031 ignores a reversed P_6_Od/P_6_Do pair written without it,
    // and also passes an impossible end such as 2025-02-30.
    return "<OkresFa><P_6_Od>" + std::string(from) + "</P_6_Od><P_6_Do>" + std::string(to) + "</P_6_Do></OkresFa>";
}

// The base with its P_6 replaced by `text`.
std::string InPlaceOfP6(std::string xml, std::string_view text) {
    // The whole P_6 element is replaced, so `text` may be a period, a blank P_6 or nothing at all.
    // The match is the base's literal date, so this is combined only with Dates calls that leave
    // P_6 as it is.
    return Replace(std::move(xml), "<P_6>2026-03-09</P_6>", text);
}

// The base with P_6 kept and an invoice period added beside it.
std::string WithPeriod(std::string xml) {
    // The January 2025 period is added in front of the summary while P_6 stays. The table expects
    // it to exempt BUS-115 and BUS-194, whatever the dates are.
    return InsertBefore(std::move(xml), "<P_13_1>", OkresFa("2025-01-01", "2025-01-31"));
}

// `xml` whose first line is goods with a CN code (a refrigerator, unless `cn`
// says otherwise), which art. 106i ust. 1 alone times.
std::string Goods(std::string xml, std::string_view cn = "8418 21 91") {
    // The table expects a late verdict only for the refrigerator code, written with or without
    // spaces. P_1 2026-01-16 after P_6 2025-12-20 misses the 2026-01-15 deadline. A book,
    // electricity, "n/d" or no CN at all pass at P_1 2026-03-02 after 2026-01-31, although that
    // date is past 2026-02-15.
    return InsertBefore(std::move(xml), "<P_8A>usł.</P_8A>", "<CN>" + std::string(cn) + "</CN>");
}

// `xml` whose first line gives its own delivery date.
std::string LineDate(std::string xml, std::string_view date) {
    return InsertBefore(std::move(xml), "<P_7>Druk ulotek", "<P_6A>" + std::string(date) + "</P_6A>");
}

std::string BuyerIDs(std::string xml, std::string_view ids) {
    // A BrakID consumer or a KodKraju/NrID buyer lets a late refrigerator invoice pass, while an
    // EU VAT buyer is still held to the deadline.
    return Replace(std::move(xml), "<NIP>7815203944</NIP>", ids);
}

std::string WithTermins(std::string xml, std::initializer_list<std::string_view> termins) {
    // One block is built per entry, in the order given; an empty entry yields an empty Termin. An
    // empty list removes the base's term altogether.
    std::string blocks;
    for (const std::string_view t : termins) {
        blocks += "<TerminPlatnosci><Termin>" + std::string(t) + "</Termin></TerminPlatnosci>";
    }
    // The match is the base's block with its exact tabs and newlines. With "", 2025-03-20 and
    // 2025-03-01 after P_1 2025-03-10, only 2025-03-01 is reported. A Termin written outside any
    // TerminPlatnosci is not checked.
    return Replace(std::move(xml), "<TerminPlatnosci>\n\t\t\t\t<Termin>2026-03-24</Termin>\n\t\t\t</TerminPlatnosci>",
                   blocks);
}

// Rows with a fifth field carry a reference day. Rows without one leave BUS-030 to the current
// clock, and leave BUS-168 and BUS-169 with no fall-back for a missing stamp.
std::vector<RuleCase> Cases() {
    // Against 10 March 2025, a P_1 on that day passes and 11 March is a future date. "2025-4-10"
    // and "10.04.2025" cannot be read and pass. Against 29 February 2024, the leap day itself
    // passes and 1 March is reported.
    const auto ref = Day(2025, 3, 10);
    // 2025-01-01 plus 60 days is 2025-03-02 (30 days to 31 January, 28 in February, 2 in March).
    // So P_1 on 2025-03-02 passes and 2025-03-03 is reported. P_6 is held to 60 days after P_1 in
    // the same way, and that reason quotes the 61-day count.
    const std::string created = "2025-01-01T10:00:00Z";
    // For BUS-115, 2025-01-01 to 2025-01-31 is 30 days and passes, while 2025-02-01 is 31 days and
    // is reported, even on an advance invoice. For BUS-169, five years from 2020-02-29 runs to
    // 2025-03-01, as the rows expect. Creation on 2 March is reported, and so is
    // "2025-03-01T24:00:00.000+01:00", which is the start of 2 March.
    return {
        // KSEF-BUS-030: no later than the reference day (the day of sending).
        {"on the reference day", "KSEF-BUS-030", Dates("2025-03-10"), "OK", ref},
        {"one day after the reference day", "KSEF-BUS-030", Dates("2025-03-11"), "KSEF-BUS-030_FUTURE_DATE", ref},
        {"30 days ahead", "KSEF-BUS-030", Dates("2025-04-09"), "KSEF-BUS-030_FUTURE_DATE", ref},
        {"unpadded month is unreadable", "KSEF-BUS-030", Dates("2025-4-10"), "OK", ref},
        {"dotted date is unreadable", "KSEF-BUS-030", Dates("10.04.2025"), "OK", ref},
        {"on a leap day", "KSEF-BUS-030", Dates("2024-02-29"), "OK", Day(2024, 2, 29)},
        {"the day after a leap day", "KSEF-BUS-030", Dates("2024-03-01"), "KSEF-BUS-030_FUTURE_DATE",
         Day(2024, 2, 29)},
        {"over the new year", "KSEF-BUS-030", Dates("2026-01-01"), "KSEF-BUS-030_FUTURE_DATE", Day(2025, 12, 31)},
        {"no reference: far future against the clock", "KSEF-BUS-030", Dates("9999-12-31"), "KSEF-BUS-030_FUTURE_DATE"},
        {"no reference: the past against the clock", "KSEF-BUS-030", Dates("2000-01-01"), "OK"},

        // KSEF-BUS-031: a period does not end before it starts.
        {"start after end", "KSEF-BUS-031", InPlaceOfP6(Base(), OkresFa("2025-03-10", "2025-03-01")),
         "KSEF-BUS-031_PERIOD_START_AFTER_END"},
        {"one-day period", "KSEF-BUS-031", InPlaceOfP6(Base(), OkresFa("2025-03-10", "2025-03-10")), "OK"},
        {"ordinary period", "KSEF-BUS-031", InPlaceOfP6(Base(), OkresFa("2025-03-01", "2025-03-31")), "OK"},
        {"unreadable end", "KSEF-BUS-031", InPlaceOfP6(Base(), OkresFa("2025-03-10", "2025-02-30")), "OK"},
        {"dates without OkresFa", "KSEF-BUS-031",
         InPlaceOfP6(Base(), "<P_6_Od>2025-03-10</P_6_Od><P_6_Do>2025-03-01</P_6_Do>"), "OK"},

        // KSEF-BUS-032: one delivery date or a period, not both.
        {"delivery date only", "KSEF-BUS-032", Base(), "OK"},
        {"period only", "KSEF-BUS-032", InPlaceOfP6(Base(), OkresFa("2025-03-01", "2025-03-31")), "OK"},
        {"empty P_6 beside a period", "KSEF-BUS-032",
         InPlaceOfP6(Base(), "<P_6/>" + OkresFa("2025-03-01", "2025-03-31")), "KSEF-BUS-032_DATE_AND_PERIOD_COEXIST"},

        // KSEF-BUS-115: issued at most 30 days after the delivery.
        {"30 days after", "KSEF-BUS-115", Dates("2025-01-31", "2025-01-01"), "OK"},
        {"31 days after", "KSEF-BUS-115", Dates("2025-02-01", "2025-01-01"), "KSEF-BUS-115_EXCESSIVE_DATE_GAP"},
        {"delivery after issue", "KSEF-BUS-115", Dates("2025-01-01", "2025-06-01"), "OK"},
        {"correction exempt", "KSEF-BUS-115", WithKind(Dates("2025-02-01", "2025-01-01"), "KOR"), "OK"},
        {"UPR exempt", "KSEF-BUS-115", WithKind(Dates("2025-02-01", "2025-01-01"), "UPR"), "OK"},
        {"margin exempt", "KSEF-BUS-115", AsMargin(Dates("2025-02-01", "2025-01-01")), "OK"},
        {"period exempt", "KSEF-BUS-115", WithPeriod(Dates("2025-02-01", "2025-01-01")), "OK"},
        {"advance invoice not exempt", "KSEF-BUS-115", WithKind(Dates("2025-02-01", "2025-01-01"), "ZAL"),
         "KSEF-BUS-115_EXCESSIVE_DATE_GAP"},
        {"blank P_6 falls back to P_6_Do", "KSEF-BUS-115",
         InPlaceOfP6(Dates("2025-02-01"), "<P_6></P_6><P_6_Do>2025-01-01</P_6_Do>"), "KSEF-BUS-115_EXCESSIVE_DATE_GAP"},

        // KSEF-BUS-168: P_1 at most 60 days after the creation date, P_6 at most 60 days after P_1.
        {"60 days after creation", "KSEF-BUS-168", Created(Dates("2025-03-02", "2025-03-01"), created), "OK"},
        {"61 days after creation", "KSEF-BUS-168", Created(Dates("2025-03-03", "2025-03-01"), created),
         "KSEF-BUS-168_FAR_FUTURE_DATE"},
        {"delivery 60 days after issue", "KSEF-BUS-168", Created(Dates("2025-01-01", "2025-03-02"), created), "OK"},
        {"delivery 61 days after issue", "KSEF-BUS-168", Created(Dates("2025-01-01", "2025-03-03"), created),
         "KSEF-BUS-168_PRE_ISSUE_LIMIT: P_1=2025-01-01 is 61 days before P_6=2025-03-03 (max 60)"},
        {"unreadable creation stamp", "KSEF-BUS-168",
         Created(Dates("2025-01-01", "2025-03-03"), "2025-13-01T00:00:00Z"), "OK"},
        {"creation day in its own offset", "KSEF-BUS-168",
         Created(Dates("2025-03-03", "2025-03-03"), "2025-01-02T00:30:00+02:00"), "OK"},
        {"the same instant in UTC", "KSEF-BUS-168", Created(Dates("2025-03-03", "2025-03-03"), "2025-01-01T22:30:00Z"),
         "KSEF-BUS-168_FAR_FUTURE_DATE"},
        {"stamp without offset", "KSEF-BUS-168", Created(Dates("2025-03-03", "2025-03-03"), "2025-01-01T10:00:00,5"),
         "KSEF-BUS-168_FAR_FUTURE_DATE"},
        {"issued long before creation", "KSEF-BUS-168", Created(Dates("2020-01-01", "2020-01-01"), created), "OK"},
        {"no stamp, no reference", "KSEF-BUS-168", NotCreated(Dates("2025-03-03", "2025-03-03")), "OK"},
        {"no stamp: reference day", "KSEF-BUS-168", NotCreated(Dates("2025-03-03", "2025-03-03")),
         "KSEF-BUS-168_FAR_FUTURE_DATE", Day(2025, 1, 1)},
        {"empty stamp: reference day", "KSEF-BUS-168", Created(Dates("2025-03-03", "2025-03-03"), ""),
         "KSEF-BUS-168_FAR_FUTURE_DATE", Day(2025, 1, 1)},
        // The end of a day is the next day's first instant: 1 January at 24:00 is 2 January.
        {"end of the day before 60 days", "KSEF-BUS-168",
         Created(Dates("2025-03-03", "2025-03-03"), "2025-01-01T24:00:00Z"), "OK"},
        {"a second before that end", "KSEF-BUS-168", Created(Dates("2025-03-03", "2025-03-03"), "2025-01-01T23:59:59Z"),
         "KSEF-BUS-168_FAR_FUTURE_DATE"},
        {"a time past the end of a day", "KSEF-BUS-168",
         Created(Dates("2025-03-03", "2025-03-03"), "2025-01-01T24:00:01Z"), "OK"},

        // KSEF-BUS-169: created at most five calendar years after P_1.
        {"five years from a leap day", "KSEF-BUS-169",
         Created(Dates("2020-02-29", "2020-02-28"), "2025-03-01T08:00:00Z"), "OK"},
        {"a day more", "KSEF-BUS-169", Created(Dates("2020-02-29", "2020-02-28"), "2025-03-02T08:00:00Z"),
         "KSEF-BUS-169_FAR_PAST_DATE"},
        {"unreadable stamp", "KSEF-BUS-169", Created(Dates("2020-02-29", "2020-02-28"), "2025-03-02"), "OK"},
        {"no stamp, no reference", "KSEF-BUS-169", NotCreated(Dates("2020-02-29", "2020-02-28")), "OK"},
        {"no stamp: reference day", "KSEF-BUS-169", NotCreated(Dates("2020-02-29", "2020-02-28")),
         "KSEF-BUS-169_FAR_PAST_DATE", Day(2025, 3, 2)},
        {"the end of the last day allowed", "KSEF-BUS-169",
         Created(Dates("2020-02-29", "2020-02-28"), "2025-03-01T24:00:00.000+01:00"), "KSEF-BUS-169_FAR_PAST_DATE"},

        // KSEF-BUS-193: no payment term before the issue date.
        {"term after issue", "KSEF-BUS-193", Base(), "OK"},
        {"second term before issue", "KSEF-BUS-193", WithTermins(Dates("2025-03-10"), {"", "2025-03-20", "2025-03-01"}),
         "KSEF-BUS-193_PAYMENT_BEFORE_ISSUE: TerminPlatnosci=2025-03-01 < P_1=2025-03-10"},
        {"term on the issue day", "KSEF-BUS-193", WithTermins(Dates("2025-03-10"), {"2025-03-10"}), "OK"},
        {"unreadable term skipped", "KSEF-BUS-193", WithTermins(Dates("2025-03-10"), {"01.03.2025"}), "OK"},
        {"unreadable issue date", "KSEF-BUS-193", WithTermins(Dates("2025-3-10"), {"2025-03-01"}), "OK"},
        {"Termin outside TerminPlatnosci", "KSEF-BUS-193",
         InsertBefore(WithTermins(Dates("2025-03-10"), {"2025-03-20"}), "<FormaPlatnosci>",
                      "<Termin>2025-03-01</Termin>"),
         "OK"},

        // KSEF-BUS-194: goods with a CN code issued by the 15th of the month after the delivery.
        {"on the 15th, over the new year", "KSEF-BUS-194", Goods(Dates("2026-01-15", "2025-12-20")), "OK"},
        {"on the 16th, over the new year", "KSEF-BUS-194", Goods(Dates("2026-01-16", "2025-12-20")),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},
        {"end of January", "KSEF-BUS-194", Goods(Dates("2024-02-16", "2024-01-31")),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2024-02-16 exceeds 15th-of-next-month deadline after P_6=2024-01-31 "
         "(deadline=2024-02-15)"},
        {"CN written without spaces", "KSEF-BUS-194", Goods(Dates("2026-01-16", "2025-12-20"), "84182191"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},
        {"advance invoice exempt", "KSEF-BUS-194", WithKind(Goods(Dates("2026-01-16", "2025-12-20")), "ZAL"), "OK"},
        {"correction exempt", "KSEF-BUS-194", WithKind(Goods(Dates("2026-01-16", "2025-12-20")), "KOR_ZAL"), "OK"},
        {"UPR exempt", "KSEF-BUS-194", WithKind(Goods(Dates("2026-01-16", "2025-12-20")), "UPR"), "OK"},
        {"period exempt", "KSEF-BUS-194", WithPeriod(Goods(Dates("2026-01-16", "2025-12-20"))), "OK"},
        {"margin invoice not exempt", "KSEF-BUS-194", AsMargin(Goods(Dates("2026-01-16", "2025-12-20"))),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},
        {"settlement invoice not exempt", "KSEF-BUS-194", WithKind(Goods(Dates("2026-01-16", "2025-12-20")), "ROZ"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},
        {"invoice to a receipt exempt", "KSEF-BUS-194",
         InsertBefore(Goods(Dates("2026-01-16", "2025-12-20")), "\n\t\t<FaWiersz>", "<FP>1</FP>"), "OK"},
        {"FP other than 1 not exempt", "KSEF-BUS-194",
         InsertBefore(Goods(Dates("2026-01-16", "2025-12-20")), "\n\t\t<FaWiersz>", "<FP>2</FP>"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},
        {"blank P_6", "KSEF-BUS-194", InPlaceOfP6(Goods(Dates("2026-01-16")), "<P_6></P_6>"), "OK"},
        // Services and rentals have later deadlines (construction: 30 days after
        // the work; rental: the payment deadline): without a CN code the rule
        // cannot tell which applies.
        {"construction work on day 30", "KSEF-BUS-194", Dates("2026-03-02", "2026-01-31"), "OK"},
        {"rental invoiced by its payment deadline", "KSEF-BUS-194", Dates("2026-03-24", "2026-01-31"), "OK"},
        {"a book", "KSEF-BUS-194", Goods(Dates("2026-03-02", "2026-01-31"), "4901 99 00"), "OK"},
        {"electricity", "KSEF-BUS-194", Goods(Dates("2026-03-02", "2026-01-31"), "2716 00 00"), "OK"},
        {"a CN text that is no code", "KSEF-BUS-194", Goods(Dates("2026-03-02", "2026-01-31"), "n/d"), "OK"},
        // Each line from its own date.
        {"line delivered in January, issued 20 April", "KSEF-BUS-194",
         LineDate(Goods(InPlaceOfP6(Dates("2026-04-20"), "")), "2026-01-10"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-04-20 exceeds 15th-of-next-month deadline after P_6A=2026-01-10 (line 1) "
         "(deadline=2026-02-15)"},
        {"line date before the invoice's", "KSEF-BUS-194", LineDate(Goods(Dates("2026-03-10")), "2026-01-31"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-03-10 exceeds 15th-of-next-month deadline after P_6A=2026-01-31 (line 1) "
         "(deadline=2026-02-15)"},
        {"line date in time, P_6 not used for it", "KSEF-BUS-194",
         LineDate(Goods(Dates("2026-03-10", "2026-01-05")), "2026-03-01"), "OK"},
        // Only an invoice the seller must issue has the deadline: a consumer may
        // ask for one later.
        {"consumer buyer", "KSEF-BUS-194", BuyerIDs(Goods(Dates("2026-01-16", "2025-12-20")), "<BrakID>1</BrakID>"),
         "OK"},
        {"buyer with a foreign tax number", "KSEF-BUS-194",
         BuyerIDs(Goods(Dates("2026-01-16", "2025-12-20")), "<KodKraju>UA</KodKraju><NrID>1</NrID>"), "OK"},
        {"EU buyer", "KSEF-BUS-194",
         BuyerIDs(Goods(Dates("2026-01-16", "2025-12-20")), "<KodUE>DE</KodUE><NrVatUE>123456789</NrVatUE>"),
         "KSEF-BUS-194_LATE_ISSUE: P_1=2026-01-16 exceeds 15th-of-next-month deadline after P_6=2025-12-20 "
         "(deadline=2026-01-15)"},

        // KSEF-BUS-197: not issued on a weekend.
        {"Saturday", "KSEF-BUS-197", Dates("2025-03-01"), "KSEF-BUS-197_WEEKEND_ISSUE: P_1=2025-03-01 is Saturday"},
        {"Sunday", "KSEF-BUS-197", Dates("2025-03-02"), "KSEF-BUS-197_WEEKEND_ISSUE: P_1=2025-03-02 is Sunday"},
        {"Monday", "KSEF-BUS-197", Dates("2025-03-03"), "OK"},
        {"unreadable", "KSEF-BUS-197", Dates("2025-03-01Z"), "OK"},

        // KSEF-BUS-198: created between 06:00 and 21:59 in the stamp's own offset.
        {"05:59:59 at +01:00", "KSEF-BUS-198", Created(Base(), "2025-03-03T05:59:59+01:00"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-03T05:59:59+01:00 (hour=5)"},
        {"22:00 UTC", "KSEF-BUS-198", Created(Base(), "2025-03-03T22:00:00Z"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-03T22:00:00Z (hour=22)"},
        {"21:59:59 UTC", "KSEF-BUS-198", Created(Base(), "2025-03-03T21:59:59Z"), "OK"},
        {"23:30 at -02:00", "KSEF-BUS-198", Created(Base(), "2025-03-03T23:30:00-02:00"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-03T23:30:00-02:00 (hour=23)"},
        {"midnight", "KSEF-BUS-198", Created(Base(), "2025-03-03T00:00:00Z"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-03T00:00:00Z (hour=0)"},
        {"06:00 without offset", "KSEF-BUS-198", Created(Base(), "2025-03-03T06:00:00.5"), "OK"},
        {"03:00 without offset", "KSEF-BUS-198", Created(Base(), "2025-03-03T03:00:00"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-03T03:00:00 (hour=3)"},
        {"end of the day", "KSEF-BUS-198", Created(Base(), "2025-03-02T24:00:00Z"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-02T24:00:00Z (hour=0)"},
        {"end of the day without offset", "KSEF-BUS-198", Created(Base(), "2025-03-02T24:00:00"),
         "KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2025-03-02T24:00:00 (hour=0)"},
        {"unreadable stamp", "KSEF-BUS-198", Created(Base(), "2025-03-03 03:00:00"), "OK"},
        {"no stamp", "KSEF-BUS-198", NotCreated(Base()), "OK"},
    };
}

// The fixture adds nothing; each test reads its row through GetParam.
class DateRules : public ::testing::TestWithParam<RuleCase> {};

// For BUS-198 the hour is read in the stamp's own offset, so 23:30 at -02:00 is hour 23 and 22:00Z
// is hour 22. 24:00 is reported as hour 0. A stamp without an offset is read at face value, and a
// space in place of T makes it unreadable, so it passes.
TEST_P(DateRules, Outcome) { ExpectOutcome(GetParam()); }

// For BUS-197, 1 March 2025 is a Saturday and 2 March a Sunday. A trailing Z makes P_1 unreadable,
// so that row passes.
INSTANTIATE_TEST_SUITE_P(Table, DateRules, ::testing::ValuesIn(Cases()));

// A reference date read in Poland (the current-time form), at a UTC instant.
ReferenceDate PolandAt(int y, int m, int d, int hh, int mm) {
    // UnixSeconds turns the civil date and hh:mm into a UTC instant; Zone::Poland then takes the
    // reference day as that instant's date in Poland. For example, PolandAt(2025, 1, 1, 23, 30) is
    // 2 January.
    return ReferenceDate(
        std::chrono::system_clock::time_point{std::chrono::seconds{UnixSeconds(CivilDate{y, m, d}, hh, mm, 0)}},
        ReferenceDate::Zone::Poland);
}

// The day of sending is Poland's, whatever the machine's zone: KSeF counts it so.
TEST(DateRulesPolishDay, FutureLimitCountsFromThePolishDay) {
    // The zones are Warsaw, New York to the west, UTC, and the POSIX zone "<+14>-14", which is
    // fourteen hours east of UTC because POSIX counts offsets west as positive. The result must
    // not change with any of them.
    for (const char* tz : {kWarsaw, kNewYork, "UTC0", "<+14>-14"}) {
        SCOPED_TRACE(tz);
        // The zone is held only for one pass of the loop, and SCOPED_TRACE names it in any
        // failure.
        const ScopedTimeZone zone(tz);
        const ReferenceDate noon = PolandAt(2025, 3, 10, 12, 0);
        // Noon UTC is 13:00 on 10 March in Poland, so a P_1 of 10 March passes and 11 March fails.
        EXPECT_TRUE(RunRule("KSEF-BUS-030", Dates("2025-03-10"), noon).Passed);
        EXPECT_FALSE(RunRule("KSEF-BUS-030", Dates("2025-03-11"), noon).Passed);
        // 23:30 UTC is already 11 March in Poland (winter time, UTC+1)...
        const ReferenceDate lateEvening = PolandAt(2025, 3, 10, 23, 30);
        // 23:30 UTC is 00:30 on 11 March in Poland, so 11 March is the day of sending and passes,
        // while 12 March fails.
        EXPECT_TRUE(RunRule("KSEF-BUS-030", Dates("2025-03-11"), lateEvening).Passed);
        EXPECT_FALSE(RunRule("KSEF-BUS-030", Dates("2025-03-12"), lateEvening).Passed);
        // ... and 22:30 UTC in summer (UTC+2), while 21:30 UTC is still the day before.
        EXPECT_TRUE(RunRule("KSEF-BUS-030", Dates("2025-07-11"), PolandAt(2025, 7, 10, 22, 30)).Passed);
        // 21:30 UTC is 23:30 on 10 July. Comparing the reason code also shows that the failure is
        // the future-date one.
        EXPECT_EQ(RunRule("KSEF-BUS-030", Dates("2025-07-11"), PolandAt(2025, 7, 10, 21, 30)).ReasonCode,
                  "KSEF-BUS-030_FUTURE_DATE");
    }
}

TEST(DateRulesPolishDay, CreationFallsBackToTheReferenceDayInItsZone) {
    // New York is set for the whole test. At 23:30 UTC on 1 January it is still 1 January there,
    // as it is in UTC, so only a Polish reading gives 2 January.
    const ScopedTimeZone zone(kNewYork);
    // 2025-01-01 23:30 UTC is 2 January in Poland: P_1 on 3 March is then 60 days on.
    const std::string xml = NotCreated(Dates("2025-03-03", "2025-03-03"));
    // 2 January plus 60 days is 3 March (29 days to 31 January, 28 in February, 3 in March), so
    // P_1 on 3 March passes.
    EXPECT_TRUE(RunRule("KSEF-BUS-168", xml, PolandAt(2025, 1, 1, 23, 30)).Passed);
    // The same instant tagged Zone::UTC gives 1 January, from which 3 March is 61 days on.
    const ReferenceDate sameInstantUTC(
        std::chrono::system_clock::time_point{std::chrono::seconds{UnixSeconds(CivilDate{2025, 1, 1}, 23, 30, 0)}},
        ReferenceDate::Zone::UTC);
    // The reason code confirms that the 61-day count, not some other answer, causes the failure.
    EXPECT_EQ(RunRule("KSEF-BUS-168", xml, sameInstantUTC).ReasonCode, "KSEF-BUS-168_FAR_FUTURE_DATE");
}

}  // namespace
}  // namespace valmoro::logic::testing
