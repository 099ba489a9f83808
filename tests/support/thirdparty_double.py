#!/usr/bin/python3
"""The test double of the other makers' controllers, one protocol family a
module in thirdparty/ (each declares the MODELS it serves):

    thirdparty_double.py MODEL TTY [KEY=VALUE...]          on a pseudo-terminal ("ready")
    thirdparty_double.py MODEL --tcp PORT [KEY=VALUE...]   TCP on 127.0.0.1 ("ready PORT")
    thirdparty_double.py MODEL --udp PORT [KEY=VALUE...]   UDP on 127.0.0.1 ("ready PORT")
    thirdparty_double.py --models                          the models known, one a line

PORT 0 takes a free one. Options: station=N (1) and what the family names.
Control lines on standard input, one answer line each:
    get AREA ADDR [N]        N words (decimal) of the area as the wire names it
    set AREA ADDR V...       words from ADDR
    getbit AREA N / setbit AREA N V   bit N (bit N % 16 of word N // 16)
    requests                 "ok HEX HEX ..." the requests seen since the last time
    fault NAME [N]           the next N answers carry the fault: silence, short,
                             split, stray, badsum, foreign and flood (UDP), and
                             the family's own (error, nak, eot, count, ...)
    mute / unmute            no answer at all until unmuted
    clear                    faults and requests forgotten
"""
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

from thirdparty import common  # noqa: E402


def families():
    """model name -> module, from every module of thirdparty/."""
    found = {}
    folder = os.path.join(HERE, 'thirdparty')
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.py') or name in ('common.py', '__init__.py'):
            continue
        module = importlib.import_module('thirdparty.' + name[:-3])
        for model in getattr(module, 'MODELS', ()):
            found[model] = module
    return found


def main(argv):
    known = families()
    if len(argv) < 2 or argv[1] == '--models':
        print('\n'.join(sorted(known)))
        return 0 if len(argv) >= 2 else 2
    model = argv[1]
    if model not in known:
        print('error unknown model %s (known: %s)' % (model, ' '.join(sorted(known))), flush=True)
        return 2
    rest = argv[2:]
    if rest and rest[0] in ('--tcp', '--udp'):
        transport, where, options = rest[0], int(rest[1]), rest[2:]
    else:
        transport, where, options = 'serial', rest[0], rest[1:]
    double = known[model].make(model, dict(o.split('=', 1) for o in options))
    if transport == '--tcp':
        common.serve_tcp(double, where)
    elif transport == '--udp':
        common.serve_udp(double, where)
    else:
        common.serve_serial(double, where)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
