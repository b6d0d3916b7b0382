// A file's name may hold any byte the file system allows. The PDF and the CSV
// report show control characters, tabs and invalid bytes in it escaped, and a
// backslash doubled, as the text report and standard error do, rather than as
// a blank, a U+FFFD that two files could share or the raw byte a terminal
// would act on; so does a PDF card whose message names the file.
#include <gtest/gtest.h>

#include <sstream>

#include "report/csv.hpp"
#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_tools.hpp"
#include "support/csv_records.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report {
namespace {

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(ReportFileNames, ControlCharactersAreShownEscaped) {
    struct Case {
        std::string name;
        std::string csv;
        std::string pdf;
    };
    const Case cases[] = {
        {"m077del\x7f.xml", "m077del\\x7f.xml", "m077del\\x7f.xml"},
        {"esc\x1b[31mred.xml", "esc\\x1b[31mred.xml", "esc\\x1b[31mred.xml"},
        {"cr\rname.xml", "cr\\rname.xml", "cr\\rname.xml"},
        {"lf\nname.xml", "lf\\nname.xml", "lf\\nname.xml"},
        {"csi\xc2\x9bname.xml", "csi\\u009bname.xml", "csi\\u009bname.xml"},  // U+009B, the 8-bit CSI
        // 0x9B alone is not UTF-8: every report names the byte.
        {"byte\x9bname.xml", "byte\\x9bname.xml", "byte\\x9bname.xml"},
        {"tab\tname.xml", "tab\\tname.xml", "tab\\tname.xml"},
        // A backslash is doubled, so that this name differs from the byte 0xb3.
        {"lit\\xb3.xml", "lit\\\\xb3.xml", "lit\\\\xb3.xml"},
        {"zwykła-faktura.xml", "zwykła-faktura.xml", "zwykła-faktura.xml"},  // ordinary names stay as they are
    };
    for (const Case& c : cases) {
        FileResult named = pdftest::failedFile();
        named.Filename = c.name;
        named.Path = "klient/" + c.name;
        named.FilePath = named.Path;
        // The card of a file that is not UTF-8 names it in its message, as
        // the run names it there.
        ValidationError& notUTF8 = named.Errors[0];
        notUTF8.Code = "FA3-ENC-E001";
        notUTF8.MessagePL = "Plik zawiera znaki spoza UTF-8: " + textutil::EscapeName(named.Path);
        notUTF8.MessageEN = "File contains non-UTF-8 characters: " + textutil::EscapeName(named.Path);
        ValidationResult result;
        result.Results = {named, pdftest::passedFile("inna.xml")};
        result.Summary = {2, 1, 1, 0, 2, 1, 1};

        std::ostringstream csv;
        ASSERT_FALSE(WriteCSV(result, csv));
        const auto records = testing::ParseCSVRecords(csv.str().substr(3));
        ASSERT_GE(records.size(), 3u) << c.csv;
        for (size_t row = 1; row < records.size(); ++row) {
            const std::string& name = records[row][0];
            if (name != "inna.xml") {
                EXPECT_EQ(name, c.csv) << "CSV row " << row;
            }
        }

        // Drawn in the index, in the section's header and in the card's
        // message, whole, in every language.
        for (const char* lang : {"en", "pl", "both"}) {
            PDFOptions opts;
            opts.Language = lang;
            const std::string text = pdftest::RenderedPDF(result, opts).text();
            const size_t messages = std::string_view(lang) == "both" ? 2 : 1;
            EXPECT_EQ(occurrences(text, "klient/" + c.pdf), 2 + messages) << lang << " " << c.pdf << "\n"
                                                                          << text.substr(0, 1500);
        }
    }
}

}  // namespace
}  // namespace valmoro::report
