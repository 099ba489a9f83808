"""Yokogawa FA-M3 personal-computer link commands WRD, WWR and BWR: serial
(STX, station, CPU, "1", command, ETX; a zero byte before ETX is taken) or
TCP ("0", CPU, command, CR LF). Memory areas are the device letters; bit
devices (Y X I M L) as bits, a word read of them packs 16 bits from the
address. Options: cpu=N. Faults: error ("ER" answers)."""
from thirdparty.common import Double, between, until

MODELS = ('fam3', 'fam3-tcp')

STX, ETX = 0x02, 0x03
BITS = 'YXIML'


class Fam3(Double):
    def __init__(self, model, options):
        super().__init__(model, options)
        self.tcp = model.endswith('tcp')
        self.cpu = int(options.get('cpu', '1'))

    def split(self, buffer):
        return until(buffer, b'\r\n') if self.tcp else between(buffer, STX, ETX)

    def wrap(self, body):
        if self.tcp:
            return b'1%d' % self.cpu + body + b'\r\n'
        return bytes([STX]) + b'%02d%02d' % (self.station, self.cpu) + body + bytes([ETX])

    def answer(self, request):
        if self.tcp:
            if request[:1] != b'0' or int(request[1:2]) != self.cpu:
                return None
            body = request[2:-2]
        else:
            body = request[1:-1].rstrip(b'\0')
            if int(body[0:2]) != self.station or int(body[2:4]) != self.cpu:
                return None
            body = body[5:]
        if self.take('error'):
            return self.wrap(b'ER01')
        command, letter = body[:3], body[3:4].decode()
        fields = body[4:].split(b',')
        address, count = int(fields[0]), int(fields[1])
        if command == b'WRD':
            if letter in BITS:
                words = [sum(self.memory.bit(letter, address + 16 * w + i) << i for i in range(16))
                         for w in range(count)]
            else:
                words = self.memory.words(letter, address, count)
            return self.wrap(b'OK' + b''.join(b'%04X' % w for w in words))
        if command == b'WWR':
            data = fields[2]
            self.memory.put_words(letter, address, [int(data[4 * i:4 * i + 4], 16) for i in range(count)])
            return self.wrap(b'OK')
        if command == b'BWR':
            for k, c in enumerate(fields[2][:count]):
                self.memory.put_bit(letter, address + k, c == ord('1'))
            return self.wrap(b'OK')
        return self.wrap(b'ER02')


def make(model, options):
    return Fam3(model, options)
