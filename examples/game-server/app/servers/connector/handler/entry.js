// The connector's entry and the login with the channel's token. A second login of an account
// kicks the session that had it.
const store = require('../../../../lib/store');

class Entry {
  constructor(app) { this.app = app; }

  // The client's entry carries nothing; who the player is comes with the login.
  async enter(msg, session) { return { code: 200 }; }

  async login(msg, session) {
    const uid = msg && typeof msg.uid === 'string' ? msg.uid : '';
    const token = msg && typeof msg.token === 'string' ? msg.token : '';
    if (!store.tokenMatches(uid, token)) return { code: 401, error: 'the channel login does not match' };
    if (session.uid === uid) return { code: 200, uid, lineup: store.lineup(uid) };
    const sessions = this.app.get('sessionService');
    if (sessions.getByUid(uid)) await sessions.akick(uid, 'the account logged in on another device');
    await session.abind(uid);
    store.note('login', uid);
    return { code: 200, uid, lineup: store.lineup(uid) };
  }
}
// pinus loads a handler module through its default export.
exports.default = (app) => new Entry(app);
