#!/usr/bin/env python3
"""Checks runtime/README.md's "Not built yet" section against the code.

Every class whose header introduces it as a stand-in ("// Stand-in for ...")
or a stub ("// Not built yet: ...") must be named in the first column of the
section's table, and that column names no other class: a class built since
(its marker gone) or removed must leave the table with it.

usage: check_not_built.py <source tree>          check the tree
       check_not_built.py --self-test <source tree>  show that a missing or a
                                                 stale row fails the check
"""
import pathlib
import re
import sys

MARKED = re.compile(
    r"^// (?:Stand-in for|Not built yet:)[^\n]*\n(?://[^\n]*\n)*(?:template[^\n]*\n)?(?:class|struct) (?:\w+_EXPORT )?(\w+)",
    re.M)
SECTION = "## Not built yet"


def marked_classes(tree):
    found = {}
    for header in sorted((tree / "runtime").rglob("*.h")):
        for match in MARKED.finditer(header.read_text(encoding="utf-8")):
            found[match.group(1)] = header.relative_to(tree)
    return found


def table_classes(readme):
    start = readme.find(SECTION)
    if start < 0:
        raise ValueError('README has no "Not built yet" section')
    end = readme.find("\n## ", start + len(SECTION))
    section = readme[start:end if end >= 0 else len(readme)]
    names = []
    for line in section.splitlines():
        cells = line.split("|")
        if len(cells) < 3 or set(cells[1].strip()) <= set("-: "):
            continue
        names += re.findall(r"`(\w+)`", cells[1])
    return names


def problems(readme, marked):
    named = table_classes(readme)
    found = []
    for name in sorted(set(marked) - set(named)):
        found.append(f"{name} ({marked[name]}) is a stand-in or stub the README does not name")
    for name in sorted(set(named) - set(marked)):
        found.append(f"{name} is named by the README but no header calls it a stand-in or stub")
    return found


def self_test(tree, readme, marked):
    if problems(readme, marked):
        return ["the tree itself fails the check"]
    failures = []
    if marked:
        name = sorted(marked)[0]
        missing = re.sub(rf"`{name}`", "", readme)
        stale = readme.replace("| `" + name + "`", "| `" + name + "`, `LongGoneClass`", 1)
        if not any(name in p for p in problems(missing, marked)):
            failures.append(f"a README without {name} passed")
    else:
        # Every class is built: a row naming one must fail all the same.
        start = readme.find(SECTION)
        rule = readme.find("|---", start)
        row_end = readme.find("\n", rule) + 1
        stale = readme[:row_end] + "| `LongGoneClass` | `Items/` | nothing |\n" + readme[row_end:]
    if not any("LongGoneClass" in p for p in problems(stale, marked)):
        failures.append("a README naming a class that is gone passed")
    return failures


def main(argv):
    selftest = "--self-test" in argv
    args = [a for a in argv[1:] if a != "--self-test"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    tree = pathlib.Path(args[0])
    readme = (tree / "runtime" / "README.md").read_text(encoding="utf-8")
    marked = marked_classes(tree)
    found = self_test(tree, readme, marked) if selftest else problems(readme, marked)
    for line in found:
        print(line, file=sys.stderr)
    if not found:
        print(f"{len(marked)} stand-ins and stubs, all named")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
