// The batch index: the few fields of every invoice of one run that the batch
// rules compare, keyed by invoice number and seller NIP, and the findings the
// rules produce. Plain data: Populate fills it, the rules only read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "logic/invoice/civil_date.hpp"

namespace valmoro::logic {

// One finding: a bare reason name ("DUPLICATE_P2"), the files it concerns and
// the evidence text.
struct BatchViolation {
    std::string RuleID;
    std::vector<std::string> AffectedFiles;
    std::string ReasonCode;
    std::string EvidenceValue;
};

// The files an index entry names: places in BatchIndex::paths, in file order.
using BatchFileRefs = std::vector<std::uint32_t>;

// Keys are compared byte by byte, so every visit in key order is the byte order
// the findings are reported in. Files are listed in file order, each path held
// once however many entries name it. A later file with the same invoice number
// overwrites what it sets and leaves the rest.
struct BatchIndex {
    // The path of every indexed file, in file order.
    std::vector<std::string> paths;
    std::map<std::string, BatchFileRefs> invoicesByNumber;
    // Invoice numbers are unique per seller: (seller NIP, invoice number), the
    // NIP empty where the file has none.
    std::map<std::pair<std::string, std::string>, BatchFileRefs> invoicesBySellerAndNumber;
    std::map<std::string, BatchFileRefs> invoicesBySellerNIP;
    std::map<std::string, CivilDate> issueDateByNumber;
    std::map<std::string, std::string> invoiceTypeByNumber;
    std::map<std::string, double> advanceAmountByNumber;  // totals of "ZAL" invoices
    std::map<std::string, double> totalByNumber;
    std::map<std::string, std::string> buyerNIPByNumber;
    std::map<std::string, std::string> sellerNIPByNumber;

    // The paths of the files named, in the same order.
    std::vector<std::string> PathsOf(const BatchFileRefs& refs) const {
        std::vector<std::string> out;
        out.reserve(refs.size());
        for (const std::uint32_t ref : refs) out.push_back(paths[ref]);
        return out;
    }
};

}  // namespace valmoro::logic
