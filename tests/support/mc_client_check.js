// mcprotocol as an independent MC protocol client of the tests: reads or
// writes items on a controller (binary codes) and prints, as its last line,
// "ok JSON" or "error TEXT".
//
//   node --no-deprecation mc_client_check.js PORT FRAME read ITEM...        FRAME: 3E or 1E; ITEM e.g. D100, R5, M0
//   node --no-deprecation mc_client_check.js PORT FRAME write ITEM JSON-VALUE
//
// Run with NODE_PATH pointing at the node_modules folder of the build's MC peer.
'use strict';

const MC = require('mcprotocol');

const [port, frame, verb, ...rest] = process.argv.slice(2);
const conn = new MC();

function finish(line, code) {
  console.log(line);
  try {
    conn.dropConnection();
  } catch (e) {
    // already gone
  }
  setTimeout(() => process.exit(code), 200).unref();
}

setTimeout(() => finish('error time-out', 2), 10000).unref();
conn.initiateConnection({ port: Number(port), host: '127.0.0.1', ascii: false, frame: frame }, (err) => {
  if (typeof err !== 'undefined' && err) {
    finish('error connect ' + err, 1);
    return;
  }
  conn.setTranslationCB((tag) => tag);
  if (verb === 'read') {
    conn.addItems(rest);
    conn.readAllItems((bad, values) => finish((bad ? 'error ' : 'ok ') + JSON.stringify(values), bad ? 1 : 0));
  } else if (verb === 'write') {
    // Its own write report is not trusted: the caller reads the value back.
    conn.writeItems(rest[0], JSON.parse(rest[1]), (bad) => finish(bad ? 'ok reported-bad' : 'ok', 0));
  } else {
    finish('error verb', 1);
  }
});
