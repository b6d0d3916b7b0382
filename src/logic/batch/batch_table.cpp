// The batch rule table, one row per rule, sorted by rule ID.
#include "logic/batch/batch_table.hpp"

#include "logic/batch/batch_rules.hpp"

namespace valmoro::logic {

namespace {

// Rows stay sorted by rule ID, since BatchRuleTable hands this order out as the order findings are
// reported in. Each row's texts follow BatchFindingTexts field by field: problem in Polish then
// English, fix in Polish then English, the evidence path, then the correction hint in Polish then
// English.
constexpr BatchRuleBinding kBatchRuleTable[] = {
    {"KSEF-BUS-300",
     evaluateBatchBUS300,
     {"Numer faktury (P_2) tego samego sprzedawcy powtarza się w partii.",
      "Invoice number (P_2) of the same seller is duplicated in the batch.",
      "Usuń duplikat lub zmień numer faktury. Każda faktura sprzedawcy musi mieć unikalny P_2.",
      "Remove the duplicate or change the invoice number. Each invoice of a seller must have a unique P_2.",
      "/Faktura/Fa/P_2", "P_2: unikalny w partii", "P_2: unique in the batch"}},
    {"KSEF-BUS-301",
     evaluateBatchBUS301,
     {"NIP wystawcy różni się od NIP dominującego w partii albo żaden NIP nie dominuje.",
      "Issuer NIP differs from the batch majority NIP, or no NIP has a majority.",
      "Sprawdź NIP wystawcy: sprzedawcy (Podmiot1/NIP), a przy samofakturowaniu nabywcy (Podmiot2/NIP). "
      "Wszystkie faktury w sesji KSeF ma ten sam wystawca.",
      "Check the issuer NIP: the seller's (Podmiot1/NIP), or the buyer's (Podmiot2/NIP) on a self-billed invoice. "
      "All invoices in a KSeF session have the same issuer.",
      "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", "NIP Podmiot1: spójny w partii", "Podmiot1 NIP: consistent in the batch"}},
    {"KSEF-BUS-302",
     evaluateBatchBUS302,
     {"Data faktury (P_1) cofa się w sekwencji numerów faktur.",
      "Invoice date (P_1) regresses within a sequential invoice number series.",
      "Sprawdź daty faktur. W sekwencji numerów (np. FV/001, FV/002) daty powinny być niemalejące chronologicznie.",
      "Check invoice dates. In a sequential series (e.g., FV/001, FV/002), dates should be non-decreasing "
      "chronologically.",
      "/Faktura/Fa/P_1", "P_1: niemalejąca kolejność", "P_1: non-decreasing order"}},
    {"KSEF-BUS-303",
     evaluateBatchBUS303,
     {"Kwota faktury ROZ przekracza sumę faktur ZAL dla tego nabywcy.",
      "ROZ settlement invoice amount exceeds the sum of ZAL advance invoices for the same buyer.",
      "Sprawdź kwoty ZAL i ROZ. Faktura ROZ nie powinna być wyższa niż suma powiązanych faktur ZAL.",
      "Check ZAL and ROZ amounts. The ROZ settlement invoice should not exceed the sum of related ZAL advance "
      "invoices.",
      "/Faktura/Fa/P_15", "ZAL ↔ ROZ: kwoty spójne", "ZAL ↔ ROZ: amounts consistent"}},
};

// Every field is an empty string_view. It has static storage, so the reference
// batchViolationGuidance returns for an unknown rule ID stays valid for the whole program.
constexpr BatchFindingTexts kNoTexts{};

}  // namespace

// The span views the static array itself, so it copies no rows and never dangles.
std::span<const BatchRuleBinding> BatchRuleTable() { return kBatchRuleTable; }

// A linear scan is enough for four rows. string_view compares by content, so the caller's ID needs
// no particular storage.
const BatchFindingTexts& batchViolationGuidance(std::string_view ruleID) {
    for (const BatchRuleBinding& row : kBatchRuleTable) {
        // If two rows shared an ID, the first one would win.
        if (row.RuleID == ruleID) return row.Texts;
    }
    // An empty or unknown ID gets all-empty texts rather than a failure.
    return kNoTexts;
}

}  // namespace valmoro::logic
