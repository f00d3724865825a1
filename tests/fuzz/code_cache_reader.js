// Mutation fuzzing of the game server's code cache reader (examples/game-server/lib/code_cache.js,
// parseCache), which runs in Node and so is outside libFuzzer's reach: seeds are real cache files
// made here, each case a seed with bytes changed, cut, repeated or spliced with another. The reader
// must never throw, and every entry it names must lie inside the bytes it was given.
//   node tests/fuzz/code_cache_reader.js [executions]      (default 1,000,000)
'use strict';
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const codeCache = path.resolve(__dirname, '../../examples/game-server/lib/code_cache.js');
const { parseCache } = require(codeCache);
const executions = Number(process.argv[2] || 1e6);

// Seeds: the cache files of starts that load one, two and five modules.
function seed(modules) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hm-code-cache-fuzz-'));
  const names = [];
  for (let i = 0; i < modules; ++i) {
    fs.writeFileSync(path.join(dir, `m${i}.js`), `module.exports = (x) => x * ${i} + ${JSON.stringify('m' + i)};\n`);
    names.push(path.join(dir, `m${i}.js`));
  }
  const script = `const c = require(${JSON.stringify(codeCache)}).useCodeCache(${JSON.stringify(dir)}, 'seed');
    for (const n of ${JSON.stringify(names)}) require(n)(2);
    c.save();`;
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.strictEqual(r.status, 0, r.stderr);
  const bytes = fs.readFileSync(path.join(dir, 'seed.v8cache'));
  fs.rmSync(dir, { recursive: true });
  return bytes;
}
const seeds = [seed(1), seed(2), seed(5)];

let state = 0x9e3779b9;
const random = (n) => {
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state % n;
};

function mutate(whole) {
  const b = Buffer.from(whole);
  switch (random(6)) {
    case 0: for (let k = random(8); k >= 0; --k) b[random(b.length)] = random(256); return b;
    case 1: return b.subarray(0, random(b.length + 1));
    case 2: return Buffer.concat([b, b.subarray(random(b.length))]);
    case 3: { const other = seeds[random(seeds.length)]; const at = random(b.length); return Buffer.concat([b.subarray(0, at), other.subarray(random(other.length))]); }
    case 4: b.writeUInt32LE(random(2 ** 32), 24); return b;  // the index's length
    default: { const at = 28 + random(Math.max(1, b.length - 28)); b.fill(random(256), at, Math.min(b.length, at + random(16))); return b; }
  }
}

for (let i = 0; i < executions; ++i) {
  const bytes = mutate(seeds[random(seeds.length)]);
  for (const [file, e] of parseCache(bytes)) {
    assert.strictEqual(typeof file, 'string');
    assert.ok(e.data.length > 0);
    assert.ok(e.data.byteOffset >= bytes.byteOffset && e.data.byteOffset + e.data.length <= bytes.byteOffset + bytes.length);
  }
}
console.log(`code cache reader: ${executions} executions, none threw`);
