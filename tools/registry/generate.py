#!/usr/bin/python3
"""Builds src/logic/data/registry.json, the embedded rule registry, from the
reviewable rule sources in tools/registry/rules/*.json.

Each source file holds {"defaults": {...}, "rules": [...]}; a rule inherits
every default key it does not set itself. On top of the registry keys the
sources use a few conveniences that this script expands:

  source_ref / legal_basis[].source
      "VAT: art. 106e ust. 1 pkt 14" -> the full citation of the VAT Act,
      "FA3: Fa/Adnotacje/P_18"       -> the FA(3) schema's documentation of that element
      (any other text is kept as written). legal_basis[].source_en is derived
      the same way unless given.
  source_quote_pl / source_quote_en
      written without the bracketed label; "description" quotes get
      "[Opis reguły:] " / "[Rule description:] ", "verbatim" quotes none.
  source_passage_pl / source_passage_en
      written without label; they get "[Opis rozszerzony:] " /
      "[Extended description:] ", or the Valmoro heuristic label for rules
      tagged HEURISTIC.

quote_hash (SHA-256 of the final source_quote_pl) and passage_hash (SHA-256
of the final source_passage_pl) are computed here; the C++ tests recompute
both and fail when the embedded file drifts from its texts.

Run from the repository root:  python3 tools/registry/generate.py
Check only (exit 1 when registry.json is stale):  python3 tools/registry/generate.py --check
"""
import glob
import hashlib
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = os.path.join(ROOT, "tools", "registry", "rules", "*.json")
HEADER = os.path.join(ROOT, "tools", "registry", "registry_header.json")
OUTPUT = os.path.join(ROOT, "src", "logic", "data", "registry.json")

VAT_ACT_PL = "Ustawa z dnia 11 marca 2004 r. o podatku od towarów i usług"
VAT_ACT_EN = "Act of 11 March 2004 on tax on goods and services (VAT Act)"
STRUCTURE_PL = "Struktura logiczna FA(3) (schemat.xsd, wzór CRD 13775)"
STRUCTURE_EN = "FA(3) logical structure (schemat.xsd, CRD form 13775)"
SCHEMA_FILE = os.path.join(os.path.dirname(ROOT), "shared", "fa3-schema", "schemat.xsd")

QUOTE_LABEL = {"pl": "[Opis reguły:] ", "en": "[Rule description:] "}
PASSAGE_LABEL = {"pl": "[Opis rozszerzony:] ", "en": "[Extended description:] "}
HEURISTIC_LABEL = {"pl": "[Heurystyka Valmoro:] ", "en": "[Valmoro heuristic:] "}

RULE_KEYS = [
    "rule_id", "title_pl", "title_en", "source_tier", "source_url", "source_ref",
    "source_quote_pl", "source_quote_en", "article_ref", "quote_hash", "quote_type",
    "artifact_sha256", "validation_type", "classification", "audit_status", "reviewer",
    "reviewed_at", "author", "active", "deactivation_reason", "classification_tag",
    "default_severity", "disableable", "ksef_enforced", "problem_pl", "problem_en",
    "what_to_fix_pl", "what_to_fix_en", "source_page_pl", "source_passage_pl",
    "source_passage_en", "passage_hash", "legal_basis",
]
STEP_KEYS = ["title_pl", "title_en", "excerpt_pl", "excerpt_en", "source", "page",
             "source_en", "page_en", "article_ref"]
REQUIRED = ["rule_id", "title_pl", "title_en", "source_tier", "source_url", "source_ref",
            "source_quote_pl", "source_quote_en", "quote_type", "validation_type",
            "classification", "audit_status", "reviewer", "reviewed_at", "author",
            "classification_tag", "default_severity"]
SOURCE_ONLY_KEYS = {"passage"}


class SourceError(Exception):
    pass


def sha256(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def english_article(ref):
    """'art. 106e ust. 1 pkt 14 lit. a' -> 'Art. 106e(1)(14)(a)'."""
    def one(m):
        out = "Art. " + m.group(1)
        for part in m.group(2, 3, 4):
            if part:
                out += "(" + part + ")"
        return out
    text = re.sub(r"art\. (\w+)(?: ust\. ([\w–-]+))?(?: pkt ([\w–-]+))?(?: lit\. ([\w–-]+))?", one, ref)
    return (text.replace(" i ", " and ").replace(" oraz ", " and ").replace(" lub ", " or ")
            .replace("załącznik nr ", "Annex ").replace("w związku z", "read with"))


def expand_source(text, lang):
    if text.startswith("VAT: "):
        ref = text[5:]
        return (VAT_ACT_PL + ", " + ref) if lang == "pl" else (VAT_ACT_EN + ", " + english_article(ref))
    if text.startswith("FA3: "):
        ref = text[5:]
        if ref.startswith("typ "):
            return (STRUCTURE_PL + ", " + ref) if lang == "pl" else (STRUCTURE_EN + ", type " + ref[4:].replace("pola tekstowe", "text fields"))
        return (STRUCTURE_PL + ", element " + ref) if lang == "pl" else (STRUCTURE_EN + ", element " + ref)
    return text


VAT_ACT_URL = "https://isap.sejm.gov.pl/isap.nsf/download.xsp/WDU20040540535/U/D20040535Lj.pdf"
KSEF_PORTAL_URL = "https://ksef.podatki.gov.pl/"
FA3_SCHEMA_URL = "http://crd.gov.pl/wzor/2025/06/25/13775/schemat.xsd"


def schema_documentation():
    """All documentation texts of the FA(3) schema, blanks normalised; None
    when the schema set is not beside the repository."""
    if not os.path.exists(SCHEMA_FILE):
        return None
    with open(SCHEMA_FILE, encoding="utf-8") as fh:
        text = fh.read()
    docs = re.findall(r"<xsd:documentation>(.*?)</xsd:documentation>", text, re.S)
    return [re.sub(r"\s+", " ", d).strip() for d in docs]


SCHEMA_DOCS = schema_documentation()


def build_rule(raw, defaults, where):
    rule = dict(defaults)
    rule.update(raw)
    # A null in a rule cancels a default (for example ksef_enforced left out).
    rule = {k: v for k, v in rule.items() if v is not None}
    rid = rule.get("rule_id", "?")
    if "source_url" not in rule:
        ref = rule.get("source_ref", "")
        if ref.startswith("VAT: "):
            rule["source_url"] = VAT_ACT_URL
        elif ref.startswith("FA3: "):
            rule["source_url"] = FA3_SCHEMA_URL
    unknown = set(rule) - set(RULE_KEYS) - SOURCE_ONLY_KEYS
    if unknown:
        raise SourceError("%s %s: unknown keys %s" % (where, rid, sorted(unknown)))
    for key in REQUIRED:
        if not str(rule.get(key, "")).strip():
            raise SourceError("%s %s: %s is required" % (where, rid, key))
    if rule["author"].strip().casefold() == rule["reviewer"].strip().casefold():
        raise SourceError("%s %s: author and reviewer must differ" % (where, rid))
    if rule["quote_type"] not in ("description", "verbatim"):
        raise SourceError("%s %s: quote_type must be description or verbatim" % (where, rid))

    # A verbatim quote of the FA(3) structure must be found word for word in
    # the schema's documentation.
    if (rule["quote_type"] == "verbatim" and rule["source_ref"].startswith("FA3: ")
            and SCHEMA_DOCS is not None
            and not any(rule["source_quote_pl"] in d for d in SCHEMA_DOCS)):
        raise SourceError("%s %s: verbatim quote not found in the FA(3) schema documentation" % (where, rid))
    if rule["quote_type"] == "description":
        rule["source_quote_pl"] = QUOTE_LABEL["pl"] + rule["source_quote_pl"]
        rule["source_quote_en"] = QUOTE_LABEL["en"] + rule["source_quote_en"]
    rule["quote_hash"] = sha256(rule["source_quote_pl"])
    rule["source_ref"] = expand_source(rule["source_ref"], "pl")

    labels = HEURISTIC_LABEL if rule.get("classification_tag") == "HEURISTIC" else PASSAGE_LABEL
    # "passage": "pl-only" keeps the English passage out (rules whose English
    # passage has not been written).
    passage_mode = rule.pop("passage", "both")
    if "source_passage_pl" in rule:
        rule["source_passage_pl"] = labels["pl"] + rule["source_passage_pl"]
        rule["passage_hash"] = sha256(rule["source_passage_pl"])
        if passage_mode == "pl-only":
            rule.pop("source_passage_en", None)
        elif "source_passage_en" in rule:
            rule["source_passage_en"] = labels["en"] + rule["source_passage_en"]
        else:
            raise SourceError("%s %s: source_passage_en missing" % (where, rid))
    elif "source_passage_en" in rule:
        raise SourceError("%s %s: English passage without Polish passage" % (where, rid))

    steps = []
    for i, raw_step in enumerate(rule.get("legal_basis", [])):
        unknown = set(raw_step) - set(STEP_KEYS)
        if unknown:
            raise SourceError("%s %s: step %d unknown keys %s" % (where, rid, i, sorted(unknown)))
        step = dict(raw_step)
        src = step["source"]
        step["source"] = expand_source(src, "pl")
        step.setdefault("source_en", expand_source(src, "en"))
        for key in ("title_pl", "title_en", "excerpt_pl", "excerpt_en", "source"):
            if not str(step.get(key, "")).strip():
                raise SourceError("%s %s: step %d %s is required" % (where, rid, i, key))
        steps.append({k: step[k] for k in STEP_KEYS if k in step})
    if steps:
        rule["legal_basis"] = steps
    else:
        rule.pop("legal_basis", None)

    return {k: rule[k] for k in RULE_KEYS if k in rule}


def build():
    with open(HEADER, encoding="utf-8") as fh:
        header = json.load(fh)
    rules = []
    for path in sorted(glob.glob(SOURCES)):
        where = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as fh:
            try:
                doc = json.load(fh)
            except json.JSONDecodeError as e:
                raise SourceError("%s: %s" % (where, e))
        defaults = doc.get("defaults", {})
        for raw in doc["rules"]:
            rules.append(build_rule(raw, defaults, where))
    ids = [r["rule_id"] for r in rules]
    dupes = sorted({i for i in ids if ids.count(i) > 1})
    if dupes:
        raise SourceError("duplicate rule_id: %s" % ", ".join(dupes))
    rules.sort(key=lambda r: r["rule_id"].encode("utf-8"))
    registry = {"registry_version": header["registry_version"]}
    if header.get("brochure_sha256"):
        registry["brochure_sha256"] = header["brochure_sha256"]
    registry["rules"] = rules
    return json.dumps(registry, ensure_ascii=False, indent=2) + "\n"


def main():
    try:
        text = build()
    except SourceError as e:
        print("registry sources: %s" % e, file=sys.stderr)
        return 2
    if "--check" in sys.argv[1:]:
        with open(OUTPUT, encoding="utf-8") as fh:
            if fh.read() != text:
                print("%s is stale: run tools/registry/generate.py" % OUTPUT, file=sys.stderr)
                return 1
        return 0
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)
    print("wrote %s (%d rules)" % (os.path.relpath(OUTPUT, ROOT), text.count('"rule_id"')), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
