// The sample game server's code cache (examples/game-server/lib/code_cache.js): a second start
// takes its modules' code from the cache and runs them as a first start does; a changed source,
// damaged bytes, a damaged file and a folder or file others could write never change what runs.
// Each start is a Node process of its own, since the cache hooks the process's module loading.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const codeCache = path.resolve(__dirname, '../../examples/game-server/lib/code_cache.js');
const { parseCache } = require(codeCache);

// A small package of two modules: the entry requires a helper and reports what a module sees.
function fixture(value = 'forty-two') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hm-code-cache-'));
  fs.mkdirSync(path.join(dir, 'cache'), { mode: 0o700 });
  fs.writeFileSync(path.join(dir, 'helper.js'), `module.exports = () => '${value}';\n`);
  fs.writeFileSync(path.join(dir, 'entry.js'), [
    "'use strict';",
    "const helper = require('./helper');",
    'module.exports = { value: helper(), file: __filename, dir: __dirname, self: this === module.exports,',
    "  resolved: require.resolve('./helper'), fails() { throw new Error('from the entry'); } };",
    '',
  ].join('\n'));
  return dir;
}

// One start: the cache in dir/cache (or `folder`), the entry loaded; what it saw and counted.
function start(dir, folder = path.join(dir, 'cache')) {
  const script = `
    const cache = require(${JSON.stringify(codeCache)}).useCodeCache(${JSON.stringify(folder)}, 'test');
    const entry = require(${JSON.stringify(path.join(dir, 'entry.js'))});
    let stack = '';
    try { entry.fails(); } catch (e) { stack = e.stack; }
    const counts = { hits: cache.hits, misses: cache.misses };
    cache.save();
    console.log(JSON.stringify({ ...entry, stack, ...counts }));`;
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.strictEqual(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

const cacheFile = (dir) => path.join(dir, 'cache', 'test.v8cache');

test('a second start takes every module from the cache and runs it as the first did', () => {
  const dir = fixture();
  const first = start(dir);
  assert.deepStrictEqual([first.hits, first.misses], [0, 2]);
  assert.ok(fs.existsSync(cacheFile(dir)));
  assert.strictEqual(fs.statSync(cacheFile(dir)).mode & 0o777, 0o600);
  const second = start(dir);
  assert.deepStrictEqual([second.hits, second.misses], [2, 0]);
  for (const s of [first, second]) {
    assert.strictEqual(s.value, 'forty-two');
    assert.strictEqual(s.file, path.join(dir, 'entry.js'));
    assert.strictEqual(s.dir, dir);
    assert.strictEqual(s.self, true);
    assert.strictEqual(s.resolved, path.join(dir, 'helper.js'));
    assert.match(s.stack, /from the entry\n\s+at Object\.fails \(.*entry\.js:4:/);
  }
  // Nothing compiled afresh: the file is left as it was.
  const written = fs.statSync(cacheFile(dir)).mtimeMs;
  start(dir);
  assert.strictEqual(fs.statSync(cacheFile(dir)).mtimeMs, written);
});

test('a source changed to one of the same length, time and size runs as changed', () => {
  const dir = fixture('forty-two');
  start(dir);
  const helper = path.join(dir, 'helper.js');
  const { atime, mtime } = fs.statSync(helper);
  fs.writeFileSync(helper, "module.exports = () => 'sixty-six';\n");
  fs.utimesSync(helper, atime, mtime);
  const s = start(dir);
  assert.strictEqual(s.value, 'sixty-six');
  assert.deepStrictEqual([s.hits, s.misses], [1, 1]);
  assert.deepStrictEqual([start(dir).hits, start(dir).value], [2, 'sixty-six']);
});

test('damaged bytes, a damaged file and a file of another runtime are compiled afresh and replaced', () => {
  const damages = [
    ['a byte of the code changed', (b) => { b[b.length - 10] ^= 0xff; return b; }],
    ['cut short', (b) => b.subarray(0, b.length - 100)],
    ['cut inside the index', (b) => b.subarray(0, 40)],
    ['empty', () => Buffer.alloc(0)],
    ['another format', (b) => { b[0] ^= 1; return b; }],
    ['another runtime', (b) => Buffer.from(b.toString('latin1').replace(process.version, 'v'.padEnd(process.version.length, '9')), 'latin1')],
    ['an index that is not JSON', (b) => { b.fill(0x7b, 30, 40); return b; }],
  ];
  for (const [what, damage] of damages) {
    const dir = fixture();
    start(dir);
    fs.writeFileSync(cacheFile(dir), damage(fs.readFileSync(cacheFile(dir))));
    const s = start(dir);
    assert.strictEqual(s.value, 'forty-two', what);
    assert.strictEqual(s.hits + s.misses, 2, what);
    assert.ok(s.misses >= 1, what);
    assert.deepStrictEqual([start(dir).hits, start(dir).misses], [2, 0], what);  // written again, whole
  }
});

test('a folder or a file that another user could write is not used', () => {
  const cases = [
    ['a folder others may write', (dir) => fs.chmodSync(path.join(dir, 'cache'), 0o777)],
    ['a folder its group may write', (dir) => fs.chmodSync(path.join(dir, 'cache'), 0o770)],
    ['a file others may write', (dir) => fs.chmodSync(cacheFile(dir), 0o666)],
    ['a link in place of the file', (dir) => {
      fs.renameSync(cacheFile(dir), path.join(dir, 'elsewhere'));
      fs.symlinkSync(path.join(dir, 'elsewhere'), cacheFile(dir));
    }],
  ];
  for (const [what, spoil] of cases) {
    const dir = fixture();
    start(dir);
    spoil(dir);
    const s = start(dir);
    assert.strictEqual(s.value, 'forty-two', what);
    assert.strictEqual(s.hits, 0, what);
  }
  // A path where no folder can be: loading goes on as Node's own.
  const dir = fixture();
  fs.writeFileSync(path.join(dir, 'a-file'), '');
  const s = start(dir, path.join(dir, 'a-file', 'cache'));
  assert.deepStrictEqual([s.value, s.hits, s.misses], ['forty-two', 0, 0]);
});

// The reader of the file, with every byte of a real file changed, cut or repeated: it never
// throws and only names bytes inside the file.
test('the cache file reader takes any bytes', () => {
  const dir = fixture();
  start(dir);
  const whole = fs.readFileSync(cacheFile(dir));
  let seed = 12345;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const check = (bytes) => {
    for (const [file, e] of parseCache(bytes)) {
      assert.strictEqual(typeof file, 'string');
      assert.ok(e.data.length > 0 && e.data.buffer === bytes.buffer);
      assert.ok(e.data.byteOffset >= bytes.byteOffset && e.data.byteOffset + e.data.length <= bytes.byteOffset + bytes.length);
    }
  };
  check(whole);
  assert.strictEqual(parseCache(whole).size, 2);
  for (let i = 0; i < 20000; ++i) {
    const b = Buffer.from(whole);
    const kind = random(3);
    if (kind === 0) for (let k = 0; k <= random(8); ++k) b[random(b.length)] = random(256);
    const cut = kind === 1 ? b.subarray(0, random(b.length)) : kind === 2 ? Buffer.concat([b, b.subarray(random(b.length))]) : b;
    check(cut);
  }
});

test('a write cut short by a kill leaves nothing behind for long', () => {
  const dir = fixture();
  const old = cacheFile(dir) + '.tmp-1', recent = cacheFile(dir) + '.tmp-2';
  fs.writeFileSync(old, 'half a cache');
  fs.writeFileSync(recent, 'another start writing now');
  const hourAgo = new Date(Date.now() - 3600 * 1000);
  fs.utimesSync(old, hourAgo, hourAgo);
  start(dir);
  assert.ok(!fs.existsSync(old));
  assert.ok(fs.existsSync(recent));
  assert.strictEqual(start(dir).hits, 2);
});
