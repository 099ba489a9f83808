"""A Wi-Fi supplicant double for the Wi-Fi tests: answers the supplicant's
control requests on the datagram socket given as its argument (the board's
"/var/run/wpa_supplicant/wlan0" below a test's PANEL_ROOT), so that our
client and wpa_cli can both be pointed at it. Prints "ready" once bound.

Commands on standard input (one answer line each):
  networks JSON     the scan results: a list of [bssid, freq, dBm, flags, ssid-text]
  state NAME        the wpa_state STATUS reports (COMPLETED, SCANNING, ...)
  silent N          the next N requests get no answer
  log               the requests seen so far, as a JSON list
"""
import json
import os
import select
import socket
import sys


class WpaDouble:
    def __init__(self, path):
        self.networks = []
        self.state = 'DISCONNECTED'
        self.silent = 0
        self.requests = []
        self.added = {}
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        if os.path.exists(path):
            os.unlink(path)
        self.sock.bind(path)

    def reply(self, request):
        words = request.split(' ', 3)
        name = words[0]
        if name == 'PING':
            return 'PONG\n'
        if name in ('SCAN', 'SAVE_CONFIG', 'REMOVE_NETWORK', 'ATTACH', 'DETACH'):
            return 'OK\n'
        if name == 'SCAN_RESULTS':
            lines = ['bssid / frequency / signal level / flags / ssid']
            lines += ['%s\t%d\t%d\t%s\t%s' % tuple(n) for n in self.networks]
            return '\n'.join(lines) + '\n'
        if name == 'STATUS':
            text = 'wpa_state=%s\n' % self.state
            if self.state == 'COMPLETED':
                text = 'bssid=02:00:00:00:00:01\nssid=%s\n' % self.added.get('ssid', 'lab') + text
                text += 'key_mgmt=WPA2-PSK\nip_address=192.0.2.77\n'
            return text
        if name == 'ADD_NETWORK':
            return '0\n'
        if name == 'SET_NETWORK' and len(words) == 4:
            self.added[words[2]] = words[3]
            return 'OK\n'
        if name == 'SELECT_NETWORK':
            self.state = 'COMPLETED'
            return 'OK\n'
        return 'UNKNOWN COMMAND\n'

    def datagram(self):
        data, peer = self.sock.recvfrom(4096)
        request = data.decode('utf-8', 'replace')
        self.requests.append(request)
        if self.silent > 0:
            self.silent -= 1
            return
        if peer:
            self.sock.sendto(self.reply(request).encode(), peer)

    def command(self, line):
        word, _, rest = line.strip().partition(' ')
        if word == 'networks':
            self.networks = json.loads(rest)
        elif word == 'state':
            self.state = rest
        elif word == 'silent':
            self.silent = int(rest)
        elif word == 'log':
            return json.dumps(self.requests)
        else:
            return 'error'
        return 'ok'


def main():
    double = WpaDouble(sys.argv[1])
    print('ready', flush=True)
    while True:
        readable, _, _ = select.select([sys.stdin, double.sock], [], [])
        if double.sock in readable:
            double.datagram()
        if sys.stdin in readable:
            line = sys.stdin.readline()
            if not line:
                return
            try:
                print(double.command(line), flush=True)
            except (ValueError, TypeError):
                print('error', flush=True)


if __name__ == '__main__':
    main()
