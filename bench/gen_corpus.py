#!/usr/bin/python3
"""Benchmark corpus of FA(3) invoices, deterministic from a seed.

Writes N typical invoices of one seller (20 to 200 lines each: domestic VAT
invoices with several rates, foreign-currency invoices, intra-Community
supplies, corrections and advance invoices) into OUT/typical/, and one large
invoice of about 10,000 lines into OUT/large/. The amounts add up the way the
business rules check them (line net = quantity x price, per-rate totals, VAT per
rate, PLN conversion), dates fall on working days in sequence per numbering
series, NIPs carry valid check digits. A small share of invoices carries one
typical mistake (a line or total that does not add up, a wrong VAT amount, an
invoice number used twice) so that reports also show failures.

Standard library only, so the Debian python3 runs it:
    bench/gen_corpus.py --out DIR [--count 2000] [--seed 1] [--large-lines 10000]
"""

import argparse
import datetime as dt
import os
import random
import sys
from decimal import ROUND_HALF_UP, Decimal

MAX_FILE_BYTES = 3 * 1024 * 1024  # the validator's intake limit
CENT = Decimal("0.01")
FIRST_DAY = dt.date(2026, 1, 5)
LAST_DAY = dt.date(2026, 11, 27)

NS_HEADER = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<Faktura xmlns:etd="http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xmlns="http://crd.gov.pl/wzor/2025/06/25/13775/">\n'
)

RATES = {"23": Decimal("0.23"), "8": Decimal("0.08"), "5": Decimal("0.05")}
# rate code -> (net element, VAT element or None), in summary order
BUCKETS = [
    ("23", "P_13_1", "P_14_1"),
    ("8", "P_13_2", "P_14_2"),
    ("5", "P_13_3", "P_14_3"),
    ("0 KR", "P_13_6_1", None),
    ("0 WDT", "P_13_6_2", None),
    ("zw", "P_13_7", None),
]

# name, unit, price range (PLN), rate, GTU code or "", CN/PKWiU code or ""
CATALOGUE = [
    ("Laptop biznesowy 14\"", "szt.", (2800, 6900), "23", "", "8471 30 00"),
    ("Monitor 27\" IPS", "szt.", (690, 1900), "23", "", "8528 52 91"),
    ("Drukarka laserowa", "szt.", (450, 2300), "23", "", "8443 32 10"),
    ("Toner czarny", "szt.", (120, 420), "23", "", "8443 99 10"),
    ("Papier ksero A4 (ryza)", "ryza", (17, 32), "23", "", "4802 56 20"),
    ("Krzesło obrotowe", "szt.", (380, 1450), "23", "", "9401 31 00"),
    ("Biurko regulowane", "szt.", (900, 3200), "23", "", "9403 10 58"),
    ("Kabel zasilający 3 m", "szt.", (9, 45), "23", "", "8544 42 90"),
    ("Usługa serwisowa", "godz.", (90, 260), "23", "", ""),
    ("Wdrożenie systemu ERP", "godz.", (150, 320), "23", "GTU_12", ""),
    ("Szkolenie stanowiskowe", "godz.", (120, 300), "23", "GTU_12", ""),
    ("Licencja oprogramowania (12 mies.)", "szt.", (300, 4200), "23", "", ""),
    ("Dysk SSD 1 TB", "szt.", (260, 640), "23", "GTU_06", "8471 70 50"),
    ("Smartfon", "szt.", (900, 4100), "23", "GTU_06", "8517 13 00"),
    ("Olej napędowy", "l", (5, 8), "23", "GTU_02", "2710 19 43"),
    ("Transport krajowy", "km", (3, 7), "23", "", ""),
    ("Kawa ziarnista 1 kg", "szt.", (55, 140), "23", "", "0901 21 00"),
    ("Woda mineralna 1,5 l", "szt.", (1, 4), "8", "", "2201 10 19"),
    ("Usługa gastronomiczna", "szt.", (25, 160), "8", "", ""),
    ("Nocleg hotelowy", "doba", (220, 690), "8", "", ""),
    ("Pieczywo mieszane", "kg", (8, 19), "5", "", "1905 90 60"),
    ("Mąka pszenna typ 650", "kg", (2, 6), "5", "", "1101 00 15"),
    ("Książka techniczna", "szt.", (39, 189), "5", "", "4901 99 00"),
    ("Czasopismo branżowe", "szt.", (12, 49), "8", "", "4902 90 00"),
    ("Jabłka deserowe", "kg", (3, 9), "5", "", "0808 10 80"),
    ("Nawóz azotowy", "kg", (2, 7), "8", "", "3102 10 10"),
]
EXEMPT_ITEMS = [
    ("Szkolenie zawodowe finansowane ze środków publicznych", "szt.", (400, 2500)),
    ("Usługa pośrednictwa finansowego", "szt.", (150, 900)),
]
ZERO_KR_ITEMS = [("Statek morski - część zamienna", "szt.", (800, 6000))]

CITIES = [
    ("00-950", "Warszawa"), ("30-001", "Kraków"), ("50-001", "Wrocław"), ("60-101", "Poznań"),
    ("80-001", "Gdańsk"), ("90-001", "Łódź"), ("20-001", "Lublin"), ("40-001", "Katowice"),
    ("70-001", "Szczecin"), ("15-001", "Białystok"), ("85-001", "Bydgoszcz"), ("35-001", "Rzeszów"),
]
STREETS = ["ul. Długa", "ul. Polna", "ul. Leśna", "ul. Słoneczna", "al. Jerozolimskie", "ul. Krótka",
           "ul. Ogrodowa", "ul. Lipowa", "ul. Żeromskiego", "ul. Mickiewicza", "os. Zielone", "ul. Źródlana"]
NAME_PARTS = ["Alfa", "Bór", "Cedr", "Dąb", "Emka", "Fenix", "Gryf", "Hubal", "Iskra", "Jantar", "Klon",
              "Łęg", "Meta", "Nord", "Orzeł", "Piast", "Rubin", "Sokół", "Tęcza", "Wisła", "Zorza"]
LEGAL_FORMS = ["sp. z o.o.", "S.A.", "sp.j.", "sp.k.", "s.c."]
EU_BUYERS = [("DE", "Nordhandel GmbH", "Hauptstraße 12", "10115 Berlin"),
             ("CZ", "Pramen s.r.o.", "Národní 5", "110 00 Praha"),
             ("SK", "Tatra Obchod s.r.o.", "Hlavná 8", "040 01 Košice"),
             ("LT", "Baltija UAB", "Gedimino pr. 3", "01103 Vilnius"),
             ("NL", "Polder Trading B.V.", "Damrak 70", "1012 LM Amsterdam")]
FX = {"EUR": (Decimal("4.18"), Decimal("4.36")), "USD": (Decimal("3.62"), Decimal("4.05"))}

KIND_SHARES = [("vat", 62), ("vat_fx", 8), ("wdt", 5), ("kor", 13), ("zal", 7), ("vat_exempt", 5)]


def money(x):
    return Decimal(x).quantize(CENT, rounding=ROUND_HALF_UP)


def fmt(x):
    """Amount as an ERP writes it: no trailing zeros beyond what is needed."""
    s = format(x.normalize(), "f")
    return s if "." not in s else s.rstrip("0").rstrip(".")


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def valid_nip(rng):
    weights = (6, 5, 7, 2, 3, 4, 5, 6, 7)
    while True:
        digits = [rng.randint(1, 9), rng.randint(1, 9)] + [rng.randint(0, 9) for _ in range(7)]
        check = sum(d * w for d, w in zip(digits, weights)) % 11
        if check != 10:
            return "".join(map(str, digits)) + str(check)


def working_day(day):
    while day.weekday() >= 5:
        day += dt.timedelta(days=1)
    return day


class Party:
    def __init__(self, rng, nip=None):
        self.nip = nip or valid_nip(rng)
        self.name = "%s %s %s" % (rng.choice(NAME_PARTS), rng.choice(NAME_PARTS), rng.choice(LEGAL_FORMS))
        if rng.random() < 0.1:
            self.name = "%s i Wspólnicy %s" % (rng.choice(NAME_PARTS), rng.choice(LEGAL_FORMS))
        self.street = "%s %d" % (rng.choice(STREETS), rng.randint(1, 180))
        postcode, city = rng.choice(CITIES)
        self.city_line = "%s %s" % (postcode, city)
        self.city = city
        self.email = "biuro@%s.pl" % self.name.split()[0].lower().translate(str.maketrans("ąćęłńóśźż", "acelnoszz"))
        self.phone = "%d%08d" % (rng.randint(1, 9), rng.randint(0, 99999999))


class Line:
    __slots__ = ("name", "unit", "qty", "price", "discount", "net", "rate", "gtu", "code", "before")

    def __init__(self, name, unit, qty, price, rate, gtu="", code="", discount=Decimal(0)):
        self.name, self.unit, self.qty, self.price, self.rate = name, unit, qty, price, rate
        self.gtu, self.code, self.discount, self.before = gtu, code, discount, False
        self.net = money(qty * (price - discount))


def random_line(rng, compact=False):
    name, unit, (lo, hi), rate, gtu, code = rng.choice(CATALOGUE)
    if unit in ("kg", "l", "km"):
        qty = Decimal(rng.randint(5, 4000)) / Decimal(10)
    else:
        qty = Decimal(rng.choice([1, 1, 1, 2, 2, 3, 4, 5, 6, 10, 12, 20, 24, 50]))
    price = Decimal(rng.randint(lo * 100, hi * 100)) / 100
    discount = Decimal(0)
    if not compact and rng.random() < 0.08:
        discount = money(price * Decimal(rng.choice([5, 10, 15])) / 100)
    return Line(name, unit, qty, price, rate, gtu, code, discount)


def make_distinct(lines):
    """No two lines with the same name, rate, price and quantity: an ERP merges those."""
    seen = set()
    for line in lines:
        while (line.name, line.rate, line.price, line.qty) in seen:
            line.price += CENT
            line.net = money(line.qty * (line.price - line.discount))
        seen.add((line.name, line.rate, line.price, line.qty))
    return lines


def totals(lines):
    """Per-bucket net (sum of the lines' nets; corrections subtract the state before)."""
    nets = {}
    for line in lines:
        nets[line.rate] = nets.get(line.rate, Decimal(0)) + (-line.net if line.before else line.net)
    return nets


class Invoice:
    def __init__(self, kind, number, issue, seller, buyer):
        self.kind, self.number, self.issue, self.seller, self.buyer = kind, number, issue, seller, buyer
        self.delivery = issue
        self.currency, self.fx = "PLN", None
        self.lines, self.order_lines = [], []
        self.corrected = None  # (number, date) of the corrected invoice
        self.eu_buyer = None
        self.fault = None
        self.order_value = None
        self.advance = None


def summary_xml(inv, out, t):
    nets = totals(inv.lines if inv.kind != "zal" else [])
    if inv.kind == "zal":
        nets = {"23": inv.advance}
    total = Decimal(0)
    rows = []
    for code, net_name, vat_name in BUCKETS:
        if code not in nets:
            continue
        net = nets[code]
        rows.append((net_name, net))
        total += net
        if vat_name:
            vat = money(net * RATES[code])
            if inv.fault == "vat":
                vat += Decimal("3.00")
                inv.fault = "done"
            rows.append((vat_name, vat))
            total += vat
            if inv.fx:
                rows.append((vat_name + "W", money(vat * inv.fx)))
    if inv.fault == "total":
        total += Decimal("1.00")
    for name, value in rows:
        out.append("%s<%s>%s</%s>\n" % (t, name, fmt(value), name))
    out.append("%s<P_15>%s</P_15>\n" % (t, fmt(total)))


def adnotacje_xml(inv, out, t):
    exempt = any(l.rate == "zw" for l in inv.lines)
    out.append(t + "<Adnotacje>\n")
    for flag in ("P_16", "P_17", "P_18", "P_18A"):
        out.append("%s\t<%s>2</%s>\n" % (t, flag, flag))
    out.append(t + "\t<Zwolnienie>\n")
    if exempt:
        out.append(t + "\t\t<P_19>1</P_19>\n")
        out.append(t + "\t\t<P_19A>art. 43 ust. 1 pkt 29 lit. c ustawy o VAT</P_19A>\n")
    else:
        out.append(t + "\t\t<P_19N>1</P_19N>\n")
    out.append(t + "\t</Zwolnienie>\n")
    out.append(t + "\t<NoweSrodkiTransportu>\n%s\t\t<P_22N>1</P_22N>\n%s\t</NoweSrodkiTransportu>\n" % (t, t))
    out.append(t + "\t<P_23>2</P_23>\n")
    out.append(t + "\t<PMarzy>\n%s\t\t<P_PMarzyN>1</P_PMarzyN>\n%s\t</PMarzy>\n" % (t, t))
    out.append(t + "</Adnotacje>\n")


def line_xml(inv, out, line, number, compact):
    t = "\t\t\t"
    out.append("\t\t<FaWiersz>\n")
    out.append("%s<NrWierszaFa>%d</NrWierszaFa>\n" % (t, number))
    if not compact:
        out.append("%s<UU_ID>%s-%05d</UU_ID>\n" % (t, inv.number.replace("/", ""), number))
    out.append("%s<P_7>%s</P_7>\n" % (t, esc(line.name)))
    if line.code:
        out.append("%s<CN>%s</CN>\n" % (t, line.code))
    out.append("%s<P_8A>%s</P_8A>\n" % (t, line.unit))
    out.append("%s<P_8B>%s</P_8B>\n" % (t, fmt(line.qty)))
    out.append("%s<P_9A>%s</P_9A>\n" % (t, fmt(line.price)))
    if line.discount:
        out.append("%s<P_10>%s</P_10>\n" % (t, fmt(line.discount)))
    net = line.net
    if inv.fault == "line" and number == 3:
        net += Decimal("10.00")
        inv.fault = "done"
    out.append("%s<P_11>%s</P_11>\n" % (t, fmt(net)))
    out.append("%s<P_12>%s</P_12>\n" % (t, line.rate))
    if line.gtu:
        out.append("%s<GTU>%s</GTU>\n" % (t, line.gtu))
    if inv.fx:
        out.append("%s<KursWaluty>%s</KursWaluty>\n" % (t, fmt(inv.fx)))
    if line.before:
        out.append("%s<StanPrzed>1</StanPrzed>\n" % t)
    out.append("\t\t</FaWiersz>\n")


def party_xml(out, tag, party, inv, buyer=False):
    out.append("\t<%s>\n\t\t<DaneIdentyfikacyjne>\n" % tag)
    if buyer and inv.eu_buyer:
        country, name, street, city = inv.eu_buyer
        out.append("\t\t\t<KodUE>%s</KodUE>\n\t\t\t<NrVatUE>%s</NrVatUE>\n" % (country, party.nip[:9]))
        out.append("\t\t\t<Nazwa>%s</Nazwa>\n\t\t</DaneIdentyfikacyjne>\n" % esc(name))
        out.append("\t\t<Adres>\n\t\t\t<KodKraju>%s</KodKraju>\n" % country)
        out.append("\t\t\t<AdresL1>%s</AdresL1>\n\t\t\t<AdresL2>%s</AdresL2>\n\t\t</Adres>\n" % (esc(street), esc(city)))
    else:
        out.append("\t\t\t<NIP>%s</NIP>\n\t\t\t<Nazwa>%s</Nazwa>\n\t\t</DaneIdentyfikacyjne>\n" % (party.nip, esc(party.name)))
        out.append("\t\t<Adres>\n\t\t\t<KodKraju>PL</KodKraju>\n")
        out.append("\t\t\t<AdresL1>%s</AdresL1>\n\t\t\t<AdresL2>%s</AdresL2>\n\t\t</Adres>\n" % (esc(party.street), esc(party.city_line)))
    out.append("\t\t<DaneKontaktowe>\n\t\t\t<Email>%s</Email>\n\t\t\t<Telefon>%s</Telefon>\n\t\t</DaneKontaktowe>\n"
               % (party.email, party.phone))
    if buyer:
        out.append("\t\t<NrKlienta>K-%s</NrKlienta>\n\t\t<JST>2</JST>\n\t\t<GV>2</GV>\n" % party.nip[-5:])
    out.append("\t</%s>\n" % tag)


def invoice_xml(inv, rng, compact=False):
    out = [NS_HEADER]
    created = "%sT%02d:%02d:%02dZ" % (inv.issue.isoformat(), rng.randint(7, 17), rng.randint(0, 59), rng.randint(0, 59))
    out.append("\t<Naglowek>\n\t\t<KodFormularza kodSystemowy=\"FA (3)\" wersjaSchemy=\"1-0E\">FA</KodFormularza>\n")
    out.append("\t\t<WariantFormularza>3</WariantFormularza>\n\t\t<DataWytworzeniaFa>%s</DataWytworzeniaFa>\n" % created)
    out.append("\t\t<SystemInfo>ERP Vistula 7.4</SystemInfo>\n\t</Naglowek>\n")
    party_xml(out, "Podmiot1", inv.seller, inv)
    party_xml(out, "Podmiot2", inv.buyer, inv, buyer=True)
    out.append("\t<Fa>\n")
    t = "\t\t"
    out.append("%s<KodWaluty>%s</KodWaluty>\n" % (t, inv.currency))
    out.append("%s<P_1>%s</P_1>\n%s<P_1M>%s</P_1M>\n" % (t, inv.issue.isoformat(), t, inv.seller.city))
    out.append("%s<P_2>%s</P_2>\n" % (t, inv.number))
    out.append("%s<P_6>%s</P_6>\n" % (t, inv.delivery.isoformat()))
    summary_xml(inv, out, t)
    adnotacje_xml(inv, out, t)
    kinds = {"kor": "KOR", "zal": "ZAL"}
    out.append("%s<RodzajFaktury>%s</RodzajFaktury>\n" % (t, kinds.get(inv.kind, "VAT")))
    if inv.kind == "kor":
        number, date = inv.corrected
        out.append("%s<PrzyczynaKorekty>%s</PrzyczynaKorekty>\n" % (t, rng.choice(
            ["obniżka ceny po reklamacji", "rabat posprzedażowy", "błędna cena jednostkowa", "zwrot części towaru"])))
        out.append("%s<TypKorekty>%d</TypKorekty>\n" % (t, rng.choice([1, 2, 3])))
        out.append("%s<DaneFaKorygowanej>\n%s\t<DataWystFaKorygowanej>%s</DataWystFaKorygowanej>\n" % (t, t, date.isoformat()))
        out.append("%s\t<NrFaKorygowanej>%s</NrFaKorygowanej>\n%s\t<NrKSeFN>1</NrKSeFN>\n%s</DaneFaKorygowanej>\n"
                   % (t, number, t, t))
    if inv.kind == "zal":
        out.append("%s<DodatkowyOpis>\n%s\t<Klucz>zaliczka</Klucz>\n%s\t<Wartosc>%s %% wartości zamówienia</Wartosc>\n%s</DodatkowyOpis>\n"
                   % (t, t, t, inv.advance_share, t))
    for i, line in enumerate(inv.lines, 1):
        # A correction shows each corrected line twice, before and after, under one number.
        line_xml(inv, out, line, (i + 1) // 2 if inv.kind == "kor" else i, compact)
    if inv.kind != "zal" and inv.kind != "kor":
        due = inv.issue + dt.timedelta(days=rng.choice([7, 14, 14, 21, 30, 60]))
        out.append("%s<Platnosc>\n%s\t<TerminPlatnosci>\n%s\t\t<Termin>%s</Termin>\n%s\t</TerminPlatnosci>\n"
                   % (t, t, t, due.isoformat(), t))
        out.append("%s\t<FormaPlatnosci>6</FormaPlatnosci>\n%s\t<RachunekBankowy>\n%s\t\t<NrRB>%s</NrRB>\n"
                   % (t, t, t, inv.seller.account))
        out.append("%s\t\t<NazwaBanku>Bank Spółdzielczy w Nadarzynie</NazwaBanku>\n%s\t</RachunekBankowy>\n%s</Platnosc>\n"
                   % (t, t, t))
    if inv.kind == "zal":
        out.append("%s<Platnosc>\n%s\t<Zaplacono>1</Zaplacono>\n%s\t<DataZaplaty>%s</DataZaplaty>\n"
                   "%s\t<FormaPlatnosci>6</FormaPlatnosci>\n%s</Platnosc>\n"
                   % (t, t, t, inv.issue.isoformat(), t, t))
        out.append("%s<Zamowienie>\n%s\t<WartoscZamowienia>%s</WartoscZamowienia>\n" % (t, t, fmt(inv.order_value)))
        for i, line in enumerate(inv.order_lines, 1):
            vat = money(line.net * RATES[line.rate])
            out.append("%s\t<ZamowienieWiersz>\n%s\t\t<NrWierszaZam>%d</NrWierszaZam>\n%s\t\t<P_7Z>%s</P_7Z>\n"
                       % (t, t, i, t, esc(line.name)))
            out.append("%s\t\t<P_8AZ>%s</P_8AZ>\n%s\t\t<P_8BZ>%s</P_8BZ>\n%s\t\t<P_9AZ>%s</P_9AZ>\n"
                       % (t, line.unit, t, fmt(line.qty), t, fmt(line.price)))
            out.append("%s\t\t<P_11NettoZ>%s</P_11NettoZ>\n%s\t\t<P_11VatZ>%s</P_11VatZ>\n%s\t\t<P_12Z>%s</P_12Z>\n%s\t</ZamowienieWiersz>\n"
                       % (t, fmt(line.net), t, fmt(vat), t, line.rate, t))
        out.append("%s</Zamowienie>\n" % t)
    out.append("\t</Fa>\n")
    out.append("\t<Stopka>\n\t\t<Informacje>\n\t\t\t<StopkaFaktury>%s, kapitał zakładowy 250 000 zł</StopkaFaktury>\n"
               "\t\t</Informacje>\n\t\t<Rejestry>\n\t\t\t<KRS>%s</KRS>\n\t\t\t<REGON>%s</REGON>\n\t\t</Rejestry>\n\t</Stopka>\n"
               % (esc(inv.seller.name), inv.seller.krs, inv.seller.regon))
    out.append("</Faktura>\n")
    return "".join(out)


def make_seller(rng):
    seller = Party(rng)
    seller.name = "Vistula Dystrybucja sp. z o.o."
    seller.email = "faktury@vistula-dystrybucja.pl"
    seller.account = "%02d1020%020d" % (rng.randint(10, 99), rng.randint(0, 10**20 - 1))
    seller.krs = "%010d" % rng.randint(1, 999999)
    seller.regon = "%09d" % rng.randint(10**8, 10**9 - 1)
    return seller


def plan_kinds(rng, count):
    names = [k for k, share in KIND_SHARES for _ in range(share)]
    kinds = [rng.choice(names) for _ in range(count)]
    return kinds


def build_typical(rng, count, faulty_share):
    seller = make_seller(rng)
    buyers = [Party(rng) for _ in range(max(20, count // 10))]
    kinds = plan_kinds(rng, count)
    span = (LAST_DAY - FIRST_DAY).days
    # Issue dates in non-decreasing order, so every numbering series runs forward in time.
    days = sorted(working_day(FIRST_DAY + dt.timedelta(days=rng.randint(0, span))) for _ in range(count))
    series = {}
    issued = []  # earlier domestic VAT invoices, for corrections to refer to
    invoices = []
    for kind, day in zip(kinds, days):
        if kind == "kor" and not issued:
            kind = "vat"
        prefix = {"kor": "FK", "zal": "FZ"}.get(kind, "FV")
        key = (prefix, day.year, day.month)
        series[key] = series.get(key, 0) + 1
        number = "%s/%d/%02d/%05d" % (prefix, day.year, day.month, series[key])
        buyer = rng.choice(buyers)
        inv = Invoice(kind, number, day, seller, buyer)
        inv.delivery = working_day(day - dt.timedelta(days=rng.randint(0, 9)))
        if inv.delivery > day or inv.delivery.month != day.month:
            inv.delivery = day
        n = rng.randint(20, 200)
        if kind == "kor":
            original = rng.choice(issued[-200:])
            inv.buyer = original.buyer
            inv.corrected = (original.number, original.issue)
            picked = rng.sample(original.lines, min(len(original.lines), max(10, n // 2)))
            for before in picked:
                cut = Decimal(rng.choice([5, 10, 15, 20])) / 100
                after = Line(before.name, before.unit, before.qty, money(before.price * (1 - cut)),
                             before.rate, before.gtu, before.code, before.discount)
                old = Line(before.name, before.unit, before.qty, before.price, before.rate,
                           before.gtu, before.code, before.discount)
                old.before = True
                inv.lines += [old, after]
        elif kind == "zal":
            inv.order_lines = []
            while len(inv.order_lines) < n:
                line = random_line(rng)
                if line.rate == "23":
                    inv.order_lines.append(line)
            net = sum(l.net for l in inv.order_lines)
            inv.order_value = net + sum(money(l.net * RATES[l.rate]) for l in inv.order_lines)
            inv.advance_share = rng.choice([10, 20, 30, 50])
            gross = money(inv.order_value * inv.advance_share / 100)
            inv.advance = money(gross / Decimal("1.23"))
            inv.delivery = day
        else:
            inv.lines = [random_line(rng) for _ in range(n)]
            if kind == "vat_exempt":
                for line in rng.sample(inv.lines, max(1, n // 10)):
                    name, unit, (lo, hi) = rng.choice(EXEMPT_ITEMS)
                    line.name, line.unit, line.rate, line.gtu, line.code = name, unit, "zw", "", ""
                if rng.random() < 0.3:
                    line = rng.choice(inv.lines)
                    line.name, line.unit, _ = ZERO_KR_ITEMS[0]
                    line.rate, line.gtu = "0 KR", ""
            elif kind == "vat_fx":
                inv.currency = rng.choice(["EUR", "USD"])
                lo, hi = FX[inv.currency]
                inv.fx = lo + (hi - lo) * Decimal(rng.randint(0, 10000)) / 10000
                inv.fx = inv.fx.quantize(Decimal("0.0001"))
            elif kind == "wdt":
                inv.currency = "EUR"
                inv.eu_buyer = rng.choice(EU_BUYERS)
                for line in inv.lines:
                    line.rate = "0 WDT"
            make_distinct(inv.lines)
            if kind == "vat":
                issued.append(inv)
        if rng.random() < faulty_share and kind in ("vat", "vat_exempt"):
            inv.fault = rng.choice(["line", "total", "vat", "resent"])
            if inv.fault == "resent" and invoices:
                # The same invoice number sent twice: a finding across the batch.
                inv.number = invoices[-1].number
        invoices.append(inv)
    return invoices


def build_large(rng, lines):
    seller = make_seller(rng)
    inv = Invoice("vat", "FV/2026/11/LARGE/00001", dt.date(2026, 11, 20), seller, Party(rng))
    inv.delivery = dt.date(2026, 11, 16)
    inv.lines = make_distinct([random_line(rng, compact=True) for _ in range(lines)])
    return inv


def write(path, text):
    data = text.encode("utf-8")
    if len(data) >= MAX_FILE_BYTES:
        sys.exit("gen_corpus: %s would be %d bytes, over the intake limit" % (path, len(data)))
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="output folder (typical/ and large/ are created in it)")
    parser.add_argument("--count", type=int, default=2000, help="number of typical invoices")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--large-lines", type=int, default=10000, help="lines of the large invoice (0: none)")
    parser.add_argument("--faulty", type=float, default=0.03, help="share of invoices with one typical mistake")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    typical = os.path.join(args.out, "typical")
    os.makedirs(typical, exist_ok=True)
    total = 0
    for i, inv in enumerate(build_typical(rng, args.count, args.faulty), 1):
        total += write(os.path.join(typical, "faktura-%05d.xml" % i), invoice_xml(inv, rng))
    print("typical: %d invoices, %d bytes" % (args.count, total))
    if args.large_lines > 0:
        large = os.path.join(args.out, "large")
        os.makedirs(large, exist_ok=True)
        rng = random.Random(args.seed + 1)
        size = write(os.path.join(large, "faktura-duza.xml"), invoice_xml(build_large(rng, args.large_lines), rng, compact=True))
        print("large: %d lines, %d bytes" % (args.large_lines, size))


if __name__ == "__main__":
    main()
