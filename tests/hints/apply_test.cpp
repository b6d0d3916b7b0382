// Hints applied to structural errors built the way the schema validation builds
// them from real libxml2 messages: one case per kind of schema error.
#include <gtest/gtest.h>

#include <algorithm>

#include "hints/apply.hpp"
#include "hints/evidence.hpp"
#include "hints/knowledge.hpp"
#include "hints/libxml2_cases.hpp"

namespace valmoro::hints {
namespace {

using testdata::libxmlMessage;

// Namespace in the brace-prefixed form that libxml2 uses for qualified names. Tests prepend it to
// local names to see whether the hints leave a name qualified or cut it to its local part.
const std::string kNs = "{http://crd.gov.pl/wzor/2025/06/25/13775/}";

// What the structural validation hands over for one schema error: the code's
// default texts, the raw message, the element's local name, the element text
// of the message as XPath, and the facet details the evidence gives.
report::ValidationError schemaError(const std::string& message, std::string code = "FA3-XSD-E001") {
    report::ValidationError e;
    e.Code = std::move(code);
    e.MessagePL = "Dokument nie jest zgodny ze schematem FA(3)";
    e.MessageEN = "Document does not conform to FA(3) schema";
    e.RawLibxml2Msg = message;
    // "Element '" is nine characters long, so the name starts nine past the match and ends at the
    // next quote. For "Element '{ns}NIP': ..." the XPath becomes "{ns}NIP" and the NodeName
    // becomes "NIP". When the name has no brace, rfind gives npos, and npos + 1 wraps to zero, so
    // the whole name is kept. A message without "Element '" leaves XPath and NodeName empty.
    if (auto at = message.find("Element '"); at != std::string::npos) {
        std::string name = message.substr(at + 9, message.find('\'', at + 9) - at - 9);
        e.XPath = name;
        e.NodeName = name.substr(name.rfind('}') + 1);
    }
    // The parsed evidence fills the type, facet, allowed values and limit, so the hints see the
    // same fields the structural validation would have set before they choose a text.
    SchemaErrorEvidence ev = ParseLibxml2Evidence(message);
    e.SchemaType = ev.TypeName;
    e.SchemaFacet = ev.Facet;
    e.SchemaAllowed = ev.Allowed;
    e.SchemaConstraint = ev.Constraint;
    return e;
}

// Rebuilds the error from the named case's libxml2 message on every call and applies the hints in
// place. Tests that call it twice for one case therefore compare two independent results.
report::ValidationError hinted(const std::string& caseName) {
    report::ValidationError e = schemaError(libxmlMessage(caseName));
    applyHintsToError(e);
    return e;
}

// Tests compare against a type's knowledge base entry instead of repeating its instruction and
// example. They still check how the suggestion is assembled, but they do not depend on the entry's
// exact wording.
const KBEntry& kbEntry(std::string_view type) { return *LoadKnowledgeBase().Find(type); }

// One table row per case: the expected bilingual message and suggestion, the facet, and the limit
// left in SchemaConstraint. An empty string expects that field to be empty.
struct Expected {
    std::string caseName;
    std::string messagePL;
    std::string messageEN;
    std::string suggestionPL;
    std::string suggestionEN;
    std::string facet;
    std::string constraint;
};

// The hinted error of a case has the texts, facet and limit of its row.
void expectTexts(const Expected& row) {
    // Every rows table runs through one loop, so the case name is streamed into each check to
    // identify the failing row.
    const report::ValidationError e = hinted(row.caseName);
    EXPECT_EQ(e.MessagePL, row.messagePL) << row.caseName;
    EXPECT_EQ(e.MessageEN, row.messageEN) << row.caseName;
    EXPECT_EQ(e.SuggestionPL, row.suggestionPL) << row.caseName;
    EXPECT_EQ(e.SuggestionEN, row.suggestionEN) << row.caseName;
    EXPECT_EQ(e.SchemaFacet, row.facet) << row.caseName;
    EXPECT_EQ(e.SchemaConstraint, row.constraint) << row.caseName;
}

// Errors the knowledge base, the missing-element texts, the bound texts or the
// suggestion table explain; texts fixed by the hint rules are given whole.
TEST(ApplyHints, TextsPerKindOfSchemaError) {
    // For enumerations the constraint is the count of allowed values, and in these rows the
    // suggestion shows five values with the rest counted. Seven transport modes give five plus
    // "(+2 more)", and 28 EU codes give five plus "(+23 more)". A single allowed value switches to
    // "Change value to". Both amount rows share one instruction whichever digit facet failed,
    // while each message quotes that facet's own limit.
    const std::vector<Expected> rows{
        {"ChoiceEnumeration", "Niedozwolona wartość pola (2 opcji)", "Invalid value for field List selection (2 options)",
         "Dozwolone: 1, 2. Przykład: 2", "Allowed: 1, 2. Example: 2", "enumeration", "2"},
        // Letters in a numeric code come as an atomic-type error; the list of
        // allowed values still explains it.
        {"ChoiceNotANumber", "Niedozwolona wartość pola (2 opcji)", "Invalid value for field List selection (2 options)",
         "Dozwolone: 1, 2. Przykład: 2", "Allowed: 1, 2. Example: 2", "enumeration", "2"},
        {"SingleChoiceEnumeration", "Niedozwolona wartość pola (1 opcji)",
         "Invalid value for field List selection (1 options)", "Zmień wartość na: 1. Przykład: 1",
         "Change value to: 1. Example: 1", "enumeration", "1"},
        {"TransportEnumeration", "Niedozwolona wartość pola Rodzaj transportu (7 opcji)",
         "Invalid value for field Transport mode (7 options)", "Dozwolone: 1, 2, 3, 4, 5 (+2 więcej). Przykład: 3",
         "Allowed: 1, 2, 3, 4, 5 (+2 more). Example: 3", "enumeration", "7"},
        {"EuCountryEnumeration", "Nieprawidłowy kod kraju UE (2 litery)", "Invalid EU country code (2 letters)",
         "Niedozwolona wartość. Dozwolone: AT, BE, BG, CY, CZ (+23 więcej). Przykład: DE",
         "Invalid value. Allowed: AT, BE, BG, CY, CZ (+23 more). Example: DE", "enumeration", "28"},
        {"AmountTotalDigits", "Za dużo cyfr (max 18)", "Too many digits (max 18)",
         "Wprowadź kwotę z dokładnie dwoma miejscami po przecinku (np. 1234.56). Maksymalnie 18 cyfr. Przykład: 1234.56",
         "Enter the amount with exactly two decimal places (e.g., 1234.56). Maximum 18 digits. Example: 1234.56",
         "totalDigits", "18"},
        {"AmountFractionDigits", "Za dużo miejsc po przecinku (max 2)", "Too many decimal places (max 2)",
         "Wprowadź kwotę z dokładnie dwoma miejscami po przecinku (np. 1234.56). Maksymalnie 18 cyfr. Przykład: 1234.56",
         "Enter the amount with exactly two decimal places (e.g., 1234.56). Maximum 18 digits. Example: 1234.56",
         "fractionDigits", "2"},
        // BDO narrows its 256-character type to 9: the reported limit is quoted and
        // the type's instruction, which would say 256, is not used.
        {"BdoMaxLength", "Za długa wartość (max 9 zn.)", "Value too long (max 9 chars)",
         "Skróć tekst do maksymalnie 9 znaków.", "Shorten the text to at most 9 characters.", "maxLength", "9"},
        {"OrderDateMaxInclusive", "Wartość powyżej max (2050-01-01)", "Value exceeds max (2050-01-01)",
         "Ustaw wartość nie większą niż 2050-01-01.", "Set the value not greater than 2050-01-01.", "maxInclusive",
         "2050-01-01"},
        {"OrderDateMinInclusive", "Wartość poniżej min (1990-01-01)", "Value below min (1990-01-01)",
         "Ustaw wartość nie mniejszą niż 1990-01-01.", "Set the value not less than 1990-01-01.", "minInclusive",
         "1990-01-01"},
        {"MissingChildOneOf", "Brak wymaganego elementu. Oczekiwano: P_19, P_19N",
         "Missing required element. Expected: P_19, P_19N", "Uzupełnij brakujący wymagany element.",
         "Fill in the missing required element.", "minOccurs", ""},
        {"MissingChildName", "Brak wymaganego elementu: Nazwa", "Missing required element: Nazwa",
         "Uzupełnij brakujący wymagany element.", "Fill in the missing required element.", "minOccurs", ""},
        // An element that is not expected is named, with what the schema expects there.
        {"UnexpectedElement", "Element Foo nie jest oczekiwany w tym miejscu. Oczekiwano: P_2.",
         "Element Foo is not expected here. Expected: P_2.",
         "Przenieś element Foo na miejsce, które wyznacza mu schemat, albo usuń go, jeśli nie należy do tego elementu.",
         "Move element Foo to the place the schema gives it, or remove it if it does not belong in this element.",
         "minOccurs", ""},
        // An element with no type of its own falls through to the suggestion table.
        {"FormVariantEnumeration", "Wartość pola nie znajduje się na liście dozwolonych wartości",
         "Field value is not one of the allowed values", "Wybierz jedną z dozwolonych wartości z listy.",
         "Choose one of the allowed values from the list.", "enumeration", ""},
    };
    // Each row is checked on its own, so one failing row does not stop the others from reporting.
    for (const Expected& row : rows) expectTexts(row);
}

// Texts taken from the knowledge base: the short hint as message, the type's
// instruction and valid example as suggestion.
TEST(ApplyHints, KnowledgeBaseInstructionWithExample) {
    // The type name is both compared with the parsed evidence and used to fetch the knowledge base
    // entry the suggestion is built from.
    struct Row {
        std::string caseName, type, messagePL, messageEN;
    };
    const std::vector<Row> rows{
        {"OrderDateFormat", "TDataU", "Nieprawidłowy format (Data zamówienia)", "Invalid format (Order date)"},
        {"CustomerNumberMaxLength", "TZnakowy", "Za długa wartość (max 256 zn.)", "Value too long (max 256 chars)"},
        {"CustomerNumberMinLength", "TZnakowy", "Za krótka wartość (min 1 zn.)", "Value too short (min 1 chars)"},
        {"LineNumberMinExclusive", "TNaturalny", "Wartość musi być większa niż 0", "Value must be greater than 0"},
    };
    // In both languages the expected suggestion is the entry's instruction, then the language's
    // example label after a space, then the entry's valid example. The message is the entry's
    // short hint with the field named or the limit quoted.
    for (const Row& row : rows) {
        report::ValidationError e = hinted(row.caseName);
        const KBEntry& entry = kbEntry(row.type);
        EXPECT_EQ(e.SchemaType, row.type) << row.caseName;
        EXPECT_EQ(e.MessagePL, row.messagePL) << row.caseName;
        EXPECT_EQ(e.MessageEN, row.messageEN) << row.caseName;
        EXPECT_EQ(e.SuggestionPL, entry.InstructionPL + " Przykład: " + entry.Examples.Valid) << row.caseName;
        EXPECT_EQ(e.SuggestionEN, entry.InstructionEN + " Example: " + entry.Examples.Valid) << row.caseName;
    }
    // The instructions quote the schema's own limits.
    EXPECT_NE(hinted("OrderDateFormat").SuggestionPL.find("od 1990-01-01 do 2050-01-01"), std::string::npos);
    // The TZnakowy instruction used for a too-long value states both ends of the length range, not
    // only the maximum that failed.
    EXPECT_NE(hinted("CustomerNumberMaxLength").SuggestionEN.find("1 to 256 characters"), std::string::npos);
    // For minExclusive the limit kept is the excluded bound itself, 0, which matches the "greater
    // than 0" wording of the message above.
    EXPECT_EQ(hinted("LineNumberMinExclusive").SchemaConstraint, "0");
}

// An element with its own explanation gets its four texts, whatever the facet.
TEST(ApplyHints, ElementContextWins) {
    // quotedLimit is a fragment the element's Polish problem text must contain, so the check also
    // guards the context texts themselves.
    struct Row {
        std::string caseName, element, quotedLimit;
    };
    const std::vector<Row> rows{
        {"NipPattern", "NIP", "10 cyfr"},
        {"IssueDateNotInCalendar", "P_1", "od 2006-01-01 do 2050-01-01"},
        {"CurrencyEnumeration", "KodWaluty", "182 walut"},
        {"LineNameMaxLength", "P_7", "od 1 do 512 znaków"},
        {"NetSumFractionDigits", "P_13_1", "najwyżej 2 miejscami po przecinku"},
        {"AmountDecimalComma", "P_11", "z kropką dziesiętną"},
        {"RegonUnion", "REGON", "9 albo 14 cyfr"},
    };
    for (const Row& row : rows) {
        report::ValidationError e = hinted(row.caseName);
        // An empty parent asks for the element's general context, the one the hinted error is
        // expected to carry. The comparison holds whatever facet the case failed on, from pattern
        // through enumeration to union.
        const ElementContext* ctx = LookupElementContext(row.element, "");
        ASSERT_NE(ctx, nullptr) << row.element;
        EXPECT_EQ(e.MessagePL, ctx->ProblemPL) << row.caseName;
        EXPECT_EQ(e.MessageEN, ctx->ProblemEN) << row.caseName;
        EXPECT_EQ(e.SuggestionPL, ctx->FixPL) << row.caseName;
        EXPECT_EQ(e.SuggestionEN, ctx->FixEN) << row.caseName;
        // Each context message must quote the schema's own limit, e.g. 10 digits for NIP or 182
        // currencies for KodWaluty.
        EXPECT_NE(e.MessagePL.find(row.quotedLimit), std::string::npos) << row.caseName << ": " << e.MessagePL;
    }
    // The full NIP text is pinned, including the rule about the first digit that the pattern
    // carries beyond the digit count.
    EXPECT_EQ(hinted("NipPattern").MessagePL,
              "Numer NIP ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji. "
              "Pierwsza cyfra nie może być zerem.");
    // The evidence keeps every allowed currency code, all 182 of them, even though the message
    // states only their count.
    EXPECT_EQ(hinted("CurrencyEnumeration").SchemaAllowed.size(), 182u);
}

// Starts from a NIP pattern error, then replaces the names with qualified and full-path forms.
// When the element context applies, NodeName and SchemaAllowed must come back exactly as given,
// not cut to local names. The expected message is the context looked up under the parent Podmiot2
// taken from the path.
TEST(ApplyHints, ElementContextLeavesNamesAsTheyWere) {
    report::ValidationError e = schemaError(libxmlMessage("NipPattern"));
    e.NodeName = kNs + "NIP";
    e.XPath = "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP";
    e.SchemaAllowed = {kNs + "X"};
    applyHintsToError(e);
    EXPECT_EQ(e.NodeName, kNs + "NIP");
    EXPECT_EQ(e.SchemaAllowed, std::vector<std::string>{kNs + "X"});
    EXPECT_EQ(e.MessagePL, LookupElementContext("NIP", "Podmiot2")->ProblemPL);
}

// Without an element context, qualified names are cut after the closing brace, so "{ns}P_19"
// becomes "P_19". The cleared NodeName is refilled from the element quoted in the message and made
// local too.
TEST(ApplyHints, NamesBecomeLocal) {
    report::ValidationError e = schemaError(libxmlMessage("MissingChildOneOf"));
    e.NodeName.clear();  // taken from the message, then made local
    e.SchemaAllowed = {kNs + "P_19", kNs + "P_19N"};
    applyHintsToError(e);
    EXPECT_EQ(e.NodeName, "Zwolnienie");
    EXPECT_EQ(e.SchemaAllowed, (std::vector<std::string>{"P_19", "P_19N"}));
}

// Seven expected names turn this case's single-name message into a one-of list cut to three names.
// A, B and C are shown and 7 − 3 = 4 are counted as more, a shorter cut than the five shown for
// value lists.
TEST(ApplyHints, ManyExpectedElementsAreAbbreviated) {
    report::ValidationError e = schemaError(libxmlMessage("MissingChildName"));
    e.SchemaAllowed = {"A", "B", "C", "D", "E", "F", "G"};
    applyHintsToError(e);
    EXPECT_EQ(e.MessagePL, "Brak wymaganego elementu. Oczekiwano jednego z: A, B, C (+4 więcej)");
    EXPECT_EQ(e.MessageEN, "Missing required element. Expected one of: A, B, C (+4 more)");
}

TEST(ApplyHints, UnknownTypeWithLengthLimitGetsTheDynamicText) {
    std::string message = libxmlMessage("CustomerNumberMaxLength");
    // "NrKlienta" is nine characters long. Swapping it for a name the knowledge base does not map
    // leaves SchemaType empty, so both texts are built from the maxLength facet and the 256 read
    // from the message.
    message.replace(message.find("NrKlienta"), 9, "ElementSpozaMapy");
    report::ValidationError e = schemaError(message);
    applyHintsToError(e);
    EXPECT_EQ(e.SchemaType, "");
    EXPECT_EQ(e.MessagePL, "Wartość jest za długa (maksymalnie 256 znaków)");
    EXPECT_EQ(e.MessageEN, "Value is too long (maximum 256 characters)");
    EXPECT_EQ(e.SuggestionPL, "Skróć tekst do maksymalnie 256 znaków.");
    EXPECT_EQ(e.SuggestionEN, "Shorten the text to at most 256 characters.");
}

TEST(ApplyHints, NonSchemaCodesKeepTheirMessage) {
    // A code outside the schema error family keeps its own message. The text the hints derive from
    // the raw message goes into the suggestion instead.
    report::ValidationError e = schemaError(libxmlMessage("MissingChildName"), "FA3-ENC-E001");
    e.MessagePL = "Dokument nie jest zakodowany w UTF-8";
    e.MessageEN = "Document is not UTF-8 encoded";
    applyHintsToError(e);
    EXPECT_EQ(e.MessagePL, "Dokument nie jest zakodowany w UTF-8");
    EXPECT_EQ(e.MessageEN, "Document is not UTF-8 encoded");
    EXPECT_EQ(e.SuggestionPL, "Brak wymaganego elementu: Nazwa");
    EXPECT_EQ(e.SuggestionEN, "Missing required element: Nazwa");

    // A non-schema code never takes an element's explanation.
    report::ValidationError io = schemaError(libxmlMessage("NipPattern"), "FA3-IO-E001");
    // Even for a NIP message, a non-schema code gets only the short NIP line as suggestion, and
    // the default schema message stays.
    applyHintsToError(io);
    EXPECT_EQ(io.MessagePL, "Dokument nie jest zgodny ze schematem FA(3)");
    EXPECT_EQ(io.SuggestionPL, "NIP: tylko 10 cyfr (bez myślników)");
}

// A document that does not read keeps the suggestion it was found with, or
// gets its code's: never a text that only names the fault again.
TEST(ApplyHints, MalformedXml) {
    // Each row pairs an XML error code and raw message with the suggestion that code gets when
    // none was set beforehand.
    struct Row {
        std::string code, rawMessage, defaultPL, defaultEN;
    };
    const std::vector<Row> rows{
        {"FA3-XML-E001", "unsupported XML version \"1.1\"; only version 1.0 is supported",
         "Sprawdź poprawność składni XML, w szczególności zamknięcie znaczników.",
         "Check XML syntax, especially that all tags are properly closed."},
        {"FA3-XML-E002", "Premature end of data in tag Faktura line 2",
         "Sprawdź czy dokument nie jest obcięty i czy wszystkie znaczniki są zamknięte.",
         "Check that the document is not truncated and all tags are closed."},
    };
    for (const Row& row : rows) {
        report::ValidationError kept;
        kept.Code = row.code;
        kept.RawLibxml2Msg = row.rawMessage;
        // The copy is taken before the suggestions are set. Both errors therefore share code and
        // raw message and differ only in carrying a prior suggestion.
        report::ValidationError bare = kept;
        kept.SuggestionPL = "Zrób to.";
        kept.SuggestionEN = "Do this.";
        applyHintsToError(kept);
        applyHintsToError(bare);
        EXPECT_EQ(kept.SuggestionPL, "Zrób to.") << row.code;
        EXPECT_EQ(kept.SuggestionEN, "Do this.") << row.code;
        EXPECT_EQ(bare.SuggestionPL, row.defaultPL) << row.code;
        EXPECT_EQ(bare.SuggestionEN, row.defaultEN) << row.code;
    }
}

// An attribute's fault is explained as the attribute's, never as a fault of its
// element's value (whose own explanation KodFormularza and NIP have).
TEST(ApplyHints, AttributeErrorsNameTheAttribute) {
    // Attribute faults leave the facet empty, except for the enumeration. A fixed value puts the
    // required "1-0E" in SchemaConstraint. The enumeration's attribute shows five values plus "(+1
    // more)", six in all.
    const std::vector<Expected> rows{
        {"AttributeNotAllowed", "Atrybut id nie jest dozwolony w elemencie NIP.",
         "The attribute id is not allowed on element NIP.", "Usuń atrybut id z elementu NIP.",
         "Remove the attribute id from element NIP.", "", ""},
        {"FormCodeFixedAttribute", "Atrybut wersjaSchemy elementu KodFormularza musi mieć wartość 1-0E.",
         "The attribute wersjaSchemy of element KodFormularza must have the value 1-0E.",
         "Wpisz w elemencie KodFormularza wersjaSchemy=\"1-0E\".", "Write wersjaSchemy=\"1-0E\" on element KodFormularza.",
         "", "1-0E"},
        {"AttributeMissing", "Brak wymaganego atrybutu wersjaSchemy w elemencie KodFormularza.",
         "Element KodFormularza lacks the required attribute wersjaSchemy.",
         "Dodaj atrybut wersjaSchemy do elementu KodFormularza.",
         "Add the attribute wersjaSchemy to element KodFormularza.", "", ""},
        {"AttributeEnumeration", "Wartość atrybutu Typ elementu Kol nie jest jedną z dozwolonych.",
         "The value of the attribute Typ of element Kol is not one of the allowed values.",
         "Wpisz w atrybucie Typ jedną z wartości: date, datetime, dec, int, time (+1 więcej).",
         "Enter one of these values in the attribute Typ: date, datetime, dec, int, time (+1 more).", "enumeration",
         ""},
    };
    for (const Expected& row : rows) expectTexts(row);
    // The element's type is not the attribute's.
    EXPECT_EQ(hinted("AttributeNotAllowed").SchemaType, "");
}

// What the schema check found out about an element's place decides its
// explanation: a missing element before it, its namespace, or only that it is
// not expected there.
TEST(ApplyHints, PlacementOfAnUnexpectedElement) {
    // A single missing predecessor is named in both texts and becomes the allowed list under
    // minOccurs, the facet a missing child gets too.
    report::ValidationError one = schemaError(libxmlMessage("UnexpectedElement"));
    one.MissingBefore = {"P_2"};
    applyHintsToError(one);
    EXPECT_EQ(one.MessagePL, "Brak elementu P_2, który musi poprzedzać element Foo.");
    EXPECT_EQ(one.MessageEN, "Element P_2, which must come before element Foo, is missing.");
    EXPECT_EQ(one.SuggestionPL, "Dodaj element P_2 przed elementem Foo.");
    EXPECT_EQ(one.SuggestionEN, "Add element P_2 before element Foo.");
    EXPECT_EQ(one.SchemaFacet, "minOccurs");
    EXPECT_EQ(one.SchemaAllowed, std::vector<std::string>{"P_2"});

    report::ValidationError several = schemaError(libxmlMessage("UnexpectedElement"));
    several.MissingBefore = {"NIP", "NrID", "BrakID"};
    // With MissingBeforeIsOneOf the names form a choice, and the advice is to add the one that
    // fits, not all three.
    several.MissingBeforeIsOneOf = true;
    applyHintsToError(several);
    EXPECT_EQ(several.MessageEN, "An element that must come before element Foo is missing: one of NIP, NrID, BrakID.");
    EXPECT_EQ(several.SuggestionEN,
              "Add one of the elements NIP, NrID, BrakID before element Foo: the one that fits the invoice's data.");
    EXPECT_EQ(several.SuggestionPL,
              "Dodaj przed elementem Foo jeden z elementów NIP, NrID, BrakID — ten, który odpowiada danym faktury.");

    // Two missing in a row: both, in order.
    report::ValidationError sequence = schemaError(libxmlMessage("UnexpectedElement"));
    // Without the one-of flag, two names are a sequence: both are missing, and they are to be
    // added in the given order.
    sequence.MissingBefore = {"P_1", "P_2"};
    applyHintsToError(sequence);
    EXPECT_EQ(sequence.MessagePL, "Brak elementów P_1, P_2, które muszą poprzedzać element Foo.");
    EXPECT_EQ(sequence.MessageEN, "Elements P_1, P_2, which must come before element Foo, are missing.");
    EXPECT_EQ(sequence.SuggestionPL, "Dodaj przed elementem Foo elementy P_1, P_2, w tej kolejności.");
    EXPECT_EQ(sequence.SuggestionEN, "Add the elements P_1, P_2, in this order, before element Foo.");
    EXPECT_EQ(sequence.SchemaAllowed, (std::vector<std::string>{"P_1", "P_2"}));

    // libxml2's list does not name the element: the check found its namespace.
    report::ValidationError ns = schemaError(libxmlMessage("UnexpectedElement"));
    // A known expected namespace replaces the list wording, and both texts quote the namespace in
    // full.
    ns.ExpectedNamespace = "http://crd.gov.pl/wzor/2025/06/25/13775/";
    applyHintsToError(ns);
    EXPECT_EQ(ns.MessageEN, "Element Foo is in the wrong namespace (expected: http://crd.gov.pl/wzor/2025/06/25/13775/).");
    EXPECT_EQ(ns.MessagePL,
              "Element Foo ma niewłaściwą przestrzeń nazw (oczekiwano: http://crd.gov.pl/wzor/2025/06/25/13775/).");

    // No list at a counted repeat: nothing is claimed about what may follow.
    const report::ValidationError counted = hinted("UnexpectedAtCountedRepeat");
    // Without libxml2's list the message stops after "not expected here" and names no expected
    // element. The suggestion still offers moving or removing the element.
    EXPECT_EQ(counted.MessagePL, "Element Foo nie jest oczekiwany w tym miejscu.");
    EXPECT_EQ(counted.MessageEN, "Element Foo is not expected here.");
    EXPECT_NE(counted.SuggestionEN.find("Move element Foo"), std::string::npos) << counted.SuggestionEN;
}

// Elements that must come before the one found but stand after it are to be
// moved there, not added; only those absent are missing elements.
TEST(ApplyHints, ElementsStandingAfterAreToBeMoved) {
    // misplaced is a subset of before. The elements to add are the rest of before, in their
    // original order.
    struct Row {
        std::vector<std::string> before, misplaced;
        std::string messagePL, messageEN, suggestionPL, suggestionEN;
        std::vector<std::string> allowed;  // the missing ones, with the facet minOccurs
    };
    // Before A, B, C with B and C misplaced leaves only A missing. With only B misplaced, A and C
    // are missing, and the suggested order still lists all three. When every predecessor is
    // misplaced, nothing is missing, so the texts speak only of moving.
    const std::vector<Row> rows{
        {{"P_2"}, {"P_2"}, "Element P_2 musi poprzedzać element Foo, a stoi za nim.",
         "Element P_2 must come before element Foo but stands after it.", "Przenieś element P_2 przed element Foo.",
         "Move element P_2 before element Foo.", {}},
        {{"A", "B", "C"}, {"B", "C"}, "Brak elementu A, który musi poprzedzać element Foo; elementy B, C, które też muszą go poprzedzać, stoją za nim.",
         "Element A, which must come before element Foo, is missing; elements B, C, which must come before it too, "
         "stand after it.",
         "Przed elementem Foo dodaj element A i przenieś tam elementy B, C, w kolejności: A, B, C.",
         "Before element Foo, add element A and move the elements B, C there, in the order A, B, C.", {"A"}},
        {{"A", "B", "C"}, {"B"}, "Brak elementów A, C, które muszą poprzedzać element Foo; element B, który też musi go poprzedzać, stoi za nim.",
         "Elements A, C, which must come before element Foo, are missing; element B, which must come before it too, "
         "stands after it.",
         "Przed elementem Foo dodaj elementy A, C i przenieś tam element B, w kolejności: A, B, C.",
         "Before element Foo, add the elements A, C and move element B there, in the order A, B, C.", {"A", "C"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.messageEN);
        report::ValidationError e = schemaError(libxmlMessage("UnexpectedElement"));
        e.MissingBefore = row.before;
        e.MisplacedBefore = row.misplaced;
        applyHintsToError(e);
        EXPECT_EQ(e.MessagePL, row.messagePL);
        EXPECT_EQ(e.MessageEN, row.messageEN);
        EXPECT_EQ(e.SuggestionPL, row.suggestionPL);
        EXPECT_EQ(e.SuggestionEN, row.suggestionEN);
        // The facet and allowed list are checked only for rows where something is missing; a row
        // of misplaced elements alone expects nothing there.
        if (!row.allowed.empty()) {
            EXPECT_EQ(e.SchemaFacet, "minOccurs");
            EXPECT_EQ(e.SchemaAllowed, row.allowed);
        }
    }
}

// Content that ends too soon is explained by what the schema check found
// completes it: a sequence to add at the end, or one of a choice; without it,
// by libxml2's list.
TEST(ApplyHints, ElementsThatCompleteContent) {
    // oneOf mirrors MissingChildIsOneOf: true means one of the names completes the content, false
    // means all of them in order.
    struct Row {
        std::vector<std::string> missing;
        bool oneOf;
        std::string messagePL, messageEN, suggestionPL, suggestionEN;
    };
    // One missing child is to be added "at the end". Six without the one-of flag are a sequence
    // listed in full, unlike the three-name cut applied to libxml2's list. With the flag, the
    // wording asks for one of them.
    const std::vector<Row> rows{
        {{"Nazwa"}, false, "Brak wymaganego elementu Nazwa w elemencie DaneIdentyfikacyjne.",
         "Element DaneIdentyfikacyjne lacks the required element Nazwa.",
         "Dodaj element Nazwa na końcu elementu DaneIdentyfikacyjne.",
         "Add element Nazwa at the end of element DaneIdentyfikacyjne."},
        {{"A", "B", "C", "D", "E", "F"}, false, "Brak wymaganych elementów w elemencie DaneIdentyfikacyjne: A, B, C, D, E, F.",
         "Element DaneIdentyfikacyjne lacks the required elements A, B, C, D, E, F.",
         "Dodaj na końcu elementu DaneIdentyfikacyjne elementy A, B, C, D, E, F, w tej kolejności.",
         "Add the elements A, B, C, D, E, F, in this order, at the end of element DaneIdentyfikacyjne."},
        {{"NIP", "NrID", "BrakID"}, true, "Brak wymaganego elementu w elemencie DaneIdentyfikacyjne: jednego z NIP, NrID, BrakID.",
         "Element DaneIdentyfikacyjne lacks a required element: one of NIP, NrID, BrakID.",
         "Dodaj na końcu elementu DaneIdentyfikacyjne jeden z elementów NIP, NrID, BrakID — ten, który odpowiada "
         "danym faktury.",
         "Add one of the elements NIP, NrID, BrakID at the end of element DaneIdentyfikacyjne: the one that fits the "
         "invoice's data."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.messageEN);
        report::ValidationError e = schemaError(libxmlMessage("MissingChildName"));
        e.MissingChildren = row.missing;
        e.MissingChildIsOneOf = row.oneOf;
        applyHintsToError(e);
        EXPECT_EQ(e.MessagePL, row.messagePL);
        EXPECT_EQ(e.MessageEN, row.messageEN);
        EXPECT_EQ(e.SuggestionPL, row.suggestionPL);
        EXPECT_EQ(e.SuggestionEN, row.suggestionEN);
        // The missing children found by the check, not libxml2's list, become the allowed list
        // under minOccurs.
        EXPECT_EQ(e.SchemaFacet, "minOccurs");
        EXPECT_EQ(e.SchemaAllowed, row.missing);
    }
    // Without MissingChildren the text falls back to the single name from libxml2's message.
    EXPECT_EQ(hinted("MissingChildName").MessageEN, "Missing required element: Nazwa");
}

// A choice whose branches need more than their first element names each
// branch by all it needs, so that following the advice once completes the
// place; a choice of single elements keeps the short list above.
TEST(ApplyHints, BranchesOfAChoiceNamedByWhatTheyNeed) {
    using Branches = std::vector<std::vector<std::string>>;
    struct Row {
        Branches branches;
        std::string en, pl;  // the branches as the texts name them
    };
    // Branches that share a first element are grouped. {P_19, P_19A}, {P_19, P_19B} and {P_19,
    // P_19C} collapse to "P_19 with one of P_19A, P_19B, P_19C", and ", or P_19N" adds the last
    // branch. Several elements of one branch are joined with "and". Grouping repeats at depth, so
    // A-B-C, A-B-D and A-E read "A with one of B with one of C, D, E".
    const std::vector<Row> rows{
        {{{"P_19", "P_19A"}, {"P_19", "P_19B"}, {"P_19", "P_19C"}, {"P_19N"}},
         "P_19 with one of P_19A, P_19B, P_19C, or P_19N", "P_19 z jednym z P_19A, P_19B, P_19C, albo P_19N"},
        {{{"P_22", "P_42_5", "NowySrodekTransportu"}, {"P_22N"}}, "P_22 with P_42_5 and NowySrodekTransportu, or P_22N",
         "P_22 z P_42_5 i NowySrodekTransportu, albo P_22N"},
        {{{"NIP"}, {"KodUE", "NrVatUE"}, {"NrID"}, {"BrakID"}}, "NIP, KodUE with NrVatUE, NrID, or BrakID",
         "NIP, KodUE z NrVatUE, NrID, albo BrakID"},
        {{{"Rola"}, {"RolaInna", "OpisRoli"}}, "Rola, or RolaInna with OpisRoli", "Rola, albo RolaInna z OpisRoli"},
        // Deeper: a branch that goes on in a choice of its own.
        {{{"A", "B", "C"}, {"A", "B", "D"}, {"A", "E"}, {"F"}}, "A with one of B with one of C, D, E, or F",
         "A z jednym z B z jednym z C, D, E, albo F"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.en);
        // Collects each branch's first element once, in branch order. The first row gives {P_19,
        // P_19N}, which is the short list the check reports and the allowed list expected
        // afterwards.
        std::vector<std::string> first;
        for (const auto& branch : row.branches) {
            if (std::find(first.begin(), first.end(), branch.front()) == first.end()) first.push_back(branch.front());
        }
        // The same branches are tested both as children missing at the end of DaneIdentyfikacyjne
        // and as predecessors missing before Foo; each has its own wording.
        report::ValidationError missing = schemaError(libxmlMessage("MissingChildName"));
        missing.MissingChildren = first;
        missing.MissingChildIsOneOf = true;
        missing.MissingBranches = row.branches;
        applyHintsToError(missing);
        EXPECT_EQ(missing.MessageEN, "Element DaneIdentyfikacyjne lacks required elements: " + row.en + ".");
        EXPECT_EQ(missing.MessagePL, "Brak wymaganych elementów w elemencie DaneIdentyfikacyjne: " + row.pl + ".");
        EXPECT_EQ(missing.SuggestionEN,
                  "At the end of element DaneIdentyfikacyjne, add " + row.en + ": whichever fits the invoice's data.");
        EXPECT_EQ(missing.SuggestionPL,
                  "Dodaj na końcu elementu DaneIdentyfikacyjne " + row.pl + " — to, co odpowiada danym faktury.");
        EXPECT_EQ(missing.SchemaAllowed, first);

        report::ValidationError before = schemaError(libxmlMessage("UnexpectedElement"));
        before.MissingBefore = first;
        before.MissingBeforeIsOneOf = true;
        before.MissingBranches = row.branches;
        applyHintsToError(before);
        EXPECT_EQ(before.MessageEN, "Elements that must come before element Foo are missing: " + row.en + ".");
        EXPECT_EQ(before.MessagePL, "Brak elementów, które muszą poprzedzać element Foo: " + row.pl + ".");
        EXPECT_EQ(before.SuggestionEN, "Before element Foo, add " + row.en + ": whichever fits the invoice's data.");
        EXPECT_EQ(before.SuggestionPL, "Przed elementem Foo dodaj " + row.pl + " — to, co odpowiada danym faktury.");
        EXPECT_EQ(before.SchemaAllowed, first);
    }
    // Branches of one element each: the list of names, as before.
    report::ValidationError single = schemaError(libxmlMessage("MissingChildName"));
    single.MissingChildren = {"NIP", "NrID", "BrakID"};
    single.MissingChildIsOneOf = true;
    single.MissingBranches = {{"NIP"}, {"NrID"}, {"BrakID"}};
    applyHintsToError(single);
    EXPECT_EQ(single.MessageEN, "Element DaneIdentyfikacyjne lacks a required element: one of NIP, NrID, BrakID.");
}

// An IO error whose raw message carries no schema detail passes through unchanged: message kept,
// no suggestion, no facet.
TEST(ApplyHints, NothingToSayLeavesTheErrorAlone) {
    report::ValidationError e;
    e.Code = "FA3-IO-E001";
    e.MessagePL = "Nie znaleziono pliku";
    e.RawLibxml2Msg = "open faktura.xml: no such file or directory";
    report::ValidationError before = e;
    applyHintsToError(e);
    EXPECT_EQ(e.MessagePL, before.MessagePL);
    EXPECT_EQ(e.SuggestionPL, "");
    EXPECT_EQ(e.SchemaFacet, "");
}

TEST(ApplyHints, EveryErrorOfEveryFile) {
    report::ValidationResult result;
    ApplyHints(result);  // no files: nothing happens
    EXPECT_TRUE(result.Results.empty());

    // Assigning the list to Results copies a, clean and b, so the hints change the copies inside
    // result and the local objects stay as built.
    report::FileResult a;
    a.Errors = {schemaError(libxmlMessage("ChoiceEnumeration")), schemaError(libxmlMessage("NipPattern"))};
    report::FileResult clean;
    report::FileResult b;
    b.Errors = {schemaError(libxmlMessage("OrderDateMaxInclusive"))};
    result.Results = {a, clean, b};
    ApplyHints(result);
    // Each error is hinted on its own. The two errors of the first file get different rules: a
    // plain enumeration text and the NIP element context.
    EXPECT_EQ(result.Results[0].Errors[0].MessagePL, "Niedozwolona wartość pola (2 opcji)");
    EXPECT_EQ(result.Results[0].Errors[1].MessagePL, LookupElementContext("NIP", "")->ProblemPL);
    // A file without errors gets neither errors nor hints added.
    EXPECT_TRUE(result.Results[1].Errors.empty());
    EXPECT_TRUE(result.Results[1].Hints.empty());
    EXPECT_EQ(result.Results[2].Errors[0].MessagePL, "Wartość powyżej max (2050-01-01)");
}

// The text is chosen by facet name, and the number is filled from the parameter map.
TEST(FacetSuggestion, TextsAndParameter) {
    EXPECT_EQ(buildFacetSuggestion("fractionDigits", {{"fractionDigits", "2"}}).PL,
              "Zaokrąglij wartość do maksymalnie 2 miejsc po przecinku.");
    EXPECT_EQ(buildFacetSuggestion("totalDigits", {{"totalDigits", "18"}}).EN,
              "Reduce the total number of digits to at most 18.");
    // Here the number for minLength comes from an entry keyed "other", not "minLength".
    EXPECT_EQ(buildFacetSuggestion("minLength", {{"other", "3"}}).PL, "Wydłuż tekst do co najmniej 3 znaków.");
    EXPECT_EQ(buildFacetSuggestion("length", {}).EN, "The value must have exactly  characters.");
    // Pattern, union and an empty facet get fixed texts with no number in them.
    EXPECT_EQ(buildFacetSuggestion("pattern", {}).PL, "Popraw format pola zgodnie z wymaganym wzorcem.");
    EXPECT_EQ(buildFacetSuggestion("union", {}).PL, "Popraw dane zgodnie ze schematem dokumentu.");
    EXPECT_EQ(buildFacetSuggestion("", {}).EN, "Correct the data according to the document schema.");
}

TEST(FacetSuggestion, LangContainsIgnoresUnicodeCase) {
    // The comparison folds case beyond ASCII, so uppercase "Ś" and "Ł" match their lowercase
    // forms. A text without the word still fails.
    EXPECT_TRUE(langContains("NIEDOZWOLONA WARTOŚĆ", "wartość"));
    EXPECT_TRUE(langContains("Zobacz PRZYKŁAD", "Przykład"));
    EXPECT_FALSE(langContains("Nieprawidłowy kod kraju", "wartość"));
}

TEST(FacetSuggestion, LongExamplesAreCut) {
    // Examples up to 64 bytes pass unchanged. At 70 bytes the text is cut to 61 and "..." is
    // appended, 64 bytes in all.
    EXPECT_EQ(exampleForSuggestion(std::string(64, 'a')), std::string(64, 'a'));
    EXPECT_EQ(exampleForSuggestion(std::string(70, 'a')), std::string(61, 'a') + "...");
    // "ł" is two bytes; a cut inside it moves back to the character's start.
    std::string text = std::string(60, 'a') + "łłłłł";
    // Sixty "a" plus five two-byte "ł" make 70 bytes. The cut at 61 lands after the first byte of
    // the first "ł", so it backs up to 60, and the result is 60 "a" plus "...", 63 bytes.
    EXPECT_EQ(exampleForSuggestion(text), std::string(60, 'a') + "...");
}

}  // namespace
}  // namespace valmoro::hints
