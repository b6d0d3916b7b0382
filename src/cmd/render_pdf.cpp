// render-pdf: turns a JSON report saved by `validate --format json` into the
// PDF report, validating nothing. The PDF goes into a temporary file that
// replaces the output file only once it is complete, so a failed rendering
// never leaves an empty or half-written file, and --input and --output may name
// the same file (the input is decoded whole first). The input is mapped rather
// than copied, and the part already decoded is handed back as decoding goes, so
// a large report is never held whole as text next to its decoded form.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/atomic_write.hpp"
#include "cmd/commands.hpp"
#include "cmd/help.hpp"
#include "cmd/os_error.hpp"
#include "cmd/out_of_memory.hpp"
#include "report/json_reader.hpp"
#include "report/pdf/write_pdf.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

struct RenderRequest {
    std::string input;
    std::string output;
    report::PDFOptions options;
};

// The argument scan is lenient on purpose (a graphical front end calls it):
// unknown words are ignored, and a value option without its value is dropped.
// Returns false when help was asked for.
bool scanArguments(const std::vector<std::string>& args, RenderRequest& req) {
    report::PDFOptions& o = req.options;
    const std::pair<std::string_view, std::string*> values[] = {
        {"--input", &req.input},          {"--output", &req.output},         {"--pdf-company", &o.CompanyName},
        {"--pdf-title", &o.ReportTitle},  {"--pdf-prepared-by", &o.PreparedBy}, {"--pdf-notes", &o.Notes},
        {"--pdf-language", &o.Language},  {"--pdf-logo", &o.LogoPath},
    };
    const std::pair<std::string_view, std::optional<bool>*> flags[] = {
        {"--pdf-hide-pass", &o.ShowPassFiles},
        {"--pdf-no-branding", &o.ShowBranding},
        {"--pdf-no-footer-meta", &o.ShowFooterMeta},
        {"--pdf-no-footer-date", &o.ShowFooterDate},
        {"--pdf-hide-warnings", &o.ShowWarnings},
        {"--pdf-hide-evidence", &o.ShowEvidence},
        {"--pdf-hide-source", &o.ShowSourcePreview},
        {"--pdf-hide-quotes", &o.ShowQuotes},
        {"--pdf-hide-legal-basis", &o.ShowLegalBasis},
        {"--pdf-hide-file-index", &o.ShowFileIndex},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") return false;
        bool matched = false;
        for (const auto& [name, target] : values) {
            if (arg != name) continue;
            matched = true;
            if (i + 1 < args.size()) *target = args[++i];
        }
        for (const auto& [name, target] : flags) {
            if (arg == name) *target = false, matched = true;
        }
        if (!matched && arg == "--pdf-page-break-per-file") o.PageBreakPerFile = true;
    }
    return true;
}

// The largest report read: far above any real one (a report of 20,000 files
// is about 360 MB), and low enough that a wrong path, such as a disk image or
// /dev/zero, is refused instead of exhausting memory.
constexpr long long kMaxInputBytes = 1LL << 30;

// Reads what is left of `fd` into `data`, never more than the limit plus one
// byte, whatever the file claimed when it was opened.
std::optional<std::string> readRest(int fd, const std::string& path, std::string& data) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return osError("read", path, errno);
        if (n == 0) return std::nullopt;
        data.append(buf, static_cast<size_t>(n));
        if (data.size() > static_cast<size_t>(kMaxInputBytes)) {
            return textutil::EscapeName(path) + " is larger than the limit of 1 GiB for a report";
        }
    }
}

// The report's text: a read-only mapping of the file, or, for a file that
// claims no size (such as one the kernel makes up), its bytes read whole.
class InputText {
public:
    InputText() = default;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText() { release(); }

    // Only a regular file up to the limit is taken.
    std::optional<std::string> open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return osError("open", path, errno);
        std::optional<std::string> err = take(fd, path);
        ::close(fd);
        return err;
    }

    std::string_view text() const { return map_ != nullptr ? std::string_view(map_, size_) : std::string_view(copy_); }

    // The first `consumed` bytes are not looked at again: their pages go back.
    void consumed(size_t consumed) {
        if (map_ == nullptr) return;
        static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t end = consumed / page * page;
        if (end <= released_) return;
        ::madvise(map_ + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }

    void release() {
        if (map_ != nullptr) ::munmap(map_, size_);
        map_ = nullptr;
        size_ = released_ = 0;
        std::string().swap(copy_);
    }

private:
    std::optional<std::string> take(int fd, const std::string& path) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return osError("stat", path, errno);
        if (!S_ISREG(st.st_mode)) return textutil::EscapeName(path) + " is not a regular file";
        if (st.st_size > kMaxInputBytes) {
            return textutil::EscapeName(path) + " is larger than the limit of 1 GiB for a report";
        }
        if (st.st_size == 0) return readRest(fd, path, copy_);
        void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            if (errno == ENOMEM) EndOutOfMemory();  // no address space left for the report
            return osError("read", path, errno);
        }
        map_ = static_cast<char*>(map);
        size_ = static_cast<size_t>(st.st_size);
        ::madvise(map_, size_, MADV_SEQUENTIAL);
        return std::nullopt;
    }

    char* map_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
    std::string copy_;
};

}  // namespace

int RunRenderPDF(const std::vector<std::string>& args) {
    RenderRequest req;
    if (!scanArguments(args, req)) {
        PrintRenderPDFHelp();
        return 0;
    }
    const std::string& lang = req.options.Language;
    if (!lang.empty() && lang != "both" && lang != "pl" && lang != "en") {
        std::fprintf(stderr, "Error: invalid --pdf-language %s (valid: both, pl, en)\n", textutil::Quote(lang).c_str());
        return 10;
    }
    if (req.input.empty() || req.output.empty()) {
        std::fputs("Usage: valmoro render-pdf --input <json> --output <pdf> [options]\n", stderr);
        return 10;
    }
    if (!req.options.LogoPath.empty()) {
        if (auto err = report::ValidateLogoFile(req.options.LogoPath)) {
            std::fprintf(stderr, "Błąd / Error: %s\n", textutil::EscapeControls(*err).c_str());
            return 10;
        }
    }
    SetActivity("reading the JSON report");
    InputText input;
    if (auto err = input.open(req.input)) {
        std::fprintf(stderr, "Błąd / Error: cannot read input: %s\n", textutil::EscapeControls(*err).c_str());
        return 12;
    }
    report::ValidationResult result;
    if (auto err = report::DecodeSavedReport(input.text(), result, [&](size_t n) { input.consumed(n); })) {
        std::fprintf(stderr, "Błąd / Error: cannot parse JSON: %s\n", textutil::EscapeControls(*err).c_str());
        return 10;
    }
    input.release();  // the report's text is not needed while the PDF is laid out
    SetActivity("drawing the PDF report");
    // The PDF is created read-write for everyone the umask lets through, like
    // any file the user's own tools create (a report of validate is 0644).
    const StreamedWrite written = writeOutputAtomicStreamed(
        req.output, [&](std::ostream& out) { return report::WritePDF(result, req.options, out); }, 0666);
    if (written.renderError) {
        if (SaysOutOfMemory(*written.renderError)) EndOutOfMemory();
        std::fprintf(stderr, "Błąd / Error: PDF generation failed: %s\n",
                     textutil::EscapeControls(*written.renderError).c_str());
        return 1;
    }
    if (written.writeError) {
        std::fprintf(stderr, "Błąd / Error: cannot create output file: %s\n",
                     textutil::EscapeControls(*written.writeError).c_str());
        return 12;
    }
    return 0;
}

}  // namespace valmoro::cmd
