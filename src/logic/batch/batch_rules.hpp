// The four checks across the invoices of one run, one free function per rule:
// each reads the batch index and returns its findings in a fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/batch/batch_index.hpp"

namespace valmoro::logic {

// KSEF-BUS-300: an invoice number used by more than one file of the same seller
// ("DUPLICATE_P2").
std::vector<BatchViolation> evaluateBatchBUS300(const BatchIndex& index);
// KSEF-BUS-301: issuer NIPs (the seller's, the buyer's on a self-billed
// invoice, an authorised party's) other than the batch majority
// ("NIP_MISMATCH"), or, when the most frequent NIPs tie, one finding on every
// file naming each NIP with its file count ("NIP_NO_MAJORITY").
std::vector<BatchViolation> evaluateBatchBUS301(const BatchIndex& index);
// KSEF-BUS-302: an issue date earlier than that of the number before it in the
// same series, a series being one seller's numbers that share a prefix
// ("DATE_REGRESSION").
std::vector<BatchViolation> evaluateBatchBUS302(const BatchIndex& index);
// KSEF-BUS-303: a settlement ("ROZ") above the sum of the advances ("ZAL") of the
// same seller and buyer ("ADVANCE_SETTLEMENT_MISMATCH").
std::vector<BatchViolation> evaluateBatchBUS303(const BatchIndex& index);

// An invoice number split into its series prefix and its sequence number: the
// whole run of ASCII digits at its end, read as a decimal number that stops at
// the largest signed 64-bit value. nullopt when it does not end in a digit or
// the prefix holds a line feed (a series prefix is one line).
struct InvoiceSeries {
    std::string_view Prefix;
    std::int64_t Sequence = 0;
};
std::optional<InvoiceSeries> splitInvoiceSeries(std::string_view number);

}  // namespace valmoro::logic
