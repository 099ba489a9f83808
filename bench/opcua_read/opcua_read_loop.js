// node-opcua's own client as the reference of bench_opcua_read: sessions
// without security and signed and encrypted (Basic256Sha256) on the bench's
// server, reading in a loop, one request after the answer to the last one.
// Run with NODE_PATH pointing at the build's opcua_peers node_modules.
//
//   node opcua_read_loop.js URL PKI_FOLDER
//
// Prints "ready" once both sessions are open. Commands, each answered by one line:
//   single-none SECONDS | multi-none SECONDS | single-enc SECONDS | multi-enc SECONDS
//       -> "done READS SECONDS CPU_MICROSECONDS FAILURES FIRST_VALUE"
//          single: one Double; multi: 100 Doubles as five reads of 20
//   quit
"use strict";
const answer = (line) => process.stdout.write(line + "\n");
console.log = console.info = console.warn = console.error;
const path = require("path");
const readline = require("readline");
const opcua = require("node-opcua");

const [url, pki] = process.argv.slice(2);
const single = [{ nodeId: "ns=1;s=Demo.Speed", attributeId: opcua.AttributeIds.Value }];
const batches = [];
for (let b = 0; b < 5; ++b) {
    const batch = [];
    for (let i = 0; i < 20; ++i)
        batch.push({ nodeId: "ns=1;s=Bench.D" + String(b * 20 + i).padStart(3, "0"), attributeId: opcua.AttributeIds.Value });
    batches.push(batch);
}

async function open(secure) {
    const client = opcua.OPCUAClient.create({
        endpointMustExist: false,
        connectionStrategy: { maxRetry: 0 },
        securityMode: secure ? opcua.MessageSecurityMode.SignAndEncrypt : opcua.MessageSecurityMode.None,
        securityPolicy: secure ? opcua.SecurityPolicy.Basic256Sha256 : opcua.SecurityPolicy.None,
        clientCertificateManager: new opcua.OPCUACertificateManager({
            rootFolder: path.join(pki, "client"), automaticallyAcceptUnknownCertificate: true }),
    });
    await client.connect(url);
    return client.createSession();
}

async function loop(session, multi, seconds) {
    const limit = BigInt(Math.round(seconds * 1e9));
    const start = process.hrtime.bigint();
    const cpu = process.cpuUsage();
    let done = 0, failed = 0, first = 0;
    while (process.hrtime.bigint() - start < limit) {
        try {
            if (multi) {
                let ok = true;
                for (const batch of batches) {
                    const values = await session.read(batch);
                    ok = ok && values.length === 20 && values.every((v) => v.statusCode.isGood());
                    first = values[0].value.value;
                }
                ok ? ++done : ++failed;
            } else {
                const values = await session.read(single);
                first = values[0].value.value;
                values[0].statusCode.isGood() ? ++done : ++failed;
            }
        } catch (e) {
            ++failed;
        }
    }
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    const used = process.cpuUsage(cpu);
    answer(["done", done, elapsed.toFixed(6), used.user + used.system, failed, first].join(" "));
}

async function main() {
    const sessions = { none: await open(false), enc: await open(true) };
    answer("ready");
    let queue = Promise.resolve();
    readline.createInterface({ input: process.stdin }).on("line", (line) => {
        const [verb, seconds] = line.trim().split(/\s+/);
        if (verb === "quit")
            process.exit(0);
        const [kind, security] = verb.split("-");
        queue = queue.then(() => loop(sessions[security], kind === "multi", Number(seconds)));
    }).on("close", () => process.exit(0));
}

main().catch((e) => {
    answer("error " + (e.message || e));
    process.exit(1);
});
