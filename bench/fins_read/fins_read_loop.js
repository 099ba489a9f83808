// The reference client of bench_fins_read: omron-fins connected to the
// benchmark's Omron double over UDP or TCP, reading 100 words of DM from D0
// in a loop, one request after the answer to the last one.
// Run with NODE_PATH pointing at the node_modules folder of the build's FINS peer.
//
//   node --no-deprecation fins_read_loop.js udp|tcp PORT
//
// Prints "ready" once connected. Commands, each answered by one line:
//   fins SECONDS -> "done REQUESTS SECONDS CPU_MICROSECONDS FAILURES FIRST_WORD_HEX"
//                   (CPU: user and system time of this process during the loop)
//   quit
'use strict';

const readline = require('readline');
const fins = require('omron-fins');

const [protocol, port] = process.argv.slice(2);
const Words = 100;
const client = fins.FinsClient(Number(port), '127.0.0.1', { protocol, timeout: 3000, DA1: 0, SA1: 0x21 });

function loop(seconds) {
  const limit = BigInt(Math.round(seconds * 1e9));
  const start = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  let done = 0;
  let failed = 0;
  let first = 0;
  const next = () => {
    const elapsed = process.hrtime.bigint() - start;
    if (elapsed >= limit) {
      const used = process.cpuUsage(cpu);
      console.log(['done', done, (Number(elapsed) / 1e9).toFixed(6), used.user + used.system, failed,
        (first & 0xFFFF).toString(16).padStart(4, '0')].join(' '));
      return;
    }
    client.read('D0', Words, (err, msg) => {
      const values = !err && msg && msg.response && msg.response.values;
      if (Array.isArray(values) && values.length === Words) {
        ++done;
        first = values[0];
      } else {
        ++failed;
      }
      next();
    });
  };
  next();
}

client.on('error', (e) => console.log('error ' + e));
// It marks itself connected only after telling of the open.
client.on('open', () => setImmediate(() => {
  console.log('ready');
  const rl = readline.createInterface({ input: process.stdin });
  rl.on('line', (line) => {
    const [verb, seconds] = line.trim().split(/\s+/);
    if (verb === 'fins') {
      loop(Number(seconds));
    } else if (verb === 'quit') {
      process.exit(0);
    } else {
      console.log('error verb');
    }
  });
}));
