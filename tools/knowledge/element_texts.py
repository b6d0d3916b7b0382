"""Hand-written per-element explanations of schema errors (problem and fix, Polish
and English), in the order of the element-context file.

"type" names the type of the element's declaration in the FA(3) schema set (the
base type for a declaration with its own restriction); the generator checks it
and fills the placeholders of the texts ({maxLength}, {minInclusive},
{enumeration}, {enumeration_count}, {intDigits}, {labels}, {@attribute} for a
fixed attribute value, ...) from that declaration's effective facets, so every
limit quoted to the user is the schema's own.

A section other than "_default" names the party part of the invoice (Podmiot1 the
seller, Podmiot2 the buyer, Podmiot3 a further party) whose texts it replaces.
"""
from type_texts import INVOICE_KINDS, PAYMENT_FORMS, THIRD_PARTY_ROLES, CORRECTION_TYPES


def ctx(problem_pl, problem_en, fix_pl, fix_en):
    return {"problem_pl": problem_pl, "problem_en": problem_en, "fix_pl": fix_pl, "fix_en": fix_en}


def amount(field_pl, field_en, name, sample):
    """An amount field of type TKwotowy: the same rule, named for the field."""
    return ctx(
        "%s (%s) ma nieprawidłowy format — schemat FA(3) wymaga liczby z kropką dziesiętną, "
        "najwyżej {fractionDigits} miejscami po przecinku i najwyżej {intDigits} cyframi przed kropką." % (field_pl, name),
        "%s (%s) has an invalid format — the FA(3) schema requires a number with a decimal dot, "
        "at most {fractionDigits} decimal places and at most {intDigits} digits before the dot." % (field_en, name),
        "Wpisz kwotę z kropką jako separatorem dziesiętnym, bez spacji, separatorów tysięcy i symbolu waluty; "
        "zaokrąglij do groszy (np. %s)." % sample,
        "Enter the amount with a dot as the decimal separator, without spaces, thousands separators or a currency "
        "symbol; round to whole grosze (e.g. %s)." % sample)


def net_sum(rate_pl, rate_en, name, sample):
    return amount("Suma wartości sprzedaży netto %s" % rate_pl,
                  "The sum of net sales %s" % rate_en, name, sample)


def tax_sum(rate_pl, rate_en, name, sample):
    return amount("Kwota podatku od sprzedaży %s" % rate_pl,
                  "The tax amount on sales %s" % rate_en, name, sample)


def tax_sum_pln(rate_pl, rate_en, name, sample):
    return amount("Kwota podatku od sprzedaży %s, przeliczona na złote" % rate_pl,
                  "The tax amount on sales %s, converted to PLN" % rate_en, name, sample)


EMPTY_OR_LONG = {"m": "pusty lub za długi", "f": "pusta lub za długa", "n": "puste lub za długie"}


def short_text(field_pl, gender, field_en, name, fix_pl, fix_en):
    """A text field with a length range; gender is the grammatical gender of the
    Polish field name (m, f or n), which the adjectives follow."""
    return ctx(
        "%s (%s) jest %s — schemat FA(3) wymaga od {minLength} do {maxLength} znaków." % (field_pl, name, EMPTY_OR_LONG[gender]),
        "%s (%s) is empty or too long — the FA(3) schema requires {minLength} to {maxLength} characters." % (field_en, name),
        fix_pl, fix_en)


ELEMENTS = [
    ("NIP", "TNrNIP", {
        "_default": ctx(
            "Numer NIP ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji. Pierwsza cyfra nie może być zerem.",
            "NIP number has an invalid format — the FA(3) schema requires exactly 10 digits, without dashes or spaces. The first digit cannot be zero.",
            "Usuń myślniki i spacje z NIP. Poprawny format: 10 cyfr bez separatorów (np. 1234567890).",
            "Remove dashes and spaces from NIP. Correct format: 10 digits without separators (e.g. 1234567890)."),
        "Podmiot1": ctx(
            "NIP sprzedawcy ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji.",
            "Seller's NIP has an invalid format — the FA(3) schema requires exactly 10 digits, without dashes or spaces.",
            "Sprawdź NIP sprzedawcy w danych firmy i wpisz 10 cyfr bez separatorów (np. 1234567890).",
            "Check the seller's NIP in company data and enter 10 digits without separators (e.g. 1234567890)."),
        "Podmiot2": ctx(
            "NIP nabywcy ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji.",
            "Buyer's NIP has an invalid format — the FA(3) schema requires exactly 10 digits, without dashes or spaces.",
            "Sprawdź NIP nabywcy w danych kontrahenta i wpisz 10 cyfr bez separatorów (np. 1234567890).",
            "Check the buyer's NIP in customer data and enter 10 digits without separators (e.g. 1234567890)."),
        "Podmiot3": ctx(
            "NIP podmiotu trzeciego ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji.",
            "Third party's NIP has an invalid format — the FA(3) schema requires exactly 10 digits, without dashes or spaces.",
            "Sprawdź NIP podmiotu trzeciego w jego danych i wpisz 10 cyfr bez separatorów (np. 1234567890).",
            "Check the third party's NIP in its data and enter 10 digits without separators (e.g. 1234567890)."),
    }),
    ("REGON", "TNrREGON", {"_default": ctx(
        "Numer REGON ma nieprawidłowy format — schemat FA(3) wymaga 9 albo 14 cyfr, bez spacji i myślników.",
        "REGON number has an invalid format — the FA(3) schema requires 9 or 14 digits, without spaces or dashes.",
        "Wpisz REGON tak, jak w rejestrze: 9 cyfr albo 14 cyfr dla jednostki lokalnej, bez separatorów (np. 123456785).",
        "Enter the REGON as in the register: 9 digits, or 14 digits for a local unit, without separators (e.g. 123456785).")}),
    ("KRS", "TNrKRS", {"_default": ctx(
        "Numer KRS ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr.",
        "KRS number has an invalid format — the FA(3) schema requires exactly 10 digits.",
        "Wpisz numer KRS jako 10 cyfr, z zerami wiodącymi i bez spacji (np. 0000123456).",
        "Enter the KRS number as 10 digits, with leading zeros and no spaces (e.g. 0000123456).")}),
    ("PESEL", "TNrPESEL", {"_default": ctx(
        "Numer PESEL ma nieprawidłowy format — schemat wymaga dokładnie 11 cyfr.",
        "PESEL number has an invalid format — the schema requires exactly 11 digits.",
        "Wpisz 11 cyfr numeru PESEL, bez spacji i innych znaków (np. 44051401359).",
        "Enter the 11 digits of the PESEL number, without spaces or other characters (e.g. 44051401359).")}),
    ("NrVatUE", "TNrVatUE", {"_default": ctx(
        "Numer VAT UE kontrahenta (NrVatUE) ma nieprawidłowy format — schemat FA(3) dopuszcza od 1 do 12 znaków: cyfry, wielkie litery oraz znaki + i *, bez spacji, kropek i myślników.",
        "The counterparty's EU VAT number (NrVatUE) has an invalid format — the FA(3) schema allows 1 to 12 characters: digits, capital letters and the + and * signs, without spaces, dots or dashes.",
        "Wpisz numer bez prefiksu kraju — kod kraju podaj w polu KodUE (np. KodUE DE i NrVatUE 123456789).",
        "Enter the number without the country prefix — give the country code in KodUE (e.g. KodUE DE and NrVatUE 123456789).")}),
    ("NrID", "TNrIdentyfikacjiPodatkowej", {"_default": ctx(
        "Identyfikator podatkowy kontrahenta zagranicznego (NrID) ma nieprawidłową długość — schemat FA(3) wymaga od {minLength} do {maxLength} znaków.",
        "The foreign counterparty's tax identifier (NrID) has an invalid length — the FA(3) schema requires {minLength} to {maxLength} characters.",
        "Wpisz identyfikator podatkowy nadany w kraju kontrahenta, a kod tego kraju podaj w polu KodKraju; gdy kontrahent nie ma identyfikatora, zamiast NrID użyj BrakID z wartością 1.",
        "Enter the tax identifier issued in the counterparty's country and give that country's code in KodKraju; if the counterparty has no identifier, use BrakID with the value 1 instead of NrID.")}),
    ("IDWew", "TNIPIdWew", {"_default": ctx(
        "Identyfikator wewnętrzny (IDWew) ma nieprawidłowy format — schemat FA(3) wymaga NIP (10 cyfr), myślnika i 5 cyfr, razem najwyżej {maxLength} znaków.",
        "The internal identifier (IDWew) has an invalid format — the FA(3) schema requires the NIP (10 digits), a dash and 5 digits, at most {maxLength} characters in total.",
        "Wpisz identyfikator w postaci NIP-00000, bez spacji (np. 5261040828-00001).",
        "Enter the identifier as NIP-00000, without spaces (e.g. 5261040828-00001).")}),
    ("P_1", "TDataT", {"_default": ctx(
        "Data wystawienia faktury (P_1) jest nieprawidłowa — schemat FA(3) wymaga daty w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        "The invoice issue date (P_1) is invalid — the FA(3) schema requires a date in the YYYY-MM-DD format from {minInclusive} to {maxInclusive}.",
        "Wpisz istniejącą datę wystawienia w formacie RRRR-MM-DD, bez godziny (np. 2026-01-15).",
        "Enter an existing issue date in the YYYY-MM-DD format, without a time (e.g. 2026-01-15).")}),
    ("P_2", "TZnakowy", {"_default": short_text(
        "Numer faktury", "m", "The invoice number", "P_2",
        "Wpisz kolejny numer faktury, który jednoznacznie identyfikuje ją w ramach serii (np. FV/2026/01/0001).",
        "Enter the sequential invoice number that uniquely identifies it within its series (e.g. FV/2026/01/0001).")}),
    ("KodWaluty", "TKodWaluty", {"_default": ctx(
        "Kod waluty faktury (KodWaluty) jest nieprawidłowy — schemat FA(3) wymaga trzyliterowego kodu ISO 4217 z listy {enumeration_count} walut.",
        "The invoice currency code (KodWaluty) is invalid — the FA(3) schema requires a three-letter ISO 4217 code from its list of {enumeration_count} currencies.",
        "Wpisz kod waluty wielkimi literami, bez symbolu i spacji (np. PLN, EUR, USD).",
        "Enter the currency code in capital letters, without a symbol or spaces (e.g. PLN, EUR, USD).")}),
    ("RodzajFaktury", "TRodzajFaktury", {"_default": ctx(
        "Rodzaj faktury (RodzajFaktury) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko: {enumeration}.",
        "The invoice type (RodzajFaktury) has a value that is not allowed — the FA(3) schema allows only: {enumeration}.",
        "Wpisz kod rodzaju faktury wielkimi literami: {labels}.",
        "Enter the invoice type code in capital letters: {labels}.")}, INVOICE_KINDS),
    ("P_1M", "TZnakowy", {"_default": short_text(
        "Miejsce wystawienia faktury", "n", "The place of issue", "P_1M",
        "Wpisz nazwę miejscowości, w której wystawiono fakturę (np. Warszawa), albo pomiń ten element.",
        "Enter the name of the town where the invoice was issued (e.g. Warszawa), or omit the element.")}),
    ("DataWytworzeniaFa", "TDataCzas", {"_default": ctx(
        "Data i czas wytworzenia faktury (DataWytworzeniaFa) są nieprawidłowe — schemat FA(3) wymaga daty z czasem w formacie RRRR-MM-DDTGG:MM:SS z zakresu od {minInclusive} do {maxInclusive}.",
        "The invoice creation date and time (DataWytworzeniaFa) are invalid — the FA(3) schema requires a date and time in the YYYY-MM-DDThh:mm:ss format from {minInclusive} to {maxInclusive}.",
        "Wpisz datę i czas wytworzenia pliku faktury ze strefą czasową (np. 2026-01-15T10:30:00Z).",
        "Enter the date and time the invoice file was created, with a time zone (e.g. 2026-01-15T10:30:00Z).")}),
    ("KodFormularza", "TKodFormularza", {"_default": ctx(
        "Kod formularza (KodFormularza) jest nieprawidłowy — schemat FA(3) wymaga wartości {enumeration} z atrybutami kodSystemowy=\"{@kodSystemowy}\" i wersjaSchemy=\"{@wersjaSchemy}\".",
        "The form code (KodFormularza) is invalid — the FA(3) schema requires the value {enumeration} with the attributes kodSystemowy=\"{@kodSystemowy}\" and wersjaSchemy=\"{@wersjaSchemy}\".",
        "Wpisz nagłówek dokładnie tak: <KodFormularza kodSystemowy=\"{@kodSystemowy}\" wersjaSchemy=\"{@wersjaSchemy}\">{enumeration}</KodFormularza>, ze spacją w \"{@kodSystemowy}\".",
        "Write the header exactly as: <KodFormularza kodSystemowy=\"{@kodSystemowy}\" wersjaSchemy=\"{@wersjaSchemy}\">{enumeration}</KodFormularza>, with the space in \"{@kodSystemowy}\".")}),
    ("P_15", "TKwotowy", {"_default": amount(
        "Kwota należności ogółem", "The total amount due", "P_15", "1230.00")}),
    ("P_11", "TKwotowy", {"_default": amount(
        "Wartość sprzedaży netto pozycji", "The net value of the line", "P_11", "1000.00")}),
    ("P_11A", "TKwotowy", {"_default": amount(
        "Wartość sprzedaży brutto pozycji", "The gross value of the line", "P_11A", "1230.00")}),
    ("P_9A", "TKwotowy2", {"_default": ctx(
        "Cena jednostkowa netto (P_9A) ma nieprawidłowy format — schemat FA(3) wymaga liczby z kropką dziesiętną, najwyżej {fractionDigits} miejscami po przecinku i najwyżej {intDigits} cyframi przed kropką.",
        "The net unit price (P_9A) has an invalid format — the FA(3) schema requires a number with a decimal dot, at most {fractionDigits} decimal places and at most {intDigits} digits before the dot.",
        "Wpisz cenę jednostkową bez podatku z kropką jako separatorem, bez spacji i symbolu waluty (np. 19.99).",
        "Enter the unit price without tax, with a dot as the separator, without spaces or a currency symbol (e.g. 19.99).")}),
    ("P_8B", "TIlosci", {"_default": ctx(
        "Ilość (P_8B) ma nieprawidłowy format — schemat FA(3) wymaga liczby z kropką dziesiętną, najwyżej {fractionDigits} miejscami po przecinku i najwyżej {intDigits} cyframi przed kropką.",
        "The quantity (P_8B) has an invalid format — the FA(3) schema requires a number with a decimal dot, at most {fractionDigits} decimal places and at most {intDigits} digits before the dot.",
        "Wpisz ilość towaru lub zakres usługi jako liczbę z kropką, bez jednostki miary — jednostkę podaj w P_8A (np. 2.5).",
        "Enter the quantity of goods or extent of the service as a number with a dot, without the unit — give the unit in P_8A (e.g. 2.5).")}),
    ("P_13_1", "TKwotowy", {"_default": net_sum(
        "objętej stawką podstawową 23% albo 22%", "at the standard rate of 23% or 22%", "P_13_1", "1000.00")}),
    ("P_13_2", "TKwotowy", {"_default": net_sum(
        "objętej pierwszą stawką obniżoną 8% albo 7%", "at the first reduced rate of 8% or 7%", "P_13_2", "500.00")}),
    ("P_13_3", "TKwotowy", {"_default": net_sum(
        "objętej drugą stawką obniżoną 5%", "at the second reduced rate of 5%", "P_13_3", "200.00")}),
    ("P_13_4", "TKwotowy", {"_default": net_sum(
        "objętej ryczałtem dla taksówek osobowych", "under the flat rate for passenger taxis", "P_13_4", "300.00")}),
    ("P_13_5", "TKwotowy", {"_default": net_sum(
        "w procedurze szczególnej OSS z działu XII rozdziału 6a ustawy", "under the OSS special procedure of Chapter 6a of Title XII of the VAT Act", "P_13_5", "150.00")}),
    ("P_13_6_1", "TKwotowy", {"_default": amount(
        "Suma wartości sprzedaży ze stawką 0% z wyłączeniem WDT i eksportu", "The sum of sales at the 0% rate other than intra-Community supply and export", "P_13_6_1", "800.00")}),
    ("P_13_6_2", "TKwotowy", {"_default": amount(
        "Suma wartości wewnątrzwspólnotowej dostawy towarów ze stawką 0%", "The sum of intra-Community supplies of goods at the 0% rate", "P_13_6_2", "2500.00")}),
    ("P_13_6_3", "TKwotowy", {"_default": amount(
        "Suma wartości eksportu towarów ze stawką 0%", "The sum of exports of goods at the 0% rate", "P_13_6_3", "4000.00")}),
    ("P_13_7", "TKwotowy", {"_default": amount(
        "Suma wartości sprzedaży zwolnionej od podatku", "The sum of tax-exempt sales", "P_13_7", "1200.00")}),
    ("P_13_8", "TKwotowy", {"_default": amount(
        "Suma wartości dostaw i usług poza terytorium kraju", "The sum of supplies and services outside Poland", "P_13_8", "900.00")}),
    ("P_13_9", "TKwotowy", {"_default": amount(
        "Suma wartości usług z art. 100 ust. 1 pkt 4 ustawy", "The sum of services under art. 100(1)(4) of the VAT Act", "P_13_9", "1500.00")}),
    ("P_13_10", "TKwotowy", {"_default": amount(
        "Suma wartości sprzedaży w krajowym odwrotnym obciążeniu", "The sum of sales under the domestic reverse charge", "P_13_10", "3000.00")}),
    ("P_13_11", "TKwotowy", {"_default": amount(
        "Suma wartości sprzedaży w procedurze marży", "The sum of sales under the margin scheme", "P_13_11", "450.00")}),
    ("P_14_1", "TKwotowy", {"_default": tax_sum(
        "objętej stawką podstawową 23% albo 22%", "at the standard rate of 23% or 22%", "P_14_1", "230.00")}),
    ("P_14_2", "TKwotowy", {"_default": tax_sum(
        "objętej pierwszą stawką obniżoną 8% albo 7%", "at the first reduced rate of 8% or 7%", "P_14_2", "40.00")}),
    ("P_14_3", "TKwotowy", {"_default": tax_sum(
        "objętej drugą stawką obniżoną 5%", "at the second reduced rate of 5%", "P_14_3", "10.00")}),
    ("P_14_4", "TKwotowy", {"_default": tax_sum(
        "objętej ryczałtem dla taksówek osobowych", "under the flat rate for passenger taxis", "P_14_4", "12.00")}),
    ("P_14_5", "TKwotowy", {"_default": tax_sum(
        "w procedurze szczególnej OSS", "under the OSS special procedure", "P_14_5", "34.50")}),
    ("P_14_1W", "TKwotowy", {"_default": tax_sum_pln(
        "objętej stawką podstawową", "at the standard rate", "P_14_1W", "990.12")}),
    ("P_14_2W", "TKwotowy", {"_default": tax_sum_pln(
        "objętej pierwszą stawką obniżoną", "at the first reduced rate", "P_14_2W", "172.20")}),
    ("P_14_3W", "TKwotowy", {"_default": tax_sum_pln(
        "objętej drugą stawką obniżoną", "at the second reduced rate", "P_14_3W", "43.05")}),
    ("P_14_4W", "TKwotowy", {"_default": tax_sum_pln(
        "objętej ryczałtem dla taksówek osobowych", "under the flat rate for passenger taxis", "P_14_4W", "51.66")}),
    ("P_12", "TStawkaPodatku", {"_default": ctx(
        "Stawka podatku (P_12) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko: {enumeration}.",
        "The tax rate (P_12) has a value that is not allowed — the FA(3) schema allows only: {enumeration}.",
        "Wpisz stawkę bez znaku % (np. 23) albo oznaczenie dokładnie jak w schemacie: 0 KR, 0 WDT, 0 EX, zw (zwolnione), oo (odwrotne obciążenie), np I, np II (niepodlegające).",
        "Enter the rate without the % sign (e.g. 23) or a marking exactly as in the schema: 0 KR, 0 WDT, 0 EX, zw (exempt), oo (reverse charge), np I, np II (not subject to tax).")}),
    ("KodKraju", "TKodKraju", {"_default": ctx(
        "Kod kraju (KodKraju) jest nieprawidłowy — schemat FA(3) wymaga dwuliterowego kodu z listy {enumeration_count} kodów krajów.",
        "The country code (KodKraju) is invalid — the FA(3) schema requires a two-letter code from its list of {enumeration_count} country codes.",
        "Wpisz kod kraju ISO 3166-1 alfa-2 wielkimi literami (np. PL, DE, FR).",
        "Enter the ISO 3166-1 alpha-2 country code in capital letters (e.g. PL, DE, FR).")}),
    ("FormaPlatnosci", "TFormaPlatnosci", {"_default": ctx(
        "Forma płatności (FormaPlatnosci) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko kody {enumeration}.",
        "The payment method (FormaPlatnosci) has a value that is not allowed — the FA(3) schema allows only the codes {enumeration}.",
        "Wpisz sam kod formy płatności: {labels}; inną formę opisz w OpisPlatnosci z PlatnoscInna równym 1.",
        "Enter only the payment method code: {labels}; describe any other method in OpisPlatnosci with PlatnoscInna set to 1.")}, PAYMENT_FORMS),
    ("Procedura", "TOznaczenieProcedury", {"_default": ctx(
        "Oznaczenie procedury (Procedura) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko: {enumeration}.",
        "The procedure marking (Procedura) has a value that is not allowed — the FA(3) schema allows only: {enumeration}.",
        "Wpisz oznaczenie procedury wielkimi literami z podkreślnikami, dokładnie jak w schemacie (np. TT_D), albo pomiń element, gdy procedura nie dotyczy pozycji.",
        "Enter the procedure marking in capital letters with underscores, exactly as in the schema (e.g. TT_D), or omit the element if no procedure applies to the line.")}),
    ("GTU", "TGTU", {"_default": ctx(
        "Oznaczenie GTU ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko kody od {enum_first} do {enum_last}.",
        "The GTU marking has a value that is not allowed — the FA(3) schema allows only the codes {enum_first} to {enum_last}.",
        "Wpisz oznaczenie w postaci GTU_ i dwucyfrowego numeru (np. GTU_12); gdy towar lub usługa nie należy do żadnej grupy, pomiń element.",
        "Enter the marking as GTU_ followed by a two-digit number (e.g. GTU_12); if the goods or service belong to no group, omit the element.")}),
    ("Nazwa", "TZnakowy512", {
        "_default": short_text(
            "Nazwa podmiotu lub imię i nazwisko", "f", "The entity's name or the person's full name", "Nazwa",
            "Wpisz pełną nazwę podmiotu albo imię i nazwisko, najwyżej {maxLength} znaków (np. Przykładowa Spółka z o.o.).",
            "Enter the full name of the entity or the person's first name and surname, at most {maxLength} characters (e.g. Przykładowa Spółka z o.o.)."),
        "Podmiot1": short_text(
            "Nazwa sprzedawcy", "f", "The seller's name", "Nazwa",
            "Wpisz pełną nazwę sprzedawcy albo jego imię i nazwisko, najwyżej {maxLength} znaków, tak jak w danych rejestrowych.",
            "Enter the seller's full name or first name and surname, at most {maxLength} characters, as in the registration data."),
        "Podmiot2": short_text(
            "Nazwa nabywcy", "f", "The buyer's name", "Nazwa",
            "Wpisz pełną nazwę nabywcy albo jego imię i nazwisko, najwyżej {maxLength} znaków, tak jak w danych kontrahenta.",
            "Enter the buyer's full name or first name and surname, at most {maxLength} characters, as in the customer data."),
    }),
    ("Email", "TAdresEmail", {"_default": ctx(
        "Adres e-mail (Email) ma nieprawidłowy format — schemat FA(3) wymaga adresu ze znakiem @, od {minLength} do {maxLength} znaków.",
        "The e-mail address (Email) has an invalid format — the FA(3) schema requires an address with an @ sign, {minLength} to {maxLength} characters long.",
        "Wpisz jeden adres w postaci nazwa@domena, bez spacji (np. biuro@firma-handlowa.pl).",
        "Enter one address in the form name@domain, without spaces (e.g. office@trading-company.com).")}),
    ("Telefon", "TNumerTelefonu", {"_default": ctx(
        "Numer telefonu (Telefon) jest pusty lub za długi — schemat FA(3) dopuszcza najwyżej {maxLength} znaków.",
        "The phone number (Telefon) is empty or too long — the FA(3) schema allows at most {maxLength} characters.",
        "Wpisz jeden numer telefonu, najlepiej bez spacji, z numerem kierunkowym kraju (np. +48221234567); kolejny numer podaj w osobnym elemencie Telefon.",
        "Enter one phone number, preferably without spaces, with the country calling code (e.g. +48221234567); give a further number in another Telefon element.")}),
    ("AdresL1", "TZnakowy512", {"_default": short_text(
        "Pierwszy wiersz adresu", "m", "The first address line", "AdresL1",
        "Wpisz ulicę z numerem budynku i lokalu w pierwszym wierszu adresu (np. ul. Kwiatowa 1 m. 2), a kod pocztowy z miejscowością w AdresL2.",
        "Enter the street with the building and flat number in the first address line (e.g. ul. Kwiatowa 1 m. 2), and the postal code with the town in AdresL2.")}),
    ("NrRB", "TNrRB", {"_default": ctx(
        "Numer rachunku bankowego (NrRB) ma nieprawidłową długość — schemat FA(3) wymaga od {minLength} do {maxLength} znaków.",
        "The bank account number (NrRB) has an invalid length — the FA(3) schema requires {minLength} to {maxLength} characters.",
        "Wpisz pełny numer rachunku bez spacji: dla rachunku polskiego 26 cyfr (np. 61109010140000071219812874), dla zagranicznego numer IBAN.",
        "Enter the full account number without spaces: 26 digits for a Polish account (e.g. 61109010140000071219812874), the IBAN for a foreign one.")}),
    ("SWIFT", "SWIFT_Type", {"_default": ctx(
        "Kod SWIFT ma nieprawidłowy format — schemat FA(3) wymaga 8 albo 11 znaków: 6 wielkich liter, 2 liter lub cyfr i opcjonalnie 3 znaków kodu oddziału.",
        "The SWIFT code has an invalid format — the FA(3) schema requires 8 or 11 characters: 6 capital letters, 2 letters or digits and an optional 3-character branch code.",
        "Wpisz kod SWIFT/BIC banku wielkimi literami, bez spacji (np. BPKOPLPW).",
        "Enter the bank's SWIFT/BIC code in capital letters, without spaces (e.g. BPKOPLPW).")}),
    ("NrFaKorygowanej", "TZnakowy", {"_default": short_text(
        "Numer faktury korygowanej", "m", "The number of the corrected invoice", "NrFaKorygowanej",
        "Wpisz numer faktury korygowanej dokładnie tak, jak na tej fakturze (np. FV/2025/12/0042).",
        "Enter the number of the corrected invoice exactly as it appears on that invoice (e.g. FV/2025/12/0042).")}),
    ("NrKSeFFaKorygowanej", "TNumerKSeF", {"_default": ctx(
        "Numer KSeF faktury korygowanej (NrKSeFFaKorygowanej) ma nieprawidłowy format — schemat FA(3) wymaga numeru nadanego przez KSeF: NIP wystawcy, data RRRRMMDD i część techniczna, rozdzielone myślnikami.",
        "The KSeF number of the corrected invoice (NrKSeFFaKorygowanej) has an invalid format — the FA(3) schema requires the number KSeF assigned: the issuer's NIP, the date YYYYMMDD and a technical part, separated by dashes.",
        "Skopiuj numer KSeF faktury korygowanej z potwierdzenia KSeF, bez zmian (np. 5265877635-20250826-0100001AF629-AF); gdy faktura była wystawiona poza KSeF, zaznacz NrKSeFN.",
        "Copy the KSeF number of the corrected invoice from the KSeF confirmation, unchanged (e.g. 5265877635-20250826-0100001AF629-AF); if the invoice was issued outside KSeF, mark NrKSeFN.")}),
    ("P_7", "TZnakowy512", {"_default": short_text(
        "Nazwa towaru lub usługi", "f", "The name of the goods or service", "P_7",
        "Wpisz nazwę (rodzaj) towaru lub usługi, najwyżej {maxLength} znaków (np. Usługa transportowa).",
        "Enter the name (kind) of the goods or service, at most {maxLength} characters (e.g. Usługa transportowa, that is, transport service).")}),
    ("NrWiersza", "TNaturalny", {"_default": ctx(
        "Numer wiersza (NrWiersza) jest nieprawidłowy — schemat FA(3) wymaga liczby całkowitej większej niż {minExclusive}.",
        "The line number (NrWiersza) is invalid — the FA(3) schema requires a whole number greater than {minExclusive}.",
        "Wpisz numer pozycji faktury z pola NrWierszaFa lub NrWierszaZam, której dotyczy informacja (np. 1).",
        "Enter the number of the invoice line from NrWierszaFa or NrWierszaZam that the information refers to (e.g. 1).")}),
    ("DataZaplaty", "TData", {"_default": ctx(
        "Data zapłaty (DataZaplaty) jest nieprawidłowa — schemat FA(3) wymaga daty w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        "The payment date (DataZaplaty) is invalid — the FA(3) schema requires a date in the YYYY-MM-DD format from {minInclusive} to {maxInclusive}.",
        "Wpisz datę, w której otrzymano zapłatę, w formacie RRRR-MM-DD (np. 2026-01-15).",
        "Enter the date the payment was received in the YYYY-MM-DD format (e.g. 2026-01-15).")}),
    ("P_19A", "TZnakowy", {"_default": short_text(
        "Podstawa zwolnienia z ustawy", "f", "The exemption basis in the VAT Act", "P_19A",
        "Wskaż przepis ustawy albo aktu wykonawczego, na podstawie którego stosujesz zwolnienie (np. art. 43 ust. 1 pkt 37 ustawy o VAT).",
        "Give the provision of the VAT Act or its implementing act under which the exemption applies (e.g. art. 43 ust. 1 pkt 37 ustawy o VAT).")}),
    ("P_19B", "TZnakowy", {"_default": short_text(
        "Podstawa zwolnienia z dyrektywy", "f", "The exemption basis in the VAT Directive", "P_19B",
        "Wskaż przepis dyrektywy 2006/112/WE, który zwalnia tę dostawę lub usługę (np. art. 135 ust. 1 lit. a dyrektywy 2006/112/WE).",
        "Give the provision of Directive 2006/112/EC that exempts this supply or service (e.g. art. 135 ust. 1 lit. a dyrektywy 2006/112/WE).")}),
    ("P_19C", "TZnakowy", {"_default": short_text(
        "Inna podstawa zwolnienia", "f", "The other exemption basis", "P_19C",
        "Wskaż inną podstawę prawną, z której wynika zwolnienie od podatku, krótko i bez podziału na wiersze.",
        "Give the other legal basis for the tax exemption, briefly and on one line.")}),
    ("P_22B", "TZnakowy", {"_default": short_text(
        "Przebieg pojazdu lądowego", "m", "The land vehicle's mileage", "P_22B",
        "Wpisz przebieg nowego pojazdu lądowego w chwili dostawy (np. 1500).",
        "Enter the new land vehicle's mileage at the time of supply (e.g. 1500).")}),
    ("P_22C", "TZnakowy", {"_default": short_text(
        "Liczba godzin używania jednostki pływającej", "f", "The vessel's hours of use", "P_22C",
        "Wpisz liczbę godzin roboczych używania nowej jednostki pływającej (np. 40).",
        "Enter the number of working hours the new vessel has been used (e.g. 40).")}),
    ("P_8A", "TZnakowy", {"_default": short_text(
        "Miara (jednostka) towaru lub usługi", "f", "The unit of measure", "P_8A",
        "Wpisz jednostkę miary dostarczonych towarów lub zakres usług (np. szt., kg, godz.).",
        "Enter the unit of measure of the goods supplied or the extent of the services (e.g. szt., kg, godz.).")}),
    ("ZNaglowek", "TZnakowy512", {"_default": short_text(
        "Nagłówek bloku danych", "m", "The data block header", "ZNaglowek",
        "Wpisz krótki nagłówek bloku dodatkowych danych, najwyżej {maxLength} znaków (np. Warunki gwarancji).",
        "Enter a short header for the additional data block, at most {maxLength} characters (e.g. Warunki gwarancji).")}),
    ("TypKorekty", "TTypKorekty", {"_default": ctx(
        "Typ skutku korekty (TypKorekty) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko kody {enumeration}.",
        "The correction effect type (TypKorekty) has a value that is not allowed — the FA(3) schema allows only the codes {enumeration}.",
        "Wpisz kod okresu, w którym korekta wpływa na ewidencję VAT: {labels}.",
        "Enter the code of the period in which the correction affects the VAT records: {labels}.")}, CORRECTION_TYPES),
    ("P_6", "TDataT", {"_default": ctx(
        "Data dostawy lub wykonania usługi (P_6) jest nieprawidłowa — schemat FA(3) wymaga daty w formacie RRRR-MM-DD z zakresu od {minInclusive} do {maxInclusive}.",
        "The date of supply or service (P_6) is invalid — the FA(3) schema requires a date in the YYYY-MM-DD format from {minInclusive} to {maxInclusive}.",
        "Wpisz wspólną dla wszystkich pozycji datę dostawy, wykonania usługi lub otrzymania zapłaty w formacie RRRR-MM-DD (np. 2026-01-14); pomiń pole, gdy jest taka sama jak data wystawienia.",
        "Enter the date of supply, service or payment common to all lines in the YYYY-MM-DD format (e.g. 2026-01-14); omit the field when it equals the issue date.")}),
    ("Rola", "TRolaPodmiotu3", {"_default": ctx(
        "Rola podmiotu trzeciego (Rola) ma niedozwoloną wartość — schemat FA(3) dopuszcza tylko kody {enumeration}.",
        "The third party's role (Rola) has a value that is not allowed — the FA(3) schema allows only the codes {enumeration}.",
        "Wpisz kod roli: {labels}; inną rolę opisz w OpisRoli z RolaInna równym 1.",
        "Enter the role code: {labels}; describe any other role in OpisRoli with RolaInna set to 1.")}, THIRD_PARTY_ROLES),
    ("WalutaUmowna", "TKodWaluty", {"_default": ctx(
        "Waluta umowna (WalutaUmowna) ma nieprawidłowy kod — schemat FA(3) wymaga trzyliterowego kodu ISO 4217 z listy {enumeration_count} walut.",
        "The contract currency (WalutaUmowna) has an invalid code — the FA(3) schema requires a three-letter ISO 4217 code from its list of {enumeration_count} currencies.",
        "Wpisz kod waluty, według której kursu przeliczono kwoty na złote, wielkimi literami (np. EUR).",
        "Enter, in capital letters, the code of the currency whose rate was used to convert the amounts to PLN (e.g. EUR).")}),
    ("PrzyczynaKorekty", "TZnakowy", {"_default": short_text(
        "Przyczyna korekty", "f", "The reason for the correction", "PrzyczynaKorekty",
        "Opisz krótko przyczynę korekty (np. Zwrot części towaru).",
        "Describe the reason for the correction briefly (e.g. Zwrot części towaru).")}),
    ("NrFaZaliczkowej", "TZnakowy", {"_default": short_text(
        "Numer faktury zaliczkowej wystawionej poza KSeF", "m", "The number of the advance invoice issued outside KSeF", "NrFaZaliczkowej",
        "Wpisz numer faktury zaliczkowej dokładnie tak, jak na tej fakturze (np. FZ/2025/11/0007).",
        "Enter the advance invoice number exactly as it appears on that invoice (e.g. FZ/2025/11/0007).")}),
    ("StopkaFaktury", "TTekstowy", {"_default": short_text(
        "Stopka faktury", "f", "The invoice footer", "StopkaFaktury",
        "Wpisz tekst stopki, najwyżej {maxLength} znaków, albo pomiń element (np. Kapitał zakładowy 5 000 000 zł).",
        "Enter the footer text, at most {maxLength} characters, or omit the element (e.g. Kapitał zakładowy 5 000 000 zł).")}),
]
