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
  await page.waitForSelector('#app > *');
  return page;
}

async function fresh(browser, hash, stored) {
  const ctx = await h.newContext(browser);
  const page = await open(ctx, hash, stored);
  return { ctx, page };
}

const bout = page => page.evaluate(() => S.bout);
const state = page => page.evaluate(() => S);
const clockText = page => page.textContent('.clk');
const stored = h.stored;

// Presses a score button: sc(page, 'a', 'wa') gives, sc(page, 'a', 'wa', -1) takes back.
async function sc(page, side, key, d, times) {
  for (let i = 0; i < (times || 1); i++) {
    await page.click(`[data-act="sc"][data-s="${side}"][data-k="${key}"][data-d="${d || 1}"]`);
  }
}

async function press(page, act, side, times) {
  const sel = `[data-act="${act}"]` + (side ? `[data-s="${side}"]` : '');
  for (let i = 0; i < (times || 1); i++) await page.click(sel);
}

async function shift(page, d, times) {
  for (let i = 0; i < (times || 1); i++) await page.click(`[data-act="t"][data-d="${d}"]`);
}

// Winds a stopped 2:00 clock down to 0:00 and enters Golden Score from the tie line.
async function intoGoldenScore(page) {
  await shift(page, -10, 12);
  await page.click('[data-act="gs"]');
}

async function toastText(page) {
  return page.evaluate(() => {
    const t = document.getElementById('toast');
    return t && t.style.display !== 'none' ? t.textContent : null;
  });
}

module.exports = { T0, counts, boutRec, athlete, paired, open, fresh, bout, state, clockText, stored, sc, press, shift, intoGoldenScore, toastText };
