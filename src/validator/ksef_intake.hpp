// What KSeF refuses at intake although valmoro reads the file: a UTF-8
// byte-order mark in front, and a file larger than KSeF accepts (1,000,000
// bytes, or 3,000,000 bytes when the invoice carries an attachment). The file
// is still validated in full; these findings are added to its result.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "errors/errors.hpp"

namespace valmoro::validator {

// KSeF's own size limits, in bytes of the file as sent (byte-order mark included).
inline constexpr std::int64_t kKSeFMaxInvoiceSize = 1'000'000;
inline constexpr std::int64_t kKSeFMaxInvoiceSizeWithAttachment = 3'000'000;

// Where these limits are written down, in both languages.
inline constexpr std::string_view kKSeFVerificationSource =
    "Ministerstwo Finansów, dokumentacja KSeF 2.0: „Weryfikacja faktury” (15.01.2026) / Ministry of Finance, "
    "KSeF 2.0 documentation: \"Weryfikacja faktury\" (Invoice verification, 2026-01-15)";

// The findings for a file of `size` bytes read with or without a byte-order
// mark: "FA3-ENC-E002" for the mark, "FA3-IO-E004" for the size. Whether the
// invoice has an attachment (Zalacznik) is asked only for a file over the
// smaller limit, and at most once.
std::vector<errors::ValidationError> KSeFIntakeFindings(bool byteOrderMark, std::int64_t size,
                                                        const std::function<bool()>& hasAttachment);

}  // namespace valmoro::validator
