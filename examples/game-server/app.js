// The sample game server of the demo: a gate and a connector on pinus (the Pomelo server
// framework), with the few routes of a tiny game: log in with the channel's token, fetch and
// save a line-up, a push when it changes, and a kick when the same account logs in elsewhere.
//
// Everything of a run comes from the environment, so the demo can pick free ports (by hand:
// scripts/game-server.sh DIR [GATE_PORT]):
//   HM_GAME_BASE      a folder of this run: the server configuration is written there
//   HM_GAME_PORTS     five loopback ports: gate (clients), connector (clients), master,
//                     gate (internal), connector (internal)
//   HM_GAME_ACCOUNTS  a JSON file: [{ "uid": "...", "token": "..." }], the logins the channel issued
//   HM_GAME_DATA      a folder where the saved line-ups are kept (lineups.json)
//   HM_GAME_PARENT    (optional) the process that started the server: when it is gone, so is the server
// pinus comes from NODE_PATH (the set-up installs it into .deps/pinus/ from its lockfile).
require('reflect-metadata');
const fs = require('fs');
const net = require('net');
const path = require('path');

// Every port stays on 127.0.0.1: the master and internal servers listen on all interfaces unless
// told otherwise.
const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' && typeof args[1] !== 'string') args.splice(1, 0, '127.0.0.1');
  if (args[0] && typeof args[0] === 'object' && !args[0].host) args[0].host = '127.0.0.1';
  return listen.apply(this, args);
};

function fail(why) {
  console.error('game server: ' + why);
  process.exit(2);
}

const base = process.env.HM_GAME_BASE;
const ports = (process.env.HM_GAME_PORTS || '').split(',').map(Number);
if (!base) fail('HM_GAME_BASE names no folder');
if (ports.length !== 5 || ports.some((p) => !Number.isInteger(p) || p <= 0 || p > 65535))
  fail('HM_GAME_PORTS must name five ports, e.g. 14011,14012,14005,14022,14021');
if (!process.env.HM_GAME_ACCOUNTS) fail('HM_GAME_ACCOUNTS names no accounts file');
if (!process.env.HM_GAME_DATA) fail('HM_GAME_DATA names no data folder');

// The master writes the configuration; the gate and connector processes it starts find it there.
function writeConfig() {
  const [gate, connector, master, gateInternal, connectorInternal] = ports;
  const config = path.join(base, 'config');
  fs.mkdirSync(config, { recursive: true });
  const write = (name, value) => {
    const file = path.join(config, name);
    fs.writeFileSync(file + '.tmp', JSON.stringify(value, null, 2));
    fs.renameSync(file + '.tmp', file);
  };
  write('master.json', { development: { id: 'master-server-1', host: '127.0.0.1', port: master } });
  write('servers.json', {
    development: {
      gate: [{ id: 'gate-server-1', host: '127.0.0.1', port: gateInternal, clientHost: '127.0.0.1', clientPort: gate, frontend: true }],
      connector: [{ id: 'connector-server-1', host: '127.0.0.1', port: connectorInternal, clientHost: '127.0.0.1', clientPort: connector, frontend: true }],
    },
  });
  write('log4js.json', { appenders: { console: { type: 'console' } }, categories: { default: { appenders: ['console'], level: 'warn' } } });
  const link = path.join(base, 'app');
  if (!fs.existsSync(link)) fs.symlinkSync(path.join(__dirname, 'app'), link, 'dir');
}
if (!process.argv.some((a) => a.startsWith('serverType='))) writeConfig();

const { pinus } = require('pinus');
const app = pinus.createApp({ base });
app.set('name', 'hollowmere-sample-game');
app.configure('development', 'gate|connector', () => {
  app.set('connectorConfig', { connector: pinus.connectors.hybridconnector, heartbeat: 3, useDict: true });
});
app.start();
// Each frontend notes when every server of the app has started: the demo waits for both notes,
// since a port that accepts connections comes before the routes that serve them.
app.event.on('start_all', () => {
  const type = app.getServerType();
  if (type !== 'gate' && type !== 'connector') return;
  const file = path.join(base, type + '.started');
  fs.writeFileSync(file + '.tmp', String(process.pid));
  fs.renameSync(file + '.tmp', file);
});
process.on('uncaughtException', (e) => console.error('game server:', e && e.message ? e.message : e));

// The demo that started the server may end without stopping it (killed, say): every process of
// the server then ends by itself instead of holding its ports.
const parent = Number(process.env.HM_GAME_PARENT || 0);
if (parent > 0) {
  setInterval(() => {
    try { process.kill(parent, 0); } catch (e) { process.exit(0); }
  }, 500).unref();
}
