// The reference client of bench_eip_read: st-ethernet-ip, connected, reading the
// benchmark's tags as one TagGroup in a loop, one read after the answer to the last.
// It dials port 44818: the socket's connect is pointed at PORT. NODE_PATH: the build's
// EtherNet/IP peers.
//
//   node eip_read_loop.js PORT NAME...
//
// Prints "ready" once connected. Commands, each answered by one line:
//   read SECONDS  -> "done READS SECONDS CPU_MICROSECONDS FAILURES FIRST_VALUE"
//   quit
'use strict';

const net = require('net');
const readline = require('readline');

const [portText, ...names] = process.argv.slice(2);
const port = Number(portText);
const connect = net.Socket.prototype.connect;
net.Socket.prototype.connect = function (...args) {
  if (args[0] && typeof args[0] === 'object' && Number(args[0].port) === 44818)
    args[0] = Object.assign({}, args[0], { port });
  else if (Number(args[0]) === 44818)
    args[0] = port;
  return connect.apply(this, args);
};

const { Controller, TagGroup } = require('st-ethernet-ip');
const PLC = new Controller(true);
const group = new TagGroup();
const tags = [];

async function loop(seconds) {
  const limit = BigInt(Math.round(seconds * 1e9));
  const start = process.hrtime.bigint();
  const cpu = process.cpuUsage();
  let done = 0;
  let failed = 0;
  for (;;) {
    const elapsed = process.hrtime.bigint() - start;
    if (elapsed >= limit) {
      const used = process.cpuUsage(cpu);
      console.log(['done', done, (Number(elapsed) / 1e9).toFixed(6), used.user + used.system, failed,
        String(tags[0].value)].join(' '));
      return;
    }
    try {
      await PLC.readTagGroup(group);
      ++done;
    } catch (e) {
      ++failed;
    }
  }
}

PLC.connect('127.0.0.1', 0).then(() => {
  for (const name of names) {
    const tag = PLC.newTag(name, null, false);
    tags.push(tag);
    group.add(tag);
  }
  console.log('ready');
  const input = readline.createInterface({ input: process.stdin });
  input.on('line', (line) => {
    const [verb, seconds] = line.trim().split(/\s+/);
    if (verb === 'quit')
      process.exit(0);
    else if (verb === 'read')
      loop(Number(seconds));
    else
      console.log('error command');
  });
  input.on('close', () => process.exit(0));
}).catch((e) => {
  console.log(`error connect ${e && e.message ? e.message : JSON.stringify(e)}`);
  process.exit(1);
});
