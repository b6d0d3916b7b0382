// The remote version check: one HTTPS request for the version manifest, answered
// only when it names a newer version. Best effort by design: every failure (no
// network, time-out, bad status, bad document) is simply "nothing to report".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::update {

struct UpdateInfo {
    bool Available = false;
    std::string LatestVersion;  // trimmed, as served (it may keep a leading "v")
    std::string DownloadURL;    // trimmed, as served; may be empty
};

struct CheckSettings {
    // Everything (resolving, connecting, TLS, waiting, reading) fits in this.
    std::chrono::milliseconds Deadline{3000};
    // Certificate bundle to trust instead of the system store; for tests only.
    std::string CAFile;
};

// Prepares the HTTPS client for the whole process. Call once on the main thread
// before any other thread starts; calling it again is harmless.
void InitializeNetwork();

// GET <manifestURL> with User-Agent valmoro/<version>; an answer only for status
// 200, a readable manifest and a latest_version newer than `version`. Only https
// is spoken, also across redirects. Blocks for at most the deadline.
std::optional<UpdateInfo> CheckForUpdate(std::string_view version, std::string_view manifestURL,
                                         const CheckSettings& settings = {});

// The manifest body decoded: an answer when latest_version is newer than
// `version`. Unknown keys are ignored, key names match regardless of case, a null
// value counts as absent; anything but a JSON object with text values is none.
std::optional<UpdateInfo> answerFromManifest(std::string_view body, std::string_view version);

}  // namespace valmoro::update
