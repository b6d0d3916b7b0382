// Attachment, GTU, order and footer rules. These parts of an invoice are
// optional; each rule applies only when its part is in the invoice, with or
// without a namespace prefix.
#include "logic/rules/attachments.hpp"

#include <algorithm>
#include <string_view>

namespace valmoro::logic {

namespace {

// The GTU groups of the JPK_V7 regulation (§ 10 ust. 3), written exactly so.
constexpr std::string_view validGTUCodes[] = {"GTU_01", "GTU_02", "GTU_03", "GTU_04", "GTU_05", "GTU_06", "GTU_07",
                                              "GTU_08", "GTU_09", "GTU_10", "GTU_11", "GTU_12", "GTU_13"};

// More data blocks than this make an attachment hard to read and process.
constexpr int kMaxDataBlocks = 100;

bool isValidGTU(std::string_view code) {
    return std::find(std::begin(validGTUCodes), std::end(validGTUCodes), code) != std::end(validGTUCodes);
}

std::string position(std::size_t index) { return std::to_string(index + 1); }

}  // namespace

std::vector<std::vector<std::string>> parseZKluczByBlokDanych(const RuleContext& ctx) {
    std::vector<std::vector<std::string>> blocks;
    // Most invoices carry no attachment: no tag to walk to.
    if (!ctx.Index().NameID("BlokDanych")) return blocks;
    std::vector<std::string> keys;
    bool inside = false;
    int depth = 0;
    TokenScan scan(ctx);
    while (scan.Next()) {
        if (scan.IsStart() && scan.Name() == "BlokDanych") {
            keys.clear();
            inside = true;
            depth = 1;
            continue;
        }
        if (!inside) continue;
        if (scan.IsStart()) {
            if (scan.Name() != "ZKlucz") {
                ++depth;
                continue;
            }
            const std::optional<std::string> key = scan.ReadValue();
            if (!key) break;  // the reader stopped inside the key: the block stays open
            keys.push_back(*key);
            continue;
        }
        --depth;
        if (depth <= 0 && scan.Name() == "BlokDanych") {
            blocks.push_back(std::move(keys));
            keys.clear();
            inside = false;
        }
    }
    return blocks;
}

Outcome evaluateBUS058(const RuleContext& ctx) {
    for (const std::string& code : AllElementValues(ctx, "GTU")) {
        if (!isValidGTU(code)) return Outcome::Fail("KSEF-BUS-058_INVALID_GTU: " + code);
    }
    return Outcome::Pass();
}

Outcome evaluateBUS059(const RuleContext& ctx) {
    // GTU_01 (alcoholic drinks) needs the goods named on the line (art. 106e
    // ust. 1 pkt 7): the code alone says too little about what was sold. A
    // correction for a discount on all supplies of a period (art. 106j ust. 3,
    // OkresFaKorygowanej) states the period and the discount, not the goods.
    if (ElementExists(ctx, "OkresFaKorygowanej")) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string>& gtu = lines[i].GTU;
        if (lines[i].P_7.empty() && std::find(gtu.begin(), gtu.end(), "GTU_01") != gtu.end()) {
            return Outcome::Fail("KSEF-BUS-059_GTU01_NO_DESCRIPTION: line " + position(i));
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS157(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Zalacznik")) return Outcome::Pass();
    const int blocks = CountElements(ctx, "BlokDanych");
    if (blocks > kMaxDataBlocks) {
        return Outcome::Fail("KSEF-BUS-157_ATTACHMENT_LIMIT: " + std::to_string(blocks) +
                             " BlokDanych (max recommended: 100)");
    }
    // Headers in document order, each named by the data block it stands in (the
    // last one begun).
    int block = 0;
    TokenScan scan(ctx);
    while (scan.Next()) {
        if (!scan.IsStart()) continue;
        if (scan.Name() == "BlokDanych") {
            ++block;
        } else if (scan.Name() == "ZNaglowek") {
            const std::optional<std::string> header = scan.ReadValue();
            if (!header) break;
            if (header->empty()) {
                return Outcome::Fail("KSEF-BUS-157_EMPTY_ZNAGLOWEK: empty ZNaglowek in BlokDanych[" +
                                     std::to_string(block) + "]");
            }
        }
    }
    return Outcome::Pass();
}

// A metadata key must be filled. A key may repeat within a block: the schema
// sets no uniqueness on MetaDane, and a list of pairs may name one key twice
// (two order numbers, say) without breaking any rule of the invoice.
Outcome evaluateBUS158(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Zalacznik")) return Outcome::Pass();
    const std::vector<std::vector<std::string>> blocks = parseZKluczByBlokDanych(ctx);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::vector<std::string>& keys = blocks[b];
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].empty()) {
                return Outcome::Fail("KSEF-BUS-158_ATTACHMENT_METADATA: empty ZKlucz in BlokDanych[" + position(b) +
                                     "] at position " + position(k));
            }
        }
    }
    return Outcome::Pass();
}

// An advance invoice states the value of its order or contract (art. 106f
// ust. 1 pkt 4), so above zero. A correction of it states the order as it
// stands after the correction (the schema's annotation; the Ministry's
// examples write the corrected value): an order cancelled and its advance
// refunded (art. 106j ust. 1 pkt 4) stands at 0, which is lawful; below 0 it
// cannot stand.
Outcome evaluateBUS159(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Zamowienie")) return Outcome::Pass();
    const ParsedDecimal value = ParseDecimal(FirstElementValue(ctx, "WartoscZamowienia"));
    const bool correction = isCorrection(FirstElementValue(ctx, "RodzajFaktury"));
    if (!value.OK || (!correction && !(value.Value > 0))) {
        return Outcome::Fail("KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero");
    }
    if (value.Value < 0) return Outcome::Fail("KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia negative");
    if (!ElementExists(ctx, "ZamowienieWiersz"))
        return Outcome::Fail("KSEF-BUS-159_ORDER_INCOMPLETE: no ZamowienieWiersz");
    return Outcome::Pass();
}

Outcome evaluateBUS189(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Stopka")) return Outcome::Pass();
    const bool information = ElementExists(ctx, "Informacje");
    const bool registers = ElementExists(ctx, "Rejestry");
    if (!information && !registers) {
        return Outcome::Fail("KSEF-BUS-189_EMPTY_STOPKA: Stopka present but no Informacje or Rejestry");
    }
    if (information && FirstElementValue(ctx, "StopkaFaktury").empty()) {
        return Outcome::Fail("KSEF-BUS-189_EMPTY_STOPKA: StopkaFaktury is empty");
    }
    if (registers) {
        constexpr std::string_view kRegisterFields[] = {"PelnaNazwa", "KRS", "REGON", "BDO"};
        const bool allBlank = std::all_of(std::begin(kRegisterFields), std::end(kRegisterFields),
                                          [&](std::string_view name) { return FirstElementValue(ctx, name).empty(); });
        if (allBlank) return Outcome::Fail("KSEF-BUS-189_EMPTY_STOPKA: Rejestry present but all fields empty");
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
