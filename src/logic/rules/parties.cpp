// Party and identifier rules. Identifiers are read by local name inside the
// party elements (Podmiot1 seller, Podmiot2 buyer, Podmiot3 other parties,
// PodmiotUpowazniony authorised parties) at any depth; flags count as set only
// when they hold exactly "1" (the schema's "2" means no). Rules 078 and 156 look
// for their party with a raw-text pre-check, so a party written with a
// namespace prefix is not judged by them; the scans of 155 and 199 go by local
// names and judge it.
#include "logic/rules/parties.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

constexpr std::array<int, 9> kNIPWeights = {6, 5, 7, 2, 3, 4, 5, 6, 7};

// The EU VAT area: Greece issues VAT numbers as EL but is GR in ISO 3166, and
// invoices use both.
constexpr std::string_view kEUMemberStates[] = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "EL", "ES",
                                                "FI", "FR", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV",
                                                "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};

bool flagSet(const RuleContext& ctx, std::string_view name) { return FirstElementValue(ctx, name) == "1"; }

bool anyNonBlank(std::span<const std::string> values) {
    return std::any_of(values.begin(), values.end(), [](const std::string& v) { return !textutil::IsBlank(v); });
}

bool contains(std::span<const std::string> values, std::string_view wanted) {
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

// Whether some element of one of `children` inside `parent` has a non-blank value.
bool anyChildNonBlank(const RuleContext& ctx, std::string_view parent, std::span<const std::string_view> children) {
    return std::any_of(children.begin(), children.end(),
                       [&](std::string_view child) { return !AllChildValues(ctx, parent, child).empty(); });
}

// The value of the first `child` element inside `parent`, blank or not; nullopt
// when there is none.
std::optional<std::string> firstChildValue(const RuleContext& ctx, std::string_view parent, std::string_view child) {
    std::vector<std::string> values = AllChildValuesRaw(ctx, parent, child);
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
}

// The first non-blank value of `names` (all of the first name's values, then
// the next name's) that `bad` rejects.
template <typename Predicate>
std::optional<std::string> firstBadValue(const RuleContext& ctx, std::initializer_list<std::string_view> names,
                                         Predicate bad) {
    for (const std::string_view name : names) {
        for (std::string& value : AllElementValues(ctx, name)) {
            if (bad(value)) return std::move(value);
        }
    }
    return std::nullopt;
}

// Which list of an authorised-party record a child element fills, or nullptr.
std::vector<std::string>* authorisedPartyField(podmiotUpowaznionyData& record, std::string_view name) {
    if (name == "RolaPU") return &record.Roles;
    if (name == "NIP") return &record.NIPs;
    if (name == "NrID" || name == "NrIdentyfikacjiPodatkowej") return &record.NrIDs;
    if (name == "Nazwa") return &record.Names;
    if (name == "KodKraju") return &record.Countries;
    return nullptr;
}

// The parties whose identifiers rule 124 names: seller, buyer, third parties,
// authorised party, the corrected seller and buyer data of a correction and
// the carrier of the transport terms.
constexpr std::array<std::string_view, 7> kNIPParties = {"Podmiot1",  "Podmiot2",  "Podmiot3",  "PodmiotUpowazniony",
                                                         "Podmiot1K", "Podmiot2K", "Przewoznik"};
// Of those, the parties whose numbers rule 124 does not judge: the seller and
// buyer data of a correction repeat the corrected invoice as it stood, a wrong
// NIP included when that is what the correction puts right, and a carrier's
// NIP is required neither by the Act nor checked by KSeF.
constexpr std::array<std::string_view, 3> kUnjudgedNIPParties = {"Podmiot1K", "Podmiot2K", "Przewoznik"};

// A NIP judged whole; an IDWew by the NIP before its dash. An IDWew that does
// not start with ten digits and a dash is a matter of its format, which the
// schema and the identifier rules report, not of a check digit.
bool invalidTaxNumber(std::string_view element, std::string_view value) {
    if (element == "NIP") return !matchesPolishNIP(value);
    constexpr std::size_t kNIPLength = 10;
    if (value.size() <= kNIPLength || value[kNIPLength] != '-') return false;
    const std::string_view nip = value.substr(0, kNIPLength);
    if (!std::all_of(nip.begin(), nip.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return !matchesPolishNIP(nip);
}

}  // namespace

bool matchesPolishNIP(std::string_view text) {
    if (text.size() != 10) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    int sum = 0;
    for (std::size_t i = 0; i < kNIPWeights.size(); ++i) sum += (text[i] - '0') * kNIPWeights[i];
    const int remainder = sum % 11;
    return remainder != 10 && remainder == text[9] - '0';
}

// Lengths are counted in characters, as the schema counts them: an address or
// number with Polish letters that the schema (and so KSeF) accepts must not
// fail here for its bytes.
bool isPlausibleEmail(std::string_view email) {
    if (email.find('@') == std::string_view::npos) return false;
    const std::size_t length = textutil::RuneCount(email);
    return length >= 3 && length <= 255;
}

bool fitsPhoneLength(std::string_view phone) { return textutil::RuneCount(phone) <= 16; }

bool isEUMemberStateCode(std::string_view text) {
    const std::string code = textutil::ToUpper(textutil::TrimSpace(text));
    return std::find(std::begin(kEUMemberStates), std::end(kEUMemberStates), code) != std::end(kEUMemberStates);
}

bool podmiotUpowaznionyData::hasRole(std::string_view role) const { return contains(Roles, role); }
bool podmiotUpowaznionyData::hasName() const { return anyNonBlank(Names); }
bool podmiotUpowaznionyData::hasCountry() const { return anyNonBlank(Countries); }
bool podmiotUpowaznionyData::hasTaxID() const { return anyNonBlank(NIPs) || anyNonBlank(NrIDs); }

std::vector<podmiotUpowaznionyData> parsePodmiotUpowaznieni(const RuleContext& ctx) {
    std::vector<podmiotUpowaznionyData> records;
    // Most invoices name no authorised party: no tag to walk to.
    if (!ctx.Index().NameID("PodmiotUpowazniony")) return records;
    podmiotUpowaznionyData current;
    bool inside = false;
    long depth = 0;
    TokenScan scan(ctx);
    while (scan.Next()) {
        if (scan.IsStart()) {
            if (scan.Name() == "PodmiotUpowazniony") {
                current = podmiotUpowaznionyData{};
                inside = true;
                depth = 1;
                continue;
            }
            if (!inside) continue;
            if (std::vector<std::string>* field = authorisedPartyField(current, scan.Name())) {
                // Read whole (its end tag is consumed, so the depth stays).
                std::optional<std::string> value = scan.ReadValue();
                if (!value) break;
                field->push_back(std::move(*value));
                continue;
            }
            ++depth;
        } else if (inside) {
            --depth;
            if (depth <= 0 && scan.Name() == "PodmiotUpowazniony") {
                records.push_back(std::move(current));
                current = podmiotUpowaznionyData{};
                inside = false;
            }
        }
    }
    return records;
}

buyerIdentification readBuyerIdentification(const RuleContext& ctx) {
    buyerIdentification buyer;
    const std::uint32_t party = NameNumber(ctx, "Podmiot2");
    const std::uint32_t identification = NameNumber(ctx, "DaneIdentyfikacyjne");
    if (party == InvoiceIndex::kNone || identification == InvoiceIndex::kNone) return buyer;
    constexpr std::string_view kFields[] = {"NIP", "KodUE", "NrVatUE", "KodKraju", "NrID", "BrakID"};
    std::array<std::string*, std::size(kFields)> targets = {&buyer.NIP,      &buyer.KodUE, &buyer.NrVatUE,
                                                            &buyer.KodKraju, &buyer.NrID,  &buyer.BrakID};
    std::array<std::uint32_t, std::size(kFields) + 2> looked{};
    looked[0] = party;
    looked[1] = identification;
    for (std::size_t i = 0; i < std::size(kFields); ++i) looked[i + 2] = NameNumber(ctx, kFields[i]);
    bool inBuyer = false;
    bool inIdentification = false;
    TokenScan scan(ctx, looked);
    while (scan.Next()) {
        const std::uint32_t number = scan.NameNumber();
        if (number == party) {
            inBuyer = scan.IsStart();
            continue;
        }
        if (!inBuyer) continue;
        if (number == identification) {
            if (scan.IsEnd()) return buyer;  // the first one is the buyer's
            inIdentification = true;
            continue;
        }
        if (!inIdentification || !scan.IsStart()) continue;
        const auto field = std::find(looked.begin() + 2, looked.end(), number);
        std::optional<std::string> value = scan.ReadValue();
        if (!value) break;
        *targets[static_cast<std::size_t>(field - (looked.begin() + 2))] = std::move(*value);
    }
    return buyer;
}

// A local government unit (JST) invoice names the unit itself as Podmiot3 in
// role 8.
Outcome evaluateBUS060(const RuleContext& ctx) {
    if (!flagSet(ctx, "JST")) return Outcome::Pass();
    if (contains(AllChildValues(ctx, "Podmiot3", "Rola"), "8")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-060_JST_MISSING_PODMIOT3_ROLE_8");
}

// A VAT group member (GV) invoice names the member as Podmiot3 in role 10.
Outcome evaluateBUS061(const RuleContext& ctx) {
    if (!flagSet(ctx, "GV")) return Outcome::Pass();
    if (contains(AllChildValues(ctx, "Podmiot3", "Rola"), "10")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-061_GV_MISSING_PODMIOT3_ROLE_10");
}

// A Polish buyer's NIP belongs in NIP, where KSeF routes the invoice to the
// buyer; in NrVatUE or NrID it is not recognised. A number the invoice
// declares foreign (KodUE or KodKraju of another country) is that country's
// number, even when its ten digits happen to pass the NIP check digit (about
// one ten-digit number in eleven does: Bulgarian, Slovak or Ukrainian tax
// numbers, for instance); only one declared Polish, or with no country, is
// judged.
Outcome evaluateBUS062(const RuleContext& ctx) {
    const buyerIdentification buyer = readBuyerIdentification(ctx);
    const auto declaredPolish = [](std::string_view country) {
        return country.empty() || textutil::EqualFold(country, "PL");
    };
    if ((declaredPolish(buyer.KodUE) && matchesPolishNIP(buyer.NrVatUE)) ||
        (declaredPolish(buyer.KodKraju) && matchesPolishNIP(buyer.NrID))) {
        return Outcome::Fail("KSEF-BUS-062_NIP_IN_WRONG_FIELD");
    }
    return Outcome::Pass();
}

// Self-billing (P_17): the buyer issues the invoice and must be identifiable by
// a tax identifier; BrakID ("no identifier") does not count here.
Outcome evaluateBUS065(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_17")) return Outcome::Pass();
    constexpr std::string_view kBuyerIDs[] = {"NIP", "NrVatUE", "NrID"};
    if (anyChildNonBlank(ctx, "Podmiot2", kBuyerIDs)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-065_SELF_BILLING_NO_BUYER_ID");
}

// The third parties are judged together: one identified Podmiot3 (or one
// declared to have no identifier) satisfies the rule for all.
Outcome evaluateBUS078(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Podmiot3")) return Outcome::Pass();
    constexpr std::string_view kThirdPartyIDs[] = {"NIP", "IDWew", "NrVatUE", "NrID"};
    if (anyChildNonBlank(ctx, "Podmiot3", kThirdPartyIDs)) return Outcome::Pass();
    if (contains(AllChildValues(ctx, "Podmiot3", "BrakID"), "1")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-078_MISSING_ID");
}

// Triangular simplification (P_23, art. 135-138 VAT Act): the second supplier
// marks it with the TT_D procedure or invoices it as an intra-EU supply.
Outcome evaluateBUS093(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_23")) return Outcome::Pass();
    if (contains(AllElementValues(ctx, "Procedura"), "TT_D")) return Outcome::Pass();
    for (const std::string& rate : AllElementValues(ctx, "P_12")) {
        if (textutil::ToUpper(rate).find("WDT") != std::string::npos) return Outcome::Pass();
    }
    return Outcome::Fail("KSEF-BUS-093_MISSING_TRIANGULAR_MARKING");
}

// In a triangular supply the invoice of the second taxpayer gives the number
// under which the last buyer is identified for VAT in the member state where
// the transport ends (art. 136 ust. 1 pkt 4): another member state than
// Poland. That is the country of the buyer's identification (KodUE of its EU
// VAT number, or the country that issued its other tax number), not of its
// address: a buyer registered for VAT in Germany may have its seat or its
// correspondence address anywhere. Northern Ireland (XI) counts as a member
// state for goods. A foreign tax number without its country cannot be judged.
Outcome evaluateBUS094(const RuleContext& ctx) {
    if (!flagSet(ctx, "P_23")) return Outcome::Pass();
    const buyerIdentification buyer = readBuyerIdentification(ctx);
    std::string country;
    if (!buyer.NrVatUE.empty() || !buyer.KodUE.empty()) {
        country = buyer.KodUE;
    } else if (!buyer.NrID.empty()) {
        if (buyer.KodKraju.empty()) return Outcome::Pass();
        country = buyer.KodKraju;
    } else if (!buyer.NIP.empty()) {
        return Outcome::Fail("KSEF-BUS-094_TRIANGULAR_PL_BUYER");  // identified in Poland
    }
    if (country.empty()) return Outcome::Fail("KSEF-BUS-094_TRIANGULAR_BUYER_COUNTRY_MISSING");
    const std::string code = textutil::ToUpper(country);
    if (code == "PL" || (!isEUMemberStateCode(code) && code != "XI")) {
        return Outcome::Fail("KSEF-BUS-094_TRIANGULAR_PL_BUYER");
    }
    return Outcome::Pass();
}

// The seller's NIP is mandatory on every invoice (art. 106e ust. 1 pkt 4).
Outcome evaluateBUS120(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Podmiot1")) return Outcome::Fail("KSEF-BUS-120_SELLER_MISSING");
    const std::optional<std::string> nip = firstChildValue(ctx, "Podmiot1", "NIP");
    if (!nip) return Outcome::Fail("KSEF-BUS-120_SELLER_NIP_MISSING");
    if (textutil::IsBlank(*nip)) return Outcome::Fail("KSEF-BUS-120_SELLER_NIP_EMPTY");
    return Outcome::Pass();
}

// The buyer needs some identifier: a NIP, an EU VAT number, a foreign ID, or a
// BrakID stating that it has none.
Outcome evaluateBUS121(const RuleContext& ctx) {
    if (!ElementExists(ctx, "Podmiot2")) return Outcome::Pass();
    bool anyElement = false;
    for (const std::string_view field : {"NIP", "NrVatUE", "NrID", "BrakID"}) {
        const std::vector<std::string> values = AllChildValuesRaw(ctx, "Podmiot2", field);
        if (anyNonBlank(values)) return Outcome::Pass();
        anyElement = anyElement || !values.empty();
    }
    if (!anyElement) return Outcome::Fail("KSEF-BUS-121_BUYER_ID_MISSING");
    return Outcome::Fail("KSEF-BUS-121_BUYER_ID_EMPTY");
}

// An intra-Community supply at 0 % needs the buyer's EU VAT number (art. 42
// ust. 1 pkt 1 VAT Act), except a supply of new means of transport (P_22),
// which is intra-Community whoever buys (art. 13 VAT Act, art. 138 ust. 2
// lit. a of the VAT Directive): a private buyer has no VAT number to give. Its lines are the ones the transport entries name
// (P_NrWierszaNST); entries that name none leave every 0 WDT line possibly a
// vehicle, and so unjudged.
Outcome evaluateBUS122(const RuleContext& ctx) {
    std::vector<const faWierszData*> intraEU;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (line.P_12 == "0 WDT") intraEU.push_back(&line);
    }
    if (intraEU.empty()) return Outcome::Pass();
    if (!AllChildValues(ctx, "Podmiot2", "NrVatUE").empty()) return Outcome::Pass();
    if (!flagSet(ctx, "P_22")) return Outcome::Fail("KSEF-BUS-122_WDT_MISSING_NRVATUE");
    const std::vector<std::string> vehicleLines = AllElementValues(ctx, "P_NrWierszaNST");
    if (vehicleLines.empty()) return Outcome::Pass();
    // Line numbers are integers: compared by value, so "01" names line 1.
    const auto sameNumber = [](std::string_view a, std::string_view b) {
        const ParsedDecimal x = ParseDecimal(a);
        const ParsedDecimal y = ParseDecimal(b);
        return x.OK && y.OK && x.Value == y.Value;
    };
    for (const faWierszData* line : intraEU) {
        const bool vehicle = std::any_of(vehicleLines.begin(), vehicleLines.end(),
                                         [&](const std::string& n) { return sameNumber(n, line->NrWierszaFa); });
        if (!vehicle) return Outcome::Fail("KSEF-BUS-122_WDT_MISSING_NRVATUE");
    }
    return Outcome::Pass();
}

// Every NIP of the parties KSeF checks (seller, buyer, third parties,
// authorised party) is checked, and so is the NIP that opens a third party's
// internal identifier (IDWew, "NIP-NNNNN"): KSeF verifies the check digit of
// each and rejects the invoice on any of them. The finding names every
// bad one with its party, "Podmiot2/NIP=1234567890; Podmiot3/IDWew=...", so that
// a buyer's NIP is not reported as the seller's.
Outcome evaluateBUS124(const RuleContext& ctx) {
    // The parties' numbers, then those of the two identifiers: the only tags
    // the walk looks at.
    std::array<std::uint32_t, kNIPParties.size() + 2> names{};
    for (std::size_t i = 0; i < kNIPParties.size(); ++i) names[i] = NameNumber(ctx, kNIPParties[i]);
    const std::uint32_t nip = names[kNIPParties.size()] = NameNumber(ctx, "NIP");
    const std::uint32_t internalID = names[kNIPParties.size() + 1] = NameNumber(ctx, "IDWew");
    if (nip == InvoiceIndex::kNone && internalID == InvoiceIndex::kNone) return Outcome::Pass();
    const auto parties = std::span(names).first(kNIPParties.size());
    std::string found;
    std::string_view party;
    TokenScan scan(ctx, names);
    while (scan.Next()) {
        const std::uint32_t number = scan.NameNumber();
        if (std::find(parties.begin(), parties.end(), number) != parties.end()) {
            party = scan.IsStart() ? scan.Name() : std::string_view();
            continue;
        }
        if (!scan.IsStart() || (number != nip && number != internalID)) continue;
        const std::string_view element = scan.Name();
        std::optional<std::string> value = scan.ReadValue();
        if (!value) break;
        if (value->empty() || !invalidTaxNumber(element, *value)) continue;
        if (std::find(kUnjudgedNIPParties.begin(), kUnjudgedNIPParties.end(), party) != kUnjudgedNIPParties.end()) {
            continue;
        }
        if (!found.empty()) found += "; ";
        if (!party.empty()) found.append(party).append("/");
        found.append(element).append("=").append(*value);
    }
    if (found.empty()) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-124_INVALID_NIP_FORMAT: " + found);
}

// A plausible e-mail address, as the schema's e-mail type has it: an at sign
// and 3 to 255 characters.
Outcome evaluateBUS128(const RuleContext& ctx) {
    const auto bad =
        firstBadValue(ctx, {"Email", "EmailPU"}, [](const std::string& email) { return !isPlausibleEmail(email); });
    if (!bad) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-128_INVALID_EMAIL_FORMAT");
}

// The schema's telephone type allows at most 16 characters.
Outcome evaluateBUS129(const RuleContext& ctx) {
    const auto bad =
        firstBadValue(ctx, {"Telefon", "TelefonPU"}, [](const std::string& phone) { return !fitsPhoneLength(phone); });
    if (!bad) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-129_PHONE_TOO_LONG");
}

// A tax representative (RolaPU 3) acts for the taxpayer only when fully
// identified: name, country and tax identifier.
Outcome evaluateBUS155(const RuleContext& ctx) {
    for (const podmiotUpowaznionyData& party : parsePodmiotUpowaznieni(ctx)) {
        if (!party.hasRole("3")) continue;
        if (!party.hasName() || !party.hasCountry() || !party.hasTaxID()) {
            return Outcome::Fail("KSEF-BUS-155_MISSING_REP_DATA");
        }
    }
    return Outcome::Pass();
}

// An enforcement body (RolaPU 1) or court bailiff (RolaPU 2) selling seized
// goods issues the invoice in the debtor's name and must be identified itself.
Outcome evaluateBUS156(const RuleContext& ctx) {
    if (!ElementExists(ctx, "PodmiotUpowazniony")) return Outcome::Pass();
    for (const podmiotUpowaznionyData& party : parsePodmiotUpowaznieni(ctx)) {
        for (const std::string& role : party.Roles) {
            if (role != "1" && role != "2") continue;
            if (!party.hasTaxID() || !party.hasName() || !party.hasCountry()) {
                return Outcome::Fail("KSEF-BUS-156_ENFORCEMENT_INCOMPLETE: RolaPU=" + role + " missing identification");
            }
        }
    }
    return Outcome::Pass();
}

// Selling to oneself is possible only in self-billing; otherwise one of the
// two NIPs is most likely wrong.
Outcome evaluateBUS185(const RuleContext& ctx) {
    const std::optional<std::string> seller = firstChildValue(ctx, "Podmiot1", "NIP");
    if (!seller || textutil::IsBlank(*seller)) return Outcome::Pass();
    const std::optional<std::string> buyer = firstChildValue(ctx, "Podmiot2", "NIP");
    if (!buyer || *buyer != *seller) return Outcome::Pass();
    if (flagSet(ctx, "P_17")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-185_SELLER_EQUALS_BUYER: NIP '" + *seller + "'");
}

// An employee named as Podmiot3 (role 11) is identified by the employer, not by
// a NIP: the block must say BrakID 1. Each block is judged by itself, with the
// last Rola, BrakID and NIP met in it.
Outcome evaluateBUS199(const RuleContext& ctx) {
    struct Block {
        std::string role, noID, nip;
        std::string* field(std::string_view name) {
            if (name == "Rola") return &role;
            if (name == "BrakID") return &noID;
            if (name == "NIP") return &nip;
            return nullptr;
        }
    } block;
    const std::uint32_t thirdParty = NameNumber(ctx, "Podmiot3");
    if (thirdParty == InvoiceIndex::kNone) return Outcome::Pass();
    const std::uint32_t role = NameNumber(ctx, "Rola");
    const std::uint32_t noID = NameNumber(ctx, "BrakID");
    const std::uint32_t nip = NameNumber(ctx, "NIP");
    bool inside = false;
    long depth = 0;
    const std::array<std::uint32_t, 4> looked{thirdParty, role, noID, nip};
    TokenScan scan(ctx, looked);
    while (scan.Next()) {
        const std::uint32_t number = scan.NameNumber();
        if (scan.IsStart()) {
            if (number == thirdParty) {
                ++depth;
                inside = true;
                block = Block{};
                continue;
            }
            if (!inside || (number != role && number != noID && number != nip)) continue;
            std::string* field = block.field(scan.Name());
            std::optional<std::string> value = scan.ReadValue();
            if (!value) break;
            *field = std::move(*value);
        } else if (inside && number == thirdParty) {
            if (--depth > 0) continue;
            if (block.role == "11" && block.noID != "1") {
                if (!textutil::IsBlank(block.nip)) {
                    return Outcome::Fail("KSEF-BUS-199_EMPLOYEE_HAS_NIP: Podmiot3 Rola=11 has NIP=" + block.nip +
                                         " instead of BrakID=1");
                }
                return Outcome::Fail("KSEF-BUS-199_EMPLOYEE_MISSING_BRAKID: Podmiot3 Rola=11 requires BrakID=1");
            }
            inside = false;
        }
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
