// A private temporary folder for one test, removed with everything in it when
// the test ends, and small helpers to read and write whole files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valmoro::testing {

// Owns one uniquely named folder under the system temporary directory and removes it with all its
// contents on destruction; copying is deleted so that only one object ever removes a given folder.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "valmoro-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable
        // string and path_ is taken from it only afterwards; on failure the constructor throws, so
        // no object exists without its folder.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is left behind without notice.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // Only joins the name to the folder; nothing is created until writeFile is called with the
    // result.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, std::string_view bytes) {
    // Binary mode writes the bytes unchanged, with no line-end translation, and trunc replaces any
    // earlier content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed through the write, so this one check reports both a
    // failed open and a failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream out;
    // Copies the whole stream buffer, NUL bytes included, so a file's bytes come back exactly as
    // written.
    out << in.rdbuf();
    return out.str();
}

inline std::string structuralFixture(std::string_view name) {
    // VALMORO_FIXTURES_DIR is a macro supplied by the build; the path is not checked here, so a
    // missing fixture only surfaces when readFile throws.
    return std::string(VALMORO_FIXTURES_DIR) + "/structural/" + std::string(name);
}

}  // namespace valmoro::testing
