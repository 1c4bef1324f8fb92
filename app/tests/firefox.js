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

// A profile folder kept by the caller (a restart opens the same one again).
function profile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-ff-'));
}

// `args`: paths or URLs Firefox opens at start, as a shortcut starts it.
async function launch(opts) {
  const o = opts || {};
  return puppeteer.launch({
    browser: 'firefox', executablePath: firefoxPath(), headless: true,
    userDataDir: o.profile || profile(), args: o.args || [],
    defaultViewport: { width: 1280, height: 900 }, extraPrefsFirefox: USER_PREFS,
  });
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
