// Opening checks of the validate run. Their order is part of the interface:
// scripts rely on which message wins when several things are wrong at once.
#include "cmd/validate_setup.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cmd/commands.hpp"
#include "cmd/help.hpp"
#include "cmd/out_of_memory.hpp"
#include "config/profile.hpp"
#include "report/pdf/write_pdf.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

constexpr std::string_view kFormats[] = {"text", "json", "csv", "summary", "pdf"};

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> allowed) {
    for (auto a : allowed) {
        if (value == a) return true;
    }
    return false;
}

bool isDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int toInt(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// One line on a console, whatever paths and values the message quotes.
void printError(const std::string& message) {
    std::fprintf(stderr, "Błąd / Error: %s\n", textutil::EscapeControls(message).c_str());
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The absolute path with every symbolic link in the part that exists followed
// ("" when that cannot be done): a report written through a link to a folder
// lands in the folder.
std::string resolvedPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(cleanAbsPath(path), ec);
    return ec ? std::string() : resolved.string();
}

// Whether `path` lies in `folder` or below it (both absolute and clean).
bool isWithin(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

// Why writing the report to an --output would destroy an invoice, if it would.
enum class OutputHazard {
    None,
    Input,        // one of the input files, under any name
    ExistingXML,  // an XML file of its own (such as the first file of a shell
                  // pattern written right after --output)
    NewXMLInScan, // a new XML name in a folder being validated, where the next
                  // run would take the report for an invoice
};

OutputHazard outputHazard(const std::string& output, const std::vector<std::string>& args,
                          const FileEntries& inputs) {
    const std::string target = cleanAbsPath(output);
    struct stat st {};
    struct stat link {};
    if (::stat(output.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return OutputHazard::None;  // a device or FIFO is written as it is
        const bool xml = isXMLPath(target);
        // An input has an XML name; a file whose only name is not one (and is
        // not a link) cannot be an input, which spares the look at every input.
        if (!xml && st.st_nlink == 1 && ::lstat(output.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) {
            return OutputHazard::None;
        }
        struct stat input {};
        for (const FileEntry& entry : inputs) {
            if (::stat(std::string(entry.Path()).c_str(), &input) == 0 && sameFile(st, input)) {
                return OutputHazard::Input;
            }
        }
        return xml ? OutputHazard::ExistingXML : OutputHazard::None;
    }
    if (!isXMLPath(target)) return OutputHazard::None;
    // The folders are compared as written and as they resolve: "--output
    // scanlink/new.xml", where scanlink is a link to the folder scan being
    // validated, or a link among the folders above either, writes into scan.
    const std::string resolvedTarget = resolvedPath(output);
    for (const std::string& arg : args) {
        const std::string folder = cleanAbsPath(arg);
        if (target == folder) return OutputHazard::NewXMLInScan;
        if (::stat(arg.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (isWithin(target, folder)) return OutputHazard::NewXMLInScan;
        const std::string resolvedFolder = resolvedPath(arg);
        if (!resolvedTarget.empty() && !resolvedFolder.empty() && isWithin(resolvedTarget, resolvedFolder)) {
            return OutputHazard::NewXMLInScan;
        }
    }
    return OutputHazard::None;
}

void printOutputHazard(OutputHazard hazard, const std::string& output) {
    const std::string shown = textutil::EscapeName(output);
    const char* pl = "";
    const char* en = "";
    switch (hazard) {
        case OutputHazard::None:
            return;
        case OutputHazard::Input:
            pl = "wskazuje plik XML do walidacji; raport zastąpiłby fakturę";
            en = "names an XML input file; the report would replace an invoice";
            break;
        case OutputHazard::ExistingXML:
            pl = "wskazuje istniejący plik XML; raport mógłby zastąpić fakturę";
            en = "names an existing XML file; the report could replace an invoice";
            break;
        case OutputHazard::NewXMLInScan:
            pl = "wskazuje nowy plik XML w folderze do walidacji; kolejna walidacja wzięłaby raport za fakturę";
            en = "is an XML name in a folder being validated; the next run would take the report for an invoice";
            break;
    }
    std::fprintf(stderr, "Błąd: --output %s %s\nError: --output %s %s\n", shown.c_str(), pl, shown.c_str(), en);
}

}  // namespace

void printValidateUsage() {
    std::fputs("\nUsage: valmoro validate [FLAGS] <PATH> [<PATH>...]\n", stderr);
    std::fputs("Run 'valmoro validate --help' for full options.\n", stderr);
}

std::optional<std::chrono::year_month_day> parseReferenceDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!isDigits(y) || !isDigits(m) || !isDigits(d)) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{toInt(y)},
                                          std::chrono::month{static_cast<unsigned>(toInt(m))},
                                          std::chrono::day{static_cast<unsigned>(toInt(d))}};
    if (!day.ok()) return std::nullopt;
    return day;
}

std::variant<RunSetup, errors::ExitCode> prepareValidateRun(ParsedValidateArgs parsed,
                                                            const logic::ReferenceDate::Clock& clock) {
    RunSetup setup;
    setup.options = std::move(parsed.options);
    const ValidateOptions& o = setup.options;

    if (o.showHelp) {
        PrintValidateHelp();
        return FinishStandardOutput(errors::kExitPass);
    }
    if (!o.pdfLanguage.empty() && !isOneOf(o.pdfLanguage, {"both", "pl", "en"})) {
        printError("invalid --pdf-language " + textutil::Quote(o.pdfLanguage) + " (valid: both, pl, en)");
        return errors::kExitUsage;
    }
    if (!o.preset.empty() && !config::ValidPreset(o.preset)) {
        printError("invalid --preset value: " + o.preset + " (valid: essential, recommended, maximum)");
        return errors::kExitUsage;
    }
    setup.ruleFilter = parseRuleFilter(o.ruleFilter);
    // KSeF counts the day of sending in Polish time, whatever the machine's zone.
    setup.referenceDate = logic::ReferenceDate::Now(clock);
    // An empty value (an unset variable in a script) is refused like " ": a
    // run that silently counted from today would judge the wrong day.
    if (o.referenceDate) {
        const auto day = parseReferenceDate(*o.referenceDate);
        if (!day) {
            printError("nieprawidlowy format daty / invalid date format: " + *o.referenceDate + " (YYYY-MM-DD)");
            return errors::kExitUsage;
        }
        setup.referenceDate = logic::ReferenceDate::MidnightUTC(*day);
    }

    // Expanded now (symbolic-link notices appear here), judged after the format.
    SetActivity("reading the input paths");
    setup.workDir = currentFolder();
    ExpandedInputs expanded = expandInputPaths(o.paths, setup.workDir.empty() ? "." : setup.workDir, stderr);

    setup.format = textutil::ToLower(textutil::TrimSpace(o.format));
    if (setup.format.empty()) setup.format = "text";
    bool knownFormat = false;
    for (auto f : kFormats) knownFormat = knownFormat || setup.format == f;
    if (!knownFormat) {
        printError("nieprawidlowa wartosc / invalid --format value: " + setup.format +
                   " (valid: text, summary, json, csv, pdf)");
        return errors::kExitUsage;
    }
    const bool hasOutput = !textutil::IsBlank(o.outputPath);
    if (o.internalGUI) {
        if (setup.format != "json") {
            printError("--internal-gui requires --format json");
            return errors::kExitUsage;
        }
        if (!hasOutput) {
            printError("--internal-gui requires --output <PATH>");
            return errors::kExitUsage;
        }
    } else if (setup.format == "pdf" && !hasOutput) {
        printError("--format pdf wymaga --output <PATH> / --format pdf requires --output <PATH>");
        return errors::kExitUsage;
    }

    if (parsed.error) {
        printError(*parsed.error);
        printValidateUsage();
        return errors::kExitUsage;
    }
    if (expanded.code != errors::kExitPass) {
        printError(expanded.error);
        if (expanded.code == errors::kExitUsage) printValidateUsage();
        return expanded.code;
    }
    // Unreadable parts of a folder are named, and the run still validates the rest.
    for (const std::string& problem : expanded.problems) printError(problem);
    setup.inputProblems = !expanded.problems.empty();
    if (expanded.entries.empty()) {
        if (setup.inputProblems) return errors::kExitIO;
        printError("no XML files found to validate");
        printValidateUsage();
        return errors::kExitUsage;
    }
    if (hasOutput) {
        if (const OutputHazard hazard = outputHazard(o.outputPath, o.paths, expanded.entries);
            hazard != OutputHazard::None) {
            printOutputHazard(hazard, o.outputPath);
            return errors::kExitUsage;
        }
    }
    // A bad logo is refused before any file is validated, not after a long run.
    if (setup.format == "pdf" && !o.pdfLogo.empty()) {
        if (auto error = report::ValidateLogoFile(o.pdfLogo)) {
            printError(*error);
            return errors::kExitUsage;
        }
    }
    sortPaths(expanded);
    dropRepeatedFiles(expanded);
    setup.inputs = std::move(expanded.entries);
    return setup;
}

}  // namespace valmoro::cmd
