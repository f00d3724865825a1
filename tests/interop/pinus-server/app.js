// A gate and a connector of a real Pomelo server framework, for the client's tests. Every port
// stays on 127.0.0.1: the master and RPC servers listen on all interfaces unless told otherwise.
require('reflect-metadata');
const net = require('net');
const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' && typeof args[1] !== 'string') args.splice(1, 0, '127.0.0.1');
  if (args[0] && typeof args[0] === 'object' && !args[0].host) args[0].host = '127.0.0.1';
  return listen.apply(this, args);
};
const { pinus } = require('pinus');

const app = pinus.createApp();
app.set('name', 'hollowmere-pinus-peer');
app.configure('development', 'gate|connector', () => {
  app.set('connectorConfig', {
    connector: pinus.connectors.hybridconnector,
    heartbeat: Number(process.env.HM_HEARTBEAT || 1),
    useDict: process.env.HM_USE_DICT === '1',
    // Bodies of the routes in config/serverProtos.json and config/clientProtos.json as protobuf.
    useProtobuf: process.env.HM_USE_PROTOBUF === '1',
    // Clients that name themselves "hollowmere-refused" are turned away (code 501).
    checkClient: (type) => type !== 'hollowmere-refused',
  });
});
app.start();
process.on('uncaughtException', (e) => console.error('pinus peer:', e));
