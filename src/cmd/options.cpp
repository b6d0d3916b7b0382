// Validate option parsing. Names are matched exactly (no "=" form, no
// abbreviations); a value option takes the next argument verbatim even when it
// starts with "-", so "--output --quiet" writes to a file named "--quiet".
#include "cmd/options.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

using TextField = std::string ValidateOptions::*;
using OptionalTextField = std::optional<std::string> ValidateOptions::*;
using ListField = std::vector<std::string> ValidateOptions::*;
using FlagField = bool ValidateOptions::*;

// One option: its name, the field it fills and, for options with a value, the
// message when the value is missing.
struct OptionSpec {
    // Compared with the whole argument by findOption, so "--format=json" or "--form" is not this
    // option but an unknown flag.
    std::string_view name;
    // The alternative held decides how parseValidateArgs treats the next argument: a flag takes
    // none, a text or optional field is overwritten by the last occurrence, and a list field gains
    // each non-blank comma piece of every occurrence.
    std::variant<TextField, OptionalTextField, ListField, FlagField> field;
    // Empty for flags; for a value option it becomes the parse error when the option is the last
    // argument.
    std::string_view missingValue;
};

// "-h" and "--help" fill the same field; as every name here is distinct, the order of the entries
// does not change which one matches.
const std::array<OptionSpec, 34> kOptions{{
    {"--schema", &ValidateOptions::schemaOverride, "--schema requires a path argument"},
    {"--format", &ValidateOptions::format, "--format requires a value"},
    {"--output", &ValidateOptions::outputPath, "--output requires a path argument"},
    {"--rules", &ValidateOptions::ruleFilter, "--rules requires a comma-separated list of rule IDs"},
    {"--reference-date", &ValidateOptions::referenceDate, "--reference-date requires a YYYY-MM-DD value"},
    {"--config", &ValidateOptions::configPath, "--config requires a path to .valmoro.yml"},
    {"--preset", &ValidateOptions::preset, "--preset requires a value: essential, recommended, or maximum"},
    {"--disable-rule", &ValidateOptions::disableRules, "--disable-rule requires a comma-separated list of rule IDs"},
    {"--enable-rule", &ValidateOptions::enableRules, "--enable-rule requires a comma-separated list of rule IDs"},
    {"--pdf-company", &ValidateOptions::pdfCompany, "--pdf-company requires a company name"},
    {"--pdf-logo", &ValidateOptions::pdfLogo, "--pdf-logo requires a file path"},
    {"--pdf-title", &ValidateOptions::pdfTitle, "--pdf-title requires a text value"},
    {"--pdf-prepared-by", &ValidateOptions::pdfPreparedBy, "--pdf-prepared-by requires a text value"},
    {"--pdf-notes", &ValidateOptions::pdfNotes, "--pdf-notes requires a text value"},
    {"--pdf-language", &ValidateOptions::pdfLanguage, "--pdf-language requires a value (both, pl, en)"},
    {"-h", &ValidateOptions::showHelp, ""},
    {"--help", &ValidateOptions::showHelp, ""},
    {"--quiet", &ValidateOptions::quietMode, ""},
    {"--no-update-check", &ValidateOptions::noUpdateCheck, ""},
    {"--internal-gui", &ValidateOptions::internalGUI, ""},
    {"--warnings-as-errors", &ValidateOptions::warningsAsErrors, ""},
    {"--all-rules", &ValidateOptions::allRules, ""},
    {"--show-profile", &ValidateOptions::showProfile, ""},
    {"--pdf-no-branding", &ValidateOptions::pdfNoBranding, ""},
    {"--pdf-hide-pass", &ValidateOptions::pdfHidePass, ""},
    {"--pdf-no-footer-meta", &ValidateOptions::pdfNoFooterMeta, ""},
    {"--pdf-no-footer-date", &ValidateOptions::pdfNoFooterDate, ""},
    {"--pdf-hide-warnings", &ValidateOptions::pdfHideWarnings, ""},
    {"--pdf-hide-evidence", &ValidateOptions::pdfHideEvidence, ""},
    {"--pdf-hide-source", &ValidateOptions::pdfHideSource, ""},
    {"--pdf-hide-quotes", &ValidateOptions::pdfHideQuotes, ""},
    {"--pdf-hide-legal-basis", &ValidateOptions::pdfHideLegalBasis, ""},
    {"--pdf-hide-file-index", &ValidateOptions::pdfHideFileIndex, ""},
    {"--pdf-page-break-per-file", &ValidateOptions::pdfPageBreakPerFile, ""},
}};

// Linear search over the table; an exact byte match is needed, so "--Quiet" gets null and is later
// reported as an unknown flag.
const OptionSpec* findOption(std::string_view arg) {
    for (const auto& spec : kOptions) {
        if (spec.name == arg) return &spec;
    }
    return nullptr;
}

// Calls piece once for each comma-separated part after trimming, skipping parts that are blank;
// for example " a, ,b," yields "a" and then "b".
template <typename Piece>
void forEachCommaPiece(std::string_view value, Piece piece) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        // For the last part comma is npos, so the substring runs to the end of the value.
        const std::string_view trimmed =
            textutil::TrimSpace(value.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                    : comma - start));
        if (!trimmed.empty()) piece(trimmed);
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

}  // namespace

// One pass, left to right; positional paths keep the order they were given in.
ParsedValidateArgs parseValidateArgs(const std::vector<std::string>& args) {
    ParsedValidateArgs parsed;
    ValidateOptions& o = parsed.options;
    std::optional<std::string> pendingUnknown;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const OptionSpec* spec = findOption(arg)) {
            if (const auto* flag = std::get_if<FlagField>(&spec->field)) {
                o.**flag = true;
                continue;
            }
            // A value option that is the last argument ends parsing at once with its own message,
            // ahead of any unknown flag seen earlier.
            if (i + 1 >= args.size()) {
                parsed.error = std::string(spec->missingValue);
                return parsed;
            }
            // Advancing i here keeps the value from being read again as an option or a path.
            const std::string& value = args[++i];
            if (const auto* text = std::get_if<TextField>(&spec->field)) {
                o.**text = value;
            } else if (const auto* given = std::get_if<OptionalTextField>(&spec->field)) {
                // Assigning marks the option as given even when the value is an empty string,
                // which a plain text field could not record.
                o.**given = value;
            } else {
                auto& list = o.*std::get<ListField>(spec->field);
                forEachCommaPiece(value, [&](std::string_view piece) { list.emplace_back(piece); });
            }
            continue;
        }
        // A lone "-" counts as an unknown flag, while an empty argument falls through and is kept
        // as a path.
        if (!arg.empty() && arg[0] == '-') {
            pendingUnknown = "unknown flag: " + arg;  // only the last one is reported
            continue;
        }
        o.paths.push_back(arg);
    }
    // An unknown flag outranks a missing path, so "--bogus" on its own reports the flag rather
    // than the missing <PATH>.
    if (pendingUnknown) {
        parsed.error = std::move(pendingUnknown);
    } else if (o.paths.empty() && !o.showHelp) {
        parsed.error = "missing required argument: <PATH>";
    }
    return parsed;
}

std::vector<std::string> parseRuleFilterIDs(std::string_view raw) {
    std::vector<std::string> ids;
    forEachCommaPiece(raw, [&](std::string_view piece) {
        std::string id = textutil::ToUpper(piece);
        // Prefixed only when the upper-cased piece does not already start with it: "ksef-fa-01"
        // and "fa-01" both become "KSEF-FA-01", and the second is then dropped as a repeat.
        if (id.rfind("KSEF-", 0) != 0) id.insert(0, "KSEF-");
        // Linear search keeps the first-seen order of the IDs.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    });
    return ids;
}

// Same IDs as parseRuleFilterIDs, now in sorted order with their given order lost.
std::set<std::string> parseRuleFilter(std::string_view raw) {
    const std::vector<std::string> ids = parseRuleFilterIDs(raw);
    return {ids.begin(), ids.end()};
}

}  // namespace valmoro::cmd
