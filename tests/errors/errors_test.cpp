/*
 * Checks the error catalogue and the validation-error record from errors.hpp with GoogleTest. A
 * hand-copied table of code strings with their Polish and English messages and suggestions is
 * looked up row by row through GetMessages, so any edit to the library's texts must be mirrored
 * here. Further tests pin down three things: the fallback for codes that are not in the catalogue,
 * what NewValidationError fills in, and how the chained With… setters on a ValidationError treat
 * empty arguments.
 */
#include "errors/errors.hpp"

#include <gtest/gtest.h>

namespace errs = valmoro::errors;

namespace {

// The published texts of the eleven codes, transcribed independently of the table.
struct Row {
    // Each field is compared by exact string equality, so punctuation, diacritics and typographic
    // quotes must match byte for byte. An empty suggestion means the code is expected to carry
    // none.
    const char* code;
    const char* pl;
    const char* en;
    const char* sugPL;
    const char* sugEN;
};

// Row order has no effect on the test, because each row is looked up by its code, not by its
// position.
const Row kPublished[] = {
    {"FA3-XSD-E001", "Dokument nie jest zgodny ze schematem FA(3)", "Document does not conform to FA(3) schema", "",
     ""},
    {"FA3-XML-E001", "Dokument XML jest niepoprawnie sformatowany", "XML document is malformed (not well-formed)",
     "Sprawdź poprawność składni XML, w szczególności zamknięcie znaczników.",
     "Check XML syntax, especially that all tags are properly closed."},
    {"FA3-XML-E003",
     "Plik zawiera deklarację typu dokumentu (<!DOCTYPE>), której valmoro nie przyjmuje w fakturze: fakturę FA(3) "
     "określa wyłącznie jej schemat XSD, a encje i wartości domyślne zadeklarowane w DTD zmieniałyby jej treść dla "
     "jednych programów, a dla innych nie.",
     "The file contains a document type declaration (<!DOCTYPE>), which valmoro does not accept in an invoice: an "
     "FA(3) invoice is defined by its XML Schema alone, and entities or default values declared in a DTD would "
     "change its content for some programs and not for others.",
     "Usuń deklarację <!DOCTYPE …> z początku pliku, a każde odwołanie do zdefiniowanej w niej encji (np. &nazwa;) "
     "zastąp tekstem, który oznacza. W fakturze wolno używać tylko encji &lt; &gt; &amp; &apos; &quot; i odwołań "
     "znakowych (&#…;).",
     "Remove the <!DOCTYPE …> declaration from the start of the file and replace every reference to an entity it "
     "defines (such as &name;) with the text it stands for. An invoice may use only the entities &lt; &gt; &amp; "
     "&apos; &quot; and character references (&#…;)."},
    {"FA3-XML-E002", "Nieoczekiwany koniec dokumentu XML", "Unexpected end of XML document",
     "Sprawdź czy dokument nie jest obcięty i czy wszystkie znaczniki są zamknięte.",
     "Check that the document is not truncated and all tags are closed."},
    {"FA3-ENC-E001", "Dokument nie jest zakodowany w UTF-8", "Document is not UTF-8 encoded",
     "Przekonwertuj dokument do kodowania UTF-8.", "Convert the document to UTF-8 encoding."},
    {"FA3-IO-E001", "Nie znaleziono pliku", "File not found", "", ""},
    {"FA3-IO-E002", "Brak uprawnień do odczytu pliku", "Permission denied", "", ""},
    {"FA3-IO-E003", "Plik przekracza limit rozmiaru 3MB", "File exceeds 3MB size limit",
     "Zmniejsz rozmiar pliku lub podziel fakturę na mniejsze części.",
     "Reduce the file size or split the invoice into smaller parts."},
    {"FA3-SCH-E001", "Weryfikacja sumy kontrolnej schematu nie powiodła się", "Schema checksum verification failed",
     "", ""},
    {"FA3-ENC-E002", "Plik zaczyna się znacznikiem kolejności bajtów (BOM UTF-8). KSeF odrzuca plik faktury z BOM.",
     "File starts with a UTF-8 byte-order mark (BOM). KSeF rejects an invoice file with a BOM.",
     "Zapisz plik jako UTF-8 bez BOM (w edytorze wybierz kodowanie „UTF-8”, nie „UTF-8 z BOM”) albo usuń trzy "
     "pierwsze bajty pliku (EF BB BF).",
     "Save the file as UTF-8 without BOM (in the editor pick the encoding \"UTF-8\", not \"UTF-8 with BOM\") or "
     "remove the file's first three bytes (EF BB BF)."},
    {"FA3-IO-E004", "Plik przekracza limit rozmiaru faktury w KSeF", "File exceeds the KSeF invoice size limit",
     "Zmniejsz plik: usuń zbędne białe znaki, komentarze i powtórzone dane albo skróć załącznik.",
     "Make the file smaller: remove needless white space, comments and repeated data, or shorten the attachment."},
};

TEST(ErrorsTable, EveryCodeCarriesItsPublishedTexts) {
    for (const Row& r : kPublished) {
        const errs::ErrorMessages& m = errs::GetMessages(r.code);
        // Streaming the code names the failing row in the test output, since one test covers every
        // row.
        EXPECT_EQ(m.MessagePL, r.pl) << r.code;
        EXPECT_EQ(m.MessageEN, r.en) << r.code;
        EXPECT_EQ(m.SuggestionPL, r.sugPL) << r.code;
        EXPECT_EQ(m.SuggestionEN, r.sugEN) << r.code;
    }
}

TEST(ErrorsTable, UnknownCodeGivesGenericTexts) {
    // These three codes show that the lookup matches the whole string exactly: a neighbouring
    // number, an empty code and a lower-case copy of a known code all miss.
    for (const char* code : {"FA3-XSD-E002", "", "fa3-xsd-e001"}) {
        const errs::ErrorMessages& m = errs::GetMessages(code);
        // The generic Polish text is written without diacritics, and the check compares it exactly
        // as written.
        EXPECT_EQ(m.MessagePL, "Nieznany blad");
        EXPECT_EQ(m.MessageEN, "Unknown error");
        EXPECT_TRUE(m.SuggestionPL.empty());
        EXPECT_TRUE(m.SuggestionEN.empty());
    }
}

TEST(ErrorsRecord, NewValidationErrorFillsCodePositionAndTexts) {
    // kFileTooLarge must resolve to the code and texts of FA3-IO-E003, and a zero line and column
    // are stored as given.
    const errs::ValidationError e = errs::NewValidationError(errs::kFileTooLarge, 0, 0);
    EXPECT_EQ(e.Code, "FA3-IO-E003");
    EXPECT_EQ(e.Line, 0);
    EXPECT_EQ(e.Column, 0);
    EXPECT_EQ(e.MessageEN, "File exceeds 3MB size limit");
    EXPECT_EQ(e.SuggestionPL, "Zmniejsz rozmiar pliku lub podziel fakturę na mniejsze części.");
    // Fields that have no source in the catalogue start out empty.
    EXPECT_TRUE(e.XPath.empty());
    EXPECT_TRUE(e.Value.empty());
    EXPECT_TRUE(e.SchemaAllowed.empty());

    const errs::ValidationError at = errs::NewValidationError(errs::kXMLMalformed, 12, 7);
    EXPECT_EQ(at.Line, 12);
    EXPECT_EQ(at.Column, 7);
}

TEST(ErrorsRecord, ChainedSettersReplaceOnlyWhatTheySay) {
    errs::ValidationError e = errs::NewValidationError(errs::kXMLMalformed, 3, 1);
    // Each setter must return a reference to e itself; otherwise the later calls in the chain
    // would change a copy and the assertions below on e would fail. Passing an empty Polish
    // argument leaves the catalogue's Polish message in place.
    e.WithCustomMessages("", "Custom English").WithValue("x").WithRawMessage("raw text");
    EXPECT_EQ(e.MessagePL, "Dokument XML jest niepoprawnie sformatowany");
    EXPECT_EQ(e.MessageEN, "Custom English");
    EXPECT_EQ(e.Value, "x");
    EXPECT_EQ(e.RawLibxml2Msg, "raw text");

    // Empty arguments behave differently per setter: WithCustomMessages keeps the English text set
    // above, while WithValue and WithRawMessage clear Value and RawLibxml2Msg.
    e.WithCustomMessages("Własny", "").WithValue("").WithRawMessage("");
    EXPECT_EQ(e.MessagePL, "Własny");
    EXPECT_EQ(e.MessageEN, "Custom English");
    EXPECT_TRUE(e.Value.empty());
    EXPECT_TRUE(e.RawLibxml2Msg.empty());
}

}  // namespace
