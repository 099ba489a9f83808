#!/usr/bin/env python3
"""Says how many tests skipped in the last CTest run, and why.

    skipped-tests.py <build folder>

Reads CTest's log of that run (Testing/Temporary/LastTest.log), where Qt
Test wrote a "SKIP   : <class>::<function>(<row>) <reason>" line for every
test function or data row it skipped, and CTest "Test Skipped" or "Not Run"
for a whole test program. Under CI a missing peer fails instead of skipping
(tests/support/RequirePeer.h), so what is counted here is a case that this
machine or this user cannot run (root, a kernel without a file system, ...).
"""
import collections
import os
import re
import sys

HEADER = re.compile(r'^\d+/\d+ Test: (\S+)$')
SKIP = re.compile(r'^SKIP\s+:\s+(\S+?::[A-Za-z_]\w*)(.*)$')
WHOLE = re.compile(r'^Test (Skipped|Not Run)')


def split_row(rest):
    """'(row) reason' or ' reason' into the row and the reason."""
    if rest.startswith('('):
        end = rest.find(') ')
        if end < 0:
            return rest, ''
        return rest[:end + 1], rest[end + 2:].strip()
    return '', rest.strip()


def main():
    log = os.path.join(sys.argv[1], 'Testing', 'Temporary', 'LastTest.log')
    reasons = collections.OrderedDict()
    test = '?'
    try:
        with open(log, encoding='utf-8', errors='replace') as lines:
            for line in lines:
                line = line.rstrip('\n')
                header = HEADER.match(line)
                if header:
                    test = header.group(1)
                    continue
                skip = SKIP.match(line)
                if skip:
                    row, reason = split_row(skip.group(2))
                    reasons.setdefault(reason or '(no reason given)', []).append(
                        '%s: %s%s' % (test, skip.group(1), row))
                elif WHOLE.match(line):
                    reasons.setdefault('the whole test was not run (see CTest\'s output)', []).append(test)
    except OSError as error:
        print('skipped: unknown (%s)' % error)
        return
    count = sum(len(cases) for cases in reasons.values())
    print('skipped: %d' % count)
    for reason, cases in reasons.items():
        print('  %d: %s' % (len(cases), reason))
        for case in cases:
            print('      %s' % case)


if __name__ == '__main__':
    main()
