// The validate command: opening checks, the structural validation of every
// input file in sorted order, then the business rules and schema-error hints
// over the whole result, the report and the run's exit code. The run is driven
// from the main thread; the engine validates files ahead on spare cores and the
// rules of different files run side by side, but every outcome is taken in
// file order, so nothing of that shows in the result. Beside it run the
// interrupt watcher and the version check.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>

#include "cmd/atomic_write.hpp"
#include "cmd/commands.hpp"
#include "cmd/console.hpp"
#include "cmd/exit_codes.hpp"
#include "cmd/interrupts.hpp"
#include "cmd/os_error.hpp"
#include "cmd/options.hpp"
#include "cmd/out_of_memory.hpp"
#include "cmd/report_output.hpp"
#include "cmd/standard_output.hpp"
#include "cmd/validate_setup.hpp"
#include "config/file.hpp"
#include "config/run_profile.hpp"
#include "errors/errors.hpp"
#include "hints/apply.hpp"
#include "logic/engine/content_cache.hpp"
#include "logic/engine/dispatcher.hpp"
#include "logic/invoice/civil_date.hpp"
#include "logic/invoice/reference_date.hpp"
#include "logic/registry/registry.hpp"
#include "report/file_store.hpp"
#include "report/model.hpp"
#include "report/pdf/write_pdf.hpp"
#include "schema/loaded_schemas.hpp"
#include "textutil/textutil.hpp"
#include "update/background.hpp"
#include "update/notice.hpp"
#include "validator/engine.hpp"

namespace valmoro::cmd {

namespace {

constexpr const char* kVersion = VALMORO_VERSION;
constexpr const char* kUpdateManifestURL = VALMORO_UPDATE_MANIFEST_URL;
constexpr std::chrono::seconds kVersionAnswerWait{3};
constexpr const char* kCoverageSchemaVersion = "FA(3) 1-0E";

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the JSON report shows the executable's hash (sidecar_sha256).
bool reportShowsExecutableHash(const std::string& format) { return format == "json"; }

// Runs fn when the scope ends, on every way out.
template <typename Fn>
class ScopeExit {
public:
    explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
    ~ScopeExit() { fn_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Fn fn_;
};

// The schema set could not be loaded or compiled: nothing was validated, so
// every input is reported as failed with the reason, which is also printed.
// The report goes where any other would: to the --output file, else to
// standard output unless --quiet asks for the exit code alone. Its own
// failure cannot change the outcome, which is exit code 11.
void writeSchemaFailureReport(const RunSetup& setup, const std::string& error) {
    const std::string reason = "Schema loading failed: " + error;
    std::fprintf(stderr, "Błąd / Error: %s\n", textutil::EscapeControls(reason).c_str());
    if (setup.options.quietMode && setup.options.outputPath.empty()) return;
    report::ValidationResult result =
        report::NewValidationResult(kVersion, schema::kRulesetID, "", reportShowsExecutableHash(setup.format));
    report::ValidationError finding;
    finding.Code = std::string(errors::kSchemaChecksum);
    finding.MessagePL = errors::GetMessages(errors::kSchemaChecksum).MessagePL;
    finding.MessageEN = reason;
    for (const FileEntry& entry : setup.inputs) {
        report::FileResult file = report::NewStructuralFailResult(baseName(std::string(entry.Path())), {finding});
        file.Path = entry.RelPath();
        result.AddFileResult(file);
    }
    result.StructuralPass = false;
    (void)writeOutput(result, setup.format, setup.options.outputPath, setup.options.allRules, nullptr);
}

// The validation profile: registry defaults, preset, .valmoro.yml and the rule
// switches. Its own messages go to `messages`; `configFile` receives the
// configuration file it read, if any.
std::optional<config::ValidationProfile> buildRunProfile(const RunSetup& setup, std::ostream& messages,
                                                         std::filesystem::path* configFile = nullptr) {
    const ValidateOptions& o = setup.options;
    config::ProfileRequest request;
    request.UsedConfigFile = configFile;
    request.ConfigPath = o.configPath;
    request.Switches.Preset = o.preset;
    request.Switches.DisableRules = o.disableRules;
    request.Switches.EnableRules = o.enableRules;
    request.Switches.WarningsAsErrors = o.warningsAsErrors;
    request.WorkingFolder = setup.workDir;
    request.HomeFolder = config::UserHomeFolder();
    request.Quiet = o.quietMode;
    return config::BuildProfileFromRegistry(request, messages);
}

// How many rules the profile runs otherwise than its preset alone would
// (switched on or off, or with another severity): what a configuration file's
// rule entries and --enable-rule/--disable-rule changed.
int64_t rulesChangedFromPreset(const config::ValidationProfile& profile) {
    const std::optional<logic::Registry> registry = logic::LoadEmbeddedRegistry();
    if (!registry) return 0;
    const config::ValidationProfile preset =
        config::BuildProfileFromEntries(config::RuleEntriesFromRegistry(*registry), profile.Preset);
    int64_t changed = 0;
    for (const auto& [id, rule] : profile.Rules) {
        const auto base = preset.Rules.find(id);
        if (base == preset.Rules.end() || base->second.Enabled != rule.Enabled ||
            (rule.Enabled && base->second.EffectiveSeverity != rule.EffectiveSeverity)) {
            ++changed;
        }
    }
    return changed;
}

// What the report says of the run's settings: the profile, its configuration
// file and the day the date rules measured against.
void recordRunParameters(report::ValidationResult& result, const RunSetup& setup,
                         const config::ValidationProfile& profile, const std::filesystem::path& configFile) {
    result.PresetName = profile.Preset;
    result.ProfileSource = profile.Source;
    result.ConfigFile = configFile.string();
    result.ProfileRulesChanged = rulesChangedFromPreset(profile);
    result.ReferenceDate = logic::FormatISODate(logic::FromChrono(setup.referenceDate->Day()));
    result.ReferenceDateGiven = setup.options.referenceDate.has_value();
}

// Without a usable registry no rule can run: the run and every file are marked
// as not substantively evaluated.
void markIntegrityMismatch(report::ValidationResult& result, bool files) {
    result.StructuralPass = result.Summary.Fail == 0;
    result.SubstantivePass = false;
    result.RulesEvaluatedCount = 0;
    result.BlockerReason = "INTEGRITY_MISMATCH";
    if (!files) return;
    result.OnlineDependentUnchecked.clear();
    result.TriggeredRules.clear();
    for (auto& file : result.Results) {
        file.FilePath = file.Path;
        file.StructuralPass = file.Status == "PASS";
        file.SubstantivePass = false;
        file.RulesEvaluatedCount = 0;
        file.OnlineDependentUnchecked.clear();
        file.BlockerReason = "INTEGRITY_MISMATCH";
        file.TriggeredRules.clear();
    }
}

// Structural errors rewritten into explanations from the knowledge base; the
// first `from` files have theirs already.
void applySchemaErrorHints(report::ValidationResult& result, std::size_t from) {
    for (std::size_t i = from; i < result.Results.size(); ++i) {
        for (report::ValidationError& error : result.Results[i].Errors) hints::applyHintsToError(error);
    }
}

// The business-rule pass of the run: every file (structurally failed ones too)
// and, for several files, the batch rules; it derives the run's substantive
// pass. Files are evaluated in groups as the file loop hands them over, so only
// one group's bytes are held at a time. The profile step has already loaded the
// same registry, so the integrity fallbacks only catch a registry that fails
// on a later load.
class SubstantivePass {
public:
    SubstantivePass(const std::set<std::string>& ruleFilter, const config::ValidationProfile& profile,
                    const logic::ReferenceDate& reference, bool reportPassedRules, bool batchRun)
        : registry_(logic::LoadEmbeddedRegistry()) {
        if (!registry_) return;
        dispatcher_ = logic::NewDispatcherFromRegistry(&*registry_);
        if (!dispatcher_) return;
        if (!ruleFilter.empty()) dispatcher_->RuleFilter = ruleFilter;
        dispatcher_->Profile = &profile;
        dispatcher_->Reference = reference;
        dispatcher_->ReportPassedRules = reportPassedRules;
        evaluation_.emplace(*dispatcher_, batchRun);
        // Only the JSON report shows the run's merged list, and it makes it from
        // the files' records as it writes them: no copy of every finding is held.
        evaluation_->MergeRulesWhenWritten();
    }
    SubstantivePass(const SubstantivePass&) = delete;
    SubstantivePass& operator=(const SubstantivePass&) = delete;

    // Takes the bytes of the file just added to the result (none: the rules
    // read it from disk) and evaluates the group once it is full.
    void Add(report::ValidationResult& result, const std::string& path, std::optional<std::string> content) {
        if (!evaluation_) return;  // no rule runs: the bytes are not needed
        if (content) pending_[path] = std::move(*content);
        if (++pendingFiles_ >= kGroupFiles) evaluatePending(result);
    }

    // After the file loop: the last group, the batch rules and the run's flags;
    // without a usable registry the run and every file are marked as not
    // substantively evaluated.
    void Finish(report::ValidationResult& result) {
        if (!registry_) {
            markIntegrityMismatch(result, true);
            return;
        }
        if (!dispatcher_) {
            markIntegrityMismatch(result, false);
            return;
        }
        evaluatePending(result);
        evaluation_->Finish(result);
    }

    // The files of Results whose schema errors are explained already, from the front.
    std::size_t Hinted() const { return hinted_; }

    // What the run covers, as the header and the summary line count it: the
    // single-file rules the profile and --rules select and the batch rules the
    // profile runs (those in a run of several files). None without a registry.
    std::optional<report::Coverage> RunCoverage() const {
        if (!evaluation_) return std::nullopt;
        return report::Coverage{static_cast<int64_t>(evaluation_->SelectedRuleCount()), kCoverageSchemaVersion,
                                registry_->RegistryVersion};
    }

private:
    // Enough files to keep every core busy between two groups, few enough that
    // their bytes stay small next to the run's results.
    static constexpr std::size_t kGroupFiles = 1024;
    static constexpr std::size_t kTrimEveryGroups = 4;

    void evaluatePending(report::ValidationResult& result) {
        evaluation_->EvaluateNewFiles(result, &pending_);
        pending_.clear();
        pendingFiles_ = 0;
        keepEvaluated(result);
    }

    // A large run moves the files just evaluated into its store, their schema
    // errors explained first (the hints read the errors, which the store takes).
    void keepEvaluated(report::ValidationResult& result) {
        if (!result.Store) return;
        applySchemaErrorHints(result, hinted_);
        result.Store->Keep(result.Results);
        hinted_ = 0;
        // What the groups freed lies in the free lists of several threads'
        // arenas, between blocks the run keeps; now and then it goes back to
        // the system, so that a long run's memory follows what it holds.
        if (++keptGroups_ % kTrimEveryGroups == 0) ::malloc_trim(0);
    }

    std::optional<logic::Registry> registry_;
    std::optional<logic::Dispatcher> dispatcher_;
    std::optional<logic::RunEvaluation> evaluation_;
    // A file's relative path -> its bytes as the structural validation read
    // them, so that the business rules do not read the file a second time.
    logic::ContentCacheMap pending_;
    std::size_t pendingFiles_ = 0;
    std::size_t hinted_ = 0;
    std::size_t keptGroups_ = 0;
};

// The structural validation is handed a file's absolute path, and the
// messages that name the file (intake's "File not found: <path>", "... with
// UTF-8 encoding selected: <path>", a time-out) end in it. The reports name a
// file as its user gave it, relative to the working folder, and escaped
// (textutil::EscapeName): so do those messages, in every format alike.
void nameFileAsReported(report::FileResult& file, std::string_view absolute) {
    const std::string shown = textutil::EscapeName(file.Path);
    if (absolute == shown) return;
    const auto rename = [&](std::string& message) {
        if (message.ends_with(absolute)) message.replace(message.size() - absolute.size(), absolute.size(), shown);
    };
    for (report::ValidationError& e : file.Errors) {
        rename(e.MessagePL);
        rename(e.MessageEN);
    }
}

struct FileLoopOutcome {
    errors::ExitCode code = errors::kExitPass;
    std::size_t done = 0;  // files validated, from the front of the list
};

// The file loop. The first interrupt stops it before the next file; the file
// under way is finished. Each outcome moves into the run's result, taking its
// entry's relative path with it; the entry is gone once its file is done.
FileLoopOutcome validateFiles(const validator::Engine& engine, FileEntries& inputs,
                              report::ValidationResult& result, SubstantivePass& substantive,
                              const InterruptWatcher& interrupts, bool showProgress) {
    errors::ExitCode code = errors::kExitPass;
    std::size_t done = 0;
    const std::size_t total = inputs.size();
    // The validation ahead is told of the files a few at a time, as the loop
    // goes: the list is not copied.
    const std::size_t ahead = engine.PrefetchAhead(total);
    std::size_t announced = std::min(ahead, total);
    std::vector<std::string> first;
    std::vector<bool> firstListedRegular;
    for (std::size_t i = 0; i < announced; ++i) {
        first.emplace_back(inputs[i].Path());
        firstListedRegular.push_back(inputs[i].listedRegular);
    }
    engine.Prefetch(std::move(first), total, firstListedRegular);
    // Each entry leaves the list as its file is taken: the list gives its room
    // back as the results take theirs.
    while (!inputs.empty()) {
        if (interrupts.Cancelled()) {
            engine.Prefetch({});  // nothing more is validated ahead of a run that stops here
            break;
        }
        FileEntry entry = std::move(inputs.front());
        inputs.pop_front();
        validator::FileValidation outcome = engine.ValidateFile(std::string(entry.Path()), entry.listedRegular);
        ++done;
        if (ahead > 0 && announced < total) {
            const FileEntry& next = inputs[announced++ - done];
            engine.PrefetchAlso(std::string(next.Path()), next.listedRegular);
        }
        if (showProgress) std::fprintf(stderr, "\rValidating: %zu/%zu...", done, total);
        // A file found in a folder that is gone when it is read was a temporary
        // file (an editor's or a sync tool's): passed over, not reported missing.
        if (entry.foundInFolder && outcome.missing) continue;
        outcome.result.Path = entry.RelPath();
        nameFileAsReported(outcome.result, entry.Path());
        result.AddFileResult(std::move(outcome.result));
        code = mergeExitCode(code, outcome.exitCode);
        substantive.Add(result, result.Results.back().Path, std::move(outcome.content));
    }
    if (showProgress) std::fprintf(stderr, "\rValidated: %zu/%zu files.   \n", total, total);
    return {code, done};
}

// From this many input files on, a run keeps its evaluated files in a store
// rather than in memory, so that its memory does not grow with the files; a
// smaller run has no use for it. VALMORO_RESULT_STORE_FILES sets another bound
// (tests use it to take the store's path on a few files).
constexpr std::size_t kStoreFromFiles = 4096;

std::size_t storeFromFiles() {
    const char* value = std::getenv("VALMORO_RESULT_STORE_FILES");
    if (value == nullptr || value[0] == '\0') return kStoreFromFiles;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(value, &end, 10);
    if (end == nullptr || *end != '\0') return kStoreFromFiles;
    return static_cast<std::size_t>(parsed);
}

// A build without an update endpoint never checks.
bool versionCheckWanted(const ValidateOptions& o) {
    return !o.noUpdateCheck && !std::string_view(kUpdateManifestURL).empty();
}

std::optional<update::BackgroundCheck> startVersionCheck(const ValidateOptions& o) {
    if (!versionCheckWanted(o)) return std::nullopt;
    return update::BackgroundCheck::Start(kVersion, kUpdateManifestURL);
}

void printUpdateNotice(std::optional<update::BackgroundCheck>& check, bool quiet) {
    if (!check) return;
    const std::optional<update::UpdateInfo> info = check->Await(kVersionAnswerWait);
    if (!info || !info->Available || quiet) return;
    std::fputs(update::FormatUpdateNotice(*info, kUpdateManifestURL).c_str(), stderr);
}

report::PDFOptions buildPDFOptions(const ValidateOptions& o) {
    report::PDFOptions pdf;
    pdf.CompanyName = o.pdfCompany;
    pdf.ReportTitle = o.pdfTitle;
    pdf.PreparedBy = o.pdfPreparedBy;
    pdf.Notes = o.pdfNotes;
    pdf.Language = o.pdfLanguage;
    pdf.LogoPath = o.pdfLogo;
    // A switch that was not given stays unset, so the writer's default applies.
    if (o.pdfNoBranding) pdf.ShowBranding = false;
    if (o.pdfHidePass) pdf.ShowPassFiles = false;
    if (o.pdfNoFooterMeta) pdf.ShowFooterMeta = false;
    if (o.pdfNoFooterDate) pdf.ShowFooterDate = false;
    if (o.pdfHideWarnings) pdf.ShowWarnings = false;
    if (o.pdfHideEvidence) pdf.ShowEvidence = false;
    if (o.pdfHideSource) pdf.ShowSourcePreview = false;
    if (o.pdfHideQuotes) pdf.ShowQuotes = false;
    if (o.pdfHideLegalBasis) pdf.ShowLegalBasis = false;
    if (o.pdfHideFileIndex) pdf.ShowFileIndex = false;
    if (o.pdfPageBreakPerFile) pdf.PageBreakPerFile = true;
    return pdf;
}

// A report that could not be made or written is an error of valmoro's own
// (exit code 12), told on one line in the form of all of them, which scripts
// look for: "Błąd / Error: ". It stays one line whatever paths it quotes.
void printEncodingError(const std::string& error) {
    std::fprintf(stderr, "Błąd / Error: the report could not be encoded: %s\n",
                 textutil::EscapeControls(error).c_str());
}

void printReportWriteError(const std::string& error) {
    std::fprintf(stderr, "Błąd / Error: the report could not be written: %s\n",
                 textutil::EscapeControls(error).c_str());
}

// Whether the report file can be created, before any file is validated: its
// folder must exist and be writable, and the target must not be a folder.
// Returns the reason it cannot.
std::optional<std::string> outputUnwritable(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return osError("create", path, EISDIR);
        if (!S_ISREG(target.st_mode)) return std::nullopt;  // a device or FIFO is written as it is
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return osError("create", path, errno);
    if (!S_ISDIR(st.st_mode)) return osError("create", path, ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return osError("create", path, errno);
    return std::nullopt;
}

// The report's folder is checked before the first file, so that a mistake
// costs no validation time (the logo is checked with the options).
std::optional<errors::ExitCode> checkBeforeFiles(const RunSetup& setup) {
    const ValidateOptions& o = setup.options;
    if (o.outputPath.empty()) return std::nullopt;
    if (auto error = outputUnwritable(o.outputPath)) {
        printReportWriteError(*error);
        return errors::kExitIO;
    }
    return std::nullopt;
}

// A run stopped by a signal reports the files done so far, says so in the
// report, and ends with 128 + the signal's number (130 for SIGINT, 143 for
// SIGTERM), so that a job stopped by a time limit never reads as a success.
// The exit code outranks every other, a failed report write included.
// A signal that came after the last file was validated stopped nothing: the
// report is whole and is not marked.
std::optional<errors::ExitCode> markInterrupted(report::ValidationResult& result, const InterruptWatcher& interrupts,
                                                std::size_t total, std::size_t done) {
    const int signal = interrupts.FirstSignal();
    if (signal == 0 || done >= total) return std::nullopt;
    result.Interrupted = true;
    result.FilesNotValidated = static_cast<int64_t>(total - done);
    return static_cast<errors::ExitCode>(128 + signal);
}

// The report to standard output or to the --output file. Quiet mode writes
// only a file; a failure to render or write merges exit code 12, and says
// which of the two it was. `whole` tells whether the report was written whole
// (or, in quiet mode without a file, had nothing to write).
errors::ExitCode writeReport(report::ValidationResult& result, const RunSetup& setup, const report::PDFOptions* pdf,
                             RedirectWarning& redirectWarning, errors::ExitCode code, bool& whole) {
    const ValidateOptions& o = setup.options;
    whole = false;
    if (!o.quietMode) redirectWarning.warnIfStdoutRedirectedOnce(setup.format, o.outputPath);
    if (o.outputPath.empty()) {
        if (o.quietMode) {
            whole = true;
            return code;
        }
        if (auto error = renderResult(result, setup.format, std::cout, o.allRules, pdf)) {
            if (SaysOutOfMemory(*error)) EndOutOfMemory();
            printReportWriteError("/dev/stdout: " + *error);
            return mergeExitCode(code, errors::kExitIO);
        }
        std::cout.flush();
        if (!std::cout) {
            const int err = StandardOutputErrno();
            printReportWriteError(osError("write", "/dev/stdout", err != 0 ? err : EIO));
            return mergeExitCode(code, errors::kExitIO);
        }
        whole = true;
        return code;
    }
    // The report goes into its file as it is rendered, never whole in memory.
    const StreamedWrite written = writeReportFile(result, setup.format, o.outputPath, o.allRules, pdf);
    if (written.renderError) {
        if (SaysOutOfMemory(*written.renderError)) EndOutOfMemory();
        printEncodingError(*written.renderError);
        return mergeExitCode(code, errors::kExitIO);
    }
    if (written.writeError) {
        printReportWriteError(*written.writeError);
        return mergeExitCode(code, errors::kExitIO);
    }
    std::fprintf(stderr, "→ %s written\n", textutil::EscapeName(o.outputPath).c_str());
    whole = true;
    return code;
}

int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

int runValidation(RunSetup& setup, std::chrono::steady_clock::time_point start) {
    const ValidateOptions& o = setup.options;
    RedirectWarning redirectWarning;

    if (const auto refused = checkRuleFilter(setup.ruleFilter, o.quietMode)) return *refused;
    if (versionCheckWanted(o)) update::InitializeNetwork();  // before any thread of the run starts
    InterruptWatcher interrupts(o.quietMode);
    const bool showProgress = !o.quietMode && setup.inputs.size() > 1 && StderrIsTerminal();
    std::optional<update::BackgroundCheck> versionCheck = startVersionCheck(o);

    // The rule registry is unpacked once per process; doing it on a spare core
    // while the schema compiles and the files are validated takes it off the
    // run's path (it is waited for at the latest when this function returns).
    // Without a thread to spare it is unpacked when first needed.
    std::future<void> registryDecoded;
    try {
        registryDecoded = std::async(std::launch::async, [] { (void)logic::LoadEmbeddedRegistry(); });
    } catch (const std::system_error&) {
    }
    // So is the executable's hash, when the report carries it.
    const bool hashExecutable = reportShowsExecutableHash(setup.format);
    std::future<void> executableHashed;
    try {
        if (hashExecutable) {
            executableHashed = std::async(std::launch::async, [] { (void)report::ComputeSidecarSHA256(); });
        }
    } catch (const std::system_error&) {
    }

    SetActivity("loading the schema set");
    validator::Engine engine;
    // Frees the compiled schema on every way out.
    const ScopeExit cleanup([&engine] { engine.Cleanup(); });
    if (auto error = engine.Initialize(o.schemaOverride)) {
        writeSchemaFailureReport(setup, *error);
        return errors::kExitSchema;
    }
    // The profile (with --config) and the report's folder are checked before
    // the first file; the registry decoding has meanwhile run beside the schema
    // compilation.
    std::filesystem::path configFile;
    const std::optional<config::ValidationProfile> profile = buildRunProfile(setup, std::cerr, &configFile);
    if (!profile) {
        std::fputs("Błąd / Error: nie można zbudować profilu walidacji (rejestr lub --config)\n", stderr);
        std::fputs("Could not build validation profile (registry or --config)\n", stderr);
        return errors::kExitUsage;
    }
    if (!o.showProfile) {
        if (auto failed = checkBeforeFiles(setup)) return *failed;
    }
    std::optional<report::PDFOptions> pdf;
    if (setup.format == "pdf") pdf = buildPDFOptions(o);
    const schema::LoadedSchemas* schemas = engine.GetSchemas();
    if (o.showProfile) {
        config::PrintProfile(*profile, std::cout);
        return FinishStandardOutput(errors::kExitPass);
    }

    // The result is deliberately never freed: the process ends right after the
    // run (Main), and tearing down a large batch's result, hundreds of thousands
    // of small strings, takes longer than writing its report.
    report::ValidationResult& result =
        *new report::ValidationResult(
            report::NewValidationResult(kVersion, schemas->RulesetID, schemas->MainSHA256, hashExecutable));
    // Only the JSON report with all rules shows passed rules; the others count them.
    const bool reportPassedRules = o.allRules && setup.format == "json";
    // The PDF layout needs every file at hand, so its runs keep them in memory.
    if (setup.format != "pdf" && setup.inputs.size() >= storeFromFiles()) {
        result.Store = report::FileStore::Open();
        // What listing and sorting the files took and freed goes back before the run.
        if (result.Store) ::malloc_trim(0);
    }
    // One record per input file held in memory: reserved at once, the list never
    // needs twice its size while it grows. A run with a store holds a group at a time.
    if (!result.Store) result.Results.reserve(setup.inputs.size());
    SubstantivePass substantive(setup.ruleFilter, *profile, *setup.referenceDate, reportPassedRules,
                                setup.inputs.size() > 1);

    const std::size_t inputCount = setup.inputs.size();
    SetActivity("validating the input files");
    const FileLoopOutcome loop = validateFiles(engine, setup.inputs, result, substantive, interrupts, showProgress);
    // What is left of the input list (a run stopped early) is done with: its
    // room goes back before the rules' last steps and the report.
    FileEntries().swap(setup.inputs);
    errors::ExitCode code = loop.code;
    if (setup.inputProblems) code = mergeExitCode(code, errors::kExitIO);
    SetActivity("evaluating the business rules");
    result.Coverage = substantive.RunCoverage();
    substantive.Finish(result);
    applySchemaErrorHints(result, substantive.Hinted());
    result.ProcessingTimeMs = millisecondsSince(start);
    recordRunParameters(result, setup, *profile, configFile);
    if (!result.SubstantivePass) code = mergeExitCode(code, errors::kExitSubstantive);

    printUpdateNotice(versionCheck, o.quietMode);

    const std::optional<errors::ExitCode> interrupted =
        markInterrupted(result, interrupts, inputCount, loop.done);
    SetActivity("writing the report");
    bool whole = false;
    code = writeReport(result, setup, pdf ? &*pdf : nullptr, redirectWarning, code, whole);
    if (interrupted) return *interrupted;
    // A signal that came after the last file was validated (while the rules'
    // last steps ran or the report was written) stopped nothing when the
    // report was written whole: the run ends with the code of its validation,
    // as the unmarked report shows it. When it left no whole report (it ended
    // the wait for a FIFO's reader, say), the run ends as interrupted.
    if (const int signal = interrupts.FirstSignal(); signal != 0) {
        if (!whole) return 128 + signal;
        if (!o.quietMode) {
            std::fputs("Wszystkie pliki zostały sprawdzone; raport jest kompletny.\n"
                       "Every file was validated; the report is complete.\n",
                       stderr);
        }
    }
    return code;
}

}  // namespace

int RunValidate(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    auto prepared = prepareValidateRun(parseValidateArgs(args));
    if (const auto* code = std::get_if<errors::ExitCode>(&prepared)) return *code;
    return runValidation(std::get<RunSetup>(prepared), start);
}

}  // namespace valmoro::cmd
