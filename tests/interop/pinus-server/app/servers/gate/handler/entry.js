// The gate: names the connector.
class Entry {
  constructor(app) { this.app = app; }
  async enter(msg, session) {
    const connector = this.app.getServersByType('connector')[0];
    return { code: 200, host: connector.clientHost, port: connector.clientPort };
  }
}
// pinus loads a handler module through its default export.
exports.default = (app) => new Entry(app);
