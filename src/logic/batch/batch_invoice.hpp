// What one invoice file contributes to the batch index: its invoice number,
// seller and buyer NIP, issue date, invoice type and total, read with the strict
// token reader from the cached bytes or, failing that, from disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logic/invoice/civil_date.hpp"
#include "logic/engine/content_cache.hpp"
#include "logic/invoice/invoice_index.hpp"

namespace valmoro::logic {

// The minimal view of an invoice: each field is the direct character data of
// its element, each element a direct child of the one before it (local names,
// any namespace); a missing element leaves "", a repeated one the last value.
struct xmlBatchDaneID {
    std::string NIP;
};
struct xmlBatchP1 {
    xmlBatchDaneID DaneIdentyfikacyjne;  // seller
};
struct xmlBatchP2 {
    xmlBatchDaneID DaneIdentyfikacyjne;  // buyer
};
struct xmlBatchAdnotacje {
    std::string P_17;  // self-billing
};
struct xmlBatchFa {
    std::string P_1;
    std::string P_2;
    std::string P_15;
    std::string RodzajFaktury;
    xmlBatchAdnotacje Adnotacje;
};
struct xmlBatchPU {
    xmlBatchDaneID DaneIdentyfikacyjne;  // authorised party
    std::string RolaPU;
};
struct xmlBatchInvoice {
    xmlBatchP1 Podmiot1;
    xmlBatchP2 Podmiot2;
    xmlBatchPU PodmiotUpowazniony;
    xmlBatchFa Fa;
};

// Decodes the first element of `bytes`, which must be Faktura, up to its end
// tag; what follows it is not read. nullopt with *error (when given) when the
// reader stops before that end tag, the input has no element or the root is
// another element.
std::optional<xmlBatchInvoice> decodeBatchInvoice(std::string_view bytes, std::string* error = nullptr);

// The same view read from the tokens of an invoice's index, which kept every
// token up to where its reader stopped; nullopt in the same cases.
std::optional<xmlBatchInvoice> decodeBatchInvoice(const InvoiceIndex& index);

// One file's contribution, texts trimmed of white space.
struct batchInvoiceData {
    std::string Path;
    std::string InvoiceNumber;              // P_2
    std::string SellerNIP;
    // Who issues the invoice and sends it to KSeF in its own name: the buyer
    // on a self-billed invoice (P_17 = 1, art. 106d), an enforcement body, a
    // court bailiff or a tax representative (PodmiotUpowazniony, RolaPU 1 to 3,
    // art. 106c and 18a) that has a NIP, and the seller otherwise.
    std::string IssuerNIP;
    std::optional<CivilDate> IssueDate;     // P_1 when it is a YYYY-MM-DD date
    std::string InvoiceType;                // RodzajFaktury
    double Total = 0;                       // P_15; 0 when blank or not a number
    std::string BuyerNIP;
};

// The decoded view reduced to the indexed fields.
batchInvoiceData batchDataFrom(std::string path, const xmlBatchInvoice& invoice);

// The data of the file at `path`: the cache's bytes for it when it holds them,
// else the file read from disk (a regular file of at most the intake limit).
// nullopt with *error (when given) when it cannot be read or decoded.
std::optional<batchInvoiceData> extractBatchData(const std::string& path, const ContentCacheMap* cache,
                                                 std::string* error = nullptr);

// P_15 as a decimal number: optional sign, digits with an optional fraction
// after ".", optional exponent. Anything else (a decimal comma, grouping, hex,
// NaN, infinities, values beyond the double range) reads as 0.
double parseBatchAmount(std::string_view text);

}  // namespace valmoro::logic
