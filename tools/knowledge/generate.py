#!/usr/bin/env python3
"""Writes the knowledge files that explain schema errors, from the FA(3) schema set
and the hand-written texts next to this script:

  src/hints/data/knowledge_base.json    one entry per named simple type: texts from
                                        type_texts.py, facets from the schema
  src/hints/data/element_contexts.json  per-element problem/fix texts from
                                        element_texts.py, limits from the schema

src/hints/data/element_types.json (element -> type) is maintained by hand; this
script only checks it against the schema declarations.

Usage:
  python3 tools/knowledge/generate.py [--schema-dir DIR] [--data-dir DIR] [--check]

Without --schema-dir it reads the schema set the build embeds: ../shared/fa3-schema
beside the project, or else the set that `make` downloaded into build/fa3-schema.

--check writes nothing and exits with status 1 when a committed file differs from
what the schema and the texts give (the test suite runs it this way).
Python 3 standard library only.
"""
import argparse
import datetime
import decimal
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import fa3_schema  # noqa: E402
import type_texts  # noqa: E402
import element_texts  # noqa: E402

KB_FILE = "knowledge_base.json"
CONTEXTS_FILE = "element_contexts.json"
ELEMENT_TYPES_FILE = "element_types.json"


class GenerationError(Exception):
    pass


# ---- placeholders ----

def placeholder_values(facets, labels=None, fixed=None):
    v = dict(facets.scalars)
    if "totalDigits" in v and "fractionDigits" in v:
        v["intDigits"] = str(int(v["totalDigits"]) - int(v["fractionDigits"]))
    if facets.enumeration is not None:
        v["enumeration"] = ", ".join(facets.enumeration)
        v["enumeration_count"] = str(len(facets.enumeration))
        v["enum_first"] = facets.enumeration[0]
        v["enum_last"] = facets.enumeration[-1]
    for attr, value in (fixed or {}).items():
        v["@" + attr] = value
    if labels is not None:
        if facets.enumeration is None or sorted(labels) != sorted(facets.enumeration):
            raise GenerationError("labels do not cover exactly the schema's enumeration")
        v["labels"] = ", ".join("%s – %s" % (e, labels[e][0]) for e in facets.enumeration)
        v["labels_en"] = ", ".join("%s – %s" % (e, labels[e][1]) for e in facets.enumeration)
    return v


def fill(text, values, english=False, where=""):
    def sub(m):
        key = m.group(1)
        if key == "labels" and english:
            key = "labels_en"
        if key not in values:
            raise GenerationError("%s: no schema value for {%s}" % (where, m.group(1)))
        return values[key]
    return re.sub(r"\{(@?[A-Za-z_]+)\}", sub, text)


# ---- examples against facets ----

NUMERIC = {"decimal", "integer", "int", "byte", "nonNegativeInteger"}
INTEGER = {"integer", "int", "byte", "nonNegativeInteger"}
LIMITS = {"byte": (-128, 127), "int": (-2**31, 2**31 - 1), "nonNegativeInteger": (0, None)}


def _digits(value):
    d = decimal.Decimal(value)
    sign, digits, exp = d.normalize().as_tuple() if d != 0 else (0, (0,), 0)
    frac = max(0, -exp)
    total = max(len(digits), frac)
    return total, frac


def violations(facets, value):
    """Facets that the value breaks (empty when the schema accepts it)."""
    out = []
    base = facets.base_builtin
    if facets.union_members is not None:
        if not any(fa3_schema._full_match(p, value) for p in facets.union_members):
            out.append("union")
        return out
    if base in NUMERIC:
        pattern = r"[+-]?\d+" if base in INTEGER else r"[+-]?(\d+(\.\d*)?|\.\d+)"
        if not re.fullmatch(pattern, value):
            return ["type"]
        lo, hi = LIMITS.get(base, (None, None))
        n = decimal.Decimal(value)
        if (lo is not None and n < lo) or (hi is not None and n > hi):
            out.append("type")
    elif base == "date":
        try:
            datetime.date.fromisoformat(value)
        except ValueError:
            return ["type"]
    elif base == "dateTime":
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?", value):
            return ["type"]
    elif base == "gYear":
        if not re.fullmatch(r"\d{4}", value):
            return ["type"]
    s = facets.scalars
    if "length" in s and len(value) != int(s["length"]):
        out.append("length")
    if "minLength" in s and len(value) < int(s["minLength"]):
        out.append("minLength")
    if "maxLength" in s and len(value) > int(s["maxLength"]):
        out.append("maxLength")
    if facets.patterns and not any(fa3_schema._full_match(p, value) for p in facets.patterns):
        out.append("pattern")
    if facets.enumeration is not None and value not in facets.enumeration:
        out.append("enumeration")
    if base in NUMERIC:
        total, frac = _digits(value)
        if "totalDigits" in s and total > int(s["totalDigits"]):
            out.append("totalDigits")
        if "fractionDigits" in s and frac > int(s["fractionDigits"]):
            out.append("fractionDigits")
        n = decimal.Decimal(value)
        bound = decimal.Decimal
    else:
        # Dates of one form compare as text.
        n = value
        bound = str
    for facet, ok in (("minInclusive", lambda b: n >= b), ("maxInclusive", lambda b: n <= b),
                      ("minExclusive", lambda b: n > b), ("maxExclusive", lambda b: n < b)):
        if facet in s and not ok(bound(s[facet])):
            out.append(facet)
    return out


# ---- knowledge base ----

def facets_json(f):
    out = {}
    for k, v in f.scalars.items():
        out[k] = v
    if f.enumeration is not None:
        out["enumeration"] = list(f.enumeration)
    if f.patterns:
        out["pattern"] = f.patterns[0] if len(f.patterns) == 1 else list(f.patterns)
    if f.union_members is not None:
        out["union_members"] = list(f.union_members)
    return dict(sorted(out.items()))


def build_knowledge_base(schema):
    names = schema.type_names()
    missing = sorted(set(names) - set(type_texts.TYPES))
    extra = sorted(set(type_texts.TYPES) - set(names))
    if missing or extra:
        raise GenerationError("type texts and schema differ: no texts for %s; no type for %s" % (missing, extra))
    kb = {}
    for name in sorted(names):
        t = type_texts.TYPES[name]
        facets = schema.facets_of(names[name], name)
        values = placeholder_values(facets, t.get("labels"))
        where = "type %s" % name

        def pl(text):
            return fill(text, values, False, where)

        def en(text):
            return fill(text, values, True, where)

        if violations(facets, t["valid"]):
            raise GenerationError("%s: valid example %r breaks %s" % (where, t["valid"], violations(facets, t["valid"])))
        if not violations(facets, t["invalid"]):
            raise GenerationError("%s: invalid example %r passes the schema" % (where, t["invalid"]))
        kb[name] = {
            "type": name,
            "category": t["category"],
            "title_pl": pl(t["title_pl"]),
            "title_en": en(t["title_en"]),
            "instruction_pl": pl(t["instruction_pl"]),
            "instruction_en": en(t["instruction_en"]),
            "checks_pl": [pl(c) for c in t["checks_pl"]],
            "no_tax_advice_pl": type_texts.NO_TAX_ADVICE_PL,
            "facets": facets_json(facets),
            "examples": {"valid": t["valid"], "invalid": t["invalid"]},
        }
    return kb


# ---- element contexts ----

def declaration_facets(schema, element, type_name, keys):
    """Facets of the element's declarations, checked to agree on what the texts
    quote. Declarations in the main schema come first and are preferred."""
    decls = schema.element_declarations(element)
    main = [d for d in decls if d[0].name == fa3_schema.SCHEMA_FILES[0]]
    decls = main or decls
    if not decls:
        raise GenerationError("element %s is not declared in the schema" % element)
    chosen = None
    for doc, el in decls:
        tname, facets, fixed = schema.element_facets(doc, el)
        if tname != type_name:
            raise GenerationError("element %s is declared with type %s, texts say %s" % (element, tname, type_name))
        values = placeholder_values(facets, None, fixed)
        if chosen is None:
            chosen = (facets, fixed, values)
        elif any(values.get(k) != chosen[2].get(k) for k in keys):
            raise GenerationError("declarations of %s differ in %s" % (element, keys))
    return chosen[0], chosen[1]


def build_element_contexts(schema):
    out = {}
    for row in element_texts.ELEMENTS:
        element, type_name, sections = row[0], row[1], row[2]
        labels = row[3] if len(row) > 3 else None
        if "_default" not in sections:
            raise GenerationError("element %s has no _default section" % element)
        used = set()
        for texts in sections.values():
            for text in texts.values():
                used.update(re.findall(r"\{(@?[A-Za-z_]+)\}", text))
        facets, fixed = declaration_facets(schema, element, type_name, used - {"labels"})
        values = placeholder_values(facets, labels, fixed)
        entry = {}
        for section, texts in sections.items():
            where = "element %s/%s" % (element, section)
            entry[section] = {
                "problem_pl": fill(texts["problem_pl"], values, False, where),
                "problem_en": fill(texts["problem_en"], values, True, where),
                "fix_pl": fill(texts["fix_pl"], values, False, where),
                "fix_en": fill(texts["fix_en"], values, True, where),
            }
        if element in out:
            raise GenerationError("element %s listed twice" % element)
        out[element] = entry
    return out


# ---- element types (hand-maintained) ----

def check_element_types(schema, path, kb):
    with open(path, encoding="utf-8") as f:
        mapping = json.load(f)
    problems = []
    for element, type_name in mapping.items():
        if type_name not in kb:
            problems.append("%s: type %s has no knowledge-base entry" % (element, type_name))
            continue
        found = {schema.element_facets(doc, el)[0] for doc, el in schema.element_declarations(element)}
        if type_name not in found:
            problems.append("%s: mapped to %s, declared as %s" % (element, type_name, sorted(found) or "nothing"))
    if problems:
        raise GenerationError("element_types.json:\n  " + "\n  ".join(problems))


# ---- output ----

def render(obj):
    return json.dumps(obj, ensure_ascii=False, indent=2) + "\n"


# Where the build finds the schema set when no folder is named, in its order:
# the folder beside the project, then the one `make` downloads into.
SCHEMA_DIRS = (os.path.join(REPO, "..", "shared", "fa3-schema"), os.path.join(REPO, "build", "fa3-schema"))


def default_schema_dir():
    for d in SCHEMA_DIRS:
        if all(os.path.isfile(os.path.join(d, n)) for n in fa3_schema.SCHEMA_FILES):
            return d
    return None


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--schema-dir", help="the FA(3) schema set (default: the one the build embeds)")
    ap.add_argument("--data-dir", default=os.path.join(REPO, "src", "hints", "data"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args(argv)
    schema_dir = args.schema_dir or default_schema_dir()
    if schema_dir is None:
        print("knowledge files: no FA(3) schema set in %s: name one with --schema-dir, or run "
              "`make build`, which downloads it into build/fa3-schema"
              % " or ".join(os.path.normpath(d) for d in SCHEMA_DIRS), file=sys.stderr)
        return 2
    try:
        schema = fa3_schema.Schema(schema_dir)
        kb = build_knowledge_base(schema)
        outputs = {KB_FILE: render(kb), CONTEXTS_FILE: render(build_element_contexts(schema))}
        check_element_types(schema, os.path.join(args.data_dir, ELEMENT_TYPES_FILE), kb)
    except (GenerationError, fa3_schema.SchemaError, OSError) as e:
        print("knowledge files: %s" % e, file=sys.stderr)
        return 2
    stale = []
    for name, text in outputs.items():
        path = os.path.join(args.data_dir, name)
        if args.check:
            try:
                with open(path, encoding="utf-8", newline="") as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if stale:
        print("knowledge files out of date with the schema or texts: %s "
              "(run python3 tools/knowledge/generate.py)" % ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
