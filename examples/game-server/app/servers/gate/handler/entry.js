// The gate: tells a client which connector to use.
class Entry {
  constructor(app) { this.app = app; }
  async enter(msg, session) {
    const connector = this.app.getServersByType('connector')[0];
    if (!connector) return { code: 500 };
    return { code: 200, host: connector.clientHost, port: connector.clientPort };
  }
}
// pinus loads a handler module through its default export.
exports.default = (app) => new Entry(app);
