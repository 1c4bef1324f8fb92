// Fixtures shared by the core page tests: a paused clock at a fixed instant,
// stored-state records, and short ways to press the panel's buttons.
'use strict';
const h = require('./harness');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);

function counts(over) {
  return Object.assign({ p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 }, over);
}

// A bout record as the page stores it; `over` replaces fields, `sc` takes {a, b} partial counts.
function boutRec(over) {
  const o = Object.assign({}, over);
  const sc = o.sc || {};
  delete o.sc;
  return Object.assign({
    cat: '', a: null, b: null, sc: { a: counts(sc.a), b: counts(sc.b) },
    hold: null, holdFrom: 0, gs: false, gsInf: false, gsBase: 0,
    time: { dur: 120000, left: 120000, run: false, at: 0 },
    win: null, winWhy: '', note: '', log: [], undo: [], no: 1
  }, o);
}

function athlete(id, name, over) {
  return Object.assign({ id, name, year: 2012, kg: 42, sex: 'М', club: '', cat: 'm42', catTitle: 'Юноши 42 кг', sort: 42 }, over);
}

// Two athletes in one category, already paired in the bout.
function paired(boutOver, top) {
  const ath = [athlete('a1', 'Иванов Иван', { club: 'Самбо-70' }), athlete('a2', 'Петров Пётр', { kg: 41.5 })];
  return Object.assign({
    dur: 120, ath, cats: [{ id: 'm42', title: 'Юноши 42 кг', n: 2 }], no: 3, seq: 5,
    bout: boutRec(Object.assign({ cat: 'm42', a: 'a1', b: 'a2', no: 3 }, boutOver))
  }, top);
}

// Opens a window of the page with Playwright's clock paused at T0 (the clock
// is shared by all pages of a context, so only the first page installs it).
async function open(ctx, hash, stored, noClock) {
  const o = stored === undefined ? {} : h.storedState(stored);
  if (!noClock) o.time = T0;
  const page = await h.openPage(ctx, hash, o);
  await h.drawnWait(page);
  return page;
}

async function fresh(browser, hash, stored) {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, hash, stored);
  return { ctx, page };
}

// A value of the page as Playwright brings it, brought as its JSON text when that text
// gives the same value back: plain objects and arrays (no holes, no object twice) of
// strings, finite numbers other than -0, booleans and null, no key "__proto__". Playwright's
// own copy of a day's lists cost the test process half a second a call, the text a tenth.
function dataOf(v) {
  const seen = new Set();
  const plain = x => {
    if (x === null || typeof x === 'string' || typeof x === 'boolean') return true;
    if (typeof x === 'number') return Number.isFinite(x) && !Object.is(x, -0);
    if (typeof x !== 'object' || seen.has(x)) return false;
    seen.add(x);
    if (Array.isArray(x)) {
      if (Object.keys(x).length !== x.length) return false;
      for (let i = 0; i < x.length; i++) if (!plain(x[i])) return false;
      return true;
    }
    if (Object.getPrototypeOf(x) !== Object.prototype || Object.getOwnPropertySymbols(x).length) return false;
    for (const key of Object.keys(x)) if (key === '__proto__' || !plain(x[key])) return false;
    return true;
  };
  return plain(v) ? { text: JSON.stringify(v) } : { value: v };
}
const data = r => (r.text !== undefined ? JSON.parse(r.text) : r.value);

const BOUT = '(' + dataOf + ')(S.bout)', STATE = '(' + dataOf + ')(S)';
const bout = async page => data(await page.evaluate(BOUT));
const state = async page => data(await page.evaluate(STATE));
const clockText = page => page.textContent('.clk');
const stored = h.stored;

// Presses a score button with the mouse: sc(page, 'a', 'wa') gives, sc(page, 'a', 'wa', -1)
// takes back.
async function sc(page, side, key, d, times) {
  for (let i = 0; i < (times || 1); i++) {
    await h.mouseClick(page, `[data-act="sc"][data-s="${side}"][data-k="${key}"][data-d="${d || 1}"]`);
  }
}

async function press(page, act, side, times) {
  const sel = `[data-act="${act}"]` + (side ? `[data-s="${side}"]` : '');
  for (let i = 0; i < (times || 1); i++) await h.mouseClick(page, sel);
}

// The button's click dispatched in the page, one call a click: Playwright's own click waits
// for frames the paused clock holds back, which in a run of a hundred clicks is most of it.
async function tap(page, sel, times) {
  for (let i = 0; i < (times || 1); i++) {
    const found = await page.evaluate(q => { const el = document.querySelector(q); if (el) el.click(); return !!el; }, sel);
    if (!found) throw new Error('no ' + sel + ' to click');
  }
}

async function shift(page, d, times) {
  for (let i = 0; i < (times || 1); i++) await h.mouseClick(page, `[data-act="t"][data-d="${d}"]`);
}

// Winds a stopped 2:00 clock down to 0:00 and enters Golden Score from the tie line.
async function intoGoldenScore(page) {
  await shift(page, -10, 12);
  await h.mouseClick(page, '[data-act="gs"]');
}

// The judges' dialog of the panel: what it offers, a line a button (its side and the name
// under it), or null while it is closed; and an answer to it with the mouse, a side ('a',
// 'b', 'draw') or null for «Отмена».
function judgesOffer(page) {
  return page.evaluate(() => {
    const d = document.getElementById('judges');
    return d && d.open ? [...d.querySelectorAll('[data-act="judges"]')].map(b => b.getAttribute('data-s') + ' ' +
      b.querySelector('span').textContent) : null;
  });
}

function judges(page, side) {
  return h.mouseClick(page, side == null ? '#judges [data-close]' : '#judges [data-act="judges"][data-s="' + side + '"]');
}

async function toastText(page) {
  return page.evaluate(() => {
    const t = document.getElementById('toast');
    return t && t.style.display !== 'none' ? t.textContent : null;
  });
}

// A long bout on the panel, the same on every run for one seed: scores given and taken back,
// holds to their end, clock starts, stops and corrections, Golden Score, decisions and undo,
// each as a click event dispatched in the page (Playwright's own click waits for frames the
// paused clock holds back), with time run between. `each(step, what)` runs after every step.
const LONG_OPS = [
  [14, () => {
    const s = pick(['a', 'b']), key = pick(['wa', 'yu', 'yu', 'yu', 'yu', 'pen']), d = rand() < 0.3 ? -1 : 1;
    return [`[data-act="sc"][data-s="${s}"][data-k="${key}"][data-d="${d}"]`, s + key + d];
  }],
  [1, () => { const s = pick(['a', 'b']); return [`[data-act="sc"][data-s="${s}"][data-k="ip"][data-d="1"]`, s + 'ip'];}],
  [6, () => ['[data-act="undo"]', 'undo']],
  [4, () => ['[data-act="go"]', 'go']],
  [2, () => { const d = pick(['-10', '-1', '1', '10']); return [`[data-act="t"][data-d="${d}"]`, 't' + d]; }],
  [3, () => { const s = pick(['a', 'b']); return [`[data-act="hold"][data-s="${s}"]`, 'hold ' + s]; }],
  [1, () => ['[data-act="gs"]', 'gs']],
  [1, () => { const a = pick(['clean', 'submit', 'manual']); return [`[data-act="${a}"][data-s="${pick(['a', 'b'])}"]`, a]; }],
  [5, () => [null, 'time']],
];
let rand = Math.random;
const pick = list => list[Math.floor(rand() * list.length)];

// Reproducible numbers in [0, 1) for one seed (mulberry32).
function seeded(seed) {
  let x = seed >>> 0;
  return () => {
    x = (x + 0x6D2B79F5) >>> 0;
    let t = Math.imul(x ^ (x >>> 15), 1 | x);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

async function longBout(page, steps, seed, each) {
  rand = seeded(seed);
  page.on('dialog', d => d.accept(pick(['б', 'с'])));
  const total = LONG_OPS.reduce((n, o) => n + o[0], 0);
  for (let i = 0; i < steps; i++) {
    let x = rand() * total, op = LONG_OPS[0];
    for (const o of LONG_OPS) { if ((x -= o[0]) < 0) { op = o; break; } }
    const [sel, what] = op[1]();
    if (sel) {
      await page.evaluate(q => { const el = document.querySelector(q); if (el) el.click(); }, sel);
    } else {
      await page.clock.runFor(pick([250, 1000, 4000, 11000, 30000]));
    }
    await each(i, what);
  }
}

module.exports = { T0, counts, boutRec, athlete, paired, open, fresh, bout, state, clockText, stored, sc, press, shift, intoGoldenScore, toastText,
  judgesOffer, judges, longBout, seeded, tap };
