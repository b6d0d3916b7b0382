// Party and identifier rules: the seller, buyer, third parties (Podmiot3) and
// authorised parties (PodmiotUpowazniony) must be identified, every NIP must
// carry a valid check digit and stand in the right field, intra-EU and
// triangular supplies need their EU identifiers, contact data must be plausible.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

// A Polish NIP: exactly ten ASCII digits whose weighted sum (6 5 7 2 3 4 5 6 7)
// modulo 11 equals the tenth digit; a remainder of 10 is never valid. The text is
// tested as given (no trimming, no "PL" prefix, no hyphens).
bool matchesPolishNIP(std::string_view text);

// One of the 27 EU member states' codes, Greece both as EL (VAT) and GR (ISO),
// after trimming and upper-casing.
bool isEUMemberStateCode(std::string_view text);

// The e-mail test of rule 128: an at sign and 3 to 255 bytes.
bool isPlausibleEmail(std::string_view email);
// The telephone test of rule 129: at most 16 bytes.
bool fitsPhoneLength(std::string_view phone);

// One PodmiotUpowazniony: every value met inside it, trimmed, blank ones kept.
struct podmiotUpowaznionyData {
    std::vector<std::string> Roles;      // RolaPU
    std::vector<std::string> NIPs;       // NIP
    std::vector<std::string> NrIDs;      // NrID and NrIdentyfikacjiPodatkowej, in the order met
    std::vector<std::string> Names;      // Nazwa
    std::vector<std::string> Countries;  // KodKraju

    bool hasRole(std::string_view role) const;
    bool hasName() const;
    bool hasCountry() const;
    bool hasTaxID() const;

    bool operator==(const podmiotUpowaznionyData&) const = default;
};

// The authorised parties in document order; a party still open where the
// reader stopped is left out.
std::vector<podmiotUpowaznionyData> parsePodmiotUpowaznieni(const RuleContext& ctx);

// The buyer's tax identification: the values of the first DaneIdentyfikacyjne
// of Podmiot2, which holds one of the schema's forms: a Polish NIP, an EU VAT
// number with its country prefix (KodUE), another tax number with the country
// that issued it (KodKraju, optional), or BrakID. The address's KodKraju is
// not among them. Each field is "" when the form does not use it.
struct buyerIdentification {
    std::string NIP;
    std::string KodUE;
    std::string NrVatUE;
    std::string KodKraju;  // the country that issued NrID
    std::string NrID;
    std::string BrakID;
};
buyerIdentification readBuyerIdentification(const RuleContext& ctx);

Outcome evaluateBUS060(const RuleContext& ctx);  // JST flag without a Podmiot3 of role 8
Outcome evaluateBUS061(const RuleContext& ctx);  // GV flag without a Podmiot3 of role 10
Outcome evaluateBUS062(const RuleContext& ctx);  // a Polish NIP in the buyer's NrVatUE or NrID
Outcome evaluateBUS065(const RuleContext& ctx);  // self-billing without a buyer identifier
Outcome evaluateBUS078(const RuleContext& ctx);  // third parties without any identifier
Outcome evaluateBUS093(const RuleContext& ctx);  // triangular trade without its marking
Outcome evaluateBUS094(const RuleContext& ctx);  // triangular trade buyer outside the EU or in Poland
Outcome evaluateBUS120(const RuleContext& ctx);  // seller NIP
Outcome evaluateBUS121(const RuleContext& ctx);  // buyer identifier
Outcome evaluateBUS122(const RuleContext& ctx);  // intra-EU supply without the buyer's VAT-EU number
Outcome evaluateBUS124(const RuleContext& ctx);  // NIP check digit
Outcome evaluateBUS128(const RuleContext& ctx);  // e-mail form
Outcome evaluateBUS129(const RuleContext& ctx);  // telephone length
Outcome evaluateBUS155(const RuleContext& ctx);  // tax representative identification
Outcome evaluateBUS156(const RuleContext& ctx);  // enforcement body identification
Outcome evaluateBUS185(const RuleContext& ctx);  // seller NIP equal to buyer NIP
Outcome evaluateBUS199(const RuleContext& ctx);  // employee in Podmiot3 without BrakID

}  // namespace valmoro::logic
