#!/usr/bin/env python3
"""Fails when two classes of one name are linked into one program.

    check_class_names.py <build folder>

Two classes that share a name (and namespace) break the one-definition
rule once they meet in a program: the linker keeps one copy of each inline
member, constructor or table, and the other class's objects then run code
that was compiled for a class of another shape. Nothing warns at link time.

Reads the link steps of the Ninja build (build.ninja), and for every program
that is built takes each input of its link: its own objects (as one unit),
each static library and each shared library of the tree. A class counts as
defined by a unit when the unit defines a non-inline symbol of it (a member
function or a static datum: nm types T, D, B, R); a class is any scope that
has a constructor, a destructor, a virtual table or type information in some
unit. A class defined by two units of one program is reported.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

LINK = re.compile(r'^build ([^:|]+): CXX_EXECUTABLE_LINKER__\S+ ([^|]*?)(?: \| ([^|]*?))?(?: \|\| .*)?$')
# A shared library's own link: the static libraries linked into it.
SHARED_LINK = re.compile(r'^build ([^:|]+\.so[^:|]*): CXX_SHARED_LIBRARY_LINKER__\S+ ([^|]*?)(?: \| ([^|]*?))?(?: \|\| .*)?$')
STRONG = set('TDBR')
MARKS = (('vtable for ', ''), ('typeinfo for ', ''), ('typeinfo name for ', ''))


def scope_of(name):
    """The scope of a demangled function or datum ('A::B::f(int)' -> 'A::B'), or None."""
    depth = 0
    end = len(name)
    for i, c in enumerate(name):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif c == '(' and depth == 0:
            end = i
            break
    head = name[:end]
    operator = head.find('::operator')
    if operator >= 0:
        head = head[:operator + 2] + 'operator'
    if '<' in head or ' ' in head or '::' not in head:
        return None
    return head.rsplit('::', 1)[0]


def read_unit(paths, shared):
    """(classes named by constructors, tables or type information; scopes with strong symbols)."""
    named = set()
    strong = set()
    command = ['nm', '-C', '--defined-only'] + (['-D'] if shared else []) + paths
    output = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            errors='replace').stdout
    for line in output.splitlines():
        parts = line.split(' ', 2)
        if len(parts) != 3 or len(parts[1]) != 1:
            continue
        kind, name = parts[1], parts[2]
        for mark, _ in MARKS:
            if name.startswith(mark):
                named.add(name[len(mark):])
                break
        else:
            scope = scope_of(name)
            if scope is None:
                continue
            last = scope.rsplit('::', 1)[-1]
            member = name[len(scope) + 2:]
            if member.startswith(last + '(') or member.startswith('~' + last + '('):
                named.add(scope)
            if kind in STRONG:
                strong.add(scope)
    return named, strong


def programs():
    """{program: [unit, ...]} of the build in the current folder; a unit is (label, [paths], shared)."""
    found = {}
    with open('build.ninja', encoding='utf-8', errors='replace') as ninja:
        for line in ninja:
            match = LINK.match(line.rstrip('\n'))
            if not match:
                continue
            program = match.group(1).replace('$ ', ' ')
            objects = [o for o in match.group(2).split() if o.endswith('.o')]
            libraries = [l for l in (match.group(3) or '').split()
                         if not os.path.isabs(l) and (l.endswith('.a') or '.so' in os.path.basename(l))]
            # A static library named twice on one line (for an order of
            # resolution) is one library, not two copies.
            libraries = list(dict.fromkeys(libraries))
            units = [(program, objects, False)] if objects else []
            units += [(l, [l], not l.endswith('.a')) for l in libraries]
            found[program] = units
    return found


def self_test():
    """True when a made program with two classes Foo in two libraries is reported, and one without is not."""
    sources = {
        'a.cpp': 'struct Foo { Foo(); int x; void a(); }; Foo::Foo() : x(1) {} void Foo::a() {}\n',
        'b.cpp': 'struct Foo { Foo(); double y; void b(); }; Foo::Foo() : y(2) {} void Foo::b() {}\n',
        'c.cpp': 'struct Bar { Bar(); }; Bar::Bar() {}\n',
        'm.cpp': 'int main() { return 0; }\n',
    }
    with tempfile.TemporaryDirectory() as folder:
        for name, text in sources.items():
            with open(os.path.join(folder, name), 'w') as source:
                source.write(text)
            subprocess.run(['c++', '-c', name, '-o', name[0] + '.o'], cwd=folder, check=True)
            if name != 'm.cpp':
                subprocess.run(['ar', 'rcs', 'lib%s.a' % name[0], name[0] + '.o'], cwd=folder, check=True)
        with open(os.path.join(folder, 'build.ninja'), 'w') as ninja:
            ninja.write('build bad: CXX_EXECUTABLE_LINKER__bad_Debug m.o | liba.a libb.a || liba.a\n'
                        'build good: CXX_EXECUTABLE_LINKER__good_Debug m.o | liba.a libc.a\n')
        for program in ('bad', 'good'):
            open(os.path.join(folder, program), 'w').close()
        here = os.getcwd()
        os.chdir(folder)
        try:
            problems = check()[1]
        finally:
            os.chdir(here)
    return problems == ['bad: class Foo defined in liba.a, libb.a']


def embedded():
    """{shared library: {static libraries linked into it}} of the build in the current folder."""
    found = {}
    with open('build.ninja', encoding='utf-8', errors='replace') as ninja:
        for line in ninja:
            match = SHARED_LINK.match(line.rstrip('\n'))
            if match:
                found[match.group(1).replace('$ ', ' ')] = {
                    l for l in (match.group(3) or '').split() if l.endswith('.a')}
    return found


def distinct(owners, inside):
    """The owners that hold a copy of their own: a static library linked into a
    shared library that also owns the class holds the same class, not another."""
    return [o for o in owners if not any(o in inside.get(other, ()) for other in owners if other != o)]


def check():
    """(programs checked, problems) of the build in the current folder."""
    inside = embedded()
    cache = {}
    problems = []
    checked = 0
    for program, units in sorted(programs().items()):
        if not os.path.exists(program):
            continue
        checked += 1
        classes = set()
        owners = collections.defaultdict(list)
        for label, paths, shared in units:
            if not all(os.path.exists(p) for p in paths):
                continue
            key = (label, shared)
            if key not in cache:
                cache[key] = read_unit(paths, shared)
            named, strong = cache[key]
            classes |= named
            for scope in strong:
                owners[scope].append(label)
        for scope in sorted(owners):
            if scope in classes and len(distinct(owners[scope], inside)) > 1:
                problems.append('%s: class %s defined in %s' % (program, scope, ', '.join(owners[scope])))
    return checked, problems


def main():
    if not self_test():
        print('self-test: two classes Foo in one made program were not told apart from one')
        return 2
    os.chdir(sys.argv[1])
    checked, problems = check()
    print('%d programs checked' % checked)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
