// nodes7 as an independent S7 client of the tests: reads or writes items on
// an S7 server and prints one line, "ok JSON" or "error TEXT".
//
//   node s7_nodes7_check.js PORT SLOT read ITEM...            e.g. DB1,INT10 MB4
//   node s7_nodes7_check.js PORT SLOT write ITEM JSON-VALUE
//
// Run with NODE_PATH pointing at the node_modules folder of the build's S7 peers.
'use strict';

const NodeS7 = require('nodes7');

const [port, slot, verb, ...rest] = process.argv.slice(2);
const conn = new NodeS7({ silent: true });

function finish(line, code) {
  console.log(line);
  conn.dropConnection(() => process.exit(code));
  setTimeout(() => process.exit(code), 1000).unref();
}

setTimeout(() => finish('error time-out', 2), 10000).unref();
conn.initiateConnection({ port: Number(port), host: '127.0.0.1', rack: 0, slot: Number(slot), timeout: 3000 },
  (err) => {
    if (err) {
      finish('error connect ' + err, 1);
      return;
    }
    if (verb === 'read') {
      conn.addItems(rest);
      conn.readAllItems((bad, values) => finish((bad ? 'error ' : 'ok ') + JSON.stringify(values), bad ? 1 : 0));
    } else if (verb === 'write') {
      conn.writeItems(rest[0], JSON.parse(rest[1]), (bad) => finish(bad ? 'error write' : 'ok', bad ? 1 : 0));
    } else {
      finish('error verb', 1);
    }
  });
