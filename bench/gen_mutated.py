#!/usr/bin/env python3
"""Invoices full of schema errors: copies of the official examples, each changed
in one to six places, for measuring the work valmoro does on files with findings.

Deterministic from --seed. Each change is one a hand or a faulty export makes:
an element deleted, emptied, repeated, renamed or moved before its neighbour, an
unknown element inserted, an attribute that is not allowed, a value made
invalid. Files the changes leave valid are kept too (a moved optional element
may still be in place).

    bench/gen_mutated.py --examples ../shared/fa3-examples --out /tmp/mutated
    valgrind --tool=callgrind --callgrind-out-file=/dev/null \\
        build/release/valmoro validate --no-update-check --format json \\
        --output /tmp/r.json /tmp/mutated      # "Collected" is the instruction count
"""
import argparse
import pathlib
import random
import re

LEAF = re.compile(r"<([A-Za-z_][\w.-]*)>([^<]*)</\1>")
START = re.compile(r"<([A-Za-z_][\w.-]*)>")
BAD_VALUES = ["x!", "-1", "", "2026-13-45", "1.0001", "ABC" * 200, "PLX"]


def leaves(text):
    return list(LEAF.finditer(text))


def containers(text):
    """Start tags of elements with child elements, with the end of the element."""
    out = []
    for m in START.finditer(text):
        name = m.group(1)
        end = text.find("</" + name + ">", m.end())
        if end < 0 or text.find("<" + name + ">", m.end(), end) >= 0:
            continue
        if "<" in text[m.end():end]:
            out.append((m.start(), end + len(name) + 3, name))
    return out


def delete_leaf(text, rng):
    m = rng.choice(leaves(text))
    return text[:m.start()] + text[m.end():]


def empty_container(text, rng):
    start, end, name = rng.choice(containers(text))
    return text[:start] + "<" + name + "></" + name + ">" + text[end:]


def delete_container(text, rng):
    start, end, _ = rng.choice(containers(text))
    return text[:start] + text[end:]


def repeat_leaf(text, rng):
    m = rng.choice(leaves(text))
    return text[:m.end()] + m.group(0) + text[m.end():]


def rename_leaf(text, rng):
    m = rng.choice(leaves(text))
    name = m.group(1)
    typo = name[:-1] if len(name) > 2 else name + "X"
    return text[:m.start()] + "<" + typo + ">" + m.group(2) + "</" + typo + ">" + text[m.end():]


def swap_leaves(text, rng):
    found = leaves(text)
    pairs = [(a, b) for a, b in zip(found, found[1:]) if text[a.end():b.start()].strip() == ""]
    if not pairs:
        return text
    a, b = rng.choice(pairs)
    return text[:a.start()] + b.group(0) + text[a.end():b.start()] + a.group(0) + text[b.end():]


def insert_unknown(text, rng):
    m = rng.choice(leaves(text))
    return text[:m.end()] + "<Nieznany>1</Nieznany>" + text[m.end():]


def bad_attribute(text, rng):
    m = rng.choice(list(START.finditer(text)))
    return text[:m.end() - 1] + ' extra="1"' + text[m.end() - 1:]


def bad_value(text, rng):
    m = rng.choice(leaves(text))
    return text[:m.start(2)] + rng.choice(BAD_VALUES) + text[m.end(2):]


MUTATIONS = [delete_leaf, empty_container, delete_container, repeat_leaf, rename_leaf, swap_leaves,
             insert_unknown, bad_attribute, bad_value]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--examples", required=True, help="folder of the official example invoices")
    parser.add_argument("--out", required=True, help="output folder (created)")
    parser.add_argument("--count", type=int, default=993)
    parser.add_argument("--seed", type=int, default=49)
    parser.add_argument("--max-changes", type=int, default=6)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    sources = sorted(p for p in pathlib.Path(args.examples).glob("*.xml"))
    texts = [p.read_bytes().decode("utf-8") for p in sources]
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for i in range(args.count):
        k = i % len(texts)
        text = texts[k]
        for _ in range(rng.randint(1, args.max_changes)):
            text = rng.choice(MUTATIONS)(text, rng)
        (out / "m{:04d}-{}".format(i, sources[k].name)).write_bytes(text.encode("utf-8"))


if __name__ == "__main__":
    main()
