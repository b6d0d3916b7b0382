// Value sources of the guidance rows. Codes are cut as the evaluators write them
// (the formats of the rule families); dates are written YYYY-MM-DD.
#include "logic/guidance/guidance_params.hpp"

#include <optional>

#include "logic/invoice/civil_date.hpp"
#include "logic/guidance/evidence_builders.hpp"
#include "logic/guidance/guidance.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/invoice/queries.hpp"
#include "logic/engine/rule_context.hpp"

namespace valmoro::logic {

namespace {

std::string_view trimPrefix(std::string_view s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
    return s;
}

void set(GuidanceVars& out, std::string_view name, std::string value) {
    out.emplace_back(std::string(name), std::move(value));
}

// ---- dates ----

// The creation date rules KSEF-BUS-168 and 169 compare P_1 with, read as they
// read it: the day written in DataWytworzeniaFa (in its own offset), or, when
// that is blank, the day of the run's reference date. A hint must count from the
// same day as its rule, so the clock is only the last resort (a case in which
// the rule itself passes).
CivilDate creationDate(const RuleContext& invoice) {
    const std::string stamp = FirstElementValue(invoice, "DataWytworzeniaFa");
    if (!stamp.empty()) {
        std::optional<DateTime> read = ParseRFC3339(stamp);
        if (!read) read = ParseDateTimeWithoutOffset(stamp);
        if (read) return read->Date;
    } else if (invoice.Reference()) {
        return FromChrono(invoice.Reference()->Day());
    }
    return FromChrono(guidanceReferenceDate(invoice).Day());
}

// KSEF-BUS-168 allows P_1 up to 60 days after the creation date.
constexpr int kFarFutureDays = 60;
// KSEF-BUS-169 fails when the creation date lies more than five years after P_1.
constexpr int kFarPastYears = 5;

// KSEF-BUS-030: the latest P_1 that passes is the evaluation date itself.
void dateFuture(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "date", FormatISODate(FromChrono(guidanceReferenceDate(in.Invoice).Day())));
}

void dateFarFuture(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "date", FormatISODate(AddDate(creationDate(in.Invoice), 0, 0, kFarFutureDays)));
}

// The earliest P_1 that still passes: P_1 + 5 years must not fall before the
// creation date. Five years back from the creation date gives it, except that
// the 29 February before it may pass too (plus five years it rolls over to 1 March).
void dateFarPast(const GuidanceInput& in, GuidanceVars& out) {
    const CivilDate created = creationDate(in.Invoice);
    CivilDate earliest = AddDate(created, -kFarPastYears, 0, 0);
    while (true) {
        const CivilDate before = AddDate(earliest, 0, 0, -1);
        if (AddDate(before, kFarPastYears, 0, 0) < created) break;
        earliest = before;
    }
    set(out, "date", FormatISODate(earliest));
}

// ---- values cut from the code ----

void missingPlnField(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "field", std::string(trimPrefix(in.Code, "KSEF-BUS-003_MISSING_")));
}

void exchangeRateField(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "rate", exchangeRateFieldPresent(in.Invoice));
}

void duplicateLineNumber(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "number", std::string(trimPrefix(in.Code, "KSEF-BUS-070_DUPLICATE_")));
}

// "KSEF-BUS-071_LINE_MISSING_NAME_<lines>_<names>"; "?" for what the code lacks.
void lineNameCounts(const GuidanceInput& in, GuidanceVars& out) {
    const std::string_view rest = trimPrefix(in.Code, "KSEF-BUS-071_LINE_MISSING_NAME_");
    const std::size_t sep = rest.find('_');
    if (sep == std::string_view::npos) {
        set(out, "lines", "?");
        set(out, "names", "?");
        return;
    }
    const std::string_view names = rest.substr(sep + 1);
    set(out, "lines", std::string(rest.substr(0, sep)));
    set(out, "names", std::string(names.substr(0, names.find('_'))));
}

// "KSEF-BUS-107_NEGATIVE_VALUE: P_13_1 < 0": the finding and its element.
void negativeField(const GuidanceInput& in, GuidanceVars& out) {
    const std::string_view finding = trimPrefix(in.Code, "KSEF-BUS-107_NEGATIVE_VALUE: ");
    set(out, "field", std::string(finding.substr(0, finding.find(' '))));
    set(out, "finding", std::string(finding));
}

// The sale date KSEF-BUS-115 compared: P_6, or the end of the period when P_6 is empty.
void saleDateField(const GuidanceInput& in, GuidanceVars& out) {
    if (FirstElementValue(in.Invoice, "P_6").empty() && !FirstElementValue(in.Invoice, "P_6_Do").empty()) {
        set(out, "sale", "P_6_Do");
        set(out, "sale_path", "/Faktura/Fa/OkresFa/P_6_Do");
        return;
    }
    set(out, "sale", "P_6");
    set(out, "sale_path", "/Faktura/Fa/P_6");
}

// "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=1234567890; Podmiot3/IDWew=...":
// every bad number with its party (nips), and the first one's element and value,
// by which the evidence is found. A bare value counts as a NIP.
void nipFromCode(const GuidanceInput& in, GuidanceVars& out) {
    const std::string_view found = trimPrefix(in.Code, "KSEF-BUS-124_INVALID_NIP_FORMAT: ");
    std::string_view first = found.substr(0, found.find("; "));
    std::string_view element = "NIP";
    if (const std::size_t eq = first.find('='); eq != std::string_view::npos) {
        const std::string_view label = first.substr(0, eq);
        const std::size_t slash = label.rfind('/');
        element = slash == std::string_view::npos ? label : label.substr(slash + 1);
        first.remove_prefix(eq + 1);
    }
    set(out, "nip", std::string(first));
    set(out, "nip_element", std::string(element));
    set(out, "nips", std::string(found));
}

void booleanField(const GuidanceInput& in, GuidanceVars& out) {
    BooleanDetail detail = parseBooleanDetail(in.Code);
    set(out, "field", std::move(detail.Field));
    set(out, "value", std::move(detail.Value));
}

// KSEF-BUS-170 names the P_14_xW it found, or "ExchangeRatePresent" for a rate element.
void currencyState(const GuidanceInput& in, GuidanceVars& out) {
    std::string field = extractDetailField(in.Detail, "field", "");
    if (field.empty() || field == "ExchangeRatePresent") field = exchangeRateFieldPresent(in.Invoice);
    std::string currency = FirstElementValue(in.Invoice, "KodWaluty");
    if (currency.empty()) currency = "(missing)";
    set(out, "field", std::move(field));
    set(out, "currency", std::move(currency));
}

void rateBounds(const GuidanceInput& in, GuidanceVars& out) {
    std::string field = extractDetailField(in.Detail, "field", exchangeRateFieldPresent(in.Invoice));
    std::string value = extractDetailField(in.Detail, "value", FirstElementValue(in.Invoice, field));
    set(out, "field", std::move(field));
    set(out, "value", std::move(value));
}

void plnBucket(const GuidanceInput& in, GuidanceVars& out) {
    set(out, "bucket", extractDetailField(in.Detail, "bucket", "P_14_*W"));
}

// "KSEF-BUS-059_GTU01_NO_DESCRIPTION: line 3": the line number.
void gtuLine(const GuidanceInput& in, GuidanceVars& out) {
    std::string_view code = in.Code;
    code = code.substr(0, code.find("|xml_line="));
    const std::size_t at = code.find(": line ");
    set(out, "line", at == std::string_view::npos ? std::string() : std::string(code.substr(at + 7)));
}

// The value a finding names after ": " ("KSEF-BUS-058_INVALID_GTU: GTU_14").
void findingValue(const GuidanceInput& in, GuidanceVars& out) { set(out, "finding", stripReasonPrefix(in.Code)); }

// "KSEF-BUS-193_PAYMENT_BEFORE_ISSUE: TerminPlatnosci=<due> < P_1=<issued>": the due date.
void paymentTerm(const GuidanceInput& in, GuidanceVars& out) {
    constexpr std::string_view kKey = "TerminPlatnosci=";
    const std::string detail = stripReasonPrefix(in.Code);
    std::string due;
    if (detail.starts_with(kKey)) due = detail.substr(kKey.size(), detail.find(" < ") - kKey.size());
    set(out, "due", std::move(due));
}

// KSEF-BUS-012: the corrected invoice's date that lies after P_1 (the one that
// failed the rule), else the first one given.
std::string correctedDate(const RuleContext& invoice) {
    const std::vector<std::string> dates = AllChildValues(invoice, "DaneFaKorygowanej", "DataWystFaKorygowanej");
    if (const std::optional<CivilDate> issued = ParseISODate(FirstElementValue(invoice, "P_1"))) {
        for (const std::string& text : dates) {
            const std::optional<CivilDate> corrected = ParseISODate(text);
            if (corrected && *corrected > *issued) return text;
        }
    }
    return firstOrEmpty(dates);
}

void correctedDateValue(const GuidanceInput& in, GuidanceVars& out) { set(out, "corrected", correctedDate(in.Invoice)); }

constexpr std::string_view kDate[] = {"date"};
constexpr std::string_view kField[] = {"field"};
constexpr std::string_view kRate[] = {"rate"};
constexpr std::string_view kNumber[] = {"number"};
constexpr std::string_view kLinesNames[] = {"lines", "names"};
constexpr std::string_view kFieldFinding[] = {"field", "finding"};
constexpr std::string_view kSale[] = {"sale", "sale_path"};
constexpr std::string_view kNip[] = {"nip", "nip_element", "nips"};
constexpr std::string_view kFieldValue[] = {"field", "value"};
constexpr std::string_view kFieldCurrency[] = {"field", "currency"};
constexpr std::string_view kBucket[] = {"bucket"};
constexpr std::string_view kLine[] = {"line"};
constexpr std::string_view kFinding[] = {"finding"};
constexpr std::string_view kDue[] = {"due"};
constexpr std::string_view kCorrected[] = {"corrected"};

constexpr GuidanceParamsSource kSources[] = {
    {"boolean_field", booleanField, kFieldValue},
    {"corrected_date", correctedDateValue, kCorrected},
    {"currency_state", currencyState, kFieldCurrency},
    {"date_far_future", dateFarFuture, kDate},
    {"date_far_past", dateFarPast, kDate},
    {"date_future", dateFuture, kDate},
    {"duplicate_line_number", duplicateLineNumber, kNumber},
    {"exchange_rate_field", exchangeRateField, kRate},
    {"finding_value", findingValue, kFinding},
    {"gtu_line", gtuLine, kLine},
    {"line_name_counts", lineNameCounts, kLinesNames},
    {"missing_pln_field", missingPlnField, kField},
    {"negative_field", negativeField, kFieldFinding},
    {"nip_from_code", nipFromCode, kNip},
    {"payment_term", paymentTerm, kDue},
    {"pln_bucket", plnBucket, kBucket},
    {"rate_bounds", rateBounds, kFieldValue},
    {"sale_date_field", saleDateField, kSale},
};

// ---- evidence items of single rows ----

// KSEF-BUS-012: the corrected date the rule failed on.
std::string correctedInvoiceDate(const RuleContext& invoice) {
    return kv("DataWystFaKorygowanej", correctedDate(invoice));
}

// KSEF-BUS-060 and 061: the role of the first third party.
std::string podmiot3Role(const RuleContext& invoice) {
    return kv("Podmiot3.Rola", valueOrMissing(firstOrEmpty(AllChildValuesRaw(invoice, "Podmiot3", "Rola"))));
}

// KSEF-BUS-065: the buyer's identifiers.
std::string buyerIds(const RuleContext& invoice) {
    std::vector<std::string> items;
    for (const std::string_view field : {"NIP", "NrVatUE", "NrID"}) {
        items.push_back(kv("Podmiot2." + std::string(field),
                           valueOrMissing(firstOrEmpty(AllChildValuesRaw(invoice, "Podmiot2", field)))));
    }
    return kvJoin(items);
}

// KSEF-BUS-045: the number of the first reverse-charge line.
std::string firstReverseChargeLine(const RuleContext& invoice) {
    for (const faWierszData& line : parseFaWiersze(invoice)) {
        if (line.P_12 == "oo") return kv("NrWierszaFa", line.NrWierszaFa);
    }
    return "";
}

// KSEF-BUS-094: the buyer's country code.
std::string buyerCountry(const RuleContext& invoice) {
    return kv("KodKraju", firstOrEmpty(AllChildValues(invoice, "Podmiot2", "KodKraju")));
}

struct NamedBuilder {
    std::string_view Name;
    GuidanceTextBuilder Build;
};

constexpr NamedBuilder kEvidenceBuilders[] = {
    {"bus043", bus043Evidence},
    {"bus046", bus046Evidence},
    {"bus050", bus050Evidence},
    {"bus051", bus051Evidence},
    {"bus052", bus052Evidence},
    {"bus053", bus053Evidence},
    {"bus055", bus055Evidence},
    {"bus057", bus057Evidence},
    {"bus066", bus066Evidence},
    {"bus067", bus067Evidence},
    {"bus068", bus068Evidence},
    {"bus073", bus073Evidence},
    {"bus075", bus075Evidence},
    {"bus078", bus078Evidence},
    {"bus100", bus100Evidence},
    {"bus104", bus104Evidence},
    {"buyer_country", buyerCountry},
    {"buyer_ids", buyerIds},
    {"corrected_invoice_date", correctedInvoiceDate},
    {"failing_rate", failingRateEvidence},
    {"first_line_arithmetic", firstLineArithmeticEvidence},
    {"first_oo_line", firstReverseChargeLine},
    {"first_rate", firstRateEvidence},
    {"line_rates", lineRatesEvidence},
    {"margin_flags", marginFlagsEvidence},
    {"podmiot3_role", podmiot3Role},
};

constexpr NamedBuilder kHintBuilders[] = {
    {"first_line_arithmetic", firstLineArithmeticHint},
    {"rate_to_bucket", rateToBucketHint},
};

template <typename T, std::size_t N>
const T* findByName(const T (&table)[N], std::string_view name) {
    for (const T& entry : table) {
        if (entry.Name == name) return &entry;
    }
    return nullptr;
}

}  // namespace

const GuidanceParamsSource* FindGuidanceParams(std::string_view name) { return findByName(kSources, name); }

GuidanceTextBuilder FindEvidenceBuilder(std::string_view name) {
    const NamedBuilder* found = findByName(kEvidenceBuilders, name);
    return found == nullptr ? nullptr : found->Build;
}

GuidanceTextBuilder FindHintBuilder(std::string_view name) {
    const NamedBuilder* found = findByName(kHintBuilders, name);
    return found == nullptr ? nullptr : found->Build;
}

}  // namespace valmoro::logic
