// The batch checks. Each finding lists its files sorted (300, 301) or in file
// order (302, 303); invoice numbers and NIPs are visited in byte order, so the
// findings come out the same on every run.
#include "logic/batch/batch_rules.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "logic/invoice/amount.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// How many paths a duplicate-number finding spells out before it only counts.
constexpr std::size_t kListedDuplicatePaths = 5;

std::string joinPaths(const BatchIndex& index, const BatchFileRefs& refs, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < refs.size(); ++i) {
        if (i > 0) out += ", ";
        out += textutil::EscapeName(index.PathOf(refs[i]));  // as every report names the file
    }
    return out;
}

// The files in byte order of their paths, the same path in file order. Each
// path is read once (it may come from a store).
BatchFileRefs sortedByPath(const BatchIndex& index, BatchFileRefs refs) {
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    keyed.reserve(refs.size());
    for (const std::uint32_t ref : refs) keyed.emplace_back(index.PathOf(ref), ref);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < refs.size(); ++i) refs[i] = keyed[i].second;
    return refs;
}

// One seller NIP and the files that carry it.
struct nipEntry {
    const std::string* NIP;
    const BatchFileRefs* Paths;
};

// One invoice number of a series, with its place in the series, its date and
// the files of the series' seller and type that carry it.
struct seqEntry {
    const std::string* Number;
    BatchFileRefs Files;
    std::int64_t Sequence;
    CivilDate IssueDate;
};

// A series: one seller's invoices whose numbers share a prefix. The seller by
// its rank in byte order of the NIPs, so that series come out in byte order of
// (seller NIP, prefix).
struct seriesKey {
    std::size_t SellerRank;
    std::string_view Prefix;

    auto operator<=>(const seriesKey&) const = default;
};

// The files of one seller sharing one invoice number.
struct sellerNumberFiles {
    std::size_t SellerRank;  // place of the seller NIP in byte order
    const std::string* Seller;
    const std::string* Number;
    const std::string* Type;
    BatchFileRefs Files;
};

// Places in a map of names numbered in order of first appearance: the names
// by their number, and each one's rank in byte order (the map's order).
struct rankedNames {
    std::vector<const std::string*> names;
    std::vector<std::size_t> rank;

    explicit rankedNames(const std::map<std::string, std::uint32_t>& ids) : names(ids.size()), rank(ids.size()) {
        std::size_t next = 0;
        for (const auto& [name, id] : ids) {
            names[id] = &name;
            rank[id] = next++;
        }
    }
};

template <typename Map>
const typename Map::mapped_type* lookup(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<InvoiceSeries> splitInvoiceSeries(std::string_view number) {
    std::size_t start = number.size();
    while (start > 0 && number[start - 1] >= '0' && number[start - 1] <= '9') --start;
    if (start == number.size()) return std::nullopt;
    const std::string_view prefix = number.substr(0, start);
    if (prefix.find('\n') != std::string_view::npos) return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t sequence = 0;
    for (std::size_t i = start; i < number.size(); ++i) {
        const int digit = number[i] - '0';
        if (sequence > (kMax - digit) / 10) {
            sequence = kMax;  // a longer run than any real counter: all such compare as equal
            break;
        }
        sequence = sequence * 10 + digit;
    }
    return InvoiceSeries{prefix, sequence};
}

// A number is unique per seller and invoice type, as KSeF keys an invoice by
// the seller's NIP, its type (RodzajFaktury) and its number: files of
// different sellers, or a VAT and a UPR invoice of one seller, never
// duplicate each other.
std::vector<BatchViolation> evaluateBatchBUS300(const BatchIndex& index) {
    const rankedNames sellers(index.sellerIDs);
    const rankedNames types(index.typeIDs);
    // The numbers that several files share, split by seller and type, reported
    // in byte order of (seller NIP, number, type).
    std::vector<sellerNumberFiles> groups;
    for (const auto& [number, entry] : index.invoicesByNumber) {
        if (entry.Files.size() <= 1) continue;
        std::map<std::pair<std::uint32_t, std::uint32_t>, BatchFileRefs> bySellerAndType;
        for (const BatchNumberFile& f : entry.Files) bySellerAndType[{f.Seller, f.Type}].push_back(f.File);
        for (auto& [key, files] : bySellerAndType) {
            if (files.size() <= 1) continue;
            groups.push_back({sellers.rank[key.first], sellers.names[key.first], &number, types.names[key.second],
                              std::move(files)});
        }
    }
    std::sort(groups.begin(), groups.end(), [](const sellerNumberFiles& a, const sellerNumberFiles& b) {
        if (a.SellerRank != b.SellerRank) return a.SellerRank < b.SellerRank;
        if (*a.Number != *b.Number) return *a.Number < *b.Number;
        return *a.Type < *b.Type;
    });

    std::vector<BatchViolation> findings;
    for (sellerNumberFiles& group : groups) {
        const std::string& seller = *group.Seller;
        const std::string& number = *group.Number;
        BatchFileRefs sorted = sortedByPath(index, std::move(group.Files));
        std::string evidence = "P_2='" + number + "'";
        if (!group.Type->empty()) evidence += " (RodzajFaktury='" + *group.Type + "')";
        if (!seller.empty()) evidence += " of seller NIP='" + seller + "'";
        evidence += " appears in " + std::to_string(sorted.size()) +
                    " files: " + joinPaths(index, sorted, kListedDuplicatePaths);
        if (sorted.size() > kListedDuplicatePaths) {
            evidence += " ... (+" + std::to_string(sorted.size() - kListedDuplicatePaths) + " more)";
        }
        findings.push_back({"KSEF-BUS-300", std::move(sorted), "DUPLICATE_P2", std::move(evidence)});
    }
    return findings;
}

// The NIP compared is the issuer's (batchInvoiceData::IssuerNIP): a KSeF
// session sends the invoices of one issuer, which is the buyer for the
// invoices it self-bills for its suppliers (art. 106d), so their several
// seller NIPs are one issuer.
std::vector<BatchViolation> evaluateBatchBUS301(const BatchIndex& index) {
    if (index.invoicesByIssuerNIP.size() <= 1) return {};
    std::vector<nipEntry> entries;
    entries.reserve(index.invoicesByIssuerNIP.size());
    std::size_t total = 0;
    for (const auto& [nip, paths] : index.invoicesByIssuerNIP) {
        entries.push_back({&nip, &paths});
        total += paths.size();
    }
    // Most files first, equal counts in byte order of the NIP (the map's order).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const nipEntry& a, const nipEntry& b) { return a.Paths->size() > b.Paths->size(); });
    const nipEntry& majority = entries.front();
    std::vector<BatchViolation> findings;
    if (entries[1].Paths->size() == majority.Paths->size()) {
        // No NIP has the most files: naming one of them the majority by byte
        // order would flag the others at random, so every NIP is listed and
        // every file gets the finding.
        std::string evidence = "Issuer NIPs differ with no batch majority:";
        BatchFileRefs affected;
        affected.reserve(total);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t count = entries[i].Paths->size();
            evidence += (i == 0 ? " NIP='" : ", NIP='") + *entries[i].NIP + "' (" + std::to_string(count) +
                        (count == 1 ? " file)" : " files)");
            affected.insert(affected.end(), entries[i].Paths->begin(), entries[i].Paths->end());
        }
        findings.push_back(
            {"KSEF-BUS-301", sortedByPath(index, std::move(affected)), "NIP_NO_MAJORITY", std::move(evidence)});
        return findings;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        std::string evidence = "Issuer NIP='" + *entries[i].NIP + "' differs from batch majority NIP='" +
                               *majority.NIP + "' (" + std::to_string(majority.Paths->size()) + " of " +
                               std::to_string(total) + " files)";
        findings.push_back(
            {"KSEF-BUS-301", sortedByPath(index, *entries[i].Paths), "NIP_MISMATCH", std::move(evidence)});
    }
    return findings;
}

// A series is one seller's numbering: two sellers' FV/10 and FV/11 belong to
// no common series. Invoice types are not told apart: a number must identify
// its invoice by itself (art. 106e ust. 1 pkt 2), so one seller's numbers
// with one prefix are one series whatever their types. Within a series, each
// number's date is that of its last file with a date.
std::vector<BatchViolation> evaluateBatchBUS302(const BatchIndex& index) {
    const rankedNames sellers(index.sellerIDs);
    std::map<seriesKey, std::vector<seqEntry>> series;
    for (const auto& [number, entry] : index.invoicesByNumber) {
        const std::optional<InvoiceSeries> split = splitInvoiceSeries(number);
        if (!split) continue;
        std::map<std::uint32_t, std::pair<std::int32_t, BatchFileRefs>> bySeller;
        for (const BatchNumberFile& f : entry.Files) {
            auto& [day, files] =
                bySeller.try_emplace(f.Seller, BatchNumberFile::kNoIssueDay, BatchFileRefs{}).first->second;
            files.push_back(f.File);
            if (f.IssueDay != BatchNumberFile::kNoIssueDay) day = f.IssueDay;
        }
        for (auto& [seller, dated] : bySeller) {
            if (dated.first == BatchNumberFile::kNoIssueDay) continue;  // a number without a date takes no part
            series[{sellers.rank[seller], split->Prefix}].push_back(
                {&number, std::move(dated.second), split->Sequence, CivilFromDays(dated.first)});
        }
    }
    std::vector<BatchViolation> findings;
    for (auto& [key, entries] : series) {
        if (entries.size() < 2) continue;
        // Equal sequence numbers (FV/1 and FV/01) keep the byte order of their numbers.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const seqEntry& a, const seqEntry& b) { return a.Sequence < b.Sequence; });
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const seqEntry& previous = entries[i - 1];
            const seqEntry& current = entries[i];
            if (!(current.IssueDate < previous.IssueDate)) continue;
            std::string evidence = "P_2='" + *current.Number + "' (P_1=" + FormatISODate(current.IssueDate) +
                                   ") regresses from P_2='" + *previous.Number + "' (P_1=" +
                                   FormatISODate(previous.IssueDate) + ") in sequence '" + std::string(key.Prefix) +
                                   "'";
            findings.push_back({"KSEF-BUS-302", current.Files, "DATE_REGRESSION", std::move(evidence)});
        }
    }
    return findings;
}

std::vector<BatchViolation> evaluateBatchBUS303(const BatchIndex& index) {
    const auto partiesKey = [](const BatchNumberEntry& entry) { return entry.SellerNIP + "|" + entry.BuyerNIP; };
    // Amounts are summed and compared in whole grosze: in binary floating point
    // 0.70 + 0.10 falls just short of 0.80, and a settlement of 0.80 would
    // seem to exceed them.
    const auto grosze = [](double amount) { return static_cast<Grosze>(std::llround(amount * 100)); };
    // Advances summed per seller and buyer, in byte order of their numbers.
    std::map<std::string, Grosze> advances;
    for (const auto& [number, entry] : index.invoicesByNumber) {
        if (entry.InvoiceType != "ZAL" || entry.BuyerNIP.empty()) continue;
        advances[partiesKey(entry)] += grosze(entry.AdvanceAmount);
    }

    std::vector<BatchViolation> findings;
    for (const auto& [number, entry] : index.invoicesByNumber) {
        if (entry.InvoiceType != "ROZ" || entry.BuyerNIP.empty()) continue;
        const Grosze* sum = lookup(advances, partiesKey(entry));
        if (sum == nullptr || *sum == 0) continue;
        // No tolerance: a settlement may equal its advances but not exceed them.
        if (!(grosze(entry.Total) > *sum)) continue;
        std::string evidence = "ROZ P_2='" + number + "' (P_15=" + textutil::FormatFixed(entry.Total, 2) +
                               ") vs sum of ZAL advances=" + FormatGrosze(*sum) +
                               " for buyer NIP=" + entry.BuyerNIP;
        findings.push_back({"KSEF-BUS-303", entry.FileRefs(), "ADVANCE_SETTLEMENT_MISMATCH", std::move(evidence)});
    }
    return findings;
}

}  // namespace valmoro::logic
