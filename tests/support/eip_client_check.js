// An independent EtherNet/IP client against the tag controller simulator:
//   node eip_client_check.js st|old PORT OP...
// "st" is st-ethernet-ip (connected messaging), "old" ethernet-ip (unconnected). Both
// dial port 44818: the socket's connect is pointed at PORT. Each OP prints one line:
//   read:NAME                  NAME=<value as JSON>
//   write:NAME:TYPE:VALUE      wrote NAME          (TYPE DINT, INT, SINT, REAL or BOOL)
//   readarray:NAME:COUNT       NAME=[first,last,count]      (st)
//   writearray:NAME:COUNT:BASE wrote NAME          (element i = BASE + i; st)
//   group:NAME,NAME...         NAME=<value> each   (st: one TagGroup)
// An error prints "error <text>" and ends with exit code 1.
const net = require('net');

const [, , kind, portText, ...ops] = process.argv;
const port = Number(portText);
const connect = net.Socket.prototype.connect;
net.Socket.prototype.connect = function (...args) {
  if (args[0] && typeof args[0] === 'object' && Number(args[0].port) === 44818)
    args[0] = Object.assign({}, args[0], { port });
  else if (Number(args[0]) === 44818)
    args[0] = port;
  return connect.apply(this, args);
};

const connected = kind === 'st';
const lib = require(connected ? 'st-ethernet-ip' : 'ethernet-ip');
const { Controller, Tag, TagGroup, EthernetIP } = lib;
const Types = EthernetIP.CIP.DataTypes.Types;
const PLC = connected ? new Controller(true) : new Controller();


async function run() {
  await PLC.connect('127.0.0.1', 0);
  for (const op of ops) {
    const [verb, name, a, b] = op.split(':');
    if (verb === 'read') {
      const tag = connected ? PLC.newTag(name) : new Tag(name);
      await PLC.readTag(tag);
      console.log(`${name}=${JSON.stringify(tag.value)}`);
    } else if (verb === 'write') {
      const type = Types[a];
      const value = a === 'BOOL' ? b === '1' : Number(b);
      if (connected) {
        const tag = PLC.newTag(name);
        await PLC.readTag(tag);
        tag.value = value;
        await PLC.writeTag(tag);
      } else {
        await PLC.writeTag(new Tag(name, null, type), value);
      }
      console.log(`wrote ${name}`);
    } else if (verb === 'readarray') {
      const tag = PLC.newTag(name, null, false, 1, Number(a));
      await PLC.readTag(tag);
      console.log(`${name}=${JSON.stringify([tag.value[0], tag.value[tag.value.length - 1], tag.value.length])}`);
    } else if (verb === 'writearray') {
      const tag = PLC.newTag(name, null, false, 1, Number(a));
      await PLC.readTag(tag);
      for (let i = 0; i < Number(a); ++i)
        tag.value[i] = Number(b) + i;
      await PLC.writeTag(tag);
      console.log(`wrote ${name}`);
    } else if (verb === 'group') {
      const group = new TagGroup();
      const tags = name.split(',').map(n => PLC.newTag(n));
      tags.forEach(t => group.add(t));
      await PLC.readTagGroup(group);
      tags.forEach(t => console.log(`${t.name}=${JSON.stringify(t.value)}`));
    } else {
      throw new Error(`unknown op ${op}`);
    }
  }
}

run().then(() => process.exit(0)).catch(e => {
  console.log(`error ${e && e.message ? e.message : JSON.stringify(e)}`);
  process.exit(1);
});
