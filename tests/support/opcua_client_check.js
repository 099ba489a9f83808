// node-opcua's own client, as an independent second client beside ours.
//
//   node opcua_client_check.js derive POLICY SERVERNONCE CLIENTNONCE
//        the keys both sides derive from two nonces (hex), as JSON
//   node opcua_client_check.js read URL NODEID
//        the node's value as JSON
//   node opcua_client_check.js write URL NODEID TYPE JSON
//        writes the value (of built-in type TYPE), prints the status name
"use strict";
const opcua = require("node-opcua");

function hex(buffer) {
    return Buffer.from(buffer).toString("hex");
}

function jsonOf(value) {
    if (value === null || value === undefined)
        return null;
    if (Array.isArray(value) && value.length === 2 && typeof value[0] === "number" && value.int64 !== undefined)
        return String(value);
    if (ArrayBuffer.isView(value))
        return Array.from(value);
    return value;
}

async function withSession(url, action) {
    const client = opcua.OPCUAClient.create({ endpointMustExist: false, connectionStrategy: { maxRetry: 0 } });
    await client.connect(url);
    const session = await client.createSession();
    try {
        return await action(session);
    } finally {
        await session.close();
        await client.disconnect();
    }
}

async function main() {
    const [command, ...args] = process.argv.slice(2);
    if (command === "derive") {
        const [policy, serverNonce, clientNonce] = args;
        const factory = opcua.getCryptoFactory(opcua.SecurityPolicy[policy]);
        const keys = opcua.computeDerivedKeys(factory, Buffer.from(serverNonce, "hex"), Buffer.from(clientNonce, "hex"));
        const side = (k) => ({ signingKey: hex(k.signingKey), encryptingKey: hex(k.encryptingKey),
                               iv: hex(k.initializationVector) });
        console.log(JSON.stringify({ client: side(keys.derivedClientKeys), server: side(keys.derivedServerKeys) }));
        return;
    }
    if (command === "read") {
        const [url, nodeId] = args;
        const value = await withSession(url, (s) => s.read({ nodeId, attributeId: opcua.AttributeIds.Value }));
        console.log(JSON.stringify(jsonOf(value.value.value)));
        return;
    }
    if (command === "write") {
        const [url, nodeId, type, json] = args;
        const status = await withSession(url, (s) => s.write({
            nodeId, attributeId: opcua.AttributeIds.Value,
            value: { value: { dataType: opcua.DataType[type], value: JSON.parse(json) } } }));
        console.log(status.name);
        return;
    }
    throw new Error("unknown command " + command);
}

main().then(() => process.exit(0), (e) => {
    console.error("opcua_client_check: " + (e.stack || e));
    process.exit(1);
});
