// node-opcua's own client as the reference of bench_opcua_subscribe: one
// session without security on the bench's server.
// Run with NODE_PATH pointing at the build's opcua_peers node_modules.
//
//   node opcua_subscribe_loop.js URL
//
// Prints "ready" once the session is open. Commands, each answered by one line:
//   subscribe N SECONDS [BATCH]
//       a subscription (100 ms) with N items on Bench.T0000..., counting their
//       data changes for SECONDS -> "done NOTIFICATIONS INCREMENTS SECONDS CPU_MICROSECONDS CREATE_MS"
//       (INCREMENTS: by how much the items' values moved meanwhile; CREATE_MS: from
//       asking for the subscription to the server's answer for its last items); with BATCH, the
//       items in requests of BATCH items, all sent at once (the library's way)
//   memory N
//       N items on Static.00000 ... Static.00999 -> "memory RSS_KIB_BEFORE RSS_KIB_AFTER"
//   quit
"use strict";
const answer = (line) => process.stdout.write(line + "\n");
console.log = console.info = console.warn = console.error;
const readline = require("readline");
const opcua = require("node-opcua");

const [url] = process.argv.slice(2);
let session = null;

// n items on the nodes prefix + 0, 1, ... (modulo nodes).
function items(prefix, width, n, nodes) {
    const list = [];
    for (let i = 0; i < n; ++i)
        list.push({ nodeId: "ns=1;s=" + prefix + String(i % (nodes || n)).padStart(width, "0"),
                    attributeId: opcua.AttributeIds.Value });
    return list;
}

async function subscribe(list, onChange, batch) {
    const subscription = opcua.ClientSubscription.create(session, {
        requestedPublishingInterval: 100, requestedLifetimeCount: 100000, requestedMaxKeepAliveCount: 5,
        maxNotificationsPerPublish: 0, publishingEnabled: true, priority: 0 });
    await new Promise((resolve) => subscription.once("started", resolve));
    const slices = [];
    const size = batch > 0 ? batch : list.length;
    for (let i = 0; i < list.length; i += size)
        slices.push(list.slice(i, i + size));
    const groups = slices.map((slice) => opcua.ClientMonitoredItemGroup.create(subscription, slice,
        { samplingInterval: 100, queueSize: 1, discardOldest: true }, opcua.TimestampsToReturn.Both));
    for (const group of groups)
        group.on("changed", onChange);
    // create() hands the group back before its CreateMonitoredItems request has
    // even left: the items exist once the server's answer has come back, which
    // the group tells with "initialized" (or "err").
    await Promise.all(groups.map((group) => new Promise((resolve, reject) => {
        group.once("initialized", resolve);
        group.once("err", (message) => reject(new Error("monitored items refused: " + message)));
    })));
    return subscription;
}

function rssKib() {
    return Math.round(process.memoryUsage().rss / 1024);
}

async function measureSubscription(n, seconds, batch) {
    const first = new Map(), last = new Map();
    let notifications = 0, counting = false;
    const t0 = process.hrtime.bigint();
    const subscription = await subscribe(items("Bench.T", 4, n), (item, value) => {
        if (!counting)
            return;
        ++notifications;
        const key = item.itemToMonitor.nodeId.toString();
        if (!first.has(key))
            first.set(key, value.value.value);
        last.set(key, value.value.value);
    }, batch);
    const createMs = Number(process.hrtime.bigint() - t0) / 1e6;
    await new Promise((resolve) => setTimeout(resolve, 500));
    counting = true;
    const cpu = process.cpuUsage();
    const start = process.hrtime.bigint();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    counting = false;
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    const used = process.cpuUsage(cpu);
    let increments = 0;
    for (const [key, value] of last)
        increments += value - first.get(key) + 1;
    await subscription.terminate();
    answer(["done", notifications, increments, elapsed.toFixed(6), used.user + used.system, createMs.toFixed(1)].join(" "));
}

async function measureMemory(n) {
    if (global.gc)
        global.gc();
    const before = rssKib();
    let seen = 0;
    const subscription = await subscribe(items("Static.", 5, n, 1000), () => { ++seen; });
    const t0 = Date.now();
    while (seen < n && Date.now() - t0 < 30000)
        await new Promise((resolve) => setTimeout(resolve, 100));
    if (global.gc)
        global.gc();
    const after = rssKib();
    await subscription.terminate();
    answer(["memory", before, after].join(" "));
}

async function main() {
    // Kept alive while the library takes its turns.
    const client = opcua.OPCUAClient.create({ endpointMustExist: false, connectionStrategy: { maxRetry: 0 },
                                              keepSessionAlive: true, requestedSessionTimeout: 600000 });
    await client.connect(url);
    session = await client.createSession();
    answer("ready");
    let queue = Promise.resolve();
    readline.createInterface({ input: process.stdin }).on("line", (line) => {
        const [verb, n, seconds, batch] = line.trim().split(/\s+/);
        if (verb === "quit")
            process.exit(0);
        queue = queue.then(() => verb === "memory" ? measureMemory(Number(n))
                                                    : measureSubscription(Number(n), Number(seconds), Number(batch || 0)))
                     .catch((e) => answer("error " + (e.message || e)));
    }).on("close", () => process.exit(0));
}

main().catch((e) => {
    answer("error " + (e.message || e));
    process.exit(1);
});
