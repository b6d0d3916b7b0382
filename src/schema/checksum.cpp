// Checksum list parsing and SHA-256.
#include "schema/checksum.hpp"

#include <openssl/evp.h>

#include <charconv>

#include "textutil/textutil.hpp"

namespace valmoro::schema {
namespace {

// The longest line a checksum list may hold (the list is read line by line
// with a 64 KiB buffer; a longer line is treated as a broken file).
constexpr std::size_t kMaxLineLength = 64 * 1024 - 1;

std::string decimal(long long n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

bool fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

// The digest implementation, looked up once: a lookup per call (what
// EVP_sha256() leads to on every EVP_Digest) costs more than hashing a small
// invoice and takes a lock that the workers hashing their files share.
const EVP_MD* sha256() {
    static const EVP_MD* const kFetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return kFetched != nullptr ? kFetched : EVP_sha256();
}

}  // namespace

std::string ComputeSHA256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

bool VerifyChecksum(std::string_view bytes, std::string_view expected) {
    return textutil::EqualFold(ComputeSHA256(bytes), expected);
}

std::optional<std::vector<Checksum>> ParseChecksumFile(std::string_view bytes, std::string* error) {
    std::vector<Checksum> entries;
    long long lineNo = 0;
    while (!bytes.empty()) {
        ++lineNo;
        const std::size_t lf = bytes.find('\n');
        std::string_view raw = bytes.substr(0, lf);
        bytes = lf == std::string_view::npos ? std::string_view{} : bytes.substr(lf + 1);
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
        }
        if (raw.size() > kMaxLineLength) {
            fail(error, "error reading checksum file: bufio.Scanner: token too long");
            return std::nullopt;
        }
        const std::string_view line = textutil::TrimSpace(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::size_t sep = line.find("  ");
        std::size_t sepLength = 2;
        if (sep == std::string_view::npos) {
            sep = line.find(' ');
            sepLength = 1;
        }
        if (sep == std::string_view::npos) {
            fail(error, "invalid checksum format at line " + decimal(lineNo) + ": " + textutil::Quote(line));
            return std::nullopt;
        }
        const std::string_view hash = textutil::TrimSpace(line.substr(0, sep));
        std::string_view name = textutil::TrimSpace(line.substr(sep + sepLength));
        // "sha256sum -b" marks each name with "*" (binary mode): the digest is the same.
        if (sepLength == 1 && name.starts_with('*')) name.remove_prefix(1);
        if (hash.size() != 64) {
            fail(error, "invalid hash length at line " + decimal(lineNo) + ": expected 64 hex chars, got " +
                            decimal(static_cast<long long>(hash.size())));
            return std::nullopt;
        }
        if (hash.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos || name.empty()) {
            fail(error, "invalid checksum format at line " + decimal(lineNo) + ": " + textutil::Quote(line));
            return std::nullopt;
        }
        entries.push_back({textutil::ToLower(hash), std::string(name)});
    }
    return entries;
}

}  // namespace valmoro::schema
