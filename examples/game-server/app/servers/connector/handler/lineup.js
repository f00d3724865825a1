// The player's line-up: fetched at the start of a screen, saved when the player changes it; a
// save is confirmed by a push of the stored line-up to the player ("onLineup").
const store = require('../../../../lib/store');

class Lineup {
  constructor(app) { this.app = app; }

  async get(msg, session) {
    if (!session.uid) return { code: 403, error: 'log in first' };
    return { code: 200, lineup: store.lineup(session.uid) };
  }

  async save(msg, session) {
    if (!session.uid) return { code: 403, error: 'log in first' };
    const lineup = msg && msg.lineup;
    const problem = store.lineupProblem(lineup);
    if (problem) return { code: 400, error: problem };
    const saved = store.saveLineup(session.uid, lineup);
    const channel = this.app.get('channelService');
    const uid = session.uid, sid = this.app.getServerId();
    setImmediate(() => channel.pushMessageByUids('onLineup', saved, [{ uid, sid }]));
    return { code: 200, version: saved.version };
  }
}
// pinus loads a handler module through its default export.
exports.default = (app) => new Lineup(app);
