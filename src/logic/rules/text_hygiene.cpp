// Text hygiene rules. Invoices travel on into accounting, banking and archive
// systems that render or store their texts; markup, injected SQL or script and
// stray control or noncharacter code points in those texts are screened here.
// The patterns use RE2 semantics on purpose: linear time on any input (a long
// hostile text cannot stall a batch), "." is one code point, (?i) folds case the
// Unicode way (the Kelvin sign matches "k"), and \s, \d and \b are ASCII-only, so
// a no-break space is not white space and a Polish letter is not a word
// character.
#include "logic/rules/text_hygiene.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Compiled once; RE2 objects are immutable after construction and safe to match
// from any thread.
struct InjectionPatterns {
    RE2 htmlTag{R"(<\s*[a-zA-Z][a-zA-Z0-9]*[^>]*>)"};
    RE2 sqlStatement{R"((?i)(^|[\s;])\s*(DROP|DELETE|INSERT|UPDATE|ALTER|CREATE|EXEC|EXECUTE)\s+)"
                     R"((TABLE|DATABASE|FROM|INTO|SET|PROCEDURE)\s)"};
    RE2 sqlTautology{R"((?i)'\s*(OR|AND)\s+.{0,20}=)"};
    RE2 sqlUnion{R"((?i)UNION\s+SELECT\s)"};
    // Matches wherever sqlStatement or sqlUnion does (two of their keywords in
    // a row), in one pass: a text it does not match is passed by both.
    RE2 sqlKeywordPair{R"((?i)(DROP|DELETE|INSERT|UPDATE|ALTER|CREATE|EXEC|EXECUTE|UNION)\s+)"
                       R"((TABLE|DATABASE|FROM|INTO|SET|PROCEDURE|SELECT)\s)"};
    RE2 scriptTag{R"((?i)<\s*script)"};
    RE2 javascriptScheme{R"((?i)javascript\s*:)"};
    RE2 eventHandler{R"((?i)\bon(load|error|click|mouseover|focus|blur|submit|change)\s*=)"};
    RE2 evalCall{R"((?i)\beval\s*\()"};
};

const InjectionPatterns& injectionPatterns() {
    static const InjectionPatterns kPatterns;
    return kPatterns;
}

// The leftmost-first match of `re` in `text`.
std::optional<std::string_view> leftmostMatch(const RE2& re, std::string_view text) {
    re2::StringPiece match;
    if (!re.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, &match, 1)) {
        return std::nullopt;
    }
    return std::string_view(match.data(), match.size());
}

// `value` in upper-case hexadecimal, padded with zeros to `digits`.
std::string upperHex(std::uint32_t value, std::size_t digits) {
    std::array<char, 8> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, 16);
    std::string hex(buf.data(), end);
    for (char& c : hex) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    if (hex.size() < digits) hex.insert(0, digits - hex.size(), '0');
    return hex;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// What a screen found in one text, as its reason code shows it; nullopt when
// the text is clean.
using Finder = std::optional<std::string> (*)(std::string_view text);

// A byte below 0x20 other than TAB, LF and CR.
std::optional<std::string> findControlChar(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return "0x" + upperHex(byte, 2);
    }
    return std::nullopt;
}

std::optional<std::string> findHTMLTag(std::string_view text) {
    // A tag needs its "<": most texts are passed without running the pattern.
    if (text.find('<') == std::string_view::npos) return std::nullopt;
    const auto match = leftmostMatch(injectionPatterns().htmlTag, text);
    if (!match) return std::nullopt;
    return quoted(*match);
}

// A pattern with the characters any match of it must contain (none: "").
// They are not letters, so case folding does not touch them, and a text
// without one of them is passed without running the pattern.
struct Screen {
    const RE2* pattern;
    std::string_view needs;
};

bool mayMatch(std::string_view text, std::string_view needs) {
    for (const char c : needs) {
        if (text.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// The match of the first pattern that matches at all, trimmed: the order of the
// patterns decides, not the position of the match.
std::optional<std::string> findFirstPattern(std::string_view text, std::initializer_list<Screen> screens) {
    for (const Screen& screen : screens) {
        if (!mayMatch(text, screen.needs)) continue;
        if (const auto match = leftmostMatch(*screen.pattern, text)) return quoted(textutil::TrimSpace(*match));
    }
    return std::nullopt;
}

std::optional<std::string> findSQLPattern(std::string_view text) {
    const InjectionPatterns& p = injectionPatterns();
    if (!RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), p.sqlKeywordPair)) {
        return findFirstPattern(text, {{&p.sqlTautology, "'="}});
    }
    return findFirstPattern(text, {{&p.sqlStatement, ""}, {&p.sqlTautology, "'="}, {&p.sqlUnion, ""}});
}

std::optional<std::string> findScriptInjection(std::string_view text) {
    const InjectionPatterns& p = injectionPatterns();
    return findFirstPattern(
        text, {{&p.scriptTag, "<"}, {&p.javascriptScheme, ":"}, {&p.eventHandler, "="}, {&p.evalCall, "("}});
}

// Malformed UTF-8 decodes as U+FFFD, which is not discouraged.
std::optional<std::string> findUnrecommendedUnicode(std::string_view text) {
    // Every discouraged code point is written with one of these leading bytes
    // (7F; C2 for U+0080-U+009F but U+0085; EF for U+FDD0-U+FDEF, U+FFFE and U+FFFF): a
    // text without any of them is passed without decoding it.
    const auto leads = [](char c) { return c == '\x7F' || c == '\xC2' || c == '\xEF'; };
    if (std::none_of(text.begin(), text.end(), leads)) return std::nullopt;
    while (!text.empty()) {
        const textutil::DecodedRune d = textutil::DecodeRune(text);
        if (isUnrecommendedUnicode(d.rune)) return "U+" + upperHex(static_cast<std::uint32_t>(d.rune), 4);
        text.remove_prefix(d.size);
    }
    return std::nullopt;
}

struct ScreenSpec {
    std::string_view codeName;  // the reason code before ": <finding> in <label>"
    Finder find;
};

constexpr ScreenSpec screenSpec(TextScreen screen) {
    switch (screen) {
    case TextScreen::ControlChars: return {"KSEF-BUS-163_CONTROL_CHARS", findControlChar};
    case TextScreen::HTMLTags: return {"KSEF-BUS-190_HTML_TAGS", findHTMLTag};
    case TextScreen::SQLPattern: return {"KSEF-BUS-191_SQL_PATTERN", findSQLPattern};
    case TextScreen::ScriptInjection: return {"KSEF-BUS-192_SCRIPT_INJECTION", findScriptInjection};
    case TextScreen::UnrecommendedUnicode: return {"KSEF-BUS-201_UNRECOMMENDED_UNICODE", findUnrecommendedUnicode};
    }
    return {"", nullptr};
}

// Appends the field when it has any text.
void addField(std::vector<TextField>& fields, std::string label, std::vector<std::string> texts) {
    if (!texts.empty()) fields.push_back({std::move(label), std::move(texts)});
}

// A processing instruction's target ends at "?" or ASCII white space.
// Targets are reported by at most this many bytes (a cut may split a character;
// the report writers replace a broken sequence).
constexpr std::size_t kMaxTargetBytes = 31;

}  // namespace

bool isUnrecommendedUnicode(char32_t rune) {
    // U+0085 (next line) is left out of the C1 range: XML 1.0 (section 2.2)
    // discourages [#x7F-#x84] and [#x86-#x9F] only, as XML 1.1 treats it as a
    // line end.
    return (rune >= 0x7F && rune <= 0x9F && rune != 0x85) || (rune >= 0xFDD0 && rune <= 0xFDEF) || rune == 0xFFFE ||
           rune == 0xFFFF;
}

std::vector<TextField> collectTextFields(const RuleContext& ctx) {
    std::vector<TextField> fields;
    for (const std::string_view single : {"P_2", "PrzyczynaKorekty"}) {
        std::string value = FirstElementValue(ctx, single);
        if (!value.empty()) addField(fields, std::string(single), {std::move(value)});
    }
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].P_7.empty()) continue;
        addField(fields, "P_7(line_" + std::to_string(i + 1) + ")", {lines[i].P_7});
    }
    for (const std::string_view repeated : {"Nazwa", "AdresL1", "AdresL2", "StopkaFaktury"}) {
        addField(fields, std::string(repeated), AllElementValues(ctx, repeated));
    }
    return fields;
}

namespace {

// The fields collectTextFields lists for a file, made once per file on each
// thread that screens it (the five screens of a file mostly run on one thread,
// one after another).
const std::vector<TextField>& screenedFields(const RuleContext& ctx) {
    thread_local std::uint64_t gatheredFor = 0;
    thread_local std::vector<TextField> fields;
    if (gatheredFor != ctx.Serial()) {
        gatheredFor = 0;
        fields = collectTextFields(ctx);
        gatheredFor = ctx.Serial();
    }
    return fields;
}

// Whether any text of the fields holds two SQL keywords in a row. The texts
// are matched as one, joined by a byte that no match can hold: one run of the
// pattern instead of one a text.
bool anySQLKeywordPair(const std::vector<TextField>& fields) {
    thread_local std::string joined;
    joined.clear();
    for (const TextField& field : fields) {
        for (const std::string& text : field.Texts) {
            joined.append(text);
            joined.push_back('\x01');
        }
    }
    return RE2::PartialMatch(re2::StringPiece(joined.data(), joined.size()), injectionPatterns().sqlKeywordPair);
}

// findSQLPattern for a text known to hold no SQL keyword pair.
std::optional<std::string> findSQLTautology(std::string_view text) {
    return findFirstPattern(text, {{&injectionPatterns().sqlTautology, "'="}});
}

Outcome screenInvoiceTexts(const RuleContext& ctx, TextScreen screen) {
    return screenTextFields(screenedFields(ctx), screen);
}

}  // namespace

Outcome screenTextFields(const std::vector<TextField>& fields, TextScreen screen) {
    ScreenSpec spec = screenSpec(screen);
    if (screen == TextScreen::SQLPattern && !anySQLKeywordPair(fields)) spec.find = findSQLTautology;
    for (const TextField& field : fields) {
        for (const std::string& text : field.Texts) {
            if (const auto finding = spec.find(text)) {
                return Outcome::Fail(std::string(spec.codeName) + ": " + *finding + " in " + field.Label);
            }
        }
    }
    return Outcome::Pass();
}

// Control characters are not even legal XML; the token reader stops at them, so
// this screen guards texts that reach it some other way.
Outcome evaluateBUS163(const RuleContext& ctx) {
    return screenInvoiceTexts(ctx, TextScreen::ControlChars);
}

Outcome evaluateBUS190(const RuleContext& ctx) {
    return screenInvoiceTexts(ctx, TextScreen::HTMLTags);
}

Outcome evaluateBUS191(const RuleContext& ctx) {
    return screenInvoiceTexts(ctx, TextScreen::SQLPattern);
}

Outcome evaluateBUS192(const RuleContext& ctx) {
    return screenInvoiceTexts(ctx, TextScreen::ScriptInjection);
}

Outcome evaluateBUS201(const RuleContext& ctx) {
    return screenInvoiceTexts(ctx, TextScreen::UnrecommendedUnicode);
}

// Processing instructions can steer the receiving XML tool chain (stylesheets,
// editors' hints); only the XML declaration at the very start is allowed. What
// only looks like one (in a comment, in text or CDATA, escaped) is none, and
// one inside the enveloped signature belongs to the signature.
Outcome evaluateBUS202(const RuleContext& ctx) {
    const auto& instructions = ctx.Index().Instructions();
    if (instructions.empty()) return Outcome::Pass();
    const InvoiceIndex::Instruction& first = instructions.front();
    // Offsets count from the invoice's first byte, after a byte-order mark.
    const std::size_t at = first.Offset - (ctx.Content().starts_with("\xEF\xBB\xBF") ? 3 : 0);
    return Outcome::Fail("KSEF-BUS-202_PROCESSING_INSTRUCTION: <?" +
                         std::string(first.Target.substr(0, kMaxTargetBytes)) + " ...?> at byte " +
                         std::to_string(at));
}

}  // namespace valmoro::logic
