// JSON string quoting shared by the report writers: the escapes a Go program's
// JSON encoder writes with HTML escaping off, so reports stay byte-identical to
// the established format.
#pragma once

#include <string>
#include <string_view>

namespace valmoro::report::json {

// Appends `text` as a JSON string literal, quotes included. Invalid UTF-8 bytes
// become \ufffd one byte at a time; "<", ">" and "&" are left as they are.
void AppendQuoted(std::string& out, std::string_view text);

}  // namespace valmoro::report::json
