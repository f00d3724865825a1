// The Node baseline of the protobuf codec benchmark: pinus's own protobuf package encoding and
// decoding the benchmark case (bench/protobuf_case.json) as many times as asked, after a warm-up
// of a tenth of that. Prints "bytes <n> encode <ns per message> decode <ns per message>".
const fs = require('fs');
const path = require('path');
const { Protobuf } = require(path.join(process.argv[2], 'node_modules/pinus-protobuf'));

const c = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const n = Number(process.argv[4] || 100000);
// With pinus's encode buffer, its faster path (a server's default allocates per message).
const pb = new Protobuf({ encoderProtos: c.protos, decoderProtos: c.protos, encoderCacheSize: 1 << 16 });

const bytes = pb.encode(c.route, c.message);
const back = pb.decode(c.route, bytes);
if (JSON.stringify(back).length !== JSON.stringify(c.message).length) { console.error('node: the case does not round-trip'); process.exit(1); }

function time(f) {
  for (let i = 0; i < n / 10; ++i) f();
  const start = process.hrtime.bigint();
  for (let i = 0; i < n; ++i) f();
  return Number(process.hrtime.bigint() - start) / n;
}
let sink = 0;
const encode = time(() => { sink += pb.encode(c.route, c.message).length; });
const decode = time(() => { sink += pb.decode(c.route, bytes).code; });
console.log(`bytes ${bytes.length} encode ${encode} decode ${decode} sink ${sink}`);
