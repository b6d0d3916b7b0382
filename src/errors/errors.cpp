// The default texts of the structural error codes. The Polish texts keep their
// diacritics except where the product has always shown them without.
#include "errors/errors.hpp"

#include <array>

namespace valmoro::errors {

namespace {

// Pairs a code with its texts; lookup compares the code as an exact string, so each code should
// appear in only one row.
struct MessageRow {
    std::string_view code;
    ErrorMessages messages;
};

// Built once, on the first call, as a function-local static, and handed out by reference: every
// reference GetMessages returns into it stays valid for the rest of the program. The element count
// in the type must equal the number of rows given; fewer rows would leave trailing rows with an
// empty code and empty texts.
const std::array<MessageRow, 11>& messageTable() {
    static const std::array<MessageRow, 11> table{{
        {kXSDValidation,
         {"Dokument nie jest zgodny ze schematem FA(3)", "Document does not conform to FA(3) schema", "", ""}},
        {kXMLMalformed,
         {"Dokument XML jest niepoprawnie sformatowany", "XML document is malformed (not well-formed)",
          "Sprawdź poprawność składni XML, w szczególności zamknięcie znaczników.",
          "Check XML syntax, especially that all tags are properly closed."}},
        {kXMLUnexpectedEnd,
         {"Nieoczekiwany koniec dokumentu XML", "Unexpected end of XML document",
          "Sprawdź czy dokument nie jest obcięty i czy wszystkie znaczniki są zamknięte.",
          "Check that the document is not truncated and all tags are closed."}},
        // Refused although well-formed: an entity or default value declared in
        // a DTD changes the content for a reader that reads the DTD and not
        // for one that does not, and an invoice must read the same to all.
        {kDocumentType,
         {"Plik zawiera deklarację typu dokumentu (<!DOCTYPE>), której valmoro nie przyjmuje w fakturze: fakturę "
          "FA(3) określa wyłącznie jej schemat XSD, a encje i wartości domyślne zadeklarowane w DTD zmieniałyby "
          "jej treść dla jednych programów, a dla innych nie.",
          "The file contains a document type declaration (<!DOCTYPE>), which valmoro does not accept in an "
          "invoice: an FA(3) invoice is defined by its XML Schema alone, and entities or default values declared "
          "in a DTD would change its content for some programs and not for others.",
          "Usuń deklarację <!DOCTYPE …> z początku pliku, a każde odwołanie do zdefiniowanej w niej encji (np. "
          "&nazwa;) zastąp tekstem, który oznacza. W fakturze wolno używać tylko encji &lt; &gt; &amp; &apos; "
          "&quot; i odwołań znakowych (&#…;).",
          "Remove the <!DOCTYPE …> declaration from the start of the file and replace every reference to an "
          "entity it defines (such as &name;) with the text it stands for. An invoice may use only the entities "
          "&lt; &gt; &amp; &apos; &quot; and character references (&#…;)."}},
        {kEncodingNotUTF8,
         {"Dokument nie jest zakodowany w UTF-8", "Document is not UTF-8 encoded",
          "Przekonwertuj dokument do kodowania UTF-8.", "Convert the document to UTF-8 encoding."}},
        {kByteOrderMark,
         {"Plik zaczyna się znacznikiem kolejności bajtów (BOM UTF-8). KSeF odrzuca plik faktury z BOM.",
          "File starts with a UTF-8 byte-order mark (BOM). KSeF rejects an invoice file with a BOM.",
          "Zapisz plik jako UTF-8 bez BOM (w edytorze wybierz kodowanie „UTF-8”, nie „UTF-8 z BOM”) albo usuń "
          "trzy pierwsze bajty pliku (EF BB BF).",
          "Save the file as UTF-8 without BOM (in the editor pick the encoding \"UTF-8\", not \"UTF-8 with BOM\") "
          "or remove the file's first three bytes (EF BB BF)."}},
        {kFileNotFound, {"Nie znaleziono pliku", "File not found", "", ""}},
        {kPermissionDenied, {"Brak uprawnień do odczytu pliku", "Permission denied", "", ""}},
        {kFileTooLarge,
         {"Plik przekracza limit rozmiaru 3MB", "File exceeds 3MB size limit",
          "Zmniejsz rozmiar pliku lub podziel fakturę na mniejsze części.",
          "Reduce the file size or split the invoice into smaller parts."}},
        {kOverKSeFSize,
         {"Plik przekracza limit rozmiaru faktury w KSeF", "File exceeds the KSeF invoice size limit",
          "Zmniejsz plik: usuń zbędne białe znaki, komentarze i powtórzone dane albo skróć załącznik.",
          "Make the file smaller: remove needless white space, comments and repeated data, or shorten the "
          "attachment."}},
        {kSchemaChecksum,
         {"Weryfikacja sumy kontrolnej schematu nie powiodła się", "Schema checksum verification failed", "", ""}},
    }};
    return table;
}

}  // namespace

// A linear scan over the rows in table order that stops at the first exact match. For example,
// "FA3-IO-E001" yields the kFileNotFound row, while "FA3-IO-E999" matches no row and falls through
// to the fallback.
const ErrorMessages& GetMessages(std::string_view code) {
    // Static, like the table, so the reference returned for an unknown code never dangles. Both of
    // its suggestions are empty.
    static const ErrorMessages unknown{"Nieznany blad", "Unknown error", "", ""};
    for (const auto& row : messageTable()) {
        if (row.code == code) return row.messages;
    }
    return unknown;
}

// The default texts are copied into the new record's own strings. Later WithCustomMessages calls,
// or any other rewriting of this one finding, therefore leave the shared table untouched.
ValidationError NewValidationError(std::string_view code, int line, int column) {
    const ErrorMessages& m = GetMessages(code);
    ValidationError e;
    // The code is kept even when it is unknown, so the finding still names it alongside the
    // fallback texts.
    e.Code = std::string(code);
    e.Line = line;
    e.Column = column;
    e.MessagePL = m.MessagePL;
    e.MessageEN = m.MessageEN;
    e.SuggestionPL = m.SuggestionPL;
    e.SuggestionEN = m.SuggestionEN;
    return e;
}

// Returns *this so calls can be chained after NewValidationError. An empty argument keeps the text
// already there: WithCustomMessages("", "Bad date") changes only MessageEN and leaves MessagePL as
// the default.
ValidationError& ValidationError::WithCustomMessages(std::string_view pl, std::string_view en) {
    if (!pl.empty()) MessagePL = std::string(pl);
    if (!en.empty()) MessageEN = std::string(en);
    return *this;
}

// Unlike WithCustomMessages, this replaces the stored text whole, so an empty argument clears any
// raw message set before.
ValidationError& ValidationError::WithRawMessage(std::string_view raw) {
    RawLibxml2Msg = std::string(raw);
    return *this;
}

// Replaces Value whole, like WithRawMessage; an empty argument leaves Value empty.
ValidationError& ValidationError::WithValue(std::string_view value) {
    Value = std::string(value);
    return *this;
}

}  // namespace valmoro::errors
