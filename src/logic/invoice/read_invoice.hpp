// Reading an invoice file from disk for the business rules, when the structural
// validation returned no bytes for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmoro::logic {

// The largest file the rules read, the same limit as at intake (3 MiB).
inline constexpr std::size_t kMaxInvoiceBytes = 3 * 1024 * 1024;

// The file's bytes as they are (no byte-order-mark removal, no encoding check),
// or nullopt with *error set to "failed to read file <path>: <cause>". Only a
// regular file (links followed) of at most kMaxInvoiceBytes is read, and never
// more than that, so a named pipe, a device or a huge file cannot stall the run.
std::optional<std::string> ReadInvoiceXML(std::string_view path, std::string* error = nullptr);

}  // namespace valmoro::logic
