// A throw-away folder tree for configuration tests, removed at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valmoro::config::testing {

// A unique folder is made under the system temp directory on construction and removed with
// everything in it on destruction. Copying is deleted so that only one object ever removes the
// tree.
class TempTree {
public:
    TempTree() {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so afterwards the pattern
        // holds the real folder path.
        std::string pattern = (std::filesystem::temp_directory_path() / "valmoro-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    std::filesystem::path folder(std::string_view relative) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p);
        return p;
    }

    // Missing parent folders are created first. The content is written in binary mode, so line
    // endings reach the file unchanged, and an existing file is overwritten.
    std::filesystem::path file(std::string_view relative, std::string_view content) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::filesystem::path root_;
};

}  // namespace valmoro::config::testing
