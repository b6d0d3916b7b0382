// Text and summary reports. Every line is built whole and written at once; the
// first failed write ends the report with that error, what came before stays.
#include "report/text_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "report/file_store.hpp"
#include "report/order.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report {

namespace {

// ANSI codes, or all empty when colours are off.
struct Palette {
    // Each field views a string literal, or is empty when colours are off; an empty view adds
    // nothing to a line, so the writers insert these codes unconditionally.
    std::string_view bold, reset, red, green, yellow, cyan;

    static Palette make(bool color) {
        // A default-constructed palette has all six views empty, so with colours off no escape
        // sequence reaches the output at all.
        if (!color) return {};
        return {"\x1b[1m", "\x1b[0m", "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[36m"};
    }
    // `code` when colours are on and `condition` holds.
    static std::string_view when(std::string_view code, bool condition) { return condition ? code : ""; }
};

// 56 x U+2500 BOX DRAWINGS LIGHT HORIZONTAL.
std::string separatorLine() {
    std::string line;
    // One horizontal box character per step; the whole line is built once per report by
    // writeTextReport and reused.
    for (int i = 0; i < 56; ++i) line.append("\u2500");
    line.push_back('\n');
    return line;
}

// Texts of the result come from invoices, their file names and the file
// system, and may hold anything: what a console would act on is shown escaped.
std::string printable(std::string_view text) { return textutil::EscapeControls(text); }

// One output line under construction.
class Line {
public:
    Line& operator<<(std::string_view text) {
        text_.append(text);
        return *this;
    }
    // A 64-bit value needs at most 20 characters including its sign, so the 24-byte buffer always
    // fits and the conversion's error code is not checked.
    Line& operator<<(int64_t number) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, number);
        text_.append(buf, res.ptr);
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Keeps the first write failure. After it, every later write is skipped and returns false, so the
// writers can chain their writes and stop at the first false.
class Output {
public:
    explicit Output(std::ostream& out) : out_(out) {}

    // Writes the text unless an earlier write failed; false once anything failed.
    bool write(std::string_view text) {
        if (failed_) return false;
        // errno is cleared first, so that fail() can tell a system error set by this write from a
        // stream that failed without setting one.
        errno = 0;
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out_) fail();
        return !failed_;
    }
    bool write(const Line& line) { return write(line.text()); }

    // Pushes buffered text out so that a failure shows now, not after return.
    Error finish() {
        // Flushes only while nothing has failed. The error stays nullopt on success, and otherwise
        // holds the first failure's message.
        if (!failed_) {
            errno = 0;
            out_.flush();
            if (!out_) fail();
        }
        return error_;
    }

private:
    void fail() {
        failed_ = true;
        // errno is read before anything else can change it; with no errno set, the message says
        // only that the output stream failed.
        const int err = errno;
        error_ = std::string("write report: ") + (err != 0 ? std::strerror(err) : "output stream failed");
    }

    std::ostream& out_;
    bool failed_ = false;
    Error error_;
};

// The header's and the summary's rule count: the coverage's when it has one.
int64_t ruleCount(const ValidationResult& result) {
    // A coverage that evaluated zero rules falls back to the result's own count: for example, a
    // coverage count of 0 with RulesEvaluatedCount 312 gives 312.
    if (result.Coverage && result.Coverage->RulesEvaluated > 0) return result.Coverage->RulesEvaluated;
    return result.RulesEvaluatedCount;
}

struct ViolationCounts {
    int64_t errors = 0;
    int64_t warnings = 0;
};

// Only FAIL results are counted, and any severity other than "warning" (an empty one included)
// counts as an error. Two failing errors, one failing warning and one PASS give {2, 1}.
ViolationCounts countFileViolations(const FileResult& file) {
    ViolationCounts counts;
    for (const TriggeredRule& rule : file.TriggeredRules) {
        if (rule.Result != "FAIL") continue;
        if (rule.Severity == "warning") {
            ++counts.warnings;
        } else {
            ++counts.errors;
        }
    }
    return counts;
}

std::string_view riskColor(const Palette& c, int64_t score) {
    // A score of 70 or more is red, 20 to 69 is yellow and anything lower is green; for example,
    // 45 is yellow.
    if (score >= 70) return c.red;
    if (score >= 20) return c.yellow;
    return c.green;
}

// The Polish schema message says nothing beyond "invalid"; the validator's own
// message is more useful then.
constexpr std::string_view kGenericSchemaMessage = "Dokument nie jest zgodny ze schematem FA(3)";

// Fifteen spaces put the English text under the Polish one after "Problem: ".
constexpr std::string_view kEnglishIndent = "               ";
// Sixteen under the Polish one after "    Suggestion: ".
constexpr std::string_view kSuggestionIndent = "                ";

// Lists the failing rules only, each with an optional line for every non-empty text. Returns false
// at the first failed write, so the caller writes nothing more.
bool writeRules(Output& out, const Palette& c, const FileResult& file) {
    for (const TriggeredRule& rule : file.TriggeredRules) {
        if (rule.Result != "FAIL") continue;
        const bool warning = rule.Severity == "warning";
        Line head;
        // The tag is coloured by severity and reset before the rule ID, so the ID and the
        // classification tag print uncoloured.
        head << "    " << (warning ? c.yellow : c.red) << (warning ? "[WARN]" : "[FAIL]") << c.reset << " "
             << printable(rule.RuleID);
        if (!rule.ClassificationTag.empty()) head << " [" << printable(rule.ClassificationTag) << "]";
        if (!out.write(head << "\n")) return false;
        if (!rule.ProblemPL.empty() && !out.write(Line() << "      " << c.cyan << "Problem" << c.reset << ": "
                                                         << printable(rule.ProblemPL) << "\n")) {
            return false;
        }
        // "      Problem: " and "      Fix:     " are both 15 columns wide (colour codes take
        // none), so the English text lines up under the Polish one.
        if (!rule.ProblemEN.empty() && !out.write(Line() << kEnglishIndent << printable(rule.ProblemEN) << "\n")) {
            return false;
        }
        if (!rule.FixPL.empty() &&
            !out.write(Line() << "      " << c.cyan << "Fix" << c.reset << ":     " << printable(rule.FixPL) << "\n")) {
            return false;
        }
        if (!rule.FixEN.empty() && !out.write(Line() << kEnglishIndent << printable(rule.FixEN) << "\n")) return false;
        if (!rule.EvidenceValue.empty() &&
            !out.write(Line() << "      Evidence: " << printable(rule.EvidenceValue) << "\n")) {
            return false;
        }
        if (!rule.EvidencePath.empty() &&
            !out.write(Line() << "      Path:     " << printable(rule.EvidencePath) << "\n")) {
            return false;
        }
        if (!rule.SourceRef.empty() && !out.write(Line() << "      Source:   " << printable(rule.SourceRef) << "\n")) {
            return false;
        }
    }
    return true;
}

bool writeErrors(Output& out, const Palette& c, const FileResult& file) {
    for (const ValidationError& error : file.Errors) {
        // The Polish message counts as generic when it is empty or equals the fixed schema text.
        // Only then, and only if a raw validator message exists, is the raw message shown instead.
        const bool generic = error.MessagePL.empty() || error.MessagePL == kGenericSchemaMessage;
        const std::string& message = generic && !error.RawLibxml2Msg.empty() ? error.RawLibxml2Msg : error.MessagePL;
        Line head;
        head << "  " << c.red << "Error " << printable(error.Code);
        // The position is shown only for a positive line number; the column is then printed as it
        // is, even when it is zero.
        if (error.Line > 0) head << " (line " << error.Line << ", col " << error.Column << ")";
        head << c.reset << ": " << printable(message) << "\n";
        if (!out.write(head)) return false;
        // The English message is skipped when it equals the text just shown, so no line is printed
        // twice.
        if (!error.MessageEN.empty() && error.MessageEN != message &&
            !out.write(Line() << "    " << printable(error.MessageEN) << "\n")) {
            return false;
        }
        // In both languages, as the message above it: the English text under
        // the Polish one (or alone when there is no Polish one).
        const std::string& suggestion = error.SuggestionPL.empty() ? error.SuggestionEN : error.SuggestionPL;
        // The suggestion prefers Polish and falls back to English. The check below then prints the
        // English text only when it differs, so an English-only suggestion appears once.
        if (!suggestion.empty() && !out.write(Line() << "    " << c.cyan << "Suggestion" << c.reset << ": "
                                                     << printable(suggestion) << "\n")) {
            return false;
        }
        if (!error.SuggestionEN.empty() && error.SuggestionEN != suggestion &&
            !out.write(Line() << kSuggestionIndent << printable(error.SuggestionEN) << "\n")) {
            return false;
        }
        if (!error.Value.empty() && !out.write(Line() << "    Value: " << printable(error.Value) << "\n")) return false;
        if (!error.XPath.empty() && !out.write(Line() << "    XPath: " << printable(error.XPath) << "\n")) return false;
    }
    // Schema errors left out of the list are counted in one bilingual note, the Polish line in
    // red.
    if (file.SchemaErrorsNotShown > 0) {
        const Note note = SchemaErrorsNotShownNote(file.SchemaErrorsNotShown);
        if (!out.write(Line() << "  " << c.red << note.PL << c.reset << "\n" << "    " << note.EN << "\n")) return false;
    }
    return true;
}

bool writeHints(Output& out, const Palette& c, const FileResult& file) {
    if (file.Hints.empty()) return true;
    if (!out.write("  Hints:\n")) return false;
    for (const ValidationHint& hint : file.Hints) {
        // An empty severity reads as "INFO" and any other is upper-cased; for example, "warning"
        // is shown as "[WARNING]".
        const std::string severity = textutil::ToUpper(hint.Severity.empty() ? "info" : hint.Severity);
        if (!out.write(Line() << "    - " << c.cyan << "[" << printable(severity) << "]" << c.reset << " "
                              << printable(hint.Code) << ": " << printable(hint.MessagePL) << "\n")) {
            return false;
        }
        if (!hint.MessageEN.empty() && !out.write(Line() << "      " << printable(hint.MessageEN) << "\n")) return false;
        // Hints carry only a Polish suggestion line, labelled in Polish; an English suggestion is
        // not printed.
        if (!hint.SuggestionPL.empty() && !out.write(Line() << "      " << c.cyan << "Sugestia" << c.reset << ": "
                                                            << printable(hint.SuggestionPL) << "\n")) {
            return false;
        }
    }
    return true;
}

bool writeFile(Output& out, const Palette& c, const FileResult& file) {
    // The full path is preferred over the bare file name. The name is escaped with EscapeName, not
    // printable.
    const std::string& name = file.FilePath.empty() ? file.Filename : file.FilePath;
    // Any status other than exactly "PASS" is shown with the cross and FAIL.
    const bool pass = file.Status == "PASS";
    if (!out.write(Line() << (pass ? c.green : c.red) << (pass ? "\u2713 " : "\u2717 ") << textutil::EscapeName(name)
                          << (pass ? " \u2014 PASS" : " \u2014 FAIL") << c.reset << "\n")) {
        return false;
    }

    Line xsd;
    xsd << "  XSD: " << (file.StructuralPass ? c.green : c.red) << (file.StructuralPass ? "pass" : "fail") << c.reset;
    // The rule tally appears only when the file had rules evaluated. Each count is coloured only
    // when it is non-zero, though the reset code is written either way.
    if (file.RulesEvaluatedCount > 0) {
        const ViolationCounts counts = countFileViolations(file);
        xsd << " | Rules: " << file.RulesEvaluatedCount << " evaluated, " << Palette::when(c.red, counts.errors > 0)
            << counts.errors << " error(s)" << c.reset << ", " << Palette::when(c.yellow, counts.warnings > 0)
            << counts.warnings << " warning(s)" << c.reset;
    }
    if (!out.write(xsd << "\n")) return false;

    // A risk score of zero is omitted from the report.
    if (file.RiskScore > 0 && !out.write(Line() << "  Risk: " << riskColor(c, file.RiskScore) << file.RiskScore
                                                << "/100" << c.reset << "\n")) {
        return false;
    }
    if (!file.BlockerReason.empty() && !out.write(Line() << "  Blocker: " << printable(file.BlockerReason) << "\n")) {
        return false;
    }
    // The line is written only when RulesNotEvaluatedNote returns a note: its Polish text in
    // yellow, then its English text indented below.
    if (const std::optional<Note> note = RulesNotEvaluatedNote(file.RulesNotEvaluated);
        note && !out.write(Line() << "  " << c.yellow << printable(note->PL) << c.reset << "\n"
                                  << "    " << printable(note->EN) << "\n")) {
        return false;
    }
    // Rules, then schema errors, then hints, then a blank line. The && chain stops at the first
    // failed write.
    return writeRules(out, c, file) && writeErrors(out, c, file) && writeHints(out, c, file) && out.write("\n");
}

// The mark of a run stopped by a signal: the report covers only part of the input.
std::string interruptedNotice(const ValidationResult& result) {
    // The same count appears in both the Polish and the English half of the notice.
    const std::string count = std::to_string(result.FilesNotValidated);
    return "PRZERWANO: nie sprawdzono plików: " + count + " / INTERRUPTED: files not validated: " + count;
}

// The report; its error is one of reading kept files back (the output's own
// errors are the Output's).
Error writeTextReport(Output& out, const Palette& c, const ValidationResult& result) {
    const std::string separator = separatorLine();
    Line header;
    header << c.bold << "valmoro v" << printable(result.ValidatorVersion);
    if (!result.PresetName.empty()) header << " | Preset: " << printable(result.PresetName);
    header << " | " << ruleCount(result) << " rules" << c.reset << "\n";
    // nullopt here only means "no read error". The write failure is held by the Output, and
    // WriteText reports it after finish().
    if (!out.write(header) || !out.write(separator)) return std::nullopt;
    if (!result.BlockerReason.empty() && !out.write(Line() << "Blocker: " << printable(result.BlockerReason) << "\n")) {
        return std::nullopt;
    }
    if (result.Interrupted && !out.write(Line() << c.red << interruptedNotice(result) << c.reset << "\n")) return std::nullopt;
    if (!out.write("\n")) return std::nullopt;

    // `written` carries writeFile's result out of the callback, so a failed write ends the report
    // before the summary even when the iteration itself reports no error.
    bool written = true;
    if (auto error = ForEachFileInReportOrder(
            result, [&](const FileResult& file) { return written = writeFile(out, c, file); })) {
        return error;
    }
    if (!written) return std::nullopt;

    // The summary and its separator appear only for a run of more than one file.
    if (result.FileCount() > 1) {
        const Summary& s = result.Summary;
        Line summary;
        summary << "Summary: " << Palette::when(c.green, s.Pass > 0) << s.Pass << " pass" << c.reset << ", "
                << Palette::when(c.red, s.Fail > 0) << s.Fail << " fail" << c.reset << " (" << s.TotalFiles
                << " files)";
        if (result.ProcessingTimeMs > 0) summary << " in " << result.ProcessingTimeMs << "ms";
        if (!out.write(separator) || !out.write(summary << "\n")) return std::nullopt;
    }
    if (result.Coverage) {
        // This write's result is not checked: it is the last write, and finish() reports any
        // failure held by the Output.
        out.write(Line() << "Schema: " << printable(result.Coverage->SchemaVersion)
                         << " | Registry: " << printable(result.Coverage->RegistryVersion) << "\n");
    }
    return std::nullopt;
}

}  // namespace

bool UseColor(const std::ostream& out) {
    const char* noColor = std::getenv("NO_COLOR");
    // NO_COLOR counts only when it is set to a non-empty value; an empty value leaves colours
    // allowed.
    if (noColor != nullptr && noColor[0] != '\0') return false;
    // Only the process's own standard output may be a console; a memory buffer
    // for --output or a file opened by the program never is.
    if (&out != &std::cout) return false;
    struct stat status {};
    // If the standard output cannot be examined, the report is written without colour.
    if (fstat(STDOUT_FILENO, &status) != 0) return false;
    return S_ISCHR(status.st_mode);
}

Error WriteText(std::ostream& out, const ValidationResult* result) {
    return WriteText(out, result, UseColor(out));
}

Error WriteText(std::ostream& out, const ValidationResult* result, bool color) {
    // An absent result writes nothing, does not flush the stream and is not an error.
    if (result == nullptr) return std::nullopt;
    Output output(out);
    Error read = writeTextReport(output, Palette::make(color), *result);
    Error written = output.finish();
    // A write failure takes precedence over a read error when both occur, because the output is
    // then incomplete in any case.
    return written ? written : read;
}

Error WriteSummary(std::ostream& out, const ValidationResult* result) {
    if (result == nullptr) return std::nullopt;
    int64_t structuralErrors = 0;
    // xsd_errors adds up CountFile's error count for every file. It is counted here, apart from
    // the summary's ErrorCount.
    for (std::size_t i = 0; i < result->FileCount(); ++i) structuralErrors += CountFile(*result, i).errors;
    const Summary& s = result->Summary;
    Line line;
    // A pass needs both the structural and the substantive verdict; either one failing gives FAIL.
    const char* verdict = result->StructuralPass && result->SubstantivePass ? "PASS" : "FAIL";
    // An interrupted run never reads as a pass, whatever the files done so far gave.
    if (result->Interrupted) verdict = "INTERRUPTED";
    line << verdict
         << " valmoro=" << result->ValidatorVersion << " files=" << s.TotalFiles << " pass=" << s.Pass
         << " fail=" << s.Fail << " errors=" << s.ErrorCount << " warnings=" << s.WarningCount
         << " xsd_errors=" << structuralErrors << " rules=" << ruleCount(*result)
         << " time_ms=" << result->ProcessingTimeMs;
    // The not_validated field appears only for an interrupted run, so a script finds it only next
    // to the INTERRUPTED verdict.
    if (result->Interrupted) line << " not_validated=" << result->FilesNotValidated;
    line << "\n";
    Output output(out);
    // The write's result is left to finish(), which returns the first failure, if any.
    output.write(line);
    return output.finish();
}

}  // namespace valmoro::report
