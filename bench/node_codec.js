// The Node baseline of the session codec benchmark: pinus's own protocol package with JSON.parse
// and JSON.stringify, as a pinus client and pinus's connector code them. For each case of
// bench/codec_cases.json, as many times as asked (after a warm-up of a tenth of that):
//   decode  a push's data package: Package.decode, Message.decode, JSON.parse of the body
//   encode  a request from the object: JSON.stringify, Message.encode, Package.encode
//   reads   the decode, then the case's three property reads ("reads": a kind and a path), as a
//           script reading the answer does
// Prints "case <i> wire <bytes> decode <ns per message> encode <ns per message> sent <bytes>
// sink <n> reads <ns per message> got <sum of what the reads gave>".
const fs = require('fs');
const path = require('path');
const { Package, Message, Protocol } = require(path.join(process.argv[2], 'node_modules/pinus-protocol'));

const cases = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const counts = process.argv[4].split(',').map(Number);

function time(n, f) {
  for (let i = 0; i < n / 10; ++i) f();
  const start = process.hrtime.bigint();
  for (let i = 0; i < n; ++i) f();
  return Number(process.hrtime.bigint() - start) / n;
}

let sink = 0;
cases.forEach((c, i) => {
  const n = counts[i];
  const wire = Package.encode(Package.TYPE_DATA,
    Message.encode(0, Message.TYPE_PUSH, 0, c.route, Protocol.strencode(JSON.stringify(c.body))));
  const decode = time(n, () => {
    const pkg = Package.decode(wire);
    const msg = Message.decode(pkg.body);
    const body = JSON.parse(msg.body.toString('utf8'));
    sink += body.code + msg.route.length;
  });
  let id = 0;
  let sent = 0;
  const encode = time(n, () => {
    id = id >= 0x7fffffff ? 1 : id + 1;
    const bytes = Package.encode(Package.TYPE_DATA,
      Message.encode(id, Message.TYPE_REQUEST, 0, c.route, Protocol.strencode(JSON.stringify(c.body))));
    sent = bytes.length;
    sink += bytes[bytes.length - 1];
  });
  // A number read adds itself, a text its length: what the module's side adds too.
  const reads = (c.reads || []).map(r => ({ number: r[0] === 'int', path: r.slice(1) }));
  let got = 0;
  const readsNs = time(n, () => {
    const pkg = Package.decode(wire);
    const msg = Message.decode(pkg.body);
    const body = JSON.parse(msg.body.toString('utf8'));
    let sum = 0;
    for (const r of reads) {
      let o = body;
      for (const key of r.path) o = o[key];
      sum += r.number ? o : o.length;
    }
    got = sum;
    sink += sum + msg.route.length;
  });
  console.log(`case ${i} wire ${wire.length} decode ${decode} encode ${encode} sent ${sent} sink ${sink} ` +
              `reads ${readsNs} got ${got}`);
});
