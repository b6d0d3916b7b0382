// The three built-in help texts, printed byte for byte as users and scripts
// know them (each followed by one line feed).
#include "cmd/help.hpp"

#include <iostream>

namespace valmoro::cmd {

namespace {

// The raw-string delimiter HELP lets the text hold quotes, parentheses and backslashes unescaped.
// Each text ends without a line feed; printWithLineFeed adds it. The exit codes listed here are
// text only, so changing a code elsewhere does not change this list, and changing the list does
// not change a code.
constexpr const char* kMainHelp = R"HELP(valmoro - FA(3) invoice XML validator

USAGE:
    valmoro validate [OPTIONS] <PATH> [<PATH>...]
    valmoro render-pdf --input <json> --output <pdf> [OPTIONS]
    valmoro --list-rules [--format text|json]
    valmoro --version | --help

COMMANDS:
    validate           Validate FA(3) XML files against XSD + 128 business rules
    render-pdf         Render PDF from JSON validation result
    --list-rules       List all active business rules with legal references

Run 'valmoro <command> --help' for details on a specific command.

EXIT CODES:
    0   Pass (or only warnings in recommended/essential preset)
    1   XSD structural failure
    2   Substantive business rule failure
    10  Invalid arguments
    11  Schema loading error
    12  I/O error
    130 Interrupted by SIGINT (partial report, marked as interrupted)
    143 Terminated by SIGTERM (partial report, marked as interrupted)

EXAMPLES:
    valmoro validate faktura.xml
    valmoro validate --format pdf --output raport.pdf --pdf-language pl *.xml
    valmoro validate --format json --output raport.json *.xml
    valmoro validate --format csv --output raport.csv *.xml
    valmoro validate --format summary ./faktury/
    valmoro validate --preset maximum --warnings-as-errors *.xml
    valmoro --list-rules --format json

SCOPE:
    Valmoro validates XML against FA(3) XSD and business rules.
    It does not replace KSeF submission testing.

    Valmoro waliduje zgodnosc XML z FA(3) XSD oraz reguly biznesowe.
    Nie zastepuje testow wysylki do KSeF.)HELP";

// The options listed here are plain text: adding or renaming an option in this text adds no
// parsing, and the real options must be kept in step by hand.
constexpr const char* kValidateHelp = R"HELP(valmoro validate - Validate FA(3) XML files

USAGE:
    valmoro validate [OPTIONS] <PATH> [<PATH>...]

ARGUMENTS:
    <PATH>...                  XML file(s) or directory (recursive scan)

INPUT:
    --schema <PATH>            Override embedded XSD schema directory
    --reference-date <DATE>    Override evaluation date (YYYY-MM-DD)

OUTPUT:
    --format <FORMAT>          text | summary | json | csv | pdf  (default: text)
                               Note: pdf requires --output (binary format)
    --output <PATH>            Write report to file (required for pdf)
    --quiet                    Suppress stdout; exit code only

RULE CONFIGURATION:
    --preset <PRESET>          essential | recommended | maximum
    --config <PATH>            Path to .valmoro.yml
    --disable-rule <IDS>       Comma-separated rule IDs to disable
    --enable-rule <IDS>        Comma-separated rule IDs to enable
    --warnings-as-errors       Treat warnings as errors for exit code
    --all-rules                Include PASS rules in JSON output
    --show-profile             Print resolved config and exit

PDF EXPORT:
    --pdf-language <LANG>      both | pl | en  (default: both)
    --pdf-title <TEXT>         Custom report title
    --pdf-prepared-by <TEXT>   "Prepared by" line in header
    --pdf-notes <TEXT>         Free-text notes section at end
    --pdf-hide-pass            Omit passed files without warnings or hints (page 1 counts them)
    --pdf-hide-warnings        Omit warning cards (each section counts them)
    --pdf-hide-evidence        Omit evidence sections
    --pdf-hide-source          Omit XML source preview blocks
    --pdf-hide-quotes          Omit legal citation blocks
    --pdf-hide-legal-basis     Omit legal reasoning chains
    --pdf-hide-file-index      Omit file index table
    --pdf-page-break-per-file  Force page break between files
    --pdf-no-footer-meta       Remove footer metadata line
    --pdf-no-footer-date       Remove footer timestamp

PDF WHITE-LABEL:
    --pdf-company <NAME>       Company name in PDF header
    --pdf-no-branding          Remove Valmoro branding
    --pdf-logo <PATH>          Embed logo (PNG/JPG, max 2MB)

OTHER:
    --rules <IDS>              Evaluate only these single-file rules (comma-separated)
    --no-update-check          Skip remote version check
    -h, --help                 Show this help

PRESETS:
    essential     GOV_MANDATED rules and those that cannot be switched off
    recommended   All rules; warnings don't affect exit code (default)
    maximum       All rules; warnings treated as errors
    (Legacy aliases: lenient=essential, standard=recommended, strict=maximum)

SCHEMA RESOLUTION ORDER:
    1. --schema <PATH> (if provided)
    2. KSEF_SCHEMA_PATH environment variable
    3. ~/.valmoro/schemas/fa3/ (local cache; ~ is USERPROFILE when set, else HOME)
    4. Embedded schemas (fallback))HELP";

// The dispatcher prints this text when -h or --help appears anywhere among the arguments after
// render-pdf, before any of them is parsed.
constexpr const char* kRenderPDFHelp = R"HELP(valmoro render-pdf - Render PDF from JSON validation result

USAGE:
    valmoro render-pdf --input <json> --output <pdf> [OPTIONS]

    Converts a JSON validation result (from validate --format json) into a
    professional PDF report. Used by the Valmoro GUI for PDF export.

REQUIRED:
    --input <PATH>             JSON validation result file
    --output <PATH>            Output PDF file path

PDF METADATA:
    --pdf-language <LANG>      both | pl | en  (default: both)
    --pdf-company <NAME>       Company name in header
    --pdf-title <TEXT>         Custom report title
    --pdf-prepared-by <TEXT>   "Prepared by" line in header
    --pdf-notes <TEXT>         Free-text notes section at end
    --pdf-logo <PATH>          Embed logo (PNG/JPG, max 2MB)

PDF DISPLAY:
    --pdf-hide-pass            Omit passed files without warnings or hints (page 1 counts them)
    --pdf-no-branding          Remove Valmoro branding
    --pdf-no-footer-meta       Remove footer metadata line
    --pdf-no-footer-date       Remove footer timestamp

PDF CONTENT:
    --pdf-hide-warnings        Omit warning cards (each section counts them)
    --pdf-hide-evidence        Omit evidence sections
    --pdf-hide-source          Omit XML source preview blocks
    --pdf-hide-quotes          Omit legal citation blocks
    --pdf-hide-legal-basis     Omit legal reasoning chains

PDF STRUCTURE:
    --pdf-hide-file-index      Omit file index table
    --pdf-page-break-per-file  Force page break between files

    -h, --help                 Show this help)HELP";

// The text goes to std::cout, which is buffered, so a failed write shows only when the stream is
// later flushed and checked. The dispatcher does that check through FinishStandardOutput after an
// explicit --help.
void printWithLineFeed(const char* text) { std::cout << text << '\n'; }

}  // namespace

// The dispatcher also prints this text when no command word is given, and then returns the usage
// exit code without checking standard output.
void PrintHelp() { printWithLineFeed(kMainHelp); }

void PrintValidateHelp() { printWithLineFeed(kValidateHelp); }

void PrintRenderPDFHelp() { printWithLineFeed(kRenderPDFHelp); }

}  // namespace valmoro::cmd
