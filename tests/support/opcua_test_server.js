// The OPC UA server of the tests, benchmarks and demo: node-opcua on
// 127.0.0.1, its address space taken from a JSON file, with None and secured
// endpoints (Basic256Sha256, Aes128_Sha256_RsaOaep, Aes256_Sha256_RsaPss;
// Sign and SignAndEncrypt) and the users the file lists.
//
//   node opcua_test_server.js --space FILE --port N --pki DIR
//        [--cert DER --key PEM --uri URN] [--keep]
//
// Port 0 takes a free one; --keep serves on when stdin ends (the demo). Prints "ready PORT" once listening. Lines on stdin:
//   set ID JSON     sets a node's value ("ok" / "error ...")
//   get ID          prints the value as JSON
//   stats           prints the requests seen since the last "reset" as JSON:
//                   {"read":[nodes per request...],"write":[...],...,
//                    "identity":["anonymous" or "user NAME" per ActivateSession]}
//   reset           clears them
//   stop / start    stops the server / starts it again on the same port
//   restart         both
//   quit
//
// The space: {"users":[{"user":"u","password":"p"}],
//             "nodes":[{"id":"ns=1;s=A.B","type":"Double","value":1,
//                       "dims":[5],"readonly":false,"count":1000}]}
// "dims" makes an array (one length) or a matrix; "count" adds one to the
// value every that many milliseconds; "fill": N makes a String of N letters
// or an array of N numbers (0, 1, 2 ...) in place of "value"; "folder" puts
// the node in a folder of that name under Objects.
//   status ID NAME  gives the node's value the status NAME (Good, UncertainLastUsableValue, BadSensorFailure ...)
"use strict";
const fs = require("fs");
const path = require("path");
const readline = require("readline");
// The answers go to standard output; whatever node-opcua prints goes to
// standard error, so that it never takes an answer's place.
const answer = (line) => process.stdout.write(line + "\n");
console.log = console.info = console.warn = console.error;
const opcua = require("node-opcua");
const { OPCUAServer, OPCUACertificateManager, Variant, DataType, VariantArrayType, SecurityPolicy,
        MessageSecurityMode } = opcua;

function option(name, fallback) {
    const at = process.argv.indexOf("--" + name);
    return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const spaceFile = option("space", "");
const pkiFolder = option("pki", "pki");
const certFile = option("cert", "");
const keyFile = option("key", "");
const applicationUri = option("uri", "urn:panel-test:opcua-server");
let port = parseInt(option("port", "0"), 10);
const space = spaceFile ? JSON.parse(fs.readFileSync(spaceFile, "utf8")) : { nodes: [] };

const seen = {};
let server = null;
let timers = [];
const variables = new Map();

function int64Of(value) {
    const big = BigInt(value);
    const unsigned = BigInt.asUintN(64, big);
    return [Number(unsigned >> 32n), Number(unsigned & 0xffffffffn)];
}

function elementOf(type, value) {
    if (type === "Int64" || type === "UInt64")
        return int64Of(value);
    if (type === "ByteString")
        return Buffer.from(String(value), "utf8");
    if (type === "String")
        return value === null ? null : String(value);
    return value;
}

function jsonOf(type, value) {
    if (value === null || value === undefined)
        return null;
    if (type === "Int64" || type === "UInt64") {
        if (!Array.isArray(value))
            return String(value);
        const big = (BigInt(value[0] >>> 0) << 32n) | BigInt(value[1] >>> 0);
        return String(type === "Int64" ? BigInt.asIntN(64, big) : big);
    }
    if (Buffer.isBuffer(value))
        return value.toString("utf8");
    if (ArrayBuffer.isView(value) || Array.isArray(value))
        return Array.from(value, (v) => jsonOf(type, v));
    return value;
}

function variantOf(spec, value) {
    const dataType = DataType[spec.type];
    if (!spec.dims)
        return new Variant({ dataType, arrayType: VariantArrayType.Scalar, value: elementOf(spec.type, value) });
    const flat = Array.isArray(value) ? value : [];
    const elements = flat.map((v) => elementOf(spec.type, v));
    if (spec.dims.length === 1)
        return new Variant({ dataType, arrayType: VariantArrayType.Array, value: elements });
    return new Variant({ dataType, arrayType: VariantArrayType.Matrix, value: elements, dimensions: spec.dims });
}

function namespaceFor(addressSpace, index) {
    while (addressSpace.getNamespaceArray().length <= index)
        addressSpace.registerNamespace("urn:panel-test:ns" + addressSpace.getNamespaceArray().length);
    return addressSpace.getNamespace(index);
}

function buildSpace(addressSpace) {
    variables.clear();
    const ticking = {};
    const folders = new Map();
    const folderOf = (ns, name) => {
        if (!name)
            return addressSpace.rootFolder.objects;
        if (!folders.has(name))
            folders.set(name, ns.addFolder(addressSpace.rootFolder.objects, { browseName: name }));
        return folders.get(name);
    };
    for (const spec of space.nodes || []) {
        const match = /^ns=(\d+);/.exec(spec.id);
        const ns = namespaceFor(addressSpace, match ? parseInt(match[1], 10) : 1);
        const name = spec.name || spec.id.replace(/^ns=\d+;[sig]=/, "");
        const variable = ns.addVariable({
            organizedBy: folderOf(ns, spec.folder),
            nodeId: spec.id,
            browseName: name,
            dataType: spec.type,
            valueRank: spec.dims ? spec.dims.length : -1,
            arrayDimensions: spec.dims || null,
            minimumSamplingInterval: 50,
            accessLevel: spec.readonly ? "CurrentRead" : "CurrentRead | CurrentWrite",
            userAccessLevel: spec.readonly ? "CurrentRead" : "CurrentRead | CurrentWrite",
        });
        if (spec.fill !== undefined) {
            spec.value = spec.type === "String" ? "x".repeat(spec.fill)
                                                : Array.from({ length: spec.fill }, (_, i) => i);
            if (spec.dims && spec.dims.length === 1)
                spec.dims = [spec.fill];
        }
        variable.setValueFromSource(variantOf(spec, spec.value));
        variables.set(spec.id, { spec, variable });
        if (spec.count)
            (ticking[spec.count] = ticking[spec.count] || []).push({ spec, variable });
    }
    // One timer for every node of a period: a thousand counters cost one callback.
    for (const period of Object.keys(ticking)) {
        const group = ticking[period];
        timers.push(setInterval(() => {
            for (const { spec, variable } of group) {
                const now = variable.readValue().value.value;
                variable.setValueFromSource(variantOf(spec, Number(jsonOf(spec.type, now)) + 1));
            }
        }, Number(period)));
    }
}

function count(request) {
    const name = request.schema ? request.schema.name : request.constructor.name;
    let nodes = 0;
    if (name === "ReadRequest")
        nodes = (request.nodesToRead || []).length;
    else if (name === "WriteRequest")
        nodes = (request.nodesToWrite || []).length;
    else if (name === "CreateMonitoredItemsRequest")
        nodes = (request.itemsToCreate || []).length;
    else if (name === "DeleteMonitoredItemsRequest")
        nodes = (request.monitoredItemIds || []).length;
    else if (name === "BrowseRequest" || name === "BrowseNextRequest")
        nodes = 1;
    else if (name === "CreateSubscriptionRequest" || name === "DeleteSubscriptionsRequest"
             || name === "ActivateSessionRequest" || name === "CloseSessionRequest")
        nodes = 1;
    else
        return;
    const key = name.replace(/Request$/, "");
    const field = key.charAt(0).toLowerCase() + key.slice(1);
    (seen[field] = seen[field] || []).push(nodes);
    if (name === "ActivateSessionRequest")
        (seen.identity = seen.identity || []).push(identityOf(request.userIdentityToken));
}

// "anonymous", "user NAME" or the token's type: who a session claims to be.
function identityOf(token) {
    const kind = !token ? "none" : token.schema ? token.schema.name : token.constructor.name;
    if (kind === "AnonymousIdentityToken")
        return "anonymous";
    if (kind === "UserNameIdentityToken")
        return "user " + token.userName;
    return kind;
}

async function start() {
    const serverCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(pkiFolder, "server"), automaticallyAcceptUnknownCertificate: true });
    const userCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(pkiFolder, "user"), automaticallyAcceptUnknownCertificate: true });
    const users = space.users || [];
    const options = {
        port,
        hostname: "127.0.0.1",
        alternateHostname: ["127.0.0.1"],
        serverCertificateManager,
        userCertificateManager,
        securityPolicies: [SecurityPolicy.None, SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep,
                           SecurityPolicy.Aes256_Sha256_RsaPss],
        securityModes: [MessageSecurityMode.None, MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt],
        allowAnonymous: true,
        maxConnectionsPerEndpoint: 100,
        serverCapabilities: { maxMonitoredItems: 100000, maxMonitoredItemsPerSubscription: 100000,
                              operationLimits: { maxMonitoredItemsPerCall: 100000, maxNodesPerRead: 100000 } },
        serverInfo: { applicationUri, productUri: "urn:panel-test", applicationName: { text: "panel test server" } },
        userManager: { isValidUser: (user, password) => users.some((u) => u.user === user && u.password === password) },
    };
    if (certFile) {
        options.certificateFile = certFile;
        options.privateKeyFile = keyFile;
    }
    server = new OPCUAServer(options);
    await server.initialize();
    buildSpace(server.engine.addressSpace);
    server.on("request", count);
    await server.start();
    port = server.endpoints[0].port;
    answer("ready " + port);
}

async function stop() {
    for (const t of timers)
        clearInterval(t);
    timers = [];
    if (server)
        await server.shutdown(0);
    server = null;
}

async function command(line) {
    const [verb, id, ...rest] = line.trim().split(" ");
    try {
        if (verb === "set") {
            const entry = variables.get(id);
            if (!entry)
                return answer("error no node " + id);
            entry.variable.setValueFromSource(variantOf(entry.spec, JSON.parse(rest.join(" "))));
            return answer("ok");
        }
        if (verb === "status") {
            const entry = variables.get(id);
            if (!entry)
                return answer("error no node " + id);
            const now = entry.variable.readValue().value;
            entry.variable.setValueFromSource(now, opcua.StatusCodes[rest[0]]);
            return answer("ok");
        }
        if (verb === "get") {
            const entry = variables.get(id);
            if (!entry)
                return answer("error no node " + id);
            return answer(JSON.stringify(jsonOf(entry.spec.type, entry.variable.readValue().value.value)));
        }
        if (verb === "stats")
            return answer(JSON.stringify(seen));
        if (verb === "reset") {
            for (const k of Object.keys(seen))
                delete seen[k];
            return answer("ok");
        }
        if (verb === "stop") {
            await stop();
            return answer("stopped");
        }
        if (verb === "start")
            return await start();
        if (verb === "restart") {
            await stop();
            return await start();
        }
        if (verb === "quit") {
            await stop();
            process.exit(0);
        }
        answer("error unknown " + verb);
    } catch (e) {
        answer("error " + String(e.message || e).split("\n")[0]);
    }
}

let queue = start().catch((e) => {
    console.error("opcua_test_server: " + (e.stack || e));
    process.exit(1);
});
readline.createInterface({ input: process.stdin }).on("line", (line) => {
    queue = queue.then(() => command(line));
}).on("close", () => {
    if (!process.argv.includes("--keep"))
        queue.then(stop).then(() => process.exit(0));
});
process.on("SIGTERM", () => { queue.then(stop).then(() => process.exit(0)); });
