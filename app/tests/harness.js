// Shared set-up for the page tests: real headless Chromium (Debian's), the test build of
// the page opened from a file:// URL as a user opens it, nothing from the network. The test
// build (node tools/build-page.js --test) is the shipped page with every top-level binding
// of its modules on `window`, so a test reads S or calls render() as it names them.
'use strict';
const path = require('path');
const fs = require('fs');
const { pathToFileURL } = require('url');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const { together, eachRow } = require('./together');

const PAGE_FILE = path.resolve(__dirname, '../../build/test/veltor-dzyudo.html');
// The page as it ships, without the test hook.
const SHIPPED_FILE = path.resolve(__dirname, '../../dist/veltor-dzyudo.html');
const PAGE_URL = pathToFileURL(PAGE_FILE).href;
// An empty document beside the test page, of its origin: every window opens it first.
const BLANK_FILE = path.join(path.dirname(PAGE_FILE), 'blank.html');
const BLANK_URL = pathToFileURL(BLANK_FILE).href;
const ARTIFACTS = path.resolve(__dirname, '../../test-artifacts');
const FLAGS = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// A browser named by its environment variable, else the first of `names` on PATH.
function browserPath(env, names) {
  if (process.env[env]) return process.env[env];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (e) { /* try the next name */ }
  }
  throw new Error(names[0] + ' not found on PATH (set ' + env + ')');
}

function chromiumPath() {
  return browserPath('CHROMIUM', ['chromium', 'chromium-browser']);
}

// The tests run in Chromium's headless shell: the same engine and the same version as the
// browser, without its windows, and a page opened in it costs about a fifth of the CPU.
// Unhinted glyphs give it the browser's text metrics to the fraction of a pixel (hinted,
// a line of Oswald came out 2 px wider). `full` takes the browser itself (the benchmark's
// figures, the README's pictures).
function shellPath() {
  return browserPath('CHROMIUM', ['chromium-headless-shell', 'chromium', 'chromium-browser']);
}

async function launch(opts) {
  if (!fs.existsSync(PAGE_FILE)) throw new Error('test page not built: run node tools/build-page.js --test');
  const exe = opts && opts.full ? chromiumPath() : shellPath();
  const args = /headless-shell$/.test(exe) ? FLAGS.concat('--font-render-hinting=none') : FLAGS;
  return chromium.launch({ executablePath: exe, args });
}

// A fresh context has its own local storage, so every test starts from nothing.
async function newContext(browser, options) {
  const ctx = await browser.newContext(Object.assign({ viewport: { width: 1280, height: 900 } }, options));
  await ctx.route(/^(https?|wss?):/, route => route.abort());
  return ctx;
}

// The empty document of the page's origin every window opens first (see openPage).
async function toBlank(page) {
  if (!fs.existsSync(BLANK_FILE)) fs.writeFileSync(BLANK_FILE, '<!doctype html><title></title>');
  await page.goto(BLANK_URL);
}

// The context's clock installed and paused at `time`, on a window at the blank page.
// Installed a minute earlier: the clock runs on between the two calls, and pausing at an
// instant already passed is refused (five seconds ran out on a machine loaded five times
// over). Nothing runs on the blank page in between.
async function pauseClock(page, time) {
  await page.clock.install({ time: time - 60000 });
  await page.clock.pauseAt(time);
}

// Drawn, and the durable copy read (after the first draw; the window asks the others
// after it): one wait on a function, as a selector's wait cost each new document about
// 60 ms of the browser's CPU more, an eighth of what opening the window costs.
function drawnWait(page) {
  return page.waitForFunction(() => document.querySelector('#app > *') && durReady);
}

// Opens the page with a fragment ('' for the control panel, 'tablo', 'nastroyki').
// With `time` the page's clock is installed first and starts paused at that instant,
// so tests move time with page.clock.runFor / fastForward.
async function openPage(ctx, hash, opts) {
  const o = opts || {};
  const page = await ctx.newPage();
  // Local storage touched by a script at the start of a new window's first document (a
  // seed, a test's own init) was now and then bound apart: that window never saw the other
  // windows' writes, nor they its own (one window in ten or twenty on a loaded machine;
  // none of 180 once its first document was a blank one of the page's origin).
  await toBlank(page);
  page.on('pageerror', err => { (page.errors = page.errors || []).push(err); });
  if (o.time !== undefined) await pauseClock(page, o.time);
  if (o.init) await page.addInitScript(o.init);
  // Navigated to as a user types the address: a navigation by the blank page's script would
  // carry the automation's user activation over and let the page's audio in unasked.
  await page.goto(PAGE_URL + (hash ? '#' + hash : ''));
  jumping(page);
  return page;
}

// The bout clock reads the time of day, so most ticks of a long run change nothing but the
// clock's text: a run of the paused clock jumps (fastForward fires each timer due once) to
// just before the next moment a tick acts on in any window of the context, the end of the
// regular time or a hold's top step, runs the seconds around it tick by tick, and runs its
// last second whole. A two-minute bout then costs a few dozen ticks, not five hundred.
// Only in a context of one window: the jump fires every due timer at the instant it lands
// on, and two windows' ticks, a part of a period apart as at the mat, then tick together
// (the random session saw the scoreboard's tick never come first).
const RUN_NEAR = 1000;

async function nextMoment(ctx) {
  let soon = Infinity;
  for (const p of ctx.pages()) {
    const ms = await p.evaluate(() => {
      try {
        const b = S.bout, t = b.time;
        let m = Infinity;
        if (t.run && !b.win && !b.gsInf && t.dur > 0 && left() > 0) m = left();
        if (b.hold) m = Math.min(m, holdMax() * 1000 - (now() - (Number(b.holdFrom) || 0)));
        return m;
      } catch (e) { return Infinity; }
    }).catch(() => Infinity);
    soon = Math.min(soon, ms);
  }
  return soon;
}

function jumping(page) {
  const clock = page.clock;
  if (clock.__jumping) return;
  const run = clock.runFor.bind(clock);
  clock.__jumping = true;
  clock.runFor = async ticks => {
    if (typeof ticks !== 'number' || page.context().pages().length > 1) return run(ticks);
    let rest = ticks;
    while (rest > 3 * RUN_NEAR) {
      const to = Math.min(rest, await nextMoment(page.context())) - RUN_NEAR;
      if (to >= RUN_NEAR) {
        await clock.fastForward(Math.floor(to));
        rest -= Math.floor(to);
      }
      const near = Math.min(rest, 2 * RUN_NEAR);
      await run(near);
      rest -= near;
    }
    if (rest > 0) await run(rest);
  };
}

// Storage prepared for openPage: writes `state` (an object or a raw string) under the
// page's key before the page script runs, on that page's first load only. A reload is
// told by a mark of this page's own, kept both in the window's name and in local storage
// beside the seed: under load a storage write can reach the reloaded document late, and
// the seed then overwrote what the page had saved since (session storage lagged alike).
let seeds = 0;
function storedState(state) {
  const text = typeof state === 'string' ? state : JSON.stringify(state);
  const mark = JSON.stringify('__seeded-' + process.pid + '-' + (++seeds));
  return { init: `try { if (location.href !== ${JSON.stringify(BLANK_URL)} && !window.name.includes(${mark}) && localStorage.getItem(${mark}) === null) {
    window.name += ${mark}; localStorage.setItem('veltor-judo', ${JSON.stringify(text)}); localStorage.setItem(${mark}, '1'); } } catch (e) {}` };
}

// A press of the mouse at the middle of the first element `sel` matches, as Playwright's
// click makes it: once the element is there, shown, enabled, scrolled into view and not
// covered at that point, looked for again until it is. Playwright's click also waits for
// the box to hold still over two animation frames, which the paused clock holds back: it
// cost about three times the CPU of the press and its redraw (60 ms against 19).
async function mouseClick(page, sel, timeout) {
  const end = Date.now() + (timeout || 30000);
  for (;;) {
    const at = await page.evaluate(q => {
      const el = document.querySelector(q);
      if (!el || el.disabled || el.closest('fieldset[disabled]')) return null;
      if (getComputedStyle(el).visibility !== 'visible') return null;
      // Scrolls nothing when the element is in view in every box around it.
      el.scrollIntoViewIfNeeded(true);
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height) return null;
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      const hit = document.elementFromPoint(x, y);
      return hit && (hit === el || el.contains(hit)) ? { x, y } : null;
    }, sel);
    if (at) return page.mouse.click(at.x, at.y);
    if (Date.now() > end) throw new Error('mouseClick: no ' + sel + ' to press within ' + (timeout || 30000) + ' ms');
    await new Promise(res => setTimeout(res, 20));
  }
}

async function screenshot(page, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, name + '.png') });
}

// The stored state, as a reload reads it, once the window has made its pending storage
// write: a visible window writes its saves just after it has drawn the new screen.
async function stored(page) {
  await page.waitForFunction(() => !writeDue);
  // Brought over as its JSON text: a day's lists as an object cost Playwright seconds.
  return JSON.parse(await page.evaluate(() => JSON.stringify(pairRec(localStorage.getItem('veltor-judo'),
    localStorage.getItem('veltor-judo-live')).rec)));
}

module.exports = { together, eachRow, PAGE_FILE, SHIPPED_FILE, PAGE_URL, ARTIFACTS, FLAGS, chromiumPath, shellPath, browserPath, launch, newContext, openPage, storedState, stored, screenshot, mouseClick,
  toBlank, pauseClock, drawnWait };
