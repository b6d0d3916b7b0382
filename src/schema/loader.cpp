// Schema set resolution, folder loading and checksum verification.
#include "schema/loader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "schema/checksum.hpp"
#include "valmoro/embedded/fa3_checksum_sha256.hpp"
#include "valmoro/embedded/fa3_elementarne_typy_danych_xsd.hpp"
#include "valmoro/embedded/fa3_kody_krajow_xsd.hpp"
#include "valmoro/embedded/fa3_schemat_xsd.hpp"
#include "valmoro/embedded/fa3_struktury_danych_xsd.hpp"

namespace valmoro::schema {
namespace {

// The platform's description of errno, in the lower-case style of the other
// error texts ("no such file or directory").
std::string describeErrno(int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

// Reads a whole regular file; on failure `error` reads "open PATH: reason" or
// "read PATH: reason". Opening does not block on a FIFO, and anything but a
// regular file is refused, so a stray device in a schema folder cannot hang a run.
bool readWholeFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "open " + path.string() + ": " + describeErrno(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = "read " + path.string() + ": " + describeErrno(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "read " + path.string() + ": " + (S_ISDIR(st.st_mode) ? describeErrno(EISDIR) : "not a regular file");
        ok = false;
    } else {
        out.clear();
        out.reserve(static_cast<std::size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = "read " + path.string() + ": " + describeErrno(errno);
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

bool fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

struct FolderFile {
    std::string_view name;
    std::string LoadedSchemas::*field;
    std::string_view what;  // for "failed to read %s: %w"
};

constexpr FolderFile kFolderFiles[] = {
    {kMainSchemaFile, &LoadedSchemas::MainSchema, "main schema"},
    {kTypesSchemaFile, &LoadedSchemas::TypesSchema, "types schema"},
    {kElementaryTypesSchemaFile, &LoadedSchemas::ElementaryTypesSchema, "elementary types schema"},
    {kCountryCodesSchemaFile, &LoadedSchemas::CountryCodesSchema, "country codes schema"},
};

struct EmbeddedFile {
    std::string_view name;
    std::string_view (*bytes)();
};

constexpr EmbeddedFile kEmbeddedFiles[] = {
    {kMainSchemaFile, embedded::fa3_schemat_xsd},
    {kTypesSchemaFile, embedded::fa3_struktury_danych_xsd},
    {kElementaryTypesSchemaFile, embedded::fa3_elementarne_typy_danych_xsd},
    {kCountryCodesSchemaFile, embedded::fa3_kody_krajow_xsd},
};

// The first schema file the list has no entry for (names compared exactly).
std::optional<std::string_view> firstUnlisted(const std::vector<Checksum>& entries) {
    for (const auto& file : kFolderFiles) {
        bool listed = false;
        for (const auto& entry : entries) listed = listed || entry.Filename == file.name;
        if (!listed) return file.name;
    }
    return std::nullopt;
}

}  // namespace

std::string ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string{} : std::string(value);
}

Loader& Loader::WithOverride(std::string folder) {
    override_ = std::move(folder);
    return *this;
}

Loader& Loader::WithEnvironment(EnvironmentLookup lookup) {
    environment_ = std::move(lookup);
    return *this;
}

std::optional<LoadedSchemas> Loader::Load(std::string* error) const {
    std::string inner;
    if (!override_.empty()) {
        auto set = LoadFolder(override_, SchemaSource::Option, &inner);
        if (!set) {
            fail(error, "--schema override: " + inner);
        }
        return set;
    }
    if (const std::string env = environment_("KSEF_SCHEMA_PATH"); !env.empty()) {
        auto set = LoadFolder(env, SchemaSource::Environment, &inner);
        if (!set) {
            fail(error, "KSEF_SCHEMA_PATH: " + inner);
        }
        return set;
    }
    // The home folder as the configuration file's per-user place takes it:
    // USERPROFILE (Windows) when set, else HOME, the "~" a Linux user reads in help.
    std::string home = environment_("USERPROFILE");
    if (home.empty()) home = environment_("HOME");
    if (!home.empty()) {
        const std::filesystem::path folder = std::filesystem::path(home) / ".valmoro" / "schemas" / "fa3";
        std::error_code ec;
        if (std::filesystem::exists(folder, ec)) {
            // A stale or damaged per-user copy must never stop a run: the
            // embedded set is always there to fall back on.
            if (auto set = LoadFolder(folder.string(), SchemaSource::UserFolder, &inner)) {
                return set;
            }
        }
    }
    return LoadEmbedded(error);
}

std::optional<LoadedSchemas> LoadFolder(const std::string& folder, SchemaSource source, std::string* error) {
    LoadedSchemas set;
    std::string readError;
    for (const auto& file : kFolderFiles) {
        if (!readWholeFile(std::filesystem::path(folder) / file.name, set.*file.field, readError)) {
            fail(error, "failed to read " + std::string(file.what) + ": " + readError);
            return std::nullopt;
        }
    }
    std::string list;
    if (!readWholeFile(std::filesystem::path(folder) / kChecksumFile, list, readError)) {
        fail(error, "failed to read checksum file: " + readError);
        return std::nullopt;
    }
    std::string parseError;
    const auto entries = ParseChecksumFile(list, &parseError);
    if (!entries) {
        fail(error, "failed to parse checksum file: " + parseError);
        return std::nullopt;
    }
    // Entries for other files (a README, say) are allowed in a folder's list
    // and skipped; every schema file must be listed, or a replaced file would
    // go unverified.
    for (const auto& entry : *entries) {
        for (const auto& file : kFolderFiles) {
            if (entry.Filename == file.name && !VerifyChecksum(set.*file.field, entry.Hash)) {
                fail(error, "checksum mismatch for " + entry.Filename);
                return std::nullopt;
            }
        }
    }
    if (auto missing = firstUnlisted(*entries)) {
        fail(error, "checksum file does not list " + std::string(*missing));
        return std::nullopt;
    }
    set.MainSHA256 = ComputeSHA256(set.MainSchema);
    set.Source = source;
    return set;
}

std::optional<std::string> VerifyEmbeddedChecksums() {
    std::string parseError;
    const auto entries = ParseChecksumFile(embedded::fa3_checksum_sha256(), &parseError);
    if (!entries) {
        return "failed to parse checksum file: " + parseError;
    }
    for (const auto& entry : *entries) {
        const EmbeddedFile* match = nullptr;
        for (const auto& file : kEmbeddedFiles) {
            if (entry.Filename == file.name) {
                match = &file;
            }
        }
        if (match == nullptr) {
            return "unknown file in checksum file: " + entry.Filename;
        }
        const std::string actual = ComputeSHA256(match->bytes());
        if (!VerifyChecksum(match->bytes(), entry.Hash)) {
            return "checksum mismatch for " + entry.Filename + ": expected " + entry.Hash + ", got " + actual;
        }
    }
    if (auto missing = firstUnlisted(*entries)) return "checksum file does not list " + std::string(*missing);
    return std::nullopt;
}

std::optional<LoadedSchemas> LoadEmbedded(std::string* error) {
    if (auto problem = VerifyEmbeddedChecksums()) {
        fail(error, "embedded schema verification failed: " + *problem);
        return std::nullopt;
    }
    LoadedSchemas set;
    set.MainSchema = std::string(embedded::fa3_schemat_xsd());
    set.TypesSchema = std::string(embedded::fa3_struktury_danych_xsd());
    set.ElementaryTypesSchema = std::string(embedded::fa3_elementarne_typy_danych_xsd());
    set.CountryCodesSchema = std::string(embedded::fa3_kody_krajow_xsd());
    set.MainSHA256 = GetMainSchemaSHA256();
    set.Source = SchemaSource::Embedded;
    return set;
}

std::string GetMainSchemaSHA256() { return ComputeSHA256(embedded::fa3_schemat_xsd()); }

}  // namespace valmoro::schema
