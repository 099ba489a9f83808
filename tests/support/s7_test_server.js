// The snap7 server (npm node-snap7) as the S7 peer of the tests: inputs,
// outputs, flags and data blocks in memory on 127.0.0.1, driven by lines on
// standard input. Run with NODE_PATH pointing at the node_modules folder of
// the build's S7 peers.
//
//   node s7_test_server.js [--db N:SIZE]...      (default: DB 1 and DB 2, 1024 bytes each)
//
// Prints "ready PORT" once it listens on a free port. Commands, each
// answered by one line ("ok ..." or "error ..."):
//   get AREA START COUNT        AREA: PE, PA, MK or DBn; answers "ok HEX"
//   set AREA START HEX
//   lock AREA | unlock AREA     a locked area makes requests hang
//   mute | unmute               stop listening (dropping clients) / listen again
//   quit
'use strict';

const net = require('net');
const readline = require('readline');
const snap7 = require('node-snap7');

const server = new snap7.S7Server();
const areaSize = 1024;
const dbs = new Map();
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--db' && i + 1 < process.argv.length) {
    const [n, size] = process.argv[++i].split(':').map(Number);
    dbs.set(n, size || areaSize);
  }
}
if (dbs.size === 0) {
  dbs.set(1, areaSize);
  dbs.set(2, areaSize);
}

function parseArea(name) {
  const upper = String(name || '').toUpperCase();
  if (upper === 'PE') return { code: server.srvAreaPE };
  if (upper === 'PA') return { code: server.srvAreaPA };
  if (upper === 'MK') return { code: server.srvAreaMK };
  const db = /^DB(\d+)$/.exec(upper);
  if (db && dbs.has(Number(db[1]))) return { code: server.srvAreaDB, index: Number(db[1]) };
  return null;
}

function getArea(area) {
  return area.index === undefined ? server.GetArea(area.code) : server.GetArea(area.code, area.index);
}

function setArea(area, buffer) {
  return area.index === undefined ? server.SetArea(area.code, buffer) : server.SetArea(area.code, area.index, buffer);
}

function command(line) {
  const words = line.trim().split(/\s+/);
  const verb = (words[0] || '').toLowerCase();
  if (verb === 'quit') {
    process.exit(0);
  }
  if (verb === 'mute') {
    server.Stop();
    return 'ok';
  }
  if (verb === 'unmute') {
    return server.StartTo('127.0.0.1') === false ? 'error start' : 'ok';
  }
  const area = parseArea(words[1]);
  if (!area) return 'error area';
  if (verb === 'lock' || verb === 'unlock') {
    if (area.index === undefined) {
      if (verb === 'lock') server.LockArea(area.code); else server.UnlockArea(area.code);
    } else if (verb === 'lock') {
      server.LockArea(area.code, area.index);
    } else {
      server.UnlockArea(area.code, area.index);
    }
    return 'ok';
  }
  const start = Number(words[2]);
  const memory = getArea(area);
  if (!Number.isInteger(start) || start < 0 || start > memory.length) return 'error start';
  if (verb === 'get') {
    const count = Number(words[3]);
    if (!Number.isInteger(count) || count < 0 || start + count > memory.length) return 'error count';
    return 'ok ' + memory.subarray(start, start + count).toString('hex');
  }
  if (verb === 'set') {
    const bytes = Buffer.from(words[3] || '', 'hex');
    if (start + bytes.length > memory.length) return 'error count';
    bytes.copy(memory, start);
    setArea(area, memory);
    return 'ok';
  }
  return 'error command';
}

// A free port: the kernel picks one for a moment, the server takes it.
const probe = net.createServer();
probe.listen(0, '127.0.0.1', () => {
  const port = probe.address().port;
  probe.close(() => {
    server.SetParam(server.LocalPort, port);
    server.RegisterArea(server.srvAreaPE, Buffer.alloc(areaSize));
    server.RegisterArea(server.srvAreaPA, Buffer.alloc(areaSize));
    server.RegisterArea(server.srvAreaMK, Buffer.alloc(areaSize));
    for (const [n, size] of dbs) server.RegisterArea(server.srvAreaDB, n, Buffer.alloc(size));
    if (server.StartTo('127.0.0.1') === false) {
      console.error('s7_test_server: cannot listen on port ' + port);
      process.exit(1);
    }
    console.log('ready ' + port);
    const input = readline.createInterface({ input: process.stdin });
    input.on('line', (line) => {
      let answer;
      try {
        answer = command(line);
      } catch (e) {
        answer = 'error ' + e.message;
      }
      console.log(answer);
    });
    input.on('close', () => process.exit(0));
  });
});
