// The update notice. The download address comes from the network and ends up on
// the user's terminal, so it is cleaned and only an https address is shown.
#include "update/notice.hpp"

#include "textutil/textutil.hpp"

namespace valmoro::update {

namespace {

constexpr std::string_view kHTTPS = "https://";

// Characters that change what the terminal does or how the line reads instead
// of showing as text.
bool hidden(char32_t r) {
    return r < 0x20 || (r >= 0x7F && r <= 0x9F) || (r >= 0x202A && r <= 0x202E) ||
           (r >= 0x2066 && r <= 0x2069) || r == 0x200E || r == 0x200F || r == 0x061C;
}

bool startsWithHTTPS(std::string_view url) {
    return url.size() >= kHTTPS.size() && textutil::EqualFold(url.substr(0, kHTTPS.size()), kHTTPS);
}

}  // namespace

std::string safeDownloadURL(std::string_view served) {
    std::string clean;
    clean.reserve(served.size());
    for (std::string_view rest = served; !rest.empty();) {
        const textutil::DecodedRune d = textutil::DecodeRune(rest);
        const bool broken = d.rune == textutil::kRuneError && d.size == 1;
        if (!broken && !hidden(d.rune)) clean.append(rest.substr(0, d.size));
        rest.remove_prefix(d.size);
    }
    const std::string_view url = textutil::TrimSpace(clean);
    if (!startsWithHTTPS(url)) return {};
    const std::string_view afterScheme = url.substr(kHTTPS.size());
    if (afterScheme.empty() || afterScheme[0] == '/') return {};  // no host
    for (std::string_view rest = url; !rest.empty();) {
        const textutil::DecodedRune d = textutil::DecodeRune(rest);
        if (textutil::IsSpace(d.rune)) return {};
        rest.remove_prefix(d.size);
    }
    return std::string(url);
}

std::string updatePageURL(std::string_view manifestURL) {
    std::string_view url = textutil::TrimSpace(manifestURL);
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    const std::string_view rest = url.substr(scheme + 3);
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return {};
    return std::string(kHTTPS) + std::string(host) + "/aktualizacja";
}

std::string FormatUpdateNotice(const UpdateInfo& info, std::string_view manifestURL) {
    std::string address = safeDownloadURL(info.DownloadURL);
    if (address.empty()) address = updatePageURL(manifestURL);
    return "Dostepna aktualizacja v" + info.LatestVersion + " - sprawdz " + address + "\n";
}

}  // namespace valmoro::update
