// CSV report writer: flattens every finding of a run into one table row.
#include "report/csv.hpp"

#include <array>
#include <charconv>
#include <cstdint>

#include "report/file_store.hpp"
#include "report/order.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report {

namespace {

constexpr std::array<std::string_view, 18> csvHeader = {
    "file_name",   "file_status", "risk_score",     "violation_type", "code",       "severity",
    "classification", "problem_pl", "problem_en",   "fix_pl",         "fix_en",     "evidence_xpath",
    "evidence_value", "source_ref", "source_url",   "quote_pl",       "quote_en",   "page_number",
};

std::string decimal(int64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool needsQuotes(std::string_view field) {
    if (field.empty()) return false;
    // A lone \. is PostgreSQL's end-of-data marker in COPY input; quoted, it
    // stays a value.
    if (field == "\\.") return true;
    if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
    // A leading white-space character would be trimmed by many importers.
    return textutil::IsSpace(textutil::DecodeRune(field).rune);
}

// The report is UTF-8 (it says so with its byte-order mark), but a file name
// or a quoted value may not be: each invalid byte becomes U+FFFD, as in the
// JSON report, so that importers do not misread the rest of the file.
std::string validUTF8(std::string_view field) {
    std::string out;
    out.reserve(field.size() + 8);
    while (!field.empty()) {
        const textutil::DecodedRune d = textutil::DecodeRune(field);
        if (d.rune == textutil::kRuneError && d.size == 1) {
            textutil::AppendRune(out, textutil::kRuneError);
        } else {
            out.append(field.substr(0, d.size));
        }
        field.remove_prefix(d.size);
    }
    return out;
}

// A plain decimal number, optionally signed: "-200.00", "+5", "12".
bool isPlainDecimal(std::string_view field) {
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
    const std::size_t dot = field.find('.');
    const std::string_view whole = field.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : field.substr(dot + 1);
    auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || !digits(whole)) return false;
    return dot == std::string_view::npos || (!fraction.empty() && digits(fraction));
}

// A spreadsheet opening the report would take a cell that starts with one of
// these characters as a formula. Invoice text and file names come from the
// invoices' authors, so such a cell gets a leading apostrophe and stays text;
// numbers such as "-200.00" and the report's own "-" placeholder stay as they are.
bool mayBeFormula(std::string_view field) {
    if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) return false;
    return field != "-" && !isPlainDecimal(field);
}

using Row = std::vector<std::string>;

Row fileColumns(const FileResult& file) {
    Row row;
    // A file's name may hold control characters; a terminal showing the
    // report would act on them, and a line break would split its row for a
    // simple reader. It is written as every report names it ("\x1b", "\t").
    row.push_back(textutil::EscapeName(file.Filename));
    row.push_back(file.Status);
    row.push_back(decimal(file.RiskScore));
    return row;
}

void append(Row& row, std::initializer_list<std::string_view> fields) {
    for (auto f : fields) row.emplace_back(f);
}

std::string_view orDefault(const std::string& text, std::string_view fallback) {
    return text.empty() ? fallback : std::string_view(text);
}

// The last row of a run stopped by a signal: no file of its own, the status
// INTERRUPTED and the number of files the report leaves out, so that a table
// filtered by status or read to its end shows the report is partial.
Row interruptedRow(const ValidationResult& result) {
    const std::string count = decimal(result.FilesNotValidated);
    Row row = {"", "INTERRUPTED", "", "-", "-", "-", "-"};
    append(row, {"Walidacja przerwana; nie sprawdzono plików: " + count,
                 "Validation interrupted; files not validated: " + count});
    row.resize(csvHeader.size());
    return row;
}

}  // namespace

std::vector<FileResult*> orderedFiles(std::vector<FileResult>& files) {
    // The shared ordering sorts records; sorting light copies that carry only
    // the sort keys and their position gives the order without copying whole
    // files, and without moving the caller's records.
    std::vector<FileResult> keys(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        keys[i].Filename = files[i].Filename;
        keys[i].Path = files[i].Path;
        keys[i].RulesEvaluatedCount = static_cast<int64_t>(i);
    }
    SortFileResults(keys);
    std::vector<FileResult*> ordered;
    ordered.reserve(files.size());
    for (const FileResult& k : keys) ordered.push_back(&files[static_cast<size_t>(k.RulesEvaluatedCount)]);
    return ordered;
}

std::string formatCSVRow(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        std::string repaired;
        if (!textutil::ValidUTF8(fields[i])) repaired = validUTF8(fields[i]);
        const std::string& checked = repaired.empty() ? fields[i] : repaired;
        std::string neutralised;
        if (mayBeFormula(checked)) neutralised = "'" + checked;
        const std::string& f = neutralised.empty() ? checked : neutralised;
        if (!needsQuotes(f)) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += '\n';
    return out;
}

std::string formatSourceURL(std::string_view url, int64_t page) {
    std::string out(url);
    if (page <= 0 || url.size() < 4) return out;
    std::string tail(url.substr(url.size() - 4));
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (tail == ".pdf") out += "#page=" + decimal(page);
    return out;
}

std::string formatPageNumber(int64_t page) { return page > 0 ? decimal(page) : std::string(); }

std::string_view stripQuotePrefix(std::string_view quote) {
    static constexpr std::array<std::string_view, 4> labels = {
        "[Opis reguły:] ", "[Rule description:] ", "[Reguła:] ", "[Rule:] "};
    for (auto label : labels) {
        if (quote.starts_with(label)) return quote.substr(label.size());
    }
    return quote;
}

std::vector<std::vector<std::string>> buildCSVViolationRows(FileResult& file) {
    SortTriggeredRules(file.TriggeredRules);
    std::vector<Row> rows;
    // The file's own columns, its name escaped once for all its rows.
    const Row columns = fileColumns(file);
    auto newRow = [&columns]() {
        Row row;
        row.reserve(csvHeader.size());
        row.insert(row.end(), columns.begin(), columns.end());
        return row;
    };
    for (const ValidationError& e : file.Errors) {
        Row row = newRow();
        append(row, {"XSD", e.Code, "error", "-", orDefault(e.MessagePL, e.RawLibxml2Msg),
                     orDefault(e.MessageEN, e.RawLibxml2Msg), e.SuggestionPL, e.SuggestionEN, e.XPath, e.Value,
                     e.SourceRef, e.SourceURL, "", "", ""});
        rows.push_back(std::move(row));
    }
    if (file.SchemaErrorsNotShown > 0) {
        const Note note = SchemaErrorsNotShownNote(file.SchemaErrorsNotShown);
        Row row = newRow();
        append(row, {"XSD", "-", "info", "-", note.PL, note.EN, "", "", "", "", "", "", "", "", ""});
        rows.push_back(std::move(row));
    }
    if (const std::optional<Note> note = RulesNotEvaluatedNote(file.RulesNotEvaluated)) {
        Row row = newRow();
        append(row, {"RULE", "-", "info", "-", note->PL, note->EN, "", "", "", "", "", "", "", "", ""});
        rows.push_back(std::move(row));
    }
    for (const TriggeredRule& r : file.TriggeredRules) {
        if (r.Result != "FAIL") continue;
        Row row = newRow();
        std::string url = formatSourceURL(r.SourceURL, r.SourcePage);
        std::string page = formatPageNumber(r.SourcePage);
        append(row, {"RULE", r.RuleID, orDefault(r.Severity, "error"), orDefault(r.ClassificationTag, "-"),
                     r.ProblemPL, r.ProblemEN, r.FixPL, r.FixEN, r.EvidencePath, r.EvidenceValue, r.SourceRef, url,
                     r.QuotePL, r.QuoteEN, page});
        rows.push_back(std::move(row));
    }
    for (const ValidationHint& h : file.Hints) {
        Row row = newRow();
        append(row, {"HINT", h.Code, orDefault(h.Severity, "info"), "-", h.MessagePL, h.MessageEN, h.SuggestionPL,
                     "", h.XPath, h.Value, "", "", "", "", ""});
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        Row row = newRow();
        append(row, {"-", "-", "-", "-", "", "", "", "", "", "", "", "", "", "", ""});
        rows.push_back(std::move(row));
    }
    return rows;
}

Error WriteCSV(ValidationResult& result, std::ostream& out) {
    auto failed = [&out]() -> std::optional<std::string> {
        if (out) return std::nullopt;
        return std::string("write csv: output stream failed");
    };
    out.write("\xEF\xBB\xBF", 3);
    if (auto err = failed()) return err;

    std::string buffer = formatCSVRow(Row(csvHeader.begin(), csvHeader.end()));
    // Rows are gathered in blocks so that a long report does not pay one
    // stream call per row.
    auto flush = [&]() -> std::optional<std::string> {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
        return failed();
    };

    // The file list is ordered on a copy; the rule lists sorted below are the
    // caller's own, as the report promises.
    Error writeError;
    Error readError = ForEachFileInReportOrder(result, [&](FileResult& file) {
        for (const Row& row : buildCSVViolationRows(file)) {
            buffer += formatCSVRow(row);
            if (buffer.size() >= 4096) {
                if ((writeError = flush())) return false;
            }
        }
        return true;
    });
    if (writeError) return writeError;
    if (readError) return readError;
    if (result.Interrupted) buffer += formatCSVRow(interruptedRow(result));
    if (auto err = flush()) return err;
    out.flush();
    return failed();
}

}  // namespace valmoro::report
