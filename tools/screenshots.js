#!/usr/bin/env node
// Remakes the two pictures of the README from the built page: the control panel in the
// middle of a bout and the scoreboard following it, in headless Chromium on a stopped
// clock, so the same page gives the same pictures. It builds the test build of the page
// first: the board is waited for by what its S holds (the shipped page does not show it).
//   node tools/screenshots.js
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('../app/tests/harness');
const { buildPage } = require('./build-page');

const OUT = path.join(__dirname, '..', 'docs');
const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
const CAT = 'До 13 лет, М, до 34 кг';

function athlete(id, name, club, kg) {
  return { id, name, year: 2014, kg, sex: 'М', club, cat: 'u13-М-34', catTitle: CAT, sort: kg };
}

const STATE = {
  dur: 120, no: 3, seq: 1,
  ath: [athlete('a1', 'Иванов Иван', 'Самбо-70', 32), athlete('a2', 'Петров Пётр', 'Динамо', 34),
    athlete('a3', 'Сидоров Олег', 'Самбо-70', 33), athlete('a4', 'Козлов Артём', 'Юность', 31)],
  cats: [{ id: 'u13-М-34', title: CAT, n: 4 }],
  bout: {
    cat: 'u13-М-34', a: 'a1', b: 'a2', sc: { a: {}, b: {} }, hold: null, holdFrom: 0, gs: false, gsInf: false,
    gsBase: 0, time: { dur: 120000, left: 120000, run: false, at: T0 }, win: null, winWhy: '', note: '',
    log: [], undo: [], no: 3,
  },
};
for (const s of ['a', 'b']) {
  for (const k of ['p4', 'p2', 'p1', 'ip', 'wa', 'yu', 'act', 'pen', 'hold', 'pain']) STATE.bout.sc[s][k] = 0;
}

const click = (page, sel) => page.click(sel);
const score = (page, s, k) => click(page, `[data-act="sc"][data-s="${s}"][data-k="${k}"][data-d="1"]`);

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  fs.mkdirSync(path.dirname(h.PAGE_FILE), { recursive: true });
  fs.writeFileSync(h.PAGE_FILE, await buildPage({ test: true }));
  const browser = await h.launch({ full: true });
  try {
    const ctx = await h.newContext(browser, { viewport: { width: 1366, height: 768 } });
    const panel = await h.openPage(ctx, '', Object.assign({ time: T0 }, h.storedState(STATE)));
    await panel.waitForSelector('#app > *');
    // A bout as the operator plays it: Hajime, scores and a penalty between runs of the clock.
    await click(panel, '[data-act="go"]');
    await panel.clock.runFor(31000);
    await score(panel, 'a', 'wa');
    await panel.clock.runFor(18000);
    await score(panel, 'b', 'yu');
    await panel.clock.runFor(9000);
    await score(panel, 'b', 'pen');
    await panel.clock.runFor(6000);
    await click(panel, '[data-act="go"]');
    await panel.evaluate(() => document.fonts.ready);
    await panel.mouse.move(0, 767);
    await panel.screenshot({ path: path.join(OUT, 'pult.png') });

    const board = await h.openPage(ctx, 'tablo');
    await board.setViewportSize({ width: 1280, height: 720 });
    await board.waitForFunction(() => S.bout.sc.a.wa === 1 && !S.bout.time.run);
    // One click lets the end signal sound; then the floating buttons hide again.
    await board.mouse.click(640, 360);
    await board.mouse.move(1279, 719);
    await board.clock.runFor(3500);
    // Their fade runs on the real clock, not the page's stopped one.
    await board.waitForFunction(() => getComputedStyle(document.querySelector('.flo')).opacity === '0');
    await board.evaluate(() => document.fonts.ready);
    await board.screenshot({ path: path.join(OUT, 'tablo.png') });
    for (const p of [panel, board]) if (p.errors) throw p.errors[0];
  } finally {
    await browser.close();
  }
  for (const f of ['pult.png', 'tablo.png']) {
    process.stdout.write(path.join('docs', f) + ' ' + fs.statSync(path.join(OUT, f)).size + ' bytes\n');
  }
}

main().catch(e => { process.stderr.write('screenshots: ' + (e.stack || e) + '\n'); process.exit(1); });
