// Running poppler-utils on a rendered report: page count and size, fonts,
// text and images, as a person opening the PDF would see them.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "report/model.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf_options.hpp"
#include "support/command_output.hpp"

namespace valmoro::report::pdftest {

inline std::string runTool(const std::string& command) { return valmoro::testing::CommandOutput(command); }

// 2026-01-25 13:04:05 UTC: the instant every test renders at.
inline std::chrono::system_clock::time_point fixedInstant() {
    // Passed to writePDFAt so every footer date in every test is the same fixed value.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1769346245));
}

// A rendered report on disk, removed with the object.
class RenderedPDF {
public:
    // mkstemps fills the X's while keeping the 4-character ".pdf" suffix, so each object gets its
    // own existing file. The descriptor is closed at once, and the file is rewritten through
    // ofstream with whatever bytes writePDFAt produced, even when it reported an error; callers
    // check error() first.
    RenderedPDF(ValidationResult& result, const PDFOptions& options) {
        std::string name = (std::filesystem::temp_directory_path() / "valmoro-pdf-XXXXXX.pdf").string();
        int fd = ::mkstemps(name.data(), 4);
        if (fd >= 0) ::close(fd);
        path_ = name;
        std::ostringstream out;
        error_ = pdf::writePDFAt(result, options, out, fixedInstant());
        bytes_ = out.str();
        std::ofstream(path_, std::ios::binary) << bytes_;
    }
    // Deletes the file when the object goes, so path() is usable only during the object's
    // lifetime.
    ~RenderedPDF() { std::filesystem::remove(path_); }

    const std::optional<std::string>& error() const { return error_; }
    const std::string& bytes() const { return bytes_; }
    std::string path() const { return path_.string(); }
    // Each tool call wraps the path in single quotes and merges stderr into the result, so a tool
    // failure shows up as text that a test can print.
    std::string info() const { return runTool("pdfinfo '" + path() + "' 2>&1"); }
    std::string fonts() const { return runTool("pdffonts '" + path() + "' 2>&1"); }
    std::string images() const { return runTool("pdfimages -list '" + path() + "' 2>&1"); }
    std::string text() const { return runTool("pdftotext -enc UTF-8 '" + path() + "' - 2>&1"); }
    std::string layoutText() const { return runTool("pdftotext -layout -enc UTF-8 '" + path() + "' - 2>&1"); }
    std::string pageText(int page) const {
        std::string p = std::to_string(page);
        return runTool("pdftotext -enc UTF-8 -f " + p + " -l " + p + " '" + path() + "' - 2>&1");
    }
    // Reads the number after "Pages:" in pdfinfo's output; std::stoi skips the padding spaces
    // before it. Returns -1 when the label is absent.
    int pages() const {
        std::string i = info();
        auto pos = i.find("Pages:");
        return pos == std::string::npos ? -1 : std::stoi(i.substr(pos + 6));
    }

private:
    std::filesystem::path path_;
    std::optional<std::string> error_;
    std::string bytes_;
};

}  // namespace valmoro::report::pdftest
