"""Reads the FA(3) schema set (the four published XSD files) and answers what the
knowledge files need from it: the effective facets of every named simple type,
and of the element declarations that carry their own anonymous restriction.

Facets are merged along the derivation chain the way a validator applies them:
a facet restated by the derived type replaces the base's value, an enumeration
inherited from the base is narrowed by the derived type's patterns, and patterns
of one step are alternatives (kept as a list when there are several).
"""
import re
import xml.etree.ElementTree as ET

XS = "{http://www.w3.org/2001/XMLSchema}"
XSD_NS = "http://www.w3.org/2001/XMLSchema"
FA_NS = "http://crd.gov.pl/wzor/2025/06/25/13775/"

# Main schema first: where a type name exists in both namespaces (TZnakowy, TData,
# TProcentowy, ...), the FA(3) definition is the one the invoice elements use.
SCHEMA_FILES = [
    "schemat.xsd",
    "StrukturyDanych_v10-0E.xsd",
    "ElementarneTypyDanych_v10-0E.xsd",
    "KodyKrajow_v10-0E.xsd",
]

SCALAR_FACETS = ["length", "minLength", "maxLength", "totalDigits", "fractionDigits",
                 "minInclusive", "maxInclusive", "minExclusive", "maxExclusive", "whiteSpace"]


class SchemaError(Exception):
    pass


def _prefixes(text):
    """Prefix -> namespace of the declarations on the root element."""
    return dict(re.findall(r'xmlns:([A-Za-z0-9_]+)="([^"]*)"', text[:4000]))


class SchemaDoc:
    def __init__(self, path, name):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.name = name
        self.root = ET.fromstring(text.encode("utf-8"))
        self.target = self.root.get("targetNamespace", "")
        self.prefixes = _prefixes(text)

    def qname(self, value):
        prefix, _, local = value.rpartition(":")
        if not prefix:
            return (self.target, local)
        if prefix not in self.prefixes:
            raise SchemaError("%s: unknown prefix in %r" % (self.name, value))
        return (self.prefixes[prefix], local)


class Facets:
    """Effective facets of one simple type."""

    def __init__(self):
        self.scalars = {}        # facet name -> text as in the schema
        self.patterns = []       # alternatives of the most derived step that has any
        self.enumeration = None  # list of values, or None
        self.union_members = None
        self.base_builtin = ""   # the built-in XSD type at the root of the chain

    def copy(self):
        c = Facets()
        c.scalars = dict(self.scalars)
        c.patterns = list(self.patterns)
        c.enumeration = None if self.enumeration is None else list(self.enumeration)
        c.union_members = None if self.union_members is None else list(self.union_members)
        c.base_builtin = self.base_builtin
        return c


def _full_match(pattern, value):
    # XSD patterns are implicitly anchored; the ones of FA(3) use only syntax that
    # Python's re reads the same way.
    return re.fullmatch(pattern, value) is not None


class Schema:
    def __init__(self, schema_dir):
        self.docs = [SchemaDoc("%s/%s" % (schema_dir, n), n) for n in SCHEMA_FILES]
        self.types = {}  # (namespace, name) -> (doc, simpleType element)
        for doc in self.docs:
            for st in doc.root.findall(XS + "simpleType"):
                self.types[(doc.target, st.get("name"))] = (doc, st)
        self._cache = {}

    # ---- simple types ----

    def type_names(self):
        """Named simple types, each name once (the FA(3) namespace winning)."""
        seen = {}
        for (ns, name) in self.types:
            if name not in seen or ns == FA_NS:
                seen[name] = ns
        return seen

    def facets_of(self, ns, name):
        key = (ns, name)
        if key not in self._cache:
            if key not in self.types:
                raise SchemaError("unknown type {%s}%s" % key)
            doc, st = self.types[key]
            self._cache[key] = self._simple_type(doc, st)
        return self._cache[key]

    def _simple_type(self, doc, st):
        restriction = st.find(XS + "restriction")
        union = st.find(XS + "union")
        if union is not None:
            f = Facets()
            members = []
            for inner in union.findall(XS + "simpleType"):
                fi = self._simple_type(doc, inner)
                if len(fi.patterns) != 1:
                    raise SchemaError("union member without a single pattern")
                members.append(fi.patterns[0])
            for m in (union.get("memberTypes") or "").split():
                members.append(doc.qname(m)[1])
            f.union_members = members
            f.base_builtin = "union"
            return f
        if restriction is None:
            raise SchemaError("simple type without restriction or union")
        return self._restriction(doc, restriction)

    def _restriction(self, doc, restriction):
        base_ns, base_name = doc.qname(restriction.get("base"))
        if base_ns == XSD_NS:
            f = Facets()
            f.base_builtin = base_name
        else:
            f = self.facets_of(base_ns, base_name).copy()
        own_patterns = []
        own_enum = []
        for child in restriction:
            tag = child.tag.replace(XS, "")
            if tag == "annotation":
                continue
            value = child.get("value")
            if tag == "pattern":
                own_patterns.append(value)
            elif tag == "enumeration":
                own_enum.append(value)
            elif tag in SCALAR_FACETS:
                f.scalars[tag] = value
            else:
                raise SchemaError("unsupported facet %s" % tag)
        if own_patterns:
            if f.patterns:
                # Patterns of two derivation steps would both apply; no FA(3) type
                # does this, and one list could not express it.
                raise SchemaError("patterns on two derivation steps")
            f.patterns = own_patterns
            if f.enumeration is not None:
                f.enumeration = [v for v in f.enumeration
                                 if any(_full_match(p, v) for p in own_patterns)]
        if own_enum:
            f.enumeration = own_enum
        return f

    # ---- element declarations ----

    def element_declarations(self, name):
        """Every declaration of an element with this name, main schema first."""
        out = []
        for doc in self.docs:
            for el in doc.root.iter(XS + "element"):
                if el.get("name") == name:
                    out.append((doc, el))
        return out

    def element_facets(self, doc, el):
        """(type local name, facets, fixed attribute values) of one declaration."""
        fixed = {}
        if el.get("type"):
            ns, name = doc.qname(el.get("type"))
            return name, self.facets_of(ns, name), fixed
        st = el.find(XS + "simpleType")
        if st is not None:
            r = st.find(XS + "restriction")
            base = doc.qname(r.get("base"))[1] if r is not None else ""
            return base, self._simple_type(doc, st), fixed
        ext = el.find(XS + "complexType/" + XS + "simpleContent/" + XS + "extension")
        if ext is not None:
            ns, name = doc.qname(ext.get("base"))
            for attr in ext.findall(XS + "attribute"):
                if attr.get("fixed") is not None:
                    fixed[attr.get("name")] = attr.get("fixed")
            return name, self.facets_of(ns, name), fixed
        return "", None, fixed

    def documentation(self, el):
        doc = el.find(XS + "annotation/" + XS + "documentation")
        return " ".join((doc.text or "").split()) if doc is not None else ""
