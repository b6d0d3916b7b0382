// Reading back the layout of a rendered PDF report with poppler-utils, as a
// reader sees the pages: the words with their boxes (pdftotext -bbox) and the
// column dividers drawn between Polish and English texts (pdftocairo -svg).
// Positions are millimetres from the top left corner of the page.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/command_output.hpp"

namespace valmoro::testing::pdfpages {

inline std::string runCommand(const std::string& command) { return CommandOutput(command); }

constexpr double mmPerPoint = 25.4 / 72;

struct Box {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// One entry per page, split on the tool's page marks.
inline std::vector<std::string> pagesOf(const std::string& output, const std::string& mark) {
    std::vector<std::string> pages;
    size_t at = output.find(mark);
    while (at != std::string::npos) {
        size_t next = output.find(mark, at + mark.size());
        pages.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return pages;
}

// The box of a <word> or <line> tag that starts at `at` (its coordinates in
// millimetres, its text empty); `open` gets the position after the tag's '>'.
// Read by hand: a regular expression over the tool's output of a report of
// hundreds of pages takes minutes in a sanitizer build.
inline bool readBox(const std::string& text, size_t at, Box& box, size_t& open) {
    const size_t close = text.find('>', at);
    if (close == std::string::npos) return false;
    auto coordinate = [&](const std::string& name, double& value) {
        const size_t p = text.find(" " + name + "=\"", at);
        if (p == std::string::npos || p > close) return false;
        value = std::strtod(text.c_str() + p + name.size() + 3, nullptr) * mmPerPoint;
        return true;
    };
    box.text.clear();
    open = close + 1;
    return coordinate("xMin", box.xMin) && coordinate("yMin", box.yMin) && coordinate("xMax", box.xMax) &&
           coordinate("yMax", box.yMax);
}

// Words of every page.
inline std::vector<std::vector<Box>> pageWords(const std::string& pdf) {
    std::vector<std::vector<Box>> pages;
    for (const std::string& page : pagesOf(runCommand("pdftotext -bbox -enc UTF-8 '" + pdf + "' - 2>/dev/null"), "<page ")) {
        std::vector<Box> words;
        for (size_t at = page.find("<word "); at != std::string::npos; at = page.find("<word ", at + 1)) {
            Box box;
            size_t open = 0;
            const size_t close = page.find("</word>", at);
            if (close == std::string::npos || !readBox(page, at, box, open)) break;
            box.text = page.substr(open, close - open);
            words.push_back(std::move(box));
        }
        pages.push_back(std::move(words));
    }
    return pages;
}

// Text lines of every page (words joined by spaces), as pdftotext groups them.
inline std::vector<std::vector<Box>> pageLines(const std::string& pdf) {
    std::vector<std::vector<Box>> pages;
    const std::string out = runCommand("pdftotext -bbox-layout -enc UTF-8 '" + pdf + "' - 2>/dev/null");
    for (const std::string& page : pagesOf(out, "<page ")) {
        std::vector<Box> lines;
        for (size_t at = page.find("<line "); at != std::string::npos; at = page.find("<line ", at + 1)) {
            Box line;
            size_t open = 0;
            const size_t close = page.find("</line>", at);
            if (close == std::string::npos || !readBox(page, at, line, open)) break;
            for (size_t w = page.find("<word ", open); w != std::string::npos && w < close; w = page.find("<word ", w + 1)) {
                const size_t start = page.find('>', w) + 1;
                const size_t end = page.find("</word>", start);
                if (!line.text.empty()) line.text += ' ';
                line.text += page.substr(start, end - start);
            }
            lines.push_back(std::move(line));
        }
        pages.push_back(std::move(lines));
    }
    return pages;
}

struct Segment {
    double top, bottom;
};

// The vertical lines at x (in millimetres) of every page.
// Reads the numbers of `text` from `at` in the order of `format`, where 'n'
// stands for a number and every other character must be there as written;
// false when the text does not have that form. Read by hand, as the boxes.
inline bool readNumbers(const std::string& text, size_t at, std::string_view format, std::vector<double>& numbers) {
    numbers.clear();
    const char* p = text.c_str() + at;
    const char* const end = text.c_str() + text.size();
    for (char c : format) {
        if (c == 'n') {
            char* after = nullptr;
            const double value = std::strtod(p, &after);
            if (after == p) return false;
            numbers.push_back(value);
            p = after;
        } else {
            if (p == end || *p != c) return false;
            ++p;
        }
    }
    return true;
}

// The vertical lines at x (in millimetres) of every page: the paths of one
// straight segment that pdftocairo writes, moved by their transformation.
inline std::vector<std::vector<Segment>> pageVerticals(const std::string& pdf, double x) {
    std::vector<std::vector<Segment>> pages;
    const std::string move = "d=\"M ";
    const std::string transform = " transform=\"matrix(";
    for (const std::string& page : pagesOf(runCommand("pdftocairo -svg '" + pdf + "' - 2>/dev/null"), "<page>")) {
        std::vector<Segment> segments;
        std::vector<double> line, matrix;
        for (size_t at = page.find(move); at != std::string::npos; at = page.find(move, at + 1)) {
            const size_t from = at + move.size();
            if (!readNumbers(page, from, "n n L n n \"", line)) continue;
            // The path's end: after its last number, a space and the quote.
            size_t after = from;
            for (int quotes = 0; after < page.size() && quotes == 0; ++after) quotes = page[after] == '"';
            double a = 1, d = 1, e = 0, f = 0;
            if (page.compare(after, transform.size(), transform) == 0 &&
                readNumbers(page, after + transform.size(), "n,n,n,n,n,n)\"", matrix)) {
                a = matrix[0], d = matrix[3], e = matrix[4], f = matrix[5];
            }
            const double x1 = (a * line[0] + e) * mmPerPoint, x2 = (a * line[2] + e) * mmPerPoint;
            const double y1 = (d * line[1] + f) * mmPerPoint, y2 = (d * line[3] + f) * mmPerPoint;
            if (std::abs(x1 - x2) > 0.01 || std::abs(x1 - x) > 0.3) continue;
            segments.push_back({std::min(y1, y2), std::max(y1, y2)});
        }
        pages.push_back(std::move(segments));
    }
    return pages;
}

// The dividers between the two language columns, at x 106 mm.
inline std::vector<std::vector<Segment>> pageDividers(const std::string& pdf) { return pageVerticals(pdf, 106); }

// Divider segments that run through a word drawn across the column boundary
// (a card title, an evidence value, an XML preview line, a file header) or
// past the page's content area; one description per fault, empty when none.
inline std::vector<std::string> dividerFaults(const std::string& pdf) {
    std::vector<std::string> faults;
    const auto words = pageWords(pdf);
    const auto dividers = pageDividers(pdf);
    for (size_t p = 0; p < dividers.size() && p < words.size(); ++p) {
        for (const Segment& s : dividers[p]) {
            const std::string where = "page " + std::to_string(p + 1) + " divider " + std::to_string(s.top) + "-" +
                                      std::to_string(s.bottom);
            if (s.top < 15 || s.bottom > 274) faults.push_back(where + " leaves the content area");
            for (const Box& w : words[p]) {
                if (w.xMin < 106 && w.xMax > 106 && w.yMin < s.bottom && w.yMax > s.top) {
                    faults.push_back(where + " crosses \"" + w.text + "\"");
                }
            }
        }
    }
    return faults;
}

// Pages whose last row of content (above the footer) is only a section label
// or a card title, with its text on the next page; one description each.
inline std::vector<std::string> pagesEndingInALabel(const std::vector<std::vector<Box>>& pages) {
    static const std::set<std::string> labels = {
        "Opis:", "Problem:", "Co naprawić:", "What to fix:", "Podstawa prawna:", "Legal Basis:", "Cytat:",
        "Quote:", "Translation:", "Opis reguły:", "Rule description:", "Dowód: | Evidence:", "Dowód:", "Evidence:",
        "Błąd:", "Error:", "Sugestia:", "Suggestion:"};
    std::vector<std::string> faults;
    for (size_t p = 0; p + 1 < pages.size(); ++p) {  // the last page has no next page
        double lastTop = -1;
        for (const Box& l : pages[p]) {
            if (l.yMax < 275) lastTop = std::max(lastTop, l.yMin);
        }
        std::vector<std::string> lastRow;
        for (const Box& l : pages[p]) {
            if (l.yMax < 275 && l.yMin > lastTop - 1) lastRow.push_back(l.text);
        }
        bool onlyLabels = !lastRow.empty();
        for (const std::string& text : lastRow) {
            const bool title = text.starts_with("[ERROR]") || text.starts_with("[WARN]") || text.starts_with("[XSD]") ||
                               text.starts_with("[XML]") || text.starts_with("[ENC]") || text.starts_with("[IO]");
            onlyLabels = onlyLabels && (labels.count(text) > 0 || title);
        }
        if (onlyLabels) faults.push_back("page " + std::to_string(p + 1) + " ends with \"" + lastRow.front() + "\"");
    }
    return faults;
}

inline std::vector<std::string> pagesEndingInALabel(const std::string& pdf) { return pagesEndingInALabel(pageLines(pdf)); }

// Words that overprint another word of the same line, and words that run
// past the page's side margins (10 mm: the report's are 11 mm); one
// description per fault, empty when none.
inline std::vector<std::string> overlapFaults(const std::vector<std::vector<Box>>& pages) {
    std::vector<std::string> faults;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<Box> words = pages[p];
        std::sort(words.begin(), words.end(), [](const Box& a, const Box& b) { return a.yMin < b.yMin; });
        const std::string page = "page " + std::to_string(p + 1) + ": \"";
        for (size_t i = 0; i < words.size(); ++i) {
            const Box& w = words[i];
            if (w.xMin < 9.9 || w.xMax > 210 - 9.9) faults.push_back(page + w.text + "\" runs past the margin");
            for (size_t j = i + 1; j < words.size() && words[j].yMin < w.yMax; ++j) {
                const Box& o = words[j];
                const double shared = std::min(w.yMax, o.yMax) - std::max(w.yMin, o.yMin);
                const double across = std::min(w.xMax, o.xMax) - std::max(w.xMin, o.xMin);
                if (shared > 0.5 * std::min(w.yMax - w.yMin, o.yMax - o.yMin) && across > 0.35) {
                    faults.push_back(page + w.text + "\" overlaps \"" + o.text + "\"");
                }
            }
        }
    }
    return faults;
}

inline std::vector<std::string> overlapFaults(const std::string& pdf) { return overlapFaults(pageWords(pdf)); }

// Pages after the first that open with one line cut off from its block (the
// end of a citation, an evidence row, a wrapped path, a notice under a card)
// before the next label or card title, or with a card's source line before
// the next card; one description each.
inline std::vector<std::string> strandedLineFaults(const std::string& pdf) {
    static const std::vector<std::string_view> labels = {
        "Opis", "Problem", "Co naprawić", "What to fix", "Dowód", "Evidence", "Wartość", "Value", "Ścieżka", "Path",
        "Poprawka", "Fix", "Opis reguły", "Rule description", "Podstawa prawna", "Legal Basis", "Podgląd XML",
        "XML Preview", "Błąd", "Error", "Cytat", "Translation", "[", "FAIL", "PASS", "#", "Źródło", "Source", "Uwagi",
        "Notes", "Indeks", "File Index", "Treść", "Provision"};
    // A label, a card title, a status badge or a step's number ("2. ").
    auto isLabel = [](const std::string& line) {
        for (std::string_view label : labels) {
            if (line.starts_with(label)) return true;
        }
        const size_t digits = line.find_first_not_of("0123456789");
        return digits != std::string::npos && digits > 0 && line[digits] == '.' && digits + 1 < line.size() &&
               std::isspace(static_cast<unsigned char>(line[digits + 1]));
    };
    std::vector<std::string> faults;
    const auto pages = pagesOf("\f" + runCommand("pdftotext -layout -enc UTF-8 '" + pdf + "' - 2>/dev/null"), "\f");
    for (size_t p = 1; p < pages.size(); ++p) {
        std::vector<std::string> lines;
        size_t start = 0;
        const std::string& page = pages[p];
        while (start < page.size()) {
            size_t end = page.find('\n', start);
            if (end == std::string::npos) end = page.size();
            std::string line = page.substr(start, end - start);
            start = end + 1;
            const size_t first = line.find_first_not_of(" \t\f");
            if (first == std::string::npos) continue;
            lines.push_back(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
        }
        if (lines.size() < 2) continue;
        // A card's closing source line alone above the next card or file.
        const bool closingSource = lines[0].starts_with("Źródło") || lines[0].starts_with("Source");
        const bool nextCard = lines[1].starts_with("[") || lines[1].starts_with("FAIL") ||
                              lines[1].starts_with("PASS") || lines[1].starts_with("Błąd") ||
                              lines[1].starts_with("Error");
        if (closingSource && nextCard) {
            faults.push_back("page " + std::to_string(p + 1) + " opens with a card's source line \"" + lines[0] +
                             "\"");
            continue;
        }
        if (isLabel(lines[0])) continue;
        if (isLabel(lines[1]) && !lines[1].starts_with("#")) {
            faults.push_back("page " + std::to_string(p + 1) + " opens with one stranded line \"" + lines[0] + "\"");
        }
    }
    return faults;
}

// Pages whose last row of content is a file's header (its status and name,
// or the counts under them), with the header's first card on the next page.
inline std::vector<std::string> pagesEndingInAFileHeader(const std::vector<std::vector<Box>>& pages) {
    // The badge stands at the left margin (the index's status column does
    // not); the counts end in a number (the index's column titles do not).
    auto isBadge = [](const Box& l) { return l.xMin < 20 && (l.text.starts_with("FAIL ") || l.text.starts_with("PASS ")); };
    auto isCounts = [](const Box& l) {
        bool counted = false;
        for (std::string_view word : {"Błędy", "Errors", "Ostrzeżenia", "Warnings", "XSD"}) {
            counted = counted || (l.text.starts_with(word) && l.text.size() > word.size() &&
                                  (l.text[word.size()] == ':' || l.text[word.size()] == ' '));
        }
        const size_t colon = l.text.find(": ");
        return counted && colon != std::string::npos && colon + 2 < l.text.size() &&
               std::isdigit(static_cast<unsigned char>(l.text[colon + 2]));
    };
    std::vector<std::string> faults;
    for (size_t p = 0; p + 1 < pages.size(); ++p) {
        double lastTop = -1;
        for (const Box& l : pages[p]) {
            if (l.yMax < 275) lastTop = std::max(lastTop, l.yMin);
        }
        for (const Box& l : pages[p]) {
            const bool isHeader = isBadge(l) || isCounts(l);
            if (l.yMax < 275 && l.yMin > lastTop - 1 && isHeader) {
                faults.push_back("page " + std::to_string(p + 1) + " ends with \"" + l.text + "\"");
            }
        }
    }
    return faults;
}

inline std::vector<std::string> pagesEndingInAFileHeader(const std::string& pdf) {
    return pagesEndingInAFileHeader(pageLines(pdf));
}

}  // namespace valmoro::testing::pdfpages
