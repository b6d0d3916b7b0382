#include "textutil/textutil.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tu = valmoro::textutil;

namespace {

struct DecodeCase {
    std::string in;
    char32_t rune;
    std::size_t size;
};

TEST(TextUtilUtf8, DecodeRuneFirstAndLast) {
    const DecodeCase first[] = {
        {"", tu::kRuneError, 0},
        {"a", 'a', 1},
        {"\xe2\x82\xac!", 0x20AC, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4},
        {"\x80", tu::kRuneError, 1},
        {"\xc0\x80", tu::kRuneError, 1},          // overlong NUL
        {"\xed\xa0\x80", tu::kRuneError, 1},      // surrogate
        {"\xf4\x90\x80\x80", tu::kRuneError, 1},  // past U+10FFFF
        {"\xe2\x82", tu::kRuneError, 1},          // truncated
        {"\xef\xbf\xbd", tu::kRuneError, 3},      // a genuine U+FFFD
    };
    for (const auto& c : first) {
        const auto d = tu::DecodeRune(c.in);
        EXPECT_EQ(d.rune, c.rune) << tu::Quote(c.in);
        EXPECT_EQ(d.size, c.size) << tu::Quote(c.in);
    }
    const DecodeCase last[] = {
        {"", tu::kRuneError, 0},
        {"a\xe2\x82\xac", 0x20AC, 3},
        {"\xe2\x82", tu::kRuneError, 1},
        {"\xc5\xbc\x80", tu::kRuneError, 1},
        {"x\xc5\xbc", 0x17C, 2},
    };
    for (const auto& c : last) {
        const auto d = tu::DecodeLastRune(c.in);
        EXPECT_EQ(d.rune, c.rune) << tu::Quote(c.in);
        EXPECT_EQ(d.size, c.size) << tu::Quote(c.in);
    }
}

TEST(TextUtilUtf8, ValidityCountAndEncoding) {
    EXPECT_TRUE(tu::ValidUTF8(""));
    EXPECT_TRUE(tu::ValidUTF8("zażółć \xf0\x9f\x98\x80"));
    EXPECT_FALSE(tu::ValidUTF8("abc\xc0\x80"));
    EXPECT_FALSE(tu::ValidUTF8("\xed\xa0\x80"));
    EXPECT_FALSE(tu::ValidUTF8("ok\xe2\x82"));
    // Long ASCII runs are checked a word at a time: a bad byte anywhere in or
    // after a run, and a multi-byte character across a word boundary.
    const std::string ascii = "<P_1>2026-12-01</P_1>";
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        const std::string head = ascii.substr(0, at), tail = ascii.substr(at);
        EXPECT_FALSE(tu::ValidUTF8(head + "\xff" + tail)) << at;
        EXPECT_FALSE(tu::ValidUTF8(head + "\xc5" + tail)) << at;  // a lead byte without its continuation
        EXPECT_TRUE(tu::ValidUTF8(head + "\xc5\x82" + tail)) << at;
        EXPECT_TRUE(tu::ValidUTF8(head + "\xf0\x9f\x98\x80" + tail)) << at;
    }
    EXPECT_EQ(tu::RuneCount("a\xffż"), 3u);

    std::string out;
    for (char32_t r : {char32_t{'A'}, char32_t{0x142}, char32_t{0x20AC}, char32_t{0x1F600}, char32_t{0xD800},
                       char32_t{0x110000}}) {
        tu::AppendRune(out, r);
    }
    EXPECT_EQ(out, "A\xc5\x82\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(TextUtilBytes, CountLineEndsTakesEveryKindOfLineEndOnce) {
    struct Case {
        std::string text;
        std::size_t from, to, expected;
    };
    const Case cases[] = {
        {"a\nb\nc", 0, 5, 2},
        {"a\r\nb\r\nc", 0, 7, 2},
        {"a\rb\rc", 0, 5, 2},
        {"a\r\rb\n\r\n", 0, 8, 4},  // CR, CR, LF, CR LF
        {"a\r", 0, 2, 1},               // a CR that ends the text
        {"a\r\nb", 0, 2, 0},           // a pair cut after its CR: its LF counts it
        {"a\r\nb", 2, 5, 1},
        {"a\r\nb", 3, 3, 0},
        {"a\nb", 2, 99, 0},             // past the end: up to the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tu::CountLineEnds(c.text, c.from, c.to), c.expected) << c.text << " " << c.from << " " << c.to;
    }
    // Adjoining ranges add up to the whole, wherever the cut falls.
    const std::string mixed = "x\r\ny\rz\n\r\r\nw";
    for (std::size_t cut = 0; cut <= mixed.size(); ++cut) {
        EXPECT_EQ(tu::CountLineEnds(mixed, 0, cut) + tu::CountLineEnds(mixed, cut, mixed.size()), 5u) << cut;
    }
}

TEST(TextUtilBytes, CountByteCountsEveryByteValueAtAnyAlignment) {
    // Every byte value, next to its neighbours (0x00 beside 0x80 and 0xFF, where
    // a word-wise count could borrow or carry), at every offset into a word and
    // in the tail after the last full word.
    std::string all;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
        all += "<<\n\n\0\0";
    }
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        for (std::size_t from = 0; from < 9; ++from) {
            for (std::size_t cut = 0; cut < 9; ++cut) {
                const std::string_view part = std::string_view(all).substr(from, all.size() - from - cut);
                std::size_t expected = 0;
                for (char x : part) expected += x == b ? 1 : 0;
                ASSERT_EQ(tu::CountByte(part, b), expected) << c << " " << from << " " << cut;
            }
        }
    }
    EXPECT_EQ(tu::CountByte("", '<'), 0u);
    EXPECT_EQ(tu::CountByte(std::string(1000, '\n'), '\n'), 1000u);
    // Long runs of the byte: far more matches than one counter per position holds.
    EXPECT_EQ(tu::CountByte(std::string(100'003, '<'), '<'), 100'003u);
    std::string mixed;
    for (int i = 0; i < 20'000; ++i) mixed += i % 3 == 0 ? "<a>" : "b=c";
    EXPECT_EQ(tu::CountByte(mixed, '<'), 6'667u);
    EXPECT_EQ(tu::CountByte(mixed, '='), 13'333u);
}

TEST(TextUtilFormat, EscapeControlsKeepsOrdinaryText) {
    const std::pair<std::string, std::string> cases[] = {
        {"Zażółć \"gęślą\" C:\\faktury\tok \xef\xbf\xbd", "Zażółć \"gęślą\" C:\\faktury\tok \xef\xbf\xbd"},
        {"a\x1b[31mb\x07\r\n\x7f", "a\\x1b[31mb\\x07\\r\\n\\x7f"},
        {"c1\xc2\x85\xc2\x9b", "c1\\u0085\\u009b"},
        {"bidi\xe2\x80\xae\xe2\x81\xa6\xe2\x80\x8f\xe2\x80\xa8", "bidi\\u202e\\u2066\\u200f\\u2028"},
        {"bad\xff\xc5", "bad\\xff\\xc5"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(tu::EscapeControls(in), want) << in;
}

TEST(TextUtilFormat, EscapeNameShowsEveryNameApart) {
    const std::pair<std::string, std::string> cases[] = {
        {"faktura-łódź.xml", "faktura-łódź.xml"},
        {"name\xb3.xml", "name\\xb3.xml"},  // the byte 0xb3, a Polish letter in Windows-1250
        {"name\\xb3.xml", "name\\\\xb3.xml"},  // the four characters \xb3 in the name
        {"tab\tcr\r.xml", "tab\\tcr\\r.xml"},
        {"esc\x1b\xc2\x9b\xe2\x80\xae.xml", "esc\\x1b\\u009b\\u202e.xml"},
    };
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(tu::EscapeName(in), want) << in;
        EXPECT_EQ(tu::UnescapeName(want), in) << want;
        // Already shown safely: a message that quotes it is left as it is.
        EXPECT_EQ(tu::EscapeControls(want), want) << want;
    }
}

// Every short name over the characters that escapes are made of, a tab, a line
// end and bytes that are not UTF-8: no two share an escaped form, and each
// reads back as itself.
TEST(TextUtilFormat, EscapedNamesAreDistinctAndReadBack) {
    const std::string alphabet[] = {"\\", "x", "u", "t", "n", "b", "3", "0", "\t", "\n", "\xb3", "\xc2"};
    std::vector<std::string> names{""};
    for (std::size_t from = 0, length = 0; length < 3; ++length) {
        const std::size_t to = names.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const std::string& piece : alphabet) names.push_back(names[i] + piece);
        }
        from = to;
    }
    std::map<std::string, std::string> seen;
    for (const std::string& name : names) {
        const std::string shown = tu::EscapeName(name);
        EXPECT_TRUE(tu::ValidUTF8(shown)) << shown;
        EXPECT_EQ(tu::UnescapeName(shown), name) << shown;
        const auto [at, fresh] = seen.emplace(shown, name);
        EXPECT_TRUE(fresh) << shown << " names both " << at->second << " and " << name;
    }
    EXPECT_EQ(seen.size(), 1u + 12u + 144u + 1728u);
}

// A backslash that starts no escape of that form (a report of an older
// version) stays a backslash.
TEST(TextUtilFormat, UnescapeNameKeepsOtherBackslashes) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\faktury\\a.xml", "C:\\faktury\\a.xml"},
        {"end\\", "end\\"},
        {"short\\x4", "short\\x4"},
        {"\\u00e9t\\x41", "\xc3\xa9tA"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(tu::UnescapeName(in), want) << in;
}

TEST(TextUtilSpace, TrimsUnicodeWhiteSpaceOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t\n\v\f\r a b \r\n", "a b"},
        {"\u00a0x\u3000", "x"},
        {"\u0085x\u2028\u2029", "x"},
        {"\u1680\u202f\u205fx\u2000\u200a", "x"},
        {"\ufeffx", "\ufeffx"},        // BOM is not white space
        {"\u200bx\u200b", "\u200bx\u200b"},  // nor is the zero-width space
        {"   ", ""},
        {"\xff ", "\xff"},
        {" \u00a0\t x \u3000\n ", "x"},  // ASCII and other white space mixed at both ends
        {" x \x80", "x \x80"},          // a stray continuation byte is not white space
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(tu::TrimSpace(in), want) << tu::Quote(in);
    EXPECT_EQ(tu::TrimLeftSpace("  a "), "a ");
    EXPECT_EQ(tu::TrimRightSpace("  a "), "  a");
    EXPECT_TRUE(tu::IsBlank("\u00a0 \t"));
    EXPECT_FALSE(tu::IsBlank(" x "));
}

TEST(TextUtilCase, SimpleUpperAndLowerMapping) {
    const std::pair<std::string, std::string> upper[] = {
        {"zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"},
        {"ksef-bus-043", "KSEF-BUS-043"},
        {"ß", "ß"},     // no one-to-one upper case
        {"ﬀ", "ﬀ"},
        {"ı", "I"},
        {"ǆ ǅ", "Ǆ Ǆ"},
        {"ᾀ", "ᾈ"},
        {"a\xff" "b", "A\xef\xbf\xbd" "B"},
    };
    for (const auto& [in, want] : upper) EXPECT_EQ(tu::ToUpper(in), want) << in;
    const std::pair<std::string, std::string> lower[] = {
        {"ZAŻÓŁĆ", "zażółć"},
        {"İ", "i"},
        {"ΣΑΣ", "σασ"},
        {"ẞ", "ß"},
        {"\u212a", "k"},
        {"\xc5", "\xef\xbf\xbd"},
    };
    for (const auto& [in, want] : lower) EXPECT_EQ(tu::ToLower(in), want) << in;
}

TEST(TextUtilCase, EqualFoldBySimpleFolding) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"KSEF", "ksef", true},
        {"\u212a", "k", true},  // Kelvin sign
        {"\u212a", "K", true},
        {"ſ", "S", true},
        {"ß", "ẞ", true},
        {"ß", "ss", false},  // full folding would say yes
        {"İ", "i", false},
        {"ı", "I", false},
        {"ς", "Σ", true},
        {"σ", "ς", true},
        {"µ", "Μ", true},  // micro sign
        {"Ǆ", "ǅ", true},
        {"Zażółć", "ZAŻÓŁĆ", true},
        {"a", "ab", false},
        {"", "", true},
        {"\xff", "\xfe", true},  // both read as U+FFFD
        {"kor", "KOR_ZAL", false},
        {"Kor\u212a", "KORk", true},  // ASCII and the Kelvin sign in one text
        {"a@[", "A`{", false},         // only letters fold, not the bytes 0x20 apart
    };
    for (const auto& c : cases) EXPECT_EQ(tu::EqualFold(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(tu::FoldRune(0x212A), U'k');
}

TEST(TextUtilFormat, QuoteEscapesLikeGo) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", R"("abc")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
        {"zażółć €", "\"zażółć €\""},
        {"\xff", R"("\xff")"},
        {"\xe2\x82", R"("\xe2\x82")"},
        {"\u00a0", R"("\u00a0")"},
        {"\u200b\ufeff", R"("\u200b\ufeff")"},
        {"\u0085", R"("\u0085")"},
        {"\U0001F600", "\"\U0001F600\""},
        {"\U000E0001", R"("\U000e0001")"},
        {"\ufffd", "\"\ufffd\""},
        {"", R"("")"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(tu::Quote(in), want);
}

TEST(TextUtilFormat, FixedRoundsExactBinaryValueHalfToEven) {
    struct Case {
        double x;
        int decimals;
        const char* want;
    };
    const Case cases[] = {
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},  // stored as 2.67499999...
        {1.005, 2, "1.00"},
        {-0.001, 2, "-0.00"},
        {-0.0, 2, "-0.00"},
        {0.0, 2, "0.00"},
        {1234.5678, 2, "1234.57"},
        {100, 2, "100.00"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.5, 0, "-0"},
        {0.4999999999999999, 0, "0"},
        {1e21, 2, "1000000000000000000000.00"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
        {std::numeric_limits<double>::infinity(), 2, "+Inf"},
        {-std::numeric_limits<double>::infinity(), 0, "-Inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(tu::FormatFixed(c.x, c.decimals), c.want) << c.x;
}

TEST(TextUtilFormat, ShortestFloatLikePercentV) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {100000, "100000"},
        {1e6, "1e+06"},
        {1234567, "1.234567e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& [x, want] : cases) EXPECT_EQ(tu::FormatFloat(x), want);
}

}  // namespace
