"""Hand-written texts of the per-type knowledge base, one entry per named simple
type of the FA(3) schema set.

Facet values never appear literally here: a placeholder in braces is filled in
from the type's effective facets as the schema defines them ({maxLength},
{minLength}, {length}, {totalDigits}, {fractionDigits}, {intDigits} = totalDigits
minus fractionDigits, {minInclusive}, {maxInclusive}, {minExclusive},
{enumeration} = the allowed values joined by ", ", {enumeration_count}), and
{labels} = the allowed values with the labels below, in schema order. The
generator checks every example against the facets (a valid example must pass
them all, an invalid one must break at least one).

Instructions end without a sample value: the hints append " Przykład: " and the
valid example themselves.
"""

NO_TAX_ADVICE_PL = ("Podpowiedź ma charakter wyłącznie techniczny (zgodność ze schematem FA(3)) "
                    "i nie stanowi porady podatkowej.")

# Labels of enumeration values: value -> (Polish, English).
PAYMENT_FORMS = {
    "1": ("gotówka", "cash"), "2": ("karta", "card"), "3": ("bon", "voucher"),
    "4": ("czek", "cheque"), "5": ("kredyt", "credit"), "6": ("przelew", "bank transfer"),
    "7": ("mobilna", "mobile payment"),
}

CARGO = {
    "1": ("bańka", "churn"), "2": ("beczka", "barrel"), "3": ("butla", "cylinder"),
    "4": ("karton", "carton"), "5": ("kanister", "canister"), "6": ("klatka", "cage"),
    "7": ("kontener", "container"), "8": ("kosz/koszyk", "basket"),
    "9": ("łubianka", "punnet"), "10": ("opakowanie zbiorcze", "multipack"),
    "11": ("paczka", "parcel"), "12": ("pakiet", "packet"), "13": ("paleta", "pallet"),
    "14": ("pojemnik", "receptacle"),
    "15": ("pojemnik do ładunków masowych stałych", "solid bulk container"),
    "16": ("pojemnik do ładunków masowych w postaci płynnej", "liquid bulk container"),
    "17": ("pudełko", "box"), "18": ("puszka", "can"), "19": ("skrzynia", "crate"),
    "20": ("worek", "sack"),
}

OWN_BANK_ACCOUNTS = {
    "1": ("rachunek do rozliczeń z tytułu nabywanych wierzytelności",
          "account for settling purchased receivables"),
    "2": ("rachunek do pobrania należności od nabywcy i przekazania jej dostawcy",
          "account for collecting the buyer's payment and passing it to the supplier"),
    "3": ("rachunek w ramach gospodarki własnej, niebędący rachunkiem rozliczeniowym",
          "bank's own internal account that is not a settlement account"),
}

TAXPAYER_STATUS = {
    "1": ("stan likwidacji", "in liquidation"),
    "2": ("postępowanie restrukturyzacyjne", "in restructuring proceedings"),
    "3": ("stan upadłości", "in bankruptcy"),
    "4": ("przedsiębiorstwo w spadku", "enterprise in probate"),
}

AUTHORISED_ROLES = {
    "1": ("organ egzekucyjny", "enforcement authority"),
    "2": ("komornik sądowy", "court bailiff"),
    "3": ("przedstawiciel podatkowy", "tax representative"),
}

THIRD_PARTY_ROLES = {
    "1": ("faktor", "factor"), "2": ("odbiorca", "recipient"),
    "3": ("podmiot pierwotny", "original entity"), "4": ("dodatkowy nabywca", "additional buyer"),
    "5": ("wystawca faktury", "invoice issuer"), "6": ("dokonujący płatności", "payer"),
    "7": ("JST – wystawca", "local government unit – issuer"),
    "8": ("JST – odbiorca", "local government unit – recipient"),
    "9": ("członek grupy VAT – wystawca", "VAT group member – issuer"),
    "10": ("członek grupy VAT – odbiorca", "VAT group member – recipient"),
    "11": ("pracownik", "employee"),
}

INVOICE_KINDS = {
    "VAT": ("faktura podstawowa", "basic invoice"),
    "KOR": ("faktura korygująca", "corrective invoice"),
    "ZAL": ("faktura zaliczkowa", "advance invoice"),
    "ROZ": ("faktura rozliczająca zaliczki", "settlement invoice"),
    "UPR": ("faktura uproszczona", "simplified invoice"),
    "KOR_ZAL": ("korekta faktury zaliczkowej", "correction of an advance invoice"),
    "KOR_ROZ": ("korekta faktury rozliczającej", "correction of a settlement invoice"),
}

CORRECTION_TYPES = {
    "1": ("w dacie ujęcia faktury pierwotnej", "in the period of the original invoice"),
    "2": ("w dacie wystawienia faktury korygującej", "on the date of the corrective invoice"),
    "3": ("w innej dacie", "on another date"),
}

TRANSPORT_KINDS = {
    "1": ("morski", "sea"), "2": ("kolejowy", "rail"), "3": ("drogowy", "road"),
    "4": ("lotniczy", "air"), "5": ("przesyłka pocztowa", "postal consignment"),
    "7": ("stałe instalacje przesyłowe", "fixed transport installations"),
    "8": ("żegluga śródlądowa", "inland waterway"),
}

# type -> entry. Keys of an entry: category, title_pl, title_en, instruction_pl,
# instruction_en, checks_pl (list), valid, invalid, and optionally labels.
TYPES = {
    "SWIFT_Type": dict(
        category="iban", title_pl="Kod SWIFT (BIC)", title_en="SWIFT (BIC) code",
        instruction_pl="Wpisz kod SWIFT/BIC banku: 6 wielkich liter, 2 litery lub cyfry i opcjonalnie 3-znakowy kod oddziału (razem 8 albo 11 znaków, bez spacji).",
        instruction_en="Enter the bank's SWIFT/BIC code: 6 capital letters, 2 letters or digits and an optional 3-character branch code (8 or 11 characters in total, no spaces).",
        checks_pl=["Kod ma 8 albo 11 znaków.", "Pierwsze 6 znaków to wielkie litery.", "Kod nie zawiera spacji ani małych liter."],
        valid="BPKOPLPW", invalid="bpko pl pw"),
    "TAdresEmail": dict(
        category="other", title_pl="Adres e-mail", title_en="E-mail address",
        instruction_pl="Wpisz jeden adres e-mail w postaci nazwa@domena, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter one e-mail address in the form name@domain, {minLength} to {maxLength} characters long.",
        checks_pl=["Adres zawiera znak @ z tekstem przed nim i po nim.", "Adres ma od {minLength} do {maxLength} znaków.", "W polu jest tylko jeden adres."],
        valid="ksiegowosc@firma-handlowa.pl", invalid="ksiegowosc.firma-handlowa.pl"),
    "TCalkowity": dict(
        category="other", title_pl="Liczba całkowita", title_en="Whole number",
        instruction_pl="Wpisz liczbę całkowitą (najwyżej {totalDigits} cyfr), bez części ułamkowej, spacji i separatorów tysięcy.",
        instruction_en="Enter a whole number (at most {totalDigits} digits), without a fractional part, spaces or thousands separators.",
        checks_pl=["Wartość nie ma części ułamkowej.", "Liczba cyfr nie przekracza {totalDigits}."],
        valid="42", invalid="4.5"),
    "TCelZlozenia": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz 1 przy pierwszym złożeniu dokumentu za dany okres albo 2 przy jego korekcie.",
        instruction_en="Enter 1 for the first submission of the document for the period or 2 for its correction.",
        checks_pl=["Dozwolone wartości: {enumeration}."],
        valid="1", invalid="3"),
    "TData": dict(
        category="date", title_pl="Data", title_en="Date",
        instruction_pl="Wpisz datę w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the date in the YYYY-MM-DD format, from {minInclusive} to {maxInclusive}.",
        checks_pl=["Data ma format RRRR-MM-DD (rok, miesiąc i dzień rozdzielone myślnikami).", "Data istnieje w kalendarzu.", "Data mieści się w zakresie od {minInclusive} do {maxInclusive}."],
        valid="2026-01-15", invalid="15.01.2026"),
    "TDataCzas": dict(
        category="date", title_pl="Data i czas", title_en="Date and time",
        instruction_pl="Wpisz datę i czas w formacie RRRR-MM-DDTGG:MM:SS ze strefą czasową (Z dla UTC), z zakresu od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the date and time in the YYYY-MM-DDThh:mm:ss format with a time zone (Z for UTC), from {minInclusive} to {maxInclusive}.",
        checks_pl=["Data i czas są rozdzielone literą T.", "Czas ma godziny, minuty i sekundy.", "Wartość mieści się w zakresie od {minInclusive} do {maxInclusive}."],
        valid="2026-01-15T10:30:00Z", invalid="2026-01-15 10:30"),
    "TDataT": dict(
        category="date", title_pl="Data zdarzenia", title_en="Event date",
        instruction_pl="Wpisz datę w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the date in the YYYY-MM-DD format, from {minInclusive} to {maxInclusive}.",
        checks_pl=["Data ma format RRRR-MM-DD.", "Data istnieje w kalendarzu.", "Data mieści się w zakresie od {minInclusive} do {maxInclusive}."],
        valid="2026-01-15", invalid="2026-02-30"),
    "TDataU": dict(
        category="date", title_pl="Data zamówienia", title_en="Order date",
        instruction_pl="Wpisz datę w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the date in the YYYY-MM-DD format, from {minInclusive} to {maxInclusive}.",
        checks_pl=["Data ma format RRRR-MM-DD.", "Data istnieje w kalendarzu.", "Data mieści się w zakresie od {minInclusive} do {maxInclusive}."],
        valid="2025-12-01", invalid="2025-13-01"),
    "TFormaPlatnosci": dict(
        category="enumeration", title_pl="Forma płatności", title_en="Payment method",
        instruction_pl="Wpisz kod formy płatności: {labels}.",
        instruction_en="Enter the payment method code: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy, bez opisu."],
        labels=PAYMENT_FORMS, valid="6", invalid="przelew"),
    "TGLN": dict(
        category="code", title_pl="Numer GLN", title_en="GLN number",
        instruction_pl="Wpisz Globalny Numer Lokalizacyjny (GLN) – najwyżej {maxLength} znaków, zwykle 13 cyfr.",
        instruction_en="Enter the Global Location Number (GLN) – at most {maxLength} characters, usually 13 digits.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków."],
        valid="5901234123457", invalid="59012341234570"),
    "TGTU": dict(
        category="enumeration", title_pl="Kod GTU", title_en="GTU code",
        instruction_pl="Wpisz oznaczenie grupy towarów lub usług w postaci GTU_ i dwucyfrowego numeru, od {enum_first} do {enum_last}.",
        instruction_en="Enter the goods or services group marking as GTU_ followed by a two-digit number, from {enum_first} to {enum_last}.",
        checks_pl=["Oznaczenie zaczyna się od GTU_ i ma dwucyfrowy numer.", "Oznaczenie jest z zakresu {enum_first}–{enum_last}."],
        valid="GTU_12", invalid="GTU_14"),
    "TIlosci": dict(
        category="amount", title_pl="Ilość", title_en="Quantity",
        instruction_pl="Wpisz liczbę z kropką jako separatorem dziesiętnym, najwyżej {fractionDigits} miejsc po przecinku i {intDigits} cyfr części całkowitej.",
        instruction_en="Enter a number with a dot as the decimal separator, at most {fractionDigits} decimal places and {intDigits} digits before the separator.",
        checks_pl=["Separatorem dziesiętnym jest kropka.", "Wartość ma najwyżej {fractionDigits} miejsc po przecinku.", "Łączna liczba cyfr nie przekracza {totalDigits}."],
        valid="2.5", invalid="2,5"),
    "TImie": dict(
        category="text", title_pl="Imię", title_en="First name",
        instruction_pl="Wpisz pierwsze imię, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the first name, {minLength} to {maxLength} characters long.",
        checks_pl=["Imię ma od {minLength} do {maxLength} znaków."],
        valid="Anna", invalid=""),
    "TJednAdmin": dict(
        category="text", title_pl="Jednostka administracyjna", title_en="Administrative unit",
        instruction_pl="Wpisz nazwę województwa, powiatu lub gminy, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the name of the province, county or municipality, {minLength} to {maxLength} characters long.",
        checks_pl=["Nazwa ma od {minLength} do {maxLength} znaków."],
        valid="mazowieckie", invalid=""),
    "TKodFormularza": dict(
        category="code", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz symbol formularza {enumeration} z atrybutami kodSystemowy i wersjaSchemy zgodnymi ze schematem FA(3).",
        instruction_en="Enter the form symbol {enumeration} with the kodSystemowy and wersjaSchemy attributes as the FA(3) schema fixes them.",
        checks_pl=["Symbol formularza to {enumeration}."],
        valid="FA", invalid="FA3"),
    "TKodKraju": dict(
        category="code", title_pl="Kod kraju", title_en="Country code",
        instruction_pl="Wpisz dwuliterowy kod kraju (ISO 3166-1 alfa-2) wielkimi literami.",
        instruction_en="Enter the two-letter country code (ISO 3166-1 alpha-2) in capital letters.",
        checks_pl=["Kod ma dwie wielkie litery.", "Kod jest na liście kodów krajów schematu (liczba kodów: {enumeration_count})."],
        valid="PL", invalid="POL"),
    "TKodKrajuUrodzenia": dict(
        category="code", title_pl="Kod kraju urodzenia", title_en="Country of birth code",
        instruction_pl="Wpisz kod kraju urodzenia: dokładnie {length} wielkie litery.",
        instruction_en="Enter the country of birth code: exactly {length} capital letters.",
        checks_pl=["Kod ma dokładnie {length} znaki.", "Kod składa się z wielkich liter."],
        valid="DE", invalid="de"),
    "TKodKrajuWydania": dict(
        category="code", title_pl="Kod kraju wydania", title_en="Country of issue code",
        instruction_pl="Wpisz dwuliterowy kod kraju, który nadał numer identyfikacyjny; nie może to być PL.",
        instruction_en="Enter the two-letter code of the country that issued the identification number; it cannot be PL.",
        checks_pl=["Kod ma dwie wielkie litery.", "Kod jest inny niż PL."],
        valid="DE", invalid="PL"),
    "TKodPocztowy": dict(
        category="address", title_pl="Kod pocztowy", title_en="Postal code",
        instruction_pl="Wpisz kod pocztowy, najwyżej {maxLength} znaków (w Polsce w postaci 00-000).",
        instruction_en="Enter the postal code, at most {maxLength} characters (in Poland in the form 00-000).",
        checks_pl=["Kod ma od {minLength} do {maxLength} znaków."],
        valid="00-950", invalid="00-950 Warszawa"),
    "TKodWaluty": dict(
        category="code", title_pl="Kod waluty", title_en="Currency code",
        instruction_pl="Wpisz trzyliterowy kod waluty według ISO 4217 wielkimi literami.",
        instruction_en="Enter the three-letter ISO 4217 currency code in capital letters.",
        checks_pl=["Kod ma trzy wielkie litery.", "Kod jest na liście walut schematu (liczba kodów: {enumeration_count})."],
        valid="AED", invalid="NIEPOPRAWNE"),
    "TKodyKrajowUE": dict(
        category="code", title_pl="Kod kraju UE", title_en="EU country code",
        instruction_pl="Wpisz kod państwa członkowskiego UE używany w numerach VAT UE (Grecja to EL, Irlandia Północna to XI).",
        instruction_en="Enter the EU member state code used in EU VAT numbers (Greece is EL, Northern Ireland is XI).",
        checks_pl=["Kod jest jednym z: {enumeration}."],
        valid="DE", invalid="GR"),
    "TKwartal": dict(
        category="date", title_pl="Kwartał", title_en="Quarter",
        instruction_pl="Wpisz numer kwartału od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the quarter number from {minInclusive} to {maxInclusive}.",
        checks_pl=["Numer kwartału mieści się w zakresie {minInclusive}–{maxInclusive}."],
        valid="2", invalid="5"),
    "TKwota2": dict(
        category="amount", title_pl="Kwota w zł i gr", title_en="Amount in PLN and grosze",
        instruction_pl="Wpisz kwotę z kropką jako separatorem dziesiętnym i najwyżej {fractionDigits} miejscami po przecinku, najwyżej {totalDigits} cyfr.",
        instruction_en="Enter the amount with a dot as the decimal separator and at most {fractionDigits} decimal places, at most {totalDigits} digits.",
        checks_pl=["Separatorem dziesiętnym jest kropka.", "Kwota ma najwyżej {fractionDigits} miejsca po przecinku."],
        valid="1250.50", invalid="1250.505"),
    "TKwota2Nieujemna": dict(
        category="amount", title_pl="Kwota nieujemna", title_en="Non-negative amount",
        instruction_pl="Wpisz kwotę nie mniejszą niż {minInclusive}, z kropką jako separatorem dziesiętnym i najwyżej {fractionDigits} miejscami po przecinku.",
        instruction_en="Enter an amount not less than {minInclusive}, with a dot as the decimal separator and at most {fractionDigits} decimal places.",
        checks_pl=["Kwota nie jest ujemna.", "Kwota ma najwyżej {fractionDigits} miejsca po przecinku."],
        valid="1250.50", invalid="-10.00"),
    "TKwotaC": dict(
        category="amount", title_pl="Kwota w pełnych złotych", title_en="Amount in whole zloty",
        instruction_pl="Wpisz kwotę w pełnych złotych, bez groszy, najwyżej {totalDigits} cyfr.",
        instruction_en="Enter the amount in whole zloty, without grosze, at most {totalDigits} digits.",
        checks_pl=["Kwota nie ma części ułamkowej."],
        valid="1250", invalid="1250.50"),
    "TKwotaCNieujemna": dict(
        category="amount", title_pl="Kwota nieujemna w pełnych złotych", title_en="Non-negative amount in whole zloty",
        instruction_pl="Wpisz kwotę w pełnych złotych, nie mniejszą niż {minInclusive}, bez groszy.",
        instruction_en="Enter the amount in whole zloty, not less than {minInclusive}, without grosze.",
        checks_pl=["Kwota nie jest ujemna.", "Kwota nie ma części ułamkowej."],
        valid="1250", invalid="-1250"),
    "TKwotowy": dict(
        category="amount", title_pl="Kwota", title_en="Amount",
        instruction_pl="Wprowadź kwotę z dokładnie dwoma miejscami po przecinku (np. 1234.56). Maksymalnie {totalDigits} cyfr.",
        instruction_en="Enter the amount with exactly two decimal places (e.g., 1234.56). Maximum {totalDigits} digits.",
        checks_pl=["Separatorem dziesiętnym jest kropka, nie przecinek.", "Kwota ma najwyżej {fractionDigits} miejsca po przecinku.", "Łączna liczba cyfr nie przekracza {totalDigits}.", "W kwocie nie ma spacji ani symbolu waluty."],
        valid="1234.56", invalid="1234.567"),
    "TKwotowy2": dict(
        category="amount", title_pl="Cena lub kwota do {fractionDigits} miejsc po przecinku", title_en="Price or amount with up to {fractionDigits} decimals",
        instruction_pl="Wpisz wartość z kropką jako separatorem dziesiętnym, najwyżej {fractionDigits} miejsc po przecinku i {intDigits} cyfr części całkowitej.",
        instruction_en="Enter the value with a dot as the decimal separator, at most {fractionDigits} decimal places and {intDigits} digits before the separator.",
        checks_pl=["Separatorem dziesiętnym jest kropka.", "Wartość ma najwyżej {fractionDigits} miejsc po przecinku.", "Łączna liczba cyfr nie przekracza {totalDigits}."],
        valid="19.99", invalid="19,99"),
    "TLadunek": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz kod rodzaju ładunku: {labels}.",
        instruction_en="Enter the cargo type code: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy od 1 do 20."],
        labels=CARGO, valid="13", invalid="21"),
    "TMiejscowosc": dict(
        category="text", title_pl="Miejscowość", title_en="Town",
        instruction_pl="Wpisz nazwę miejscowości, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the name of the town, {minLength} to {maxLength} characters long.",
        checks_pl=["Nazwa ma od {minLength} do {maxLength} znaków."],
        valid="Kraków", invalid=""),
    "TMiesiac": dict(
        category="date", title_pl="Miesiąc", title_en="Month",
        instruction_pl="Wpisz numer miesiąca od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the month number from {minInclusive} to {maxInclusive}.",
        checks_pl=["Numer miesiąca mieści się w zakresie {minInclusive}–{maxInclusive}."],
        valid="7", invalid="13"),
    "TNIPIdWew": dict(
        category="identity_nip", title_pl="Identyfikator wewnętrzny", title_en="Internal identifier",
        instruction_pl="Wpisz identyfikator wewnętrzny: 10-cyfrowy NIP, myślnik i 5 cyfr.",
        instruction_en="Enter the internal identifier: the 10-digit NIP, a dash and 5 digits.",
        checks_pl=["Identyfikator zaczyna się od poprawnego NIP.", "Po NIP jest myślnik i dokładnie 5 cyfr."],
        valid="5261040828-00001", invalid="5261040828/00001"),
    "TNaturalny": dict(
        category="other", title_pl="Liczba naturalna", title_en="Natural number",
        instruction_pl="Wpisz liczbę całkowitą większą niż {minExclusive}, bez części ułamkowej, najwyżej {totalDigits} cyfr.",
        instruction_en="Enter a whole number greater than {minExclusive}, without a fractional part, at most {totalDigits} digits.",
        checks_pl=["Liczba jest większa niż {minExclusive}.", "Liczba nie ma części ułamkowej."],
        valid="1", invalid="0"),
    "TNazwisko": dict(
        category="text", title_pl="Nazwisko", title_en="Surname",
        instruction_pl="Wpisz nazwisko, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the surname, {minLength} to {maxLength} characters long.",
        checks_pl=["Nazwisko ma od {minLength} do {maxLength} znaków."],
        valid="Nowak-Kowalska", invalid=""),
    "TNrAKC": dict(
        category="identity_other", title_pl="Numer akcyzowy", title_en="Excise number",
        instruction_pl="Wpisz numer akcyzowy: 2 wielkie litery kodu kraju i 11 cyfr, bez spacji.",
        instruction_en="Enter the excise number: a 2-letter country code in capitals and 11 digits, no spaces.",
        checks_pl=["Numer zaczyna się od dwóch wielkich liter.", "Po literach jest dokładnie 11 cyfr."],
        valid="PL00000012345", invalid="PL 00000012345"),
    "TNrBudynku": dict(
        category="address", title_pl="Numer budynku", title_en="Building number",
        instruction_pl="Wpisz numer budynku, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the building number, {minLength} to {maxLength} characters long.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków."],
        valid="12A", invalid="12A lokal 5 wejście B"),
    "TNrDokumentu": dict(
        category="other", title_pl="Numer dokumentu", title_en="Document number",
        instruction_pl="Wpisz numer dokumentu w postaci dwóch cyfr, ukośnika i dwóch cyfr (razem {length} znaków).",
        instruction_en="Enter the document number as two digits, a slash and two digits ({length} characters in total).",
        checks_pl=["Numer ma dokładnie {length} znaków.", "Numer ma postać 00/00."],
        valid="01/25", invalid="1/25"),
    "TNrDokumentuStwierdzajacegoTozsamosc": dict(
        category="identity_other", title_pl="Numer dokumentu tożsamości", title_en="Identity document number",
        instruction_pl="Wpisz numer dokumentu stwierdzającego tożsamość, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the number of the identity document, {minLength} to {maxLength} characters long.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków."],
        valid="ABC123456", invalid=""),
    "TNrIdentyfikacjiPodatkowej": dict(
        category="identity_other", title_pl="Zagraniczny identyfikator podatkowy", title_en="Foreign tax identifier",
        instruction_pl="Wpisz identyfikator podatkowy nadany w innym kraju, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the tax identifier issued in another country, {minLength} to {maxLength} characters long.",
        checks_pl=["Identyfikator ma od {minLength} do {maxLength} znaków."],
        valid="123-45-6789", invalid=""),
    "TNrKRS": dict(
        category="identity_other", title_pl="Numer KRS", title_en="KRS number",
        instruction_pl="Wpisz 10-cyfrowy numer KRS, z zerami wiodącymi, bez spacji.",
        instruction_en="Enter the 10-digit KRS number, with leading zeros, no spaces.",
        checks_pl=["Numer ma dokładnie 10 cyfr.", "Zera wiodące nie zostały pominięte."],
        valid="0000123456", invalid="123456"),
    "TNrLokalu": dict(
        category="address", title_pl="Numer lokalu", title_en="Flat number",
        instruction_pl="Wpisz numer lokalu, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the flat (unit) number, {minLength} to {maxLength} characters long.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków."],
        valid="5", invalid="lokal użytkowy nr 5"),
    "TNrNIP": dict(
        category="identity_nip", title_pl="Numer NIP", title_en="NIP Number",
        instruction_pl="Wprowadź poprawny 10-cyfrowy numer NIP bez kresek.",
        instruction_en="Enter a valid 10-digit NIP number without dashes.",
        checks_pl=["NIP ma dokładnie 10 cyfr.", "NIP nie zawiera myślników, spacji ani prefiksu PL.", "Pierwsza cyfra nie jest zerem."],
        valid="1234567890", invalid="0234567890"),
    "TNrPESEL": dict(
        category="identity_pesel", title_pl="Numer PESEL", title_en="PESEL number",
        instruction_pl="Wpisz 11-cyfrowy numer PESEL, bez spacji.",
        instruction_en="Enter the 11-digit PESEL number, no spaces.",
        checks_pl=["PESEL ma dokładnie 11 cyfr."],
        valid="44051401359", invalid="4405140135"),
    "TNrRB": dict(
        category="iban", title_pl="Numer rachunku bankowego", title_en="Bank account number",
        instruction_pl="Wpisz pełny numer rachunku (dla polskiego rachunku 26 cyfr, dla zagranicznego IBAN z kodem kraju), od {minLength} do {maxLength} znaków, bez spacji.",
        instruction_en="Enter the full account number (26 digits for a Polish account, the IBAN with its country code for a foreign one), {minLength} to {maxLength} characters, no spaces.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków.", "Numer nie zawiera spacji."],
        valid="61109010140000071219812874", invalid="61 1090"),
    "TNrREGON": dict(
        category="identity_regon", title_pl="Numer REGON", title_en="REGON number",
        instruction_pl="Wpisz numer REGON: 9 albo 14 cyfr, bez spacji i myślników.",
        instruction_en="Enter the REGON number: 9 or 14 digits, no spaces or dashes.",
        checks_pl=["REGON ma 9 albo 14 cyfr."],
        valid="123456785", invalid="12345678"),
    "TNrVatUE": dict(
        category="identity_nip", title_pl="Numer VAT UE", title_en="EU VAT number",
        instruction_pl="Wpisz numer VAT UE bez kodu kraju (kod podaj w osobnym polu): do 12 znaków – cyfr, wielkich liter, znaków + lub *.",
        instruction_en="Enter the EU VAT number without the country code (the code goes in its own field): up to 12 characters – digits, capital letters, + or *.",
        checks_pl=["Numer nie zaczyna się od kodu kraju.", "Numer ma najwyżej 12 znaków.", "Numer nie zawiera spacji, kropek ani myślników."],
        valid="123456789", invalid="DE 123 456 789"),
    "TNumerKSeF": dict(
        category="other", title_pl="Numer KSeF", title_en="KSeF number",
        instruction_pl="Wpisz numer KSeF faktury dokładnie tak, jak nadał go system: NIP wystawcy, data RRRRMMDD i część techniczna z cyfr oraz wielkich liter A–F, rozdzielone myślnikami.",
        instruction_en="Enter the invoice's KSeF number exactly as the system assigned it: the issuer's NIP, the date YYYYMMDD and a technical part of digits and capital letters A–F, separated by dashes.",
        checks_pl=["Numer zaczyna się od NIP wystawcy.", "Data w numerze ma postać RRRRMMDD.", "Część techniczna ma tylko cyfry i wielkie litery A–F."],
        valid="5265877635-20250826-0100001AF629-AF", invalid="5265877635-2025-08-26-0100001AF629-AF"),
    "TNumerTelefonu": dict(
        category="other", title_pl="Numer telefonu", title_en="Phone number",
        instruction_pl="Wpisz numer telefonu, najwyżej {maxLength} znaków.",
        instruction_en="Enter the phone number, at most {maxLength} characters.",
        checks_pl=["Numer ma od {minLength} do {maxLength} znaków."],
        valid="+48221234567", invalid="+48 22 123 45 67 wew. 89"),
    "TOznaczenieProcedury": dict(
        category="enumeration", title_pl="Oznaczenie procedury", title_en="Procedure marking",
        instruction_pl="Wpisz jedno z oznaczeń procedury: {enumeration}.",
        instruction_en="Enter one of the procedure markings: {enumeration}.",
        checks_pl=["Oznaczenie jest zapisane wielkimi literami, z podkreślnikami."],
        valid="TT_D", invalid="TT-D"),
    "TOznaczenieProceduryZ": dict(
        category="enumeration", title_pl="Oznaczenie procedury zamówienia", title_en="Order procedure marking",
        instruction_pl="Wpisz jedno z oznaczeń procedury dla zamówienia: {enumeration}.",
        instruction_en="Enter one of the order procedure markings: {enumeration}.",
        checks_pl=["Oznaczenie jest zapisane wielkimi literami, z podkreślnikami."],
        valid="WSTO_EE", invalid="I_42"),
    "TProcentowy": dict(
        category="percentage", title_pl="Wartość procentowa", title_en="Percentage",
        instruction_pl="Wpisz wartość procentową od {minInclusive} do {maxInclusive}, bez znaku %, z kropką i najwyżej {fractionDigits} miejscami po przecinku.",
        instruction_en="Enter a percentage from {minInclusive} to {maxInclusive}, without the % sign, with a dot and at most {fractionDigits} decimal places.",
        checks_pl=["Wartość mieści się w zakresie {minInclusive}–{maxInclusive}.", "Wartość nie zawiera znaku %."],
        valid="50", invalid="150"),
    "TRachunekWlasnyBanku": dict(
        category="iban", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz kod rodzaju rachunku własnego banku: {labels}.",
        instruction_en="Enter the code of the bank's own account type: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy."],
        labels=OWN_BANK_ACCOUNTS, valid="2", invalid="4"),
    "TRodzajFaktury": dict(
        category="enumeration", title_pl="Rodzaj faktury", title_en="Invoice type",
        instruction_pl="Wpisz kod rodzaju faktury wielkimi literami: {labels}.",
        instruction_en="Enter the invoice type code in capital letters: {labels}.",
        checks_pl=["Kod jest zapisany wielkimi literami.", "Rodzaj faktury odpowiada jej treści (np. korekta ma KOR)."],
        labels=INVOICE_KINDS, valid="VAT", invalid="FV"),
    "TRodzajTransportu": dict(
        category="enumeration", title_pl="Rodzaj transportu", title_en="Transport mode",
        instruction_pl="Wpisz kod rodzaju transportu: {labels}.",
        instruction_en="Enter the transport mode code: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy (kodu 6 nie ma na liście)."],
        labels=TRANSPORT_KINDS, valid="3", invalid="6"),
    "TRok": dict(
        category="date", title_pl="Rok", title_en="Year",
        instruction_pl="Wpisz rok czterema cyframi, od {minInclusive} do {maxInclusive}.",
        instruction_en="Enter the year in four digits, from {minInclusive} to {maxInclusive}.",
        checks_pl=["Rok ma cztery cyfry.", "Rok mieści się w zakresie {minInclusive}–{maxInclusive}."],
        valid="2026", invalid="1899"),
    "TRolaPodmiotu3": dict(
        category="enumeration", title_pl="Rola podmiotu trzeciego", title_en="Third party role",
        instruction_pl="Wpisz kod roli podmiotu trzeciego: {labels}; gdy żaden nie pasuje, zaznacz RolaInna i opisz rolę.",
        instruction_en="Enter the third party role code: {labels}; if none fits, mark RolaInna and describe the role.",
        checks_pl=["Wartość to sam kod liczbowy od 1 do 11."],
        labels=THIRD_PARTY_ROLES, valid="2", invalid="12"),
    "TRolaPodmiotuUpowaznionego": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz kod roli podmiotu upoważnionego: {labels}.",
        instruction_en="Enter the authorised entity role code: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy."],
        labels=AUTHORISED_ROLES, valid="3", invalid="4"),
    "TRzeczywisty": dict(
        category="amount", title_pl="Liczba z dwoma miejscami po przecinku", title_en="Number with two decimals",
        instruction_pl="Wpisz liczbę nie mniejszą niż {minInclusive}, z kropką i najwyżej {fractionDigits} miejscami po przecinku.",
        instruction_en="Enter a number not less than {minInclusive}, with a dot and at most {fractionDigits} decimal places.",
        checks_pl=["Liczba nie jest ujemna.", "Liczba ma najwyżej {fractionDigits} miejsca po przecinku."],
        valid="12.50", invalid="12.505"),
    "TStatusInfoPodatnika": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz kod statusu podatnika: {labels}.",
        instruction_en="Enter the taxpayer status code: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy."],
        labels=TAXPAYER_STATUS, valid="1", invalid="5"),
    "TStawkaPodatku": dict(
        category="enumeration", title_pl="Stawka podatku", title_en="Tax rate",
        instruction_pl="Wpisz stawkę bez znaku % – liczbę (23, 8, 5 itd.) albo oznaczenie: 0 KR, 0 WDT, 0 EX, zw, oo, np I, np II.",
        instruction_en="Enter the rate without the % sign – a number (23, 8, 5 etc.) or a marking: 0 KR, 0 WDT, 0 EX, zw, oo, np I, np II.",
        checks_pl=["Stawka nie zawiera znaku %.", "Oznaczenia są zapisane dokładnie jak w schemacie, z jedną spacją (np. 0 WDT).", "Stawka jest jedną z: {enumeration}."],
        valid="23", invalid="23%"),
    "TTekstowy": dict(
        category="text", title_pl="Tekst", title_en="Text",
        instruction_pl="Wpisz tekst od {minLength} do {maxLength} znaków.",
        instruction_en="Enter text of {minLength} to {maxLength} characters.",
        checks_pl=["Tekst ma od {minLength} do {maxLength} znaków."],
        valid="Kapitał zakładowy 5 000 000 zł", invalid=""),
    "TTypKorekty": dict(
        category="enumeration", title_pl="Typ korekty", title_en="Correction type",
        instruction_pl="Wpisz kod skutku korekty w ewidencji VAT: {labels}.",
        instruction_en="Enter the code of the correction's effect in the VAT records: {labels}.",
        checks_pl=["Wartość to sam kod liczbowy."],
        labels=CORRECTION_TYPES, valid="2", invalid="4"),
    "TUlica": dict(
        category="address", title_pl="Ulica", title_en="Street",
        instruction_pl="Wpisz nazwę ulicy, od {minLength} do {maxLength} znaków.",
        instruction_en="Enter the street name, {minLength} to {maxLength} characters long.",
        checks_pl=["Nazwa ma od {minLength} do {maxLength} znaków."],
        valid="Marszałkowska", invalid=""),
    "TWybor1": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="To pole wyboru przyjmuje tylko wartość 1; gdy warunek nie zachodzi, pomiń element.",
        instruction_en="This checkbox only takes the value 1; if the condition does not apply, omit the element.",
        checks_pl=["Wartość to {enumeration}."],
        valid="1", invalid="0"),
    "TWybor1_2": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz 1 albo 2 (w znacznikach adnotacji: 1 – tak, 2 – nie).",
        instruction_en="Enter 1 or 2 (in the annotation markers: 1 – yes, 2 – no).",
        checks_pl=["Wartość to 1 albo 2, nie 0."],
        valid="2", invalid="0"),
    "TWybor1_3": dict(
        category="enumeration", title_pl="Wartość z listy", title_en="List selection",
        instruction_pl="Wpisz jedną z wartości: {enumeration}.",
        instruction_en="Enter one of the values: {enumeration}.",
        checks_pl=["Dozwolone wartości: {enumeration}."],
        valid="3", invalid="4"),
    "TZnakowy": dict(
        category="text", title_pl="Tekst", title_en="Text",
        instruction_pl="Wpisz tekst od {minLength} do {maxLength} znaków, w jednym wierszu.",
        instruction_en="Enter text of {minLength} to {maxLength} characters, on one line.",
        checks_pl=["Tekst nie jest pusty.", "Tekst ma najwyżej {maxLength} znaków."],
        valid="FV/2026/01/0001", invalid=""),
    "TZnakowy2": dict(
        category="text", title_pl="Tekst", title_en="Text",
        instruction_pl="Wpisz tekst o długości najwyżej {maxLength} znaków (może być pusty).",
        instruction_en="Enter text of at most {maxLength} characters (it may be empty).",
        checks_pl=["Tekst ma najwyżej {maxLength} znaków."],
        valid="Opis zmiany", invalid="x" * 257),
    "TZnakowy20": dict(
        category="text", title_pl="Tekst do {maxLength} znaków", title_en="Text up to {maxLength} characters",
        instruction_pl="Wpisz tekst od {minLength} do {maxLength} znaków.",
        instruction_en="Enter text of {minLength} to {maxLength} characters.",
        checks_pl=["Tekst ma od {minLength} do {maxLength} znaków."],
        valid="5901234123457", invalid=""),
    "TZnakowy50": dict(
        category="text", title_pl="Tekst do {maxLength} znaków", title_en="Text up to {maxLength} characters",
        instruction_pl="Wpisz tekst od {minLength} do {maxLength} znaków.",
        instruction_en="Enter text of {minLength} to {maxLength} characters.",
        checks_pl=["Tekst ma od {minLength} do {maxLength} znaków."],
        valid="62.01.11.0", invalid=""),
    "TZnakowy512": dict(
        category="text", title_pl="Tekst do {maxLength} znaków", title_en="Text up to {maxLength} characters",
        instruction_pl="Wpisz tekst od {minLength} do {maxLength} znaków, w jednym wierszu.",
        instruction_en="Enter text of {minLength} to {maxLength} characters, on one line.",
        checks_pl=["Tekst nie jest pusty.", "Tekst ma najwyżej {maxLength} znaków."],
        valid="Usługa doradcza – styczeń 2026", invalid=""),
}
