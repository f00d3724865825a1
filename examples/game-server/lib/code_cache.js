// V8's compiled code of the modules a server of this app loads, kept in one file per server kind
// in a cache folder, so that the next start reads it instead of compiling pinus and its
// dependencies again (most of a start's time before it listens).
//
// The cache never changes what runs: each module's entry names the SHA-1 of the source it was
// compiled from and is used only for that source (a changed file compiles afresh, whatever its
// time or size); each entry's bytes carry their own SHA-1, checked before V8 sees them (V8 checks
// its version and flags, not the bytes); a file of another Node, a damaged or unreadable one is
// ignored; and a folder or file that another user could have written is not used at all. A start
// that compiled anything writes the file again once the server has started (createCachedData after
// the start holds the functions the start ran), through a temporary file and a rename.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const Module = require('module');

const MAGIC = Buffer.from('hollowmere code cache 1\n');
// V8 itself refuses code compiled under other flags (cachedDataRejected), which counts as a miss.
const RUNTIME = [process.version, process.arch, process.versions.v8].join(' ');
const SLOT = Symbol.for('hollowmere.codeCache.next');
// Node compiles this in place of a cached module, so that the module gets Node's own require,
// module and exports; it runs the function compiled from the cache with them.
const STUB = 'return globalThis[Symbol.for("hollowmere.codeCache.next")]().call(this, exports, require, module, __filename, __dirname);';
// import() inside a cached module resolves as it would in a module Node compiled.
const importOption = vm.constants && vm.constants.USE_MAIN_CONTEXT_DEFAULT_LOADER;

const sha1 = (data) => crypto.createHash('sha1').update(data).digest('hex');

// Whether `st` is something only this user can have written.
function ownedAndPrivate(st) {
  return st.uid === process.getuid() && (st.mode & 0o022) === 0;
}

function usableFolder(folder) {
  try {
    fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
    const st = fs.lstatSync(folder);
    return st.isDirectory() && ownedAndPrivate(st);
  } catch (e) {
    return false;
  }
}

// The entries of a cache file by module file name: { source, check, data }. Empty when the file
// is missing, not this user's own, of another runtime, or not whole.
function readCache(file) {
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
    const st = fs.fstatSync(fd);
    if (!st.isFile() || !ownedAndPrivate(st)) return new Map();
    return parseCache(fs.readFileSync(fd));
  } catch (e) {
    return new Map();
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

// The file: MAGIC, the index's length (4 bytes, little-endian), the index (JSON: the runtime and
// [file, source SHA-1, offset, length, bytes' SHA-1] per module, offsets after the index), the bytes.
function parseCache(buffer) {
  const entries = new Map();
  const head = MAGIC.length + 4;
  if (buffer.length < head || !buffer.subarray(0, MAGIC.length).equals(MAGIC)) return entries;
  const indexLength = buffer.readUInt32LE(MAGIC.length);
  if (indexLength > buffer.length - head) return entries;
  let index;
  try {
    index = JSON.parse(buffer.toString('utf8', head, head + indexLength));
  } catch (e) {
    return entries;
  }
  if (!index || index.runtime !== RUNTIME || !Array.isArray(index.modules)) return entries;
  const body = head + indexLength;
  for (const m of index.modules) {
    if (!Array.isArray(m) || m.length !== 5) continue;
    const [file, source, offset, length, check] = m;
    if (typeof file !== 'string' || typeof source !== 'string' || typeof check !== 'string') continue;
    if (!Number.isSafeInteger(offset) || !Number.isSafeInteger(length) || offset < 0 || length <= 0) continue;
    if (offset + length > buffer.length - body) continue;
    entries.set(file, { source, check, data: buffer.subarray(body + offset, body + offset + length) });
  }
  return entries;
}

function writeCache(file, scripts) {
  const modules = [];
  const parts = [];
  let offset = 0;
  for (const [name, { source, script }] of scripts) {
    const data = script.createCachedData();
    if (!data.length) continue;
    modules.push([name, source, offset, data.length, sha1(data)]);
    parts.push(data);
    offset += data.length;
  }
  const index = Buffer.from(JSON.stringify({ runtime: RUNTIME, modules }));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(index.length);
  removeLeftovers(file);
  const temporary = file + '.tmp-' + process.pid;
  const fd = fs.openSync(temporary, fs.constants.O_WRONLY | fs.constants.O_CREAT | fs.constants.O_EXCL, 0o600);
  try {
    for (const part of [MAGIC, length, index, ...parts]) fs.writeSync(fd, part);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temporary, file);
}

// A write that a kill cut short leaves its temporary file: those of this file older than a minute
// (no write takes that long) go.
function removeLeftovers(file) {
  const prefix = path.basename(file) + '.tmp-';
  for (const name of fs.readdirSync(path.dirname(file))) {
    if (!name.startsWith(prefix)) continue;
    const leftover = path.join(path.dirname(file), name);
    try {
      if (Date.now() - fs.lstatSync(leftover).mtimeMs > 60000) fs.unlinkSync(leftover);
    } catch (e) {
      // gone already, or another start's
    }
  }
}

// Compiles the modules loaded from now on with the cache file `name` in `folder`. Returns
// { save(), hits, misses }: save() writes the file again when anything was compiled afresh (a
// failed write is said in one line and changes nothing else); it runs once, and modules loaded
// after it still use the cache but are not kept. A folder that cannot be used leaves Node's
// loading as it is.
function useCodeCache(folder, name) {
  const idle = { save() {}, get hits() { return 0; }, get misses() { return 0; } };
  if (!folder || !usableFolder(folder)) return idle;
  const file = path.join(folder, name + '.v8cache');
  const stored = readCache(file);
  let scripts = new Map();  // module file -> { source, script }, for the write; null once saved
  let hits = 0, misses = 0;
  let next = null;
  globalThis[SLOT] = () => {
    const run = next;
    next = null;
    return run;
  };
  const compile = Module.prototype._compile;
  Module.prototype._compile = function (content, filename) {
    if (typeof content !== 'string' || typeof filename !== 'string' || !path.isAbsolute(filename) || !filename.endsWith('.js'))
      return compile.call(this, content, filename);
    const source = sha1(content);
    const entry = stored.get(filename);
    const cachedData = entry && entry.source === source && sha1(entry.data) === entry.check ? entry.data : undefined;
    let script;
    try {
      script = new vm.Script(Module.wrap(content), { filename, cachedData, importModuleDynamically: importOption });
    } catch (e) {
      return compile.call(this, content, filename);  // Node reports a syntax error its own way
    }
    if (cachedData && !script.cachedDataRejected) ++hits;
    else ++misses;
    if (scripts) scripts.set(filename, { source, script });
    next = script.runInThisContext({ displayErrors: true });
    return compile.call(this, STUB, filename);
  };
  return {
    save() {
      const kept = scripts;
      scripts = null;
      if (!kept || !misses) return;
      try {
        writeCache(file, kept);
      } catch (e) {
        console.error('game server: the code cache ' + file + ' is not written: ' + e.message);
      }
    },
    get hits() { return hits; },
    get misses() { return misses; },
  };
}

module.exports = { useCodeCache, parseCache };
