// The reference clients of bench_s7_read: nodes7 and node-snap7's own S7
// client, each connected to the benchmark's snap7 server, reading 100 words of
// DB 1 from byte 0 in a loop, one request after the answer to the last one.
// Run with NODE_PATH pointing at the node_modules folder of the build's S7 peers.
//
//   node s7_read_loop.js PORT SLOT
//
// Prints "ready" once both clients are connected. Commands, each answered by
// one line:
//   nodes7 SECONDS | snap7 SECONDS
//       -> "done REQUESTS SECONDS CPU_MICROSECONDS FAILURES FIRST_WORD_HEX"
//          (CPU: user and system time of this process during the loop)
//   quit
'use strict';

const readline = require('readline');
const NodeS7 = require('nodes7');
const snap7 = require('node-snap7');

const [port, slot] = process.argv.slice(2).map(Number);
const Item = 'DB1,INT0.100';
const Bytes = 200;

const nodes7 = new NodeS7({ silent: true });
const client = new snap7.S7Client();

// Runs one read (callback(ok, firstWord)) until the time is up, then reports.
function loop(seconds, read) {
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
    read((ok, word) => {
      if (ok) {
        ++done;
        first = word;
      } else {
        ++failed;
      }
      next();
    });
  };
  next();
}

function readNodes7(callback) {
  nodes7.readAllItems((bad, values) => {
    const words = values && values[Item];
    callback(!bad && Array.isArray(words) && words.length === 100, words ? words[0] : 0);
  });
}

function readSnap7(callback) {
  client.DBRead(1, 0, Bytes, (error, data) => {
    callback(!error && data && data.length === Bytes, data ? data.readUInt16BE(0) : 0);
  });
}

function serve() {
  console.log('ready');
  const input = readline.createInterface({ input: process.stdin });
  input.on('line', (line) => {
    const [verb, seconds] = line.trim().split(/\s+/);
    if (verb === 'quit') {
      process.exit(0);
    } else if (verb === 'nodes7') {
      loop(Number(seconds), readNodes7);
    } else if (verb === 'snap7') {
      loop(Number(seconds), readSnap7);
    } else {
      console.log('error command');
    }
  });
  input.on('close', () => process.exit(0));
}

client.SetParam(client.RemotePort, port);
client.ConnectTo('127.0.0.1', 0, slot, (error) => {
  if (error) {
    console.log('error node-snap7 connect ' + client.ErrorText(error));
    process.exit(1);
  }
  nodes7.initiateConnection({ port, host: '127.0.0.1', rack: 0, slot, timeout: 3000 }, (bad) => {
    if (bad) {
      console.log('error nodes7 connect ' + bad);
      process.exit(1);
    }
    nodes7.addItems(Item);
    serve();
  });
});
