// The batch index: the few fields of every invoice of one run that the batch
// rules compare, keyed by invoice number and seller NIP, and the findings the
// rules produce. Plain data: Populate fills it, the rules only read it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logic/civil_date.hpp"

namespace valmoro::logic {

// One finding: a bare reason name ("DUPLICATE_P2"), the files it concerns and
// the evidence text.
struct BatchViolation {
    std::string RuleID;
    std::vector<std::string> AffectedFiles;
    std::string ReasonCode;
    std::string EvidenceValue;
};

// Keys are compared byte by byte, so every visit in key order is the byte order
// the findings are reported in. Paths are listed in file order. A later file
// with the same invoice number overwrites what it sets and leaves the rest.
struct BatchIndex {
    std::map<std::string, std::vector<std::string>> invoicesByNumber;
    // Invoice numbers are unique per seller: (seller NIP, invoice number), the
    // NIP empty where the file has none.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> invoicesBySellerAndNumber;
    std::map<std::string, std::vector<std::string>> invoicesBySellerNIP;
    std::map<std::string, CivilDate> issueDateByNumber;
    std::map<std::string, std::string> invoiceTypeByNumber;
    std::map<std::string, double> advanceAmountByNumber;  // totals of "ZAL" invoices
    std::map<std::string, double> totalByNumber;
    std::map<std::string, std::string> buyerNIPByNumber;
    std::map<std::string, std::string> sellerNIPByNumber;
};

}  // namespace valmoro::logic
