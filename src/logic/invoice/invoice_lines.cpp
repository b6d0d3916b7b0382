// Invoice lines, rates and rounding.
#include "logic/invoice/invoice_lines.hpp"

#include <cmath>
#include <optional>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/decimal.hpp"
#include "logic/invoice/queries.hpp"
#include "logic/engine/rule_context.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// The fields a direct child of FaWiersz is stored in, by its local name.
enum class LineField : unsigned char {
    // Unread marks a name id whose field has not been resolved yet. Keeping it apart from None
    // means each name is looked up in the table once per parse, whatever it turns out to be.
    Unread,  // not looked up yet
    None, P_8A, P_8B, P_9A, P_9B, P_11, P_11A, P_11Vat, P_7, P_12, P_12_XII, GTU, NrWierszaFa, P_12_Zal_15,
    StanPrzed, P_10, P_10D, CN, P_6A,
};

// A linear, case-sensitive scan of eighteen exact names. Any other child, such as P_12Z or a
// misspelled P_8a, gives None and is not stored.
LineField fieldOf(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        LineField field;
    } kFields[] = {
        {"P_8A", LineField::P_8A},
        {"P_8B", LineField::P_8B},
        {"P_9A", LineField::P_9A},
        {"P_9B", LineField::P_9B},
        {"P_11", LineField::P_11},
        {"P_11A", LineField::P_11A},
        {"P_11Vat", LineField::P_11Vat},
        {"P_7", LineField::P_7},
        {"P_12", LineField::P_12},
        {"P_12_XII", LineField::P_12_XII},
        {"GTU", LineField::GTU},
        {"NrWierszaFa", LineField::NrWierszaFa},
        {"P_12_Zal_15", LineField::P_12_Zal_15},
        {"StanPrzed", LineField::StanPrzed},
        {"P_10", LineField::P_10},
        {"P_10_Dodatki", LineField::P_10D},
        {"CN", LineField::CN},
        {"P_6A", LineField::P_6A},
    };
    for (const auto& f : kFields) {
        if (f.name == name) return f.field;
    }
    return LineField::None;
}

// Unread and None store nothing. Every other field replaces what an earlier like-named child
// stored, so the later child wins; GTU is the one exception.
void storeField(faWierszData& line, LineField field, std::string value) {
    switch (field) {
    case LineField::Unread:
    case LineField::None: break;
    case LineField::P_8A: line.P_8A = std::move(value); break;
    case LineField::P_8B: line.P_8B = std::move(value); break;
    case LineField::P_9A: line.P_9A = std::move(value); break;
    case LineField::P_9B: line.P_9B = std::move(value); break;
    case LineField::P_11: line.P_11 = std::move(value); break;
    case LineField::P_11A: line.P_11A = std::move(value); break;
    case LineField::P_11Vat: line.P_11Vat = std::move(value); break;
    case LineField::P_7: line.P_7 = std::move(value); break;
    case LineField::P_12: line.P_12 = std::move(value); break;
    // The OSS procedure has no rate of its own in the line: whatever the element
    // holds, the line's code is "XII".
    case LineField::P_12_XII: line.P_12 = "XII"; break;
    // Each GTU child is appended in document order, even an empty one, so two GTU children give
    // two entries.
    case LineField::GTU: line.GTU.push_back(std::move(value)); break;
    case LineField::NrWierszaFa: line.NrWierszaFa = std::move(value); break;
    case LineField::P_12_Zal_15: line.P_12_Zal_15 = std::move(value); break;
    case LineField::StanPrzed: line.StanPrzed = std::move(value); break;
    case LineField::P_10: line.P_10 = std::move(value); break;
    case LineField::P_10D: line.P_10D = std::move(value); break;
    case LineField::CN: line.CN = std::move(value); break;
    case LineField::P_6A: line.P_6A = std::move(value); break;
    }
}

}  // namespace

// Walks the events from the first FaWiersz start tag. depth counts FaWiersz tags, and only its
// direct children (depth 1) are stored. A line's record is pushed at the FaWiersz end tag that
// brings depth back to 0.
std::vector<faWierszData> parseFaWierszeFromIndex(const InvoiceIndex& index) {
    std::vector<faWierszData> result;
    const auto lineID = index.NameID("FaWiersz");
    if (!lineID) return result;
    // The start-tag lines come in document order, so the nth finished record is paired with the
    // nth start tag's line below.
    const std::vector<std::int64_t> tagLines = index.StartLines("FaWiersz");
    // At most one record per start tag: no record is moved while the list grows.
    result.reserve(index.Tags(*lineID).size() / 2 + 1);
    // The field of each name met as a line's child, looked up once.
    std::vector<LineField> fields(index.NameCount(), LineField::Unread);
    faWierszData current;
    long depth = 0;
    bool inLine = false;
    const auto& events = index.Events();
    // A name id exists only for a name read at a start tag, so Tags holds at least that start tag,
    // and front() is it, since a start precedes its end.
    std::uint32_t i = index.Tags(*lineID).front();  // nothing before the first line matters
    while (i < events.size()) {
        const InvoiceIndex::Event& e = events[i];
        if (e.kind == InvoiceIndex::Kind::Text) {
            ++i;
            continue;
        }
        const bool isLine = e.name == *lineID;
        if (e.kind == InvoiceIndex::Kind::Start) {
            if (isLine) {
                current = faWierszData{};
                ++depth;
                inLine = true;
            } else if (inLine && depth == 1) {
                // A direct child: read whole, so deeper elements are not seen.
                if (!index.Closed(i)) break;
                LineField& field = fields[e.name];
                if (field == LineField::Unread) field = fieldOf(index.Name(e.name));
                if (field != LineField::None) storeField(current, field, index.Value(i));
                // e.link is the child's end tag. Resuming right after it skips the child's texts
                // and any nested elements.
                i = e.link + 1;
                continue;
            }
        } else if (isLine && inLine) {
            --depth;
            if (depth <= 0) {
                if (result.size() < tagLines.size()) current.XMLLine = tagLines[result.size()];
                result.push_back(std::move(current));
                current = faWierszData{};
                inLine = false;
            }
        }
        ++i;
    }
    return result;
}

// Returns the list the context already holds; no events are walked again.
const std::vector<faWierszData>& parseFaWiersze(const RuleContext& ctx) { return ctx.Lines(); }

// Checking the name first spares AllRecordChildren a walk on invoices without order lines.
std::vector<std::string> orderLineRates(const RuleContext& ctx) {
    std::vector<std::string> rates;
    // Most invoices have no order: no tag to walk to.
    if (!ctx.Index().NameID("ZamowienieWiersz")) return rates;
    for (const RecordChildren& line : AllRecordChildren(ctx, "ZamowienieWiersz")) {
        std::string rate;
        // Children are seen in order, so the later of P_12Z and P_12Z_XII decides. P_12Z "23"
        // followed by P_12Z_XII gives "XII"; in the reverse order the line gives "23".
        for (const auto& [name, value] : line) {
            // As on an invoice line, the OSS procedure has no rate of its own.
            if (name == "P_12Z") rate = value;
            if (name == "P_12Z_XII") rate = "XII";
        }
        rates.push_back(std::move(rate));
    }
    return rates;
}

// The product is a double, so a value whose binary form lies just below a half rounds down, as
// 1.005 does.
double RoundToGrosze(double x) { return std::round(x * 100) / 100; }

// Per unit: price minus P_10 plus P_10D, then times quantity, then ToGrosze. For example, 20 ×
// (1000 − 100 + 0) = 18000.00. Any arithmetic step that gives nullopt makes the whole result
// nullopt.
std::optional<Grosze> adjustedLineValue(const ExactDecimal& quantity, const ExactDecimal& unitPrice,
                                        const faWierszData& line) {
    const std::optional<ExactDecimal> lessDiscount = SubtractExact(unitPrice, ExactOrZero(line.P_10));
    if (!lessDiscount) return std::nullopt;
    const std::optional<ExactDecimal> price = AddExact(*lessDiscount, ExactOrZero(line.P_10D));
    if (!price) return std::nullopt;
    const std::optional<ExactDecimal> value = MultiplyExact(quantity, *price);
    if (!value) return std::nullopt;
    return ToGrosze(*value);
}

// Tries the per-unit reading first and then the line-wide one, 20 × 1000 − 2000 + 0 = 18000. A
// failed step in one reading only rules that reading out.
bool lineValueMatches(Grosze value, const ExactDecimal& quantity, const ExactDecimal& unitPrice,
                      const faWierszData& line, Grosze tolerance) {
    const auto near = [&](const std::optional<Grosze>& reading) {
        return reading && WithinGrosze(value, *reading, tolerance);
    };
    if (near(adjustedLineValue(quantity, unitPrice, line))) return true;
    // The discount and addition given for the whole line.
    const std::optional<ExactDecimal> gross = MultiplyExact(quantity, unitPrice);
    if (!gross) return false;
    const std::optional<ExactDecimal> lessDiscount = SubtractExact(*gross, ExactOrZero(line.P_10));
    if (!lessDiscount) return false;
    const std::optional<ExactDecimal> perLine = AddExact(*lessDiscount, ExactOrZero(line.P_10D));
    return perLine && near(ToGrosze(*perLine));
}

// A blank value returns 0 without parsing; otherwise whatever ParseDecimal puts in Value is
// returned.
double getBucketValue(const RuleContext& ctx, std::string_view name) {
    const std::string value = FirstElementValue(ctx, name);
    if (value.empty()) return 0;
    return ParseDecimal(value).Value;
}

// CN alone is enough. GTU values must match exactly, so "GTU_11" or "gtu_01" do not count.
bool isGoodsLine(const faWierszData& line) {
    static constexpr std::string_view kGoodsGroups[] = {"GTU_01", "GTU_02", "GTU_03", "GTU_04", "GTU_05",
                                                        "GTU_06", "GTU_07", "GTU_08", "GTU_09", "GTU_10"};
    if (!line.CN.empty()) return true;
    for (const std::string& gtu : line.GTU) {
        for (const std::string_view group : kGoodsGroups) {
            if (gtu == group) return true;
        }
    }
    return false;
}

// Only the exact text "1" counts; "true" or " 1" do not.
bool isExemptionMarked(const RuleContext& ctx) { return FirstElementValue(ctx, "P_19") == "1"; }

// A non-zero P_11Vat decides at once. Otherwise net and gross must both parse, net must not be 0,
// and the two must differ. P_11 100.00 with P_11A 123.00 gives true; a net of 0 gives false
// whatever the gross.
bool carriesTax(const faWierszData& line) {
    if (GroszeOrZero(line.P_11Vat) != 0) return true;
    const std::optional<Grosze> net = ParseGrosze(line.P_11);
    const std::optional<Grosze> gross = ParseGrosze(line.P_11A);
    return net && gross && *net != 0 && *gross != *net;
}

// "zw" is compared exactly, while an empty P_12 counts only when the invoice marks an exemption
// and the line shows no tax.
bool isExemptLine(const faWierszData& line, bool exemptionMarked) {
    return line.P_12 == "zw" || (exemptionMarked && line.P_12.empty() && !carriesTax(line));
}

// Compared under EqualFold, so "kor" matches "KOR".
bool isInvoiceType(std::string_view kind, std::string_view code) { return textutil::EqualFold(kind, code); }

bool isCorrection(std::string_view kind) {
    return isInvoiceType(kind, "KOR") || isInvoiceType(kind, "KOR_ZAL") || isInvoiceType(kind, "KOR_ROZ");
}

bool isLineToSummaryExempt(std::string_view kind) {
    return isInvoiceType(kind, "ZAL") || isCorrection(kind) || isInvoiceType(kind, "ROZ") ||
           isInvoiceType(kind, "UPR");
}

// Checked in order: kind ROZ, a FakturaZaliczkowa present, then P_15. A blank or unparsable P_15
// gives false, while "0.00" gives true.
bool isSettledByAdvances(const RuleContext& ctx) {
    if (!isInvoiceType(FirstElementValue(ctx, "RodzajFaktury"), "ROZ")) return false;
    if (!ElementExists(ctx, "FakturaZaliczkowa")) return false;
    const std::string total = FirstElementValue(ctx, "P_15");
    if (total.empty()) return false;
    const ParsedDecimal value = ParseDecimal(total);
    return value.OK && value.Value == 0;
}

// Returns at the first flag holding "1"; whether several flags do makes no difference to the
// result.
bool isMarginInvoice(const RuleContext& ctx) {
    static constexpr std::string_view kFlags[] = {"P_PMarzy", "P_PMarzy_2", "P_PMarzy_3_1", "P_PMarzy_3_2",
                                                  "P_PMarzy_3_3"};
    for (const std::string_view flag : kFlags) {
        if (FirstElementValue(ctx, flag) == "1") return true;
    }
    return false;
}

}  // namespace valmoro::logic
