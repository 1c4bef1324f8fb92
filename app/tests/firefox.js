// Debian's firefox-esr for the page tests that need Firefox, driven by puppeteer-core over
// WebDriver BiDi. The automation loosens two file-page preferences by default; they are set
// back here, so a test sees what a user sees: each file page its own origin, and pop-ups
// only from a click.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { browserPath } = require('./harness');
const puppeteer = require('puppeteer-core');

const USER_PREFS = {
  'security.fileuri.strict_origin_policy': true,
  'dom.disable_open_during_load': true,
};

function firefoxPath() {
  return browserPath('FIREFOX', ['firefox-esr', 'firefox']);
}

function start(dir, args) {
  return puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true,
    userDataDir: dir, args: args || [],
    defaultViewport: { width: 1280, height: 900 }, extraPrefsFirefox: USER_PREFS,
  });
}

// A new profile costs Firefox a third more to start than one it has started on before
// (its start-up cache, its databases made): each profile is a copy of one it started on
// once, with nothing opened, kept beside the build. It holds no site's storage (checked),
// and no session to restore.
const TEMPLATE = path.resolve(__dirname, '../../build/firefox-profile');
const NOT_COPIED = new Set(['lock', '.parentlock', 'parent.lock', 'sessionstore.jsonlz4', 'sessionstore-backups',
  'sessionCheckpoints.json']);
let template = null;

function siteStorage(dir) {
  const d = path.join(dir, 'storage', 'default');
  return fs.existsSync(d) ? fs.readdirSync(d) : [];
}

async function made() {
  if (fs.existsSync(path.join(TEMPLATE, 'prefs.js')) && !siteStorage(TEMPLATE).length) return;
  fs.mkdirSync(path.dirname(TEMPLATE), { recursive: true });
  const dir = fs.mkdtempSync(TEMPLATE + '-');
  await (await start(dir)).close();
  const left = siteStorage(dir);
  if (left.length) throw new Error('a profile started on nothing holds site storage: ' + left.join(' '));
  fs.rmSync(TEMPLATE, { recursive: true, force: true });
  fs.renameSync(dir, TEMPLATE);
}

// A profile folder kept by the caller (a restart opens the same one again).
async function profile() {
  template = template || made();
  await template;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-ff-'));
  fs.cpSync(TEMPLATE, dir, { recursive: true, filter: src => !NOT_COPIED.has(path.basename(src)) });
  return dir;
}

// `args`: paths or URLs Firefox opens at start, as a shortcut starts it.
// A profile made here goes with the browser; one the caller passed is the caller's.
async function launch(opts) {
  const o = opts || {};
  if (o.profile) return start(o.profile, o.args);
  const dir = await profile();
  const browser = await start(dir, o.args);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { fs.rmSync(dir, { recursive: true, force: true }); }
  };
  return browser;
}

// The tab whose address starts with `prefix`, once Firefox has opened it.
async function tabAt(browser, prefix) {
  for (let i = 0; i < 100; i++) {
    for (const p of await browser.pages()) if (p.url().startsWith(prefix)) return p;
    await new Promise(r => setTimeout(r, 100));
  }
  throw new Error('no tab at ' + prefix);
}

module.exports = { launch, profile, tabAt, USER_PREFS };
