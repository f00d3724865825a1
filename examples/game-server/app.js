// The sample game server of the demo: a gate and a connector on pinus (the Pomelo server
// framework), with the few routes of a tiny game: log in with the channel's token, fetch and
// save a line-up, a push when it changes, and a kick when the same account logs in elsewhere.
//
// Everything of a run comes from the environment (by hand: scripts/game-server.sh DIR [GATE_PORT]):
//   HM_GAME_BASE      a folder of this run: the server configuration is written there
//   HM_GAME_PORTS     (optional) three loopback ports: gate (clients), connector (clients), master.
//                     Without it every server binds a port the system picks (port 0), so no
//                     other process can take one between its choice and its use
//   HM_GAME_ACCOUNTS  a JSON file: [{ "uid": "...", "token": "..." }], the logins the channel issued
//   HM_GAME_DATA      a folder where the saved line-ups are kept (lineups.json)
//   HM_GAME_PARENT    (optional) the process that started the server: when it is gone, so is the server
//   HM_GAME_CODE_CACHE (optional) a folder of this user's where V8's compiled code of the modules is
//                     kept between starts (lib/code_cache.js): a start then compiles little of pinus
//   HM_GAME_RUN       (optional) names this run's configuration note (the master's pid otherwise)
// A process started as `node app.js env=development server=gate|connector` is that server of the
// app, started beside the master instead of by it (HM_GAME_CONFIGURED names the master's note; the
// master is then started with HM_GAME_FRONTENDS=beside, so it starts none itself): the caller does
// not wait for a master's start before the frontends' own begins.
// Once every server of the app has started, the gate and the connector each write the port they
// listen on for clients into HM_GAME_BASE/<gate|connector>.started ({"pid": .., "port": ..}) and
// say it in a line on the standard output: "game server: gate listens on 127.0.0.1:PORT".
// The gate and the connector serve their own routes and forward nothing to each other, so they
// run without the servers' internal RPC ports.
// pinus comes from NODE_PATH (the set-up installs it into .deps/pinus/ from its lockfile).
const fs = require('fs');
const net = require('net');
const path = require('path');

// Every port stays on 127.0.0.1: the master and internal servers listen on all interfaces unless
// told otherwise. The port this process bound before pinus started (see bindFirst) is handed over
// as the bound socket itself when pinus asks to listen on it.
// Connections that came before the hand-over (the gate's and connector's monitors, which start
// beside the master) wait on the bound socket and are passed on to the server that took it over.
const listen = net.Server.prototype.listen;
let boundFirst = null;
const early = [];
net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' && typeof args[1] !== 'string') args.splice(1, 0, '127.0.0.1');
  if (args[0] && typeof args[0] === 'object' && !args[0].host && !args[0]._handle) args[0].host = '127.0.0.1';
  const port = Number(args[0] && typeof args[0] === 'object' ? args[0].port : args[0]);
  if (boundFirst && port === boundFirst.address().port) {
    const socket = boundFirst;
    boundFirst = null;
    const server = listen.call(this, socket, ...args.slice(1).filter((a) => typeof a === 'function'));
    // The taker adds its connection listener right after listen() returns.
    process.nextTick(() => early.splice(0).forEach((c) => this.emit('connection', c)));
    return server;
  }
  return listen.apply(this, args);
};

function fail(why) {
  console.error('game server: ' + why);
  process.exit(2);
}

const base = process.env.HM_GAME_BASE;
if (!base) fail('HM_GAME_BASE names no folder');
const ports = process.env.HM_GAME_PORTS ? process.env.HM_GAME_PORTS.split(',').map(Number) : [0, 0, 0];
if (ports.length !== 3 || ports.some((p) => !Number.isInteger(p) || p < 0 || p > 65535))
  fail('HM_GAME_PORTS must name three ports (gate, connector, master), e.g. 14011,14012,14005');
if (!process.env.HM_GAME_ACCOUNTS) fail('HM_GAME_ACCOUNTS names no accounts file');
if (!process.env.HM_GAME_DATA) fail('HM_GAME_DATA names no data folder');

// The master writes the configuration; the gate and connector processes it starts find it there.
function configFile(name, value) {
  const file = path.join(base, 'config', name);
  fs.writeFileSync(file + '.tmp', JSON.stringify(value, null, 2));
  fs.renameSync(file + '.tmp', file);
}
const [gatePort, connectorPort] = ports;
const frontends = {
  gate: [{ id: 'gate-server-1', host: '127.0.0.1', clientHost: '127.0.0.1', clientPort: gatePort, frontend: true }],
  connector: [{ id: 'connector-server-1', host: '127.0.0.1', clientHost: '127.0.0.1', clientPort: connectorPort, frontend: true }],
};
function writeConfig(master) {
  fs.mkdirSync(path.join(base, 'config'), { recursive: true });
  configFile('master.json', { development: { id: 'master-server-1', host: '127.0.0.1', port: master } });
  configFile('servers.json', { development: frontends });
  configFile('log4js.json', { appenders: { console: { type: 'console' } }, categories: { default: { appenders: ['console'], level: 'warn' } } });
  const link = path.join(base, 'app');
  if (!fs.existsSync(link)) fs.symlinkSync(path.join(__dirname, 'app'), link, 'dir');
  fs.writeFileSync(configuredNote, '');  // last: the servers started beside the master wait for it
}
// Names this master's run, so that a server it started never reads an earlier run's configuration.
const configuredNote = path.join(base, 'config', 'written-by-' + (process.env.HM_GAME_RUN || process.pid));

// The one port a process of this app listens on (the master's console in the master, the clients'
// port in the gate and the connector) is bound before pinus starts, so its number is known before
// anyone is told it: the master writes it into the configuration, which the servers it starts
// read, and a frontend into its own server record, which its monitor registers with the master
// (the gate tells clients the connector's port from there). A port of 0 is the system's choice.
function bindFirst(port, then) {
  const server = net.createServer();
  server.once('error', (e) => fail('cannot listen on 127.0.0.1:' + port + ': ' + e.message));
  server.on('connection', (c) => early.push(c));
  listen.call(server, { port, host: '127.0.0.1' }, () => {
    boundFirst = server;
    then(server.address().port);
  });
}

const argument = (name) => {
  const arg = process.argv.find((a) => a.startsWith(name + '='));
  return arg === undefined ? undefined : arg.slice(name.length + 1);
};
// A frontend started beside the master takes the arguments the master would have given it.
const beside = argument('server');
if (beside !== undefined) {
  if (!Object.hasOwn(frontends, beside)) fail('server= names no frontend of this app: ' + beside);
  if (!process.env.HM_GAME_CONFIGURED) fail('a frontend started beside the master needs HM_GAME_CONFIGURED');
  process.argv.push(...serverArguments(beside, frontends[beside][0]));
}
const serverType = argument('serverType');
const codeCache = require('./lib/code_cache').useCodeCache(process.env.HM_GAME_CODE_CACHE, serverType || 'master');
if (!serverType) {
  fs.rmSync(configuredNote, { force: true });
  if (process.env.HM_GAME_FRONTENDS === 'beside') process.argv.push('mode=stand-alone');
  else startServers();
  bindFirst(ports[2], (master) => {
    writeConfig(master);
    startApp();
  });
} else if (argument('clientPort') !== undefined) {
  bindFirst(Number(argument('clientPort')), startApp);
} else {
  startApp();
}

// The master starts the gate and the connector itself, first of all, with the arguments pinus
// would give them: they load pinus beside the master instead of after it (the master then runs
// "stand-alone", which only means that it starts no servers of its own). Each waits for the note
// that the master has written the configuration (HM_GAME_CONFIGURED) before it reads it; their
// monitors connect to the master's bound port, where they wait until the master listens.
// They stay in the master's process group and write to its output.
function serverArguments(type, record) {
  return Object.entries({ ...record, serverType: type }).map(([key, value]) => key + '=' + value);
}
function startServers() {
  const { spawn } = require('child_process');
  for (const [type, records] of Object.entries(frontends))
    for (const record of records) {
      const args = [__filename, 'env=development', ...serverArguments(type, record)];
      spawn(process.execPath, args, { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, HM_GAME_CONFIGURED: configuredNote } })
        .on('exit', (code, signal) => { if (code) console.error('game server: the ' + type + ' ended with ' + (code || signal)); });
    }
  process.argv.push('mode=stand-alone');
}

// pinus and its logger load packages at start that this app never uses, or only later:
// socket.io (for the connector kind these servers do not use), streamroller (log files; the log
// goes to the console), crc (the routing of remote calls by user: 39 files, one per kind of CRC),
// uuid (traces of remote calls) and node-bignumber (clients that sign their messages). Each
// stands in the module cache as an object that loads the package on its first use, so a start
// pays for none of them; one that is used works as before.
function loadOnFirstUse(name) {
  let file;
  try {
    file = require.resolve(name);
  } catch (e) {
    return;  // not installed: pinus says so itself when it needs it
  }
  if (require.cache[file]) return;
  let real = null;
  const load = () => {
    if (!real) {
      delete require.cache[file];
      real = require(file);
    }
    return real;
  };
  const standIn = new Proxy({}, {
    get: (_, key) => load()[key],
    has: (_, key) => key in load(),
    ownKeys: () => Reflect.ownKeys(load()),
    getOwnPropertyDescriptor: (_, key) => {
      const d = Reflect.getOwnPropertyDescriptor(load(), key);
      return d && { ...d, configurable: true };
    },
  });
  const entry = new (require('module'))(file, module);
  entry.filename = file;
  entry.loaded = true;
  entry.exports = standIn;
  require.cache[file] = entry;
}

// The admin console's MQTT writer fills a table of 65,536 two-byte buffers before its first packet
// (tens of milliseconds and a heap of garbage at every start, in the master and in each monitor)
// to save an allocation per number written; the few messages between the servers of this app
// are written as well without it.
function writeMqttNumbersAsNeeded() {
  try {
    require('mqtt-packet').writeToStream.cacheNumbers = false;
  } catch (e) {
    // not installed: nothing fills the table
  }
}

function startApp(clientPort) {
  for (const name of ['socket.io', 'streamroller', 'crc', 'uuid', 'node-bignumber']) loadOnFirstUse(name);
  writeMqttNumbersAsNeeded();
  require('reflect-metadata');
  const { pinus } = require('pinus');
  whenConfigured(() => runApp(pinus, clientPort));
}

// Calls `then` once the configuration this server reads is there (at once in a server that pinus
// or a person started).
function whenConfigured(then) {
  const note = process.env.HM_GAME_CONFIGURED;
  if (!note || fs.existsSync(note)) return then();
  const giveUp = Date.now() + 30000;
  const poll = setInterval(() => {
    if (fs.existsSync(note)) {
      clearInterval(poll);
      then();
    } else if (Date.now() > giveUp) {
      fail('the master wrote no configuration within 30 s');
    }
  }, 2);
}

function runApp(pinus, clientPort) {
  const app = pinus.createApp({ base });
  app.set('name', 'hollowmere-sample-game');
  app.configure('development', 'gate|connector', () => {
    // Answers go out at once: each is a small write that would otherwise wait for the client's
    // delayed acknowledgement of the one before (tens of milliseconds per request).
    app.set('connectorConfig', { connector: pinus.connectors.hybridconnector, heartbeat: 3, useDict: true, setNoDelay: true });
  });
  if (clientPort !== undefined) app.getCurServer().clientPort = clientPort;
  // A start that compiled modules afresh keeps their code for the next one, once it no longer
  // delays anyone: the master's once it listens, a frontend's once every server has started.
  app.start(() => { if (!app.getServerType() || app.getServerType() === 'master') setImmediate(() => codeCache.save()); });
  // Each frontend notes when every server of the app has started, with its client port: the demo
  // waits for both notes, since a port that accepts connections comes before the routes that
  // serve them.
  app.event.on('start_all', () => {
    const type = app.getServerType();
    if (type !== 'gate' && type !== 'connector') return;
    console.log('game server: ' + type + ' listens on 127.0.0.1:' + clientPort);  // before the note
    const file = path.join(base, type + '.started');
    fs.writeFileSync(file + '.tmp', JSON.stringify({ pid: process.pid, port: clientPort }));
    fs.renameSync(file + '.tmp', file);
    if (process.env.HM_GAME_CODE_CACHE)
      console.log('game server: ' + type + ' compiled ' + codeCache.misses + ' modules, ' + codeCache.hits + ' came from the code cache');
    setImmediate(() => codeCache.save());
  });
}
process.on('uncaughtException', (e) => console.error('game server:', e && e.message ? e.message : e));

// The demo that started the server may end without stopping it (killed, say): every process of
// the server then ends by itself instead of holding its ports.
const parent = Number(process.env.HM_GAME_PARENT || 0);
if (parent > 0) {
  setInterval(() => {
    try { process.kill(parent, 0); } catch (e) { process.exit(0); }
  }, 500).unref();
}
