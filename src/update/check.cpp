// The version check over libcurl.
#include "update/check.hpp"

#include <dlfcn.h>

#include <memory>
#include <optional>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include "textutil/textutil.hpp"
#include "update/semver.hpp"

namespace valmoro::update {

namespace {

// A version manifest is a few dozen bytes; anything much larger is not one, and
// reading it would only cost memory.
constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// Followed redirects, as many as a browser would accept before giving up.
constexpr long kMaxRedirects = 10;

struct Body {
    std::string Bytes;
    bool TooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* userdata) {
    auto* body = static_cast<Body*>(userdata);
    const size_t n = size * count;
    if (body->Bytes.size() + n > kMaxManifestBytes) {
        body->TooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    body->Bytes.append(data, n);
    return n;
}

// libcurl, and the thirty-odd libraries it brings with it, are loaded by the
// first check of a process instead of at every start of the program: a run
// that checks nothing does not pay for loading them. None: the library cannot
// be loaded, and no check can be made.
struct Curl {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* handle);
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
    void (*easyCleanup)(CURL* handle);
};

template <class F>
bool bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

const Curl* curl() {
    static const std::optional<Curl> loaded = []() -> std::optional<Curl> {
        // Kept loaded for the rest of the process.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return std::nullopt;
        Curl c{};
        if (!bind(library, "curl_global_init", c.globalInit) || !bind(library, "curl_easy_init", c.easyInit) ||
            !bind(library, "curl_easy_setopt", c.easySetopt) || !bind(library, "curl_easy_perform", c.easyPerform) ||
            !bind(library, "curl_easy_getinfo", c.easyGetinfo) ||
            !bind(library, "curl_easy_cleanup", c.easyCleanup)) {
            return std::nullopt;
        }
        return c;
    }();
    return loaded ? &*loaded : nullptr;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl()->easyCleanup(h); }
};

// Takes the manifest field's text: absent and null leave it empty; another type
// makes the document unreadable.
bool readTextField(const nlohmann::ordered_json& value, std::string& out) {
    if (value.is_null()) return true;
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

}  // namespace

void InitializeNetwork() {
    // libcurl speaks TLS through OpenSSL. Initialised here first, without the
    // clean-up at process exit: an abandoned check may still be inside a TLS
    // handshake on its own thread when the run has finished and the process ends.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                     nullptr);
    if (const Curl* api = curl()) api->globalInit(CURL_GLOBAL_DEFAULT);
}

std::optional<UpdateInfo> answerFromManifest(std::string_view body, std::string_view version) {
    const auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;

    std::string latest;
    std::string download;
    // Keys in document order; a later key for the same field wins, an exact
    // spelling and a case variant alike.
    for (const auto& [key, value] : doc.items()) {
        std::string* field = nullptr;
        if (textutil::EqualFold(key, "latest_version")) field = &latest;
        else if (textutil::EqualFold(key, "download_url")) field = &download;
        if (field != nullptr && !readTextField(value, *field)) return std::nullopt;
    }

    const std::string_view trimmedLatest = textutil::TrimSpace(latest);
    if (!isNewerSemver(trimmedLatest, textutil::TrimSpace(version))) return std::nullopt;
    return UpdateInfo{true, std::string(trimmedLatest), std::string(textutil::TrimSpace(download))};
}

std::optional<UpdateInfo> CheckForUpdate(std::string_view version, std::string_view manifestURL,
                                         const CheckSettings& settings) {
    const std::string url(textutil::TrimSpace(manifestURL));
    if (url.empty()) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + settings.Deadline;

    const Curl* api = curl();
    if (api == nullptr) return std::nullopt;
    std::unique_ptr<CURL, EasyDeleter> handle(api->easyInit());
    if (!handle) return std::nullopt;
    CURL* h = handle.get();
    const auto setopt = api->easySetopt;

    const std::string userAgent = "valmoro/" + std::string(textutil::TrimSpace(version));
    Body body;
    bool configured =
        setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        // The answer is printed to the user's terminal and can point them at a
        // download: it must come over an authenticated channel, also after a
        // redirect (a plain-http hop would let anyone on the path rewrite it).
        setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
        setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        setopt(h, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK &&
        // The check runs on a side thread: no signals for time-outs.
        setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        setopt(h, CURLOPT_WRITEFUNCTION, collectBody) == CURLE_OK &&
        setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    if (configured && !settings.CAFile.empty()) {
        configured = setopt(h, CURLOPT_CAINFO, settings.CAFile.c_str()) == CURLE_OK;
    }
    if (!configured) return std::nullopt;

    // One deadline for the whole exchange, counted from the start of the check.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left.count()));

    if (api->easyPerform(h) != CURLE_OK || body.TooLarge) return std::nullopt;
    long status = 0;
    if (api->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) return std::nullopt;
    return answerFromManifest(body.Bytes, version);
}

}  // namespace valmoro::update
