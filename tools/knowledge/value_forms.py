#!/usr/bin/env python3
"""Writes the value forms of the FA(3) elements: how the XML Schema reads the text of
each element with a simple type, as the business rules must read it too.

  {"P_12": "collapse", "JST": "integer", "P_11": "decimal", "NIP": "preserve", ...}

The form follows the built-in type at the root of the element's type and the
whiteSpace facet along its derivation:

  preserve  xsd:string: the text as written
  replace   xsd:normalizedString, or whiteSpace="replace": tab, line feed and
            carriage return each become a space
  collapse  xsd:token, xsd:date and every other type: replace, then runs of
            spaces become one and the ends are trimmed
  dateTime  xsd:dateTime: collapse (named apart: libxml2 does not collapse it
            when it validates, so the structural check does it first)
  integer   xsd:integer and the types derived from it: collapse, then compared
            as numbers ("01" and "+1" are 1)
  decimal   xsd:decimal: collapse, then compared as numbers

Elements with complex content are not listed. The build runs this script on the
schema set it embeds (the same one the structural check validates against).

Usage:
  python3 tools/knowledge/value_forms.py --schema-dir DIR [--output FILE]
Python 3 standard library only.
"""
import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import fa3_schema  # noqa: E402

XS = fa3_schema.XS

INTEGER_TYPES = {"integer", "nonPositiveInteger", "negativeInteger", "long", "int", "short", "byte",
                 "nonNegativeInteger", "unsignedLong", "unsignedInt", "unsignedShort", "unsignedByte",
                 "positiveInteger"}
WHITESPACE_OF_BUILTIN = {"string": "preserve", "normalizedString": "replace"}


def form_of(facets):
    builtin = facets.base_builtin
    if builtin == "union":
        # The only union of the set (REGON) joins restrictions of xsd:string.
        return "preserve"
    if builtin in INTEGER_TYPES:
        return "integer"
    if builtin == "decimal":
        return "decimal"
    if builtin == "dateTime":
        return "dateTime"
    whitespace = facets.scalars.get("whiteSpace") or WHITESPACE_OF_BUILTIN.get(builtin, "collapse")
    return whitespace


def element_names(schema):
    names = set()
    for doc in schema.docs:
        for el in doc.root.iter(XS + "element"):
            if el.get("name"):
                names.add(el.get("name"))
    return sorted(names)


def build(schema):
    out = {}
    for name in element_names(schema):
        forms = set()
        for doc, el in schema.element_declarations(name):
            try:
                _, facets, _ = schema.element_facets(doc, el)
            except fa3_schema.SchemaError:
                facets = None  # a complex type
            forms.add(form_of(facets) if facets is not None else None)
        if len(forms) > 1:
            # The rules find elements by local name: one name must read one way.
            raise fa3_schema.SchemaError("element %s is declared with types read in different ways: %s"
                                         % (name, sorted(str(f) for f in forms)))
        form = forms.pop()
        if form is not None:
            out[name] = form
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--schema-dir", required=True, help="the FA(3) schema set")
    ap.add_argument("--output", help="file to write (default: standard output)")
    args = ap.parse_args(argv)
    try:
        forms = build(fa3_schema.Schema(args.schema_dir))
    except (fa3_schema.SchemaError, OSError) as e:
        print("value forms: %s" % e, file=sys.stderr)
        return 2
    text = json.dumps(forms, indent=1, sort_keys=True) + "\n"
    if args.output:
        os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
