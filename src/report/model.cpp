// Operations of the result model: creating run and file results, adding file
// results to a run, collecting the source lines around findings and the risk
// score of a file.
#include "report/model.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "report/file_store.hpp"

namespace valmoro::report {

namespace {

constexpr std::string_view kReportSchemaVersion = "1.1";

// RFC 3339 in UTC with whole seconds, e.g. 2026-01-25T10:11:12Z.
std::string utcTimestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr) return "";
    std::array<char, 32> buf{};
    const std::size_t n = std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buf.data(), n);
}

std::string toLowerHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return hex;
}

}  // namespace

ValidationResult NewValidationResult(std::string_view version, std::string_view rulesetID,
                                     std::string_view rulesetSHA256, bool hashExecutable) {
    ValidationResult result;
    result.ValidatorVersion = std::string(version);
    result.ValidationTimestamp = utcTimestampNow();
    result.ReportSchemaVersion = std::string(kReportSchemaVersion);
    if (hashExecutable) result.SidecarSHA256 = ComputeSidecarSHA256();
    result.RulesetID = std::string(rulesetID);
    result.RulesetSHA256 = std::string(rulesetSHA256);
    result.ExperimentalMathEnabled = false;
    result.StructuralPass = true;
    result.SubstantivePass = false;
    return result;
}

namespace {

std::string hashRunningExecutable() {
    // The kernel resolves this link to the running image even when the file
    // has since been renamed; any failure only blanks the hash.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen("/proc/self/exe", "rb"), &std::fclose);
    if (!file) return "";
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return "";
    std::array<unsigned char, 64 * 1024> buf{};
    for (;;) {
        const std::size_t got = std::fread(buf.data(), 1, buf.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), got) != 1) return "";
        if (got < buf.size()) {
            if (std::ferror(file.get())) return "";
            break;
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return "";
    return toLowerHex(digest.data(), size);
}

}  // namespace

std::string ComputeSidecarSHA256() {
    // The running image does not change while it runs: it is read once per
    // process (several megabytes), whichever thread asks first.
    static const std::string hash = hashRunningExecutable();
    return hash;
}

FileResult NewXSDPassResult(std::string_view filename) {
    FileResult file;
    file.Filename = std::string(filename);
    file.Status = "PASS";
    file.StructuralPass = true;
    file.SubstantivePass = false;
    return file;
}

Note SchemaErrorsNotShownNote(int64_t count) {
    const std::string n = std::to_string(count);
    return {"Nie pokazano dalszych błędów schematu: " + n +
                " (osiągnięto limit zgłaszanych błędów). Popraw pokazane błędy i uruchom walidację ponownie.",
            "Further schema errors not shown: " + n +
                " (the limit of reported errors was reached). Fix the errors shown and run the validation again."};
}

std::optional<Note> RulesNotEvaluatedNote(std::string_view reason) {
    if (reason.empty()) return std::nullopt;
    const std::string pl = "Reguły biznesowe nie zostały sprawdzone: ";
    const std::string en = "Business rules were not evaluated: ";
    if (reason == kRulesNotEvaluatedNotRead) {
        return Note{pl + "pliku nie udało się odczytać.", en + "the file could not be read."};
    }
    if (reason == kRulesNotEvaluatedNotWellFormed) {
        return Note{pl + "plik nie jest poprawnie zbudowanym dokumentem XML 1.0, więc jego treści nie da się "
                         "odczytać w całości. Popraw błąd składni i uruchom walidację ponownie.",
                    en + "the file is not a well-formed XML 1.0 document, so its content cannot be read in full. "
                         "Fix the syntax error and run the validation again."};
    }
    if (reason == kRulesNotEvaluatedDocumentType) {
        return Note{pl + "plik zawiera deklarację typu dokumentu (DTD), której valmoro nie odczytuje, więc reguły "
                         "nie zobaczyłyby treści, którą wnoszą jej encje i wartości domyślne.",
                    en + "the file contains a document type declaration (DTD), which valmoro does not read, so the "
                         "rules would not see the content its entities and default values bring in."};
    }
    if (reason == kRulesNotEvaluatedNotReadToEnd) {
        return Note{pl + "treści pliku nie udało się odczytać do końca, więc reguły oceniłyby tylko jej część.",
                    en + "the file's content could not be read to its end, so the rules would judge only part "
                         "of it."};
    }
    if (reason == kRulesNotEvaluatedNotFA3) {
        return Note{pl + "element główny pliku nie jest elementem Faktura struktury FA(3), więc plik nie jest "
                         "fakturą FA(3).",
                    en + "the file's root element is not the FA(3) Faktura, so the file is no FA(3) invoice."};
    }
    // A reason from another version's report, shown as it is.
    return Note{pl + std::string(reason), en + std::string(reason)};
}

FileResult NewStructuralFailResult(std::string_view filename, std::vector<ValidationError> errors) {
    FileResult file;
    file.Filename = std::string(filename);
    file.Status = "FAIL";
    file.StructuralPass = false;
    file.SubstantivePass = false;
    file.Errors = std::move(errors);
    return file;
}

void ShareRuleTexts(TriggeredRule& rule, TextPool& pool) {
    pool.ShareAll([&rule](auto share) {
        for (SharedText* text : {&rule.SourceRef, &rule.QuoteHash, &rule.SourceURL, &rule.ProblemPL, &rule.ProblemEN,
                                 &rule.FixPL, &rule.FixEN, &rule.QuotePL, &rule.QuoteEN, &rule.EvidenceValue,
                                 &rule.CorrectionHint, &rule.SourcePassagePL, &rule.SourcePassageEN,
                                 &rule.PassageHash}) {
            share(*text);
        }
        for (LegalBasisStep& step : rule.LegalBasis) {
            for (SharedText* text :
                 {&step.TitlePL, &step.TitleEN, &step.ExcerptPL, &step.ExcerptEN, &step.Source, &step.SourceEN}) {
                share(*text);
            }
        }
    });
}

void ValidationResult::AddFileResult(FileResult file) {
    FileResult& stored = Results.emplace_back(std::move(file));
    if (stored.FilePath.empty()) stored.FilePath = stored.Path;

    Summary.TotalFiles += 1;
    if (stored.Status == "PASS") {
        Summary.Pass += 1;
    } else {
        Summary.Fail += 1;
    }
    Summary.HintCount += static_cast<int64_t>(stored.Hints.size());
    Summary.XSDErrorCount += static_cast<int64_t>(stored.Errors.size());
}

std::size_t ValidationResult::FileCount() const { return (Store ? Store->Count() : 0) + Results.size(); }

SourceContextMap BuildSourceContext(std::string_view content, const std::vector<int64_t>& lines) {
    SourceContextMap context;
    if (content.empty() || lines.empty()) return context;

    // Lines end at line feeds and at carriage returns not followed by one (the
    // line ends of old Mac files): the carriage return of a pair stays with its
    // line, and a trailing line end opens one last, empty line. The starts are
    // looked for up to that of the line after the last one shown: n is then the
    // count of lines of the content, or a count it has at least, past every line
    // shown. (No content has more lines than bytes and one.)
    const int64_t lastLine = std::min(*std::max_element(lines.begin(), lines.end()),
                                      static_cast<int64_t>(content.size()) + 1);
    const std::size_t wanted = lastLine < 1 ? 1 : static_cast<std::size_t>(lastLine) + 3;
    std::vector<std::size_t> starts;
    starts.reserve(std::min(content.size() / 32 + 1, wanted));  // room for an indented document's lines, made once
    starts.push_back(0);
    if (content.find('\r') == std::string_view::npos) {
        for (std::size_t i = content.find('\n'); i != std::string_view::npos && starts.size() < wanted;
             i = content.find('\n', i + 1)) {
            starts.push_back(i + 1);
        }
    } else {
        // Line feed by line feed, and between two of them any carriage return
        // that no line feed follows; each search stays within its line.
        const auto findCR = [&](std::size_t from, std::size_t to) {
            const void* cr = std::memchr(content.data() + from, '\r', to - from);
            return cr == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(cr) - content.data());
        };
        for (std::size_t from = 0; starts.size() < wanted;) {
            const std::size_t lf = content.find('\n', from);
            const std::size_t lineEnd = lf == std::string_view::npos ? content.size() : lf;
            for (std::size_t cr = findCR(from, lineEnd); cr < lineEnd && starts.size() < wanted;
                 cr = findCR(cr + 1, lineEnd)) {
                if (cr + 1 != lf) starts.push_back(cr + 1);
            }
            if (lf == std::string_view::npos || starts.size() >= wanted) break;
            starts.push_back(lf + 1);
            from = lf + 1;
        }
    }
    const auto n = static_cast<int64_t>(starts.size());
    const auto lineText = [&](int64_t number) {
        const std::size_t begin = starts[static_cast<std::size_t>(number - 1)];
        const std::size_t end =
            number < n ? starts[static_cast<std::size_t>(number)] - 1 : content.size();
        return std::string(content.substr(begin, end - begin));
    };

    for (const int64_t line : lines) {
        if (line < 1 || line > n || context.count(line) != 0) continue;
        std::vector<std::string> around;
        const int64_t last = std::min(n, line + 2);
        for (int64_t k = std::max<int64_t>(1, line - 2); k <= last; ++k) around.push_back(lineText(k));
        context.emplace(line, std::move(around));
    }
    return context;
}

void FileResult::AddSourceContext(std::string_view content, const std::vector<int64_t>& lines) {
    SourceContextMap added = BuildSourceContext(content, lines);
    // insert() leaves an existing entry untouched: the first context recorded
    // for a line wins.
    for (auto& entry : added) SourceContext.insert(std::move(entry));
}

void FileCounts::AddRule(const TriggeredRule& rule) {
    if (rule.Result != "FAIL") return;
    if (rule.Severity.empty() || rule.Severity == "error") {
        ++failedErrors;
    } else if (rule.Severity == "warning") {
        ++failedWarnings;
    } else {
        ++failedOther;
    }
}

void FileCounts::Add(const FileCounts& more) {
    errors += more.errors;
    hints += more.hints;
    failedErrors += more.failedErrors;
    failedWarnings += more.failedWarnings;
    failedOther += more.failedOther;
}

int64_t RiskScoreOf(const FileCounts& counts) {
    constexpr int64_t kCap = 100;
    const int64_t score = 20 * (counts.failedErrors + counts.failedOther) + 5 * counts.failedWarnings +
                          20 * std::min<int64_t>(counts.errors, 5);
    return std::min(score, kCap);
}

FileCounts FileResult::Counts() const {
    FileCounts counts;
    counts.errors = static_cast<int64_t>(Errors.size());
    counts.hints = static_cast<int64_t>(Hints.size());
    for (const TriggeredRule& rule : TriggeredRules) counts.AddRule(rule);
    return counts;
}

int64_t FileResult::ComputeRiskScore() const { return RiskScoreOf(Counts()); }

}  // namespace valmoro::report
