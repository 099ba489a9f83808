// The reference client of bench_mc_read: mcprotocol (3E frames, binary
// codes) connected to the benchmark's MC double, reading 64 words of D from
// D0 in a loop, one request after the answer to the last one.
// Run with NODE_PATH pointing at the node_modules folder of the build's MC peer.
//
//   node --no-deprecation mc_read_loop.js PORT
//
// Prints "ready" once connected. Commands, each answered by one line:
//   mc SECONDS -> "done REQUESTS SECONDS CPU_MICROSECONDS FAILURES FIRST_WORD_HEX"
//                 (CPU: user and system time of this process during the loop)
//   quit
'use strict';

const readline = require('readline');
const MC = require('mcprotocol');

const [port] = process.argv.slice(2).map(Number);
const Item = 'D0,64';
const conn = new MC();

// mcprotocol logs as it goes; only this script's lines go to the bench.
const say = console.log.bind(console);
console.log = () => {};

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
      say(['done', done, (Number(elapsed) / 1e9).toFixed(6), used.user + used.system, failed,
        (first & 0xFFFF).toString(16).padStart(4, '0')].join(' '));
      return;
    }
    conn.readAllItems((bad, values) => {
      const words = values && values[Item];
      if (!bad && Array.isArray(words) && words.length === 64) {
        ++done;
        first = words[0];
      } else {
        ++failed;
      }
      next();
    });
  };
  next();
}

conn.initiateConnection({ port: port, host: '127.0.0.1', ascii: false, frame: '3E' }, (err) => {
  if (typeof err !== 'undefined' && err) {
    say('error connect ' + err);
    process.exit(1);
  }
  conn.setTranslationCB((tag) => tag);
  conn.addItems([Item]);
  say('ready');
  const rl = readline.createInterface({ input: process.stdin });
  rl.on('line', (line) => {
    const [verb, seconds] = line.trim().split(/\s+/);
    if (verb === 'mc') {
      loop(Number(seconds));
    } else if (verb === 'quit') {
      process.exit(0);
    } else {
      say('error verb');
    }
  });
});
