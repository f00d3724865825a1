// What the sample game server remembers: the logins the channel issued (read once) and each
// account's line-up, kept in HM_GAME_DATA/lineups.json and written through a temporary file and
// a rename, so a killed server leaves the old record or the new one.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const dataFolder = process.env.HM_GAME_DATA || '.';
const recordFile = path.join(dataFolder, 'lineups.json');
const maxSlots = 8;

function readJson(file, fallback) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch (e) { return fallback; }
}

// The accounts file: [{ uid, token }] (or { accounts: [...] }), the logins the channel issued. It
// is read again whenever it changes: a client's channel registers a fresh login there before it
// logs in, also with a server that was started by hand and runs on.
const accountsFile = process.env.HM_GAME_ACCOUNTS || '';
const accounts = new Map();
let accountsStamp = '';
function refreshAccounts() {
  let stamp = '';
  try { const st = fs.statSync(accountsFile); stamp = st.mtimeMs + ':' + st.size + ':' + st.ino; } catch (e) { stamp = 'none'; }
  if (stamp === accountsStamp) return;
  accountsStamp = stamp;
  accounts.clear();
  const value = readJson(accountsFile, []);
  const list = Array.isArray(value) ? value : value && Array.isArray(value.accounts) ? value.accounts : [];
  for (const a of list)
    if (a && typeof a.uid === 'string' && typeof a.token === 'string' && a.uid && a.token) accounts.set(a.uid, a.token);
}
refreshAccounts();

let records = readJson(recordFile, {});
if (typeof records !== 'object' || records === null || Array.isArray(records)) records = {};

function tokenMatches(uid, token) {
  refreshAccounts();
  const expected = accounts.get(uid);
  if (!expected || !token) return false;
  const a = crypto.createHash('sha256').update(expected).digest();
  const b = crypto.createHash('sha256').update(token).digest();
  return crypto.timingSafeEqual(a, b);  // the comparison takes as long for every wrong token
}

function lineup(uid) {
  const r = records[uid];
  return r && Array.isArray(r.lineup) ? r.lineup : [];
}

function lineupProblem(value) {
  if (!Array.isArray(value)) return 'lineup must be a list';
  if (value.length > maxSlots) return 'a line-up has at most ' + maxSlots + ' slots';
  for (const v of value) if (typeof v !== 'string' || v.length === 0 || v.length > 64) return 'each slot holds a hero name';
  return '';
}

function persist() {
  fs.mkdirSync(dataFolder, { recursive: true });
  const tmp = recordFile + '.tmp';
  fs.writeFileSync(tmp, JSON.stringify(records, null, 2));
  fs.renameSync(tmp, recordFile);
}

function saveLineup(uid, value) {
  const previous = records[uid];
  const version = previous && Number.isInteger(previous.version) ? previous.version + 1 : 1;
  records[uid] = { lineup: value.slice(), version, logins: previous ? previous.logins || 0 : 0 };
  persist();
  return { lineup: records[uid].lineup, version };
}

function note(what, uid) {
  if (what !== 'login') return;
  const r = records[uid] || { lineup: [], version: 0, logins: 0 };
  r.logins = (r.logins || 0) + 1;
  records[uid] = r;
  persist();
}

module.exports = { tokenMatches, lineup, lineupProblem, saveLineup, note };
