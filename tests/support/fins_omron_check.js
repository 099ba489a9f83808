// omron-fins as an independent FINS client of the tests: reads or writes DM
// and CIO words on a controller and prints, as its last line, "ok VALUES"
// (words as 4 hex digits, space-separated) or "error TEXT".
//
//   node fins_omron_check.js udp|tcp PORT read ADDRESS COUNT      e.g. D100 2
//   node fins_omron_check.js udp|tcp PORT write ADDRESS WORD...   words in hex
//   node fins_omron_check.js udp|tcp PORT multi ADDRESS...        one multiple-item read
//
// Run with NODE_PATH pointing at the node_modules folder of the build's FINS peer.
'use strict';

const fins = require('omron-fins');

const [protocol, port, verb, ...rest] = process.argv.slice(2);
const client = fins.FinsClient(Number(port), '127.0.0.1', { protocol, timeout: 3000, DA1: 0, SA1: 0x21 });

function finish(line, code) {
  console.log(line);
  try {
    client.disconnect();
  } catch (e) {
    // already gone
  }
  setTimeout(() => process.exit(code), 100).unref();
}

function words(values) {
  return values.map((v) => (Number(v) & 0xffff).toString(16).padStart(4, '0')).join(' ');
}

function done(err, msg) {
  if (err || !msg || msg.error || msg.timeout || (msg.response && msg.response.endCode !== '0000')) {
    const why = err || (msg && msg.response ? msg.response.endCodeDescription : 'no answer');
    finish('error ' + why, 1);
    return;
  }
  finish('ok ' + (msg.response.values ? words(msg.response.values) : ''), 0);
}

setTimeout(() => finish('error time-out', 2), 10000).unref();
client.on('error', (e) => finish('error ' + e, 1));
// It marks itself connected only after telling of the open.
client.on('open', () => setImmediate(() => {
  if (verb === 'read') {
    client.read(rest[0], Number(rest[1]), done);
  } else if (verb === 'write') {
    client.write(rest[0], rest.slice(1).map((w) => parseInt(w, 16)), done);
  } else if (verb === 'multi') {
    client.readMultiple(rest, done);
  } else {
    finish('error verb', 1);
  }
}));
