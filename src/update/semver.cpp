// Parsing and comparison of major.minor.patch versions.
#include "update/semver.hpp"

#include <charconv>
#include <limits>
#include <tuple>

#include "textutil/textutil.hpp"

namespace valmoro::update {

namespace {

// A decimal integer with an optional sign, within the 64-bit range, not negative
// ("-0" is zero and therefore accepted).
std::optional<int64_t> parsePart(std::string_view part) {
    // std::from_chars takes no sign for an unsigned value, so a leading "+" or "-" is stripped
    // here and only remembered.
    bool negative = false;
    if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
        negative = part[0] == '-';
        part.remove_prefix(1);
    }
    // An empty part ("1..2", a trailing dot) or a bare sign gives nothing.
    if (part.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Trailing text such as "3-rc1" stops from_chars at "-" and is refused here, as is a value
    // beyond 64 bits (result_out_of_range).
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    // "-0" passes as zero; "-1" is refused.
    if (negative && value != 0) return std::nullopt;
    return static_cast<int64_t>(value);
}

}  // namespace

std::optional<Semver> parseSemver(std::string_view text) {
    text = textutil::TrimSpace(text);
    // "v" is tried before "V": "vV1.2.3" reads as 1.2.3, while "Vv1.2.3" leaves "v1" as the first
    // part and fails.
    if (text.starts_with('v')) text.remove_prefix(1);
    if (text.starts_with('V')) text.remove_prefix(1);

    int64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = text.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) return std::nullopt;  // not exactly three parts
        const auto value = parsePart(text.substr(0, dot));
        if (!value) return std::nullopt;
        parts[i] = *value;
        text.remove_prefix(last ? text.size() : dot + 1);
    }
    return Semver{parts[0], parts[1], parts[2]};
}

bool isNewerSemver(std::string_view a, std::string_view b) {
    const auto va = parseSemver(a);
    const auto vb = parseSemver(b);
    // When either side is not a valid version, the answer is "not newer".
    if (!va || !vb) return false;
    // Tuples compare numerically part by part, so 1.10.0 is newer than 1.9.9.
    return std::tie(va->Major, va->Minor, va->Patch) > std::tie(vb->Major, vb->Minor, vb->Patch);
}

}  // namespace valmoro::update
