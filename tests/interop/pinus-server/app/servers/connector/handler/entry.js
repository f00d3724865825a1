// The connector: the entry, an echo, a push to the asking session, a name cut inside a character,
// a kick, and the routes with protos: a round trip of every kind of field and a push of them.
let next = 1;
class Entry {
  constructor(app) { this.app = app; }
  async enter(msg, session) {
    await session.abind(String(next++));
    return { code: 200 };
  }
  async echo(msg, session) { return { code: 200, echo: msg }; }
  async pushMe(msg, session) {
    const channel = this.app.get('channelService');
    setTimeout(() => channel.pushMessageByUids('onChat', { t: msg.t || 'x' }, [{ uid: session.uid, sid: this.app.getServerId() }]), 10);
    return { code: 200 };
  }
  async roundTrip(msg, session) { return { code: 200, echo: msg }; }
  async pushProto(msg, session) {
    const channel = this.app.get('channelService');
    const body = { delta: msg.delta, path: msg.path, weights: [0.25, -1e10] };
    setTimeout(() => channel.pushMessageByUids('onProto', body, [{ uid: session.uid, sid: this.app.getServerId() }]), 10);
    return { code: 200 };
  }
  // A player's name cut to a length inside an emoji, as a server cutting names does: its lone
  // half goes out as JSON.stringify writes it, an escaped lone surrogate.
  async cutName(msg, session) { return { code: 200, name: '凌😀'.slice(0, 2), after: 'ok' }; }
  async kickMe(msg, session) {
    setTimeout(() => this.app.get('sessionService').kick(session.uid, 'kicked by the test'), 10);
    return { code: 200 };
  }
}
// pinus loads a handler module through its default export.
exports.default = (app) => new Entry(app);
