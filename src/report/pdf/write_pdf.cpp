// The PDF report: orders the files, lays the report out once without drawing
// to learn the page of every file section (for the index) and the page count
// (for the footers), then draws it page by page onto the output. Also the user logo: its check and its single bounded read.
#include "report/pdf/write_pdf.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "report/csv.hpp"
#include "report/file_store.hpp"
#include "report/pdf/image.hpp"
#include "report/pdf/layout.hpp"

namespace valmoro::report {

namespace {

constexpr long long maxLogoBytes = 2097152;

// Extension of the last path element ("/" and "\" both separate), lower-cased.
std::string logoExtension(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return "";
    std::string ext(base.substr(dot));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

std::optional<pdf::ImageType> logoType(std::string_view path) {
    std::string ext = logoExtension(path);
    if (ext == ".png") return pdf::ImageType::PNG;
    if (ext == ".jpg" || ext == ".jpeg") return pdf::ImageType::JPEG;
    return std::nullopt;
}

struct LogoRead {
    std::optional<pdf::Logo> logo;
    std::string error;  // makes the report fail
};

// Reads the logo once for every layout pass. Only a regular file is read
// (a FIFO or device could block or never end), and never more than the size
// limit plus one byte, whatever the file claimed when it was checked.
LogoRead readLogo(const std::string& path) {
    LogoRead read;
    auto type = logoType(path);
    if (!type) return read;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return read;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return read;
    }
    if (st.st_size > maxLogoBytes) {
        ::close(fd);
        read.error = "logo file too large (max 2MB, got " + pdf::decimal(st.st_size) + " bytes)";
        return read;
    }
    std::string bytes(static_cast<size_t>(maxLogoBytes + 1), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return read;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got > static_cast<size_t>(maxLogoBytes)) {
        read.error = "logo file too large (max 2MB, got more than " + pdf::decimal(maxLogoBytes) + " bytes)";
        return read;
    }
    if (got == 0) return read;
    bytes.resize(got);
    read.logo = pdf::Logo{std::move(bytes), *type};
    return read;
}

std::string formatStamp(const std::tm& t, bool withTime) {
    char buf[64];
    if (withTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d UTC", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    }
    return buf;
}

}  // namespace

Error ValidateLogoFile(const std::string& path) {
    if (!logoType(path)) return "logo must be PNG or JPG (got " + logoExtension(path) + ")";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "logo file not found: " + path;
    // Only a regular file can be read safely: a FIFO would block the run and
    // a device could be endless.
    if (!S_ISREG(st.st_mode)) return "logo file is not a regular file: " + path;
    if (st.st_size > maxLogoBytes) {
        return "logo file too large (max 2MB, got " + pdf::decimal(st.st_size) + " bytes)";
    }
    if (st.st_size == 0) return "logo file is empty: " + path;
    // Decoded once here, so that a damaged logo is refused before a long run
    // rather than failing the report at its end.
    LogoRead read = readLogo(path);
    if (!read.error.empty()) return read.error;
    if (!read.logo) return "logo file cannot be read: " + path;
    std::string reason;
    const pdf::Image image = pdf::Image::decode(read.logo->bytes, read.logo->type, reason);
    if (image.surface() == nullptr) return "logo file is not a usable image (" + reason + "): " + path;
    return std::nullopt;
}

Error WritePDF(ValidationResult& result, const PDFOptions& options, std::ostream& out) {
    return pdf::writePDFAt(result, options, out, std::chrono::system_clock::now());
}

namespace pdf {

void renderReport(Document& doc, const ReportContext& ctx, const std::vector<FileResult*>& files, bool withIndex,
                  const std::map<int, int>& indexPages, std::map<int, int>* filePages) {
    renderHeader(doc, ctx);
    renderSummary(doc, ctx);
    if (withIndex) renderFileIndex(doc, ctx, files, indexPages);
    int number = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (shouldSkipFile(ctx.options, *files[i])) continue;
        int page = 0;
        renderFileSection(doc, *files[i], ctx.options, i == 0, &page);
        if (filePages != nullptr) (*filePages)[++number] = page;
    }
    if (!ctx.options.Notes.empty()) {
        doc.ln(4);
        renderNotes(doc, ctx.options);
    }
}

Error writePDFAt(ValidationResult& result, const PDFOptions& options, std::ostream& out,
                 std::chrono::system_clock::time_point now) {
    // The layout walks the files twice and looks back at them: the whole run at hand.
    if (auto error = LoadAllFiles(result)) return error;
    // One instant for the header date, every footer and the layout pass.
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{}, utc{};
    localtime_r(&seconds, &local);
    gmtime_r(&seconds, &utc);

    LogoRead logo = options.LogoPath.empty() ? LogoRead{} : readLogo(options.LogoPath);
    if (!logo.error.empty()) return "pdf generation error: " + logo.error;
    const ReportContext ctx{result, options, logo.logo, formatStamp(local, false), formatStamp(utc, true)};

    std::vector<FileResult*> files = orderedFiles(result.Results);
    const bool withIndex = files.size() > 1 && options.showFileIndex();

    // The layout pass learns the page of every file section (for the index)
    // and the total page count (for the footers); a failure it meets is
    // reported before a byte is written.
    std::map<int, int> pages;
    int totalPages = 0;
    {
        std::unique_ptr<Document> layout = newReportDocument(ctx);
        renderReport(*layout, ctx, files, withIndex, {}, &pages);
        if (!layout->ok()) return "pdf generation error: " + layout->error();
        totalPages = layout->totalPages();
    }

    std::unique_ptr<Document> doc = newReportDocument(ctx, &out, totalPages);
    renderReport(*doc, ctx, files, withIndex, pages);
    Error written = doc->finish();
    if (written) return written;
    if (!doc->ok()) return "pdf generation error: " + doc->error();
    return std::nullopt;
}

}  // namespace pdf

}  // namespace valmoro::report
