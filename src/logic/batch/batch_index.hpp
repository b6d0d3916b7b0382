// The batch index: the few fields of every invoice of one run that the batch
// rules compare, keyed by invoice number and seller NIP, and the findings the
// rules produce. Populate fills it, the rules only read it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/invoice/civil_date.hpp"

namespace valmoro::logic {

// Files named by their number in the run: the place of their result in the
// run's file order, counting every file, the skipped ones too.
using BatchFileRefs = std::vector<std::uint32_t>;

// One finding: a bare reason name ("DUPLICATE_P2"), the files it concerns (by
// number, each once) and the evidence text.
struct BatchViolation {
    std::string RuleID;
    BatchFileRefs AffectedFiles;
    std::string ReasonCode;
    std::string EvidenceValue;
};

// One file with an invoice number: its number in the run, its seller NIP as a
// place in BatchIndex::sellerIDs, its invoice type (RodzajFaktury) as a place
// in BatchIndex::typeIDs and its issue date as a day number (DaysFromCivil),
// kNoIssueDay when P_1 is not a date.
struct BatchNumberFile {
    static constexpr std::int32_t kNoIssueDay = std::numeric_limits<std::int32_t>::min();

    std::uint32_t File;
    std::uint32_t Seller;
    std::uint32_t Type;
    std::int32_t IssueDay = kNoIssueDay;
};

// What the files with one invoice number say: one entry for all of them, each
// field set by the last file that has it (an empty text or a missing date
// leaves it).
struct BatchNumberEntry {
    std::vector<BatchNumberFile> Files;  // in file order
    std::optional<CivilDate> IssueDate;  // P_1 when it is a date
    std::string InvoiceType;             // "" when no file names one
    double Total = 0;                    // the last file's, always set
    double AdvanceAmount = 0;            // the total of the last "ZAL" file, 0 without one
    std::string BuyerNIP;                // "" when no file names one
    std::string SellerNIP;

    // The files, in file order.
    BatchFileRefs FileRefs() const {
        BatchFileRefs refs;
        refs.reserve(Files.size());
        for (const BatchNumberFile& f : Files) refs.push_back(f.File);
        return refs;
    }
};

// Keys are compared byte by byte, so every visit in key order is the byte order
// the findings are reported in. A run of many files holds one entry per
// invoice number and a few bytes per file besides its path.
struct BatchIndex {
    std::map<std::string, BatchNumberEntry> invoicesByNumber;
    // The seller NIP of every file with a number ("" where it has none), each
    // with its place in order of first appearance: invoice numbers are unique
    // per seller.
    std::map<std::string, std::uint32_t> sellerIDs;
    // The invoice type of every file with a number ("" where it has none),
    // numbered as the sellers are: KSeF keys an invoice by seller, type and
    // number together. A run holds a handful of types.
    std::map<std::string, std::uint32_t> typeIDs;
    // The files of every issuer NIP (batchInvoiceData::IssuerNIP): the one
    // who sends the invoices of a KSeF session in its own name.
    std::map<std::string, BatchFileRefs> invoicesByIssuerNIP;

    // Where the paths come from when the index does not hold them: a run that
    // keeps its files in a store reads them back from there. Set before the
    // first file is added; unset, the index holds every indexed file's path.
    std::function<std::string(std::uint32_t)> pathSource;

    // Numbers the next file of the run; an indexed file keeps its path (or,
    // with a path source, that it has one), a skipped one (`path` empty) none.
    std::uint32_t AddFile(std::string_view path) {
        if (pathSource) {
            sourced_.push_back(!path.empty());
            return static_cast<std::uint32_t>(sourced_.size() - 1);
        }
        if (pathChunks_.empty() || pathChunks_.back().capacity() - pathChunks_.back().size() < path.size()) {
            pathChunks_.emplace_back().reserve(std::max(kPathChunkBytes, path.size()));
            chunkFirstFile_.push_back(static_cast<std::uint32_t>(pathEnds_.size()));
        }
        std::string& chunk = pathChunks_.back();
        chunk.append(path);
        pathEnds_.push_back(static_cast<std::uint32_t>(chunk.size()));
        return static_cast<std::uint32_t>(pathEnds_.size() - 1);
    }
    // The files numbered so far, indexed or not.
    std::size_t FileCount() const { return pathSource ? sourced_.size() : pathEnds_.size(); }
    // The path of an indexed file ("" for a skipped one).
    std::string PathOf(std::uint32_t ref) const {
        if (pathSource) return sourced_[ref] ? pathSource(ref) : std::string();
        const auto after = std::upper_bound(chunkFirstFile_.begin(), chunkFirstFile_.end(), ref);
        const auto chunk = static_cast<std::size_t>(after - chunkFirstFile_.begin()) - 1;
        const std::uint32_t begin = ref == chunkFirstFile_[chunk] ? 0 : pathEnds_[ref - 1];
        return std::string(std::string_view(pathChunks_[chunk]).substr(begin, pathEnds_[ref] - begin));
    }
    // The paths of the files named, in the same order.
    std::vector<std::string> PathsOf(const BatchFileRefs& refs) const {
        std::vector<std::string> out;
        out.reserve(refs.size());
        for (const std::uint32_t ref : refs) out.push_back(PathOf(ref));
        return out;
    }

private:
    // Paths are held one after another in blocks of this size (a longer path
    // gets a block of its own): a run of many files pays for its path
    // characters and an offset, not a string each, and never for a buffer grown
    // to twice what it holds.
    static constexpr std::size_t kPathChunkBytes = 64 * 1024;

    std::vector<std::string> pathChunks_;
    std::vector<std::uint32_t> chunkFirstFile_;  // the first file whose path each block holds
    std::vector<std::uint32_t> pathEnds_;        // where each file's path ends in its block
    std::vector<bool> sourced_;                  // with a path source: whether each file has a path
};

}  // namespace valmoro::logic
