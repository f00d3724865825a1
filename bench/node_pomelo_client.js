// The Node baseline of the session benchmark: a client on pinus's own protocol package that
// connects to the connector, shakes hands and makes the same sequential requests, answering the
// server's heartbeats as pinus's own clients do (the server drops a client silent for two
// intervals). Prints "requests <n> seconds <s>".
const net = require('net');
const path = require('path');
const { Package, Message } = require(path.join(process.argv[2], 'node_modules/pinus-protocol'));

const count = Number(process.argv[3] || 5000);
const socket = net.connect(Number(process.argv[4] || 14012), '127.0.0.1');
socket.setNoDelay(true);
let buffer = Buffer.alloc(0);
let id = 0;
let start = 0;
let heartbeatMs = 0;
let heartbeatTimer = null;

function send(type, body) { socket.write(Package.encode(type, body)); }
function request() {
  id += 1;
  const msg = Message.encode(id, Message.TYPE_REQUEST, 0, 'connector.entry.echo', Buffer.from(JSON.stringify({ n: id })));
  send(Package.TYPE_DATA, msg);
}

socket.on('connect', () => {
  send(Package.TYPE_HANDSHAKE, Buffer.from(JSON.stringify({ sys: { type: 'node', version: '0.3.0' }, user: {} })));
});
socket.on('data', (data) => {
  buffer = Buffer.concat([buffer, data]);
  while (buffer.length >= 4) {
    const length = (buffer[1] << 16) | (buffer[2] << 8) | buffer[3];
    if (buffer.length < 4 + length) break;
    const type = buffer[0];
    const body = buffer.subarray(4, 4 + length);
    buffer = buffer.subarray(4 + length);
    if (type === Package.TYPE_HANDSHAKE) {
      const answer = JSON.parse(body.toString());
      if (answer.code !== 200) { console.error('node client: handshake refused', answer.code); process.exit(1); }
      heartbeatMs = ((answer.sys && answer.sys.heartbeat) || 0) * 1000;
      send(Package.TYPE_HANDSHAKE_ACK);
      start = process.hrtime.bigint();
      request();
    } else if (type === Package.TYPE_HEARTBEAT) {
      // The answer goes out one interval later, as the pinus client schedules it.
      if (heartbeatMs > 0 && !heartbeatTimer)
        heartbeatTimer = setTimeout(() => { heartbeatTimer = null; send(Package.TYPE_HEARTBEAT); }, heartbeatMs);
    } else if (type === Package.TYPE_DATA) {
      const m = Message.decode(body);
      JSON.parse(m.body.toString());
      if (id < count) {
        request();
      } else {
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        console.log(`requests ${count} seconds ${seconds}`);
        if (heartbeatTimer) clearTimeout(heartbeatTimer);
        socket.destroy();
      }
    }
  }
});
socket.on('error', (e) => { console.error('node client:', e.message); process.exit(1); });
