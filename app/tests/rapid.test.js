// Rapid corrections: every time correction and every score pressed 30 times, 40 ms apart, by
// real clicks on the running bout, with the scoreboard open and its own tick saving (the end
// of the time found by both windows). Once −10 clicked 24 times left the stored clock where
// it was. Real time here, no installed clock: the windows run as at the mat.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

const TIMES = 30;
const GAP_MS = 40;
const DUR = 240000;

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// The panel, the scoreboard and storage on one state.
async function agree(panel, tablo) {
  const text = () => panel.evaluate(() => JSON.stringify(S));
  await tablo.waitForFunction(t => JSON.stringify(S) === t, await text(), { timeout: 10000 }).catch(async () => {
    // The panel may have moved on (its own tick's save): compare again from its present state.
    await tablo.waitForFunction(t => JSON.stringify(S) === t, await text(), { timeout: 10000 });
  });
  assert.deepEqual(await h.stored(panel), JSON.parse(await text()), 'storage holds what the windows show');
}

// Running clock: what it read at the start with every correction added, as a number that
// does not move with time (the reading plus the time since the clock was started).
const ROWS = [
  // After «Начать схватку», the clock not started yet: each correction moves it exactly.
  ['t', '-10', b => [b.time.left, b.time.run], () => [0, false], 'stopped'],
  ['t', '-1', b => [b.time.left, b.time.run], () => [DUR - TIMES * 1000, false], 'stopped'],
  ['t', '1', b => [b.time.left, b.time.run], () => [DUR + TIMES * 1000, false], 'stopped'],
  ['t', '10', b => [b.time.left, b.time.run], () => [DUR + TIMES * 10000, false], 'stopped'],
  // Running: −10 runs the time out at the 24th click, found by both windows' ticks.
  ['t', '-10', b => [b.time.left, b.time.run], () => [0, false]],
  ['t', '-1', null, d => DUR + TIMES * d * 1000],
  ['t', '1', null, d => DUR + TIMES * d * 1000],
  ['t', '10', null, d => DUR + TIMES * d * 1000],
  ['sc', 'a ip', b => [b.sc.a.ip, b.win], () => [1, 'a']],
  ['sc', 'a wa', b => [b.sc.a.wa, b.win], () => [2, 'a']],
  ['sc', 'b yu', b => [b.sc.b.yu, b.win], () => [TIMES, null]],
  ['sc', 'a pen', b => [b.sc.a.pen, b.win], () => [3, 'b']],
];

const rowName = ([act, arg, , , stopped]) => act + ' ' + arg + (stopped ? ' ' + stopped : '');

test('each correction and each score clicked 30 times 40 ms apart lands once per click in both windows and storage',
  { concurrency: 4 }, t => h.eachRow(t, ROWS, rowName, async ([act, arg, got, want, stopped]) => {
    const row = rowName([act, arg, got, want, stopped]);
    const ctx = await h.newContext(browser);
    const panel = await k.open(ctx, '', k.paired({ time: { dur: DUR, left: DUR, run: false, at: 0 } }), true);
    const tablo = await k.open(ctx, 'tablo', undefined, true);
    await tablo.waitForFunction(() => S.bout.a === 'a1');
    if (!stopped) await k.press(panel, 'go');
    const at0 = await panel.evaluate(() => S.bout.time.at);
    const [s, key] = arg.split(' ');
    const sel = act === 't' ? `[data-act="t"][data-d="${arg}"]` : `[data-act="sc"][data-s="${s}"][data-k="${key}"][data-d="1"]`;
    // Real mouse clicks where the button is (Playwright's own click waits for frames between
    // clicks, a second or two each with the scoreboard open, and would space them so).
    for (let i = 0; i < TIMES; i++) {
      // Found again each time: a decision's line moves the buttons, and a redraw of their
      // section (the end of the time) puts new ones in their place between two looks.
      await h.mouseClick(panel, sel, 4000)
        .catch(e => { throw new Error(row + ', click ' + i + ': ' + e.message); });
      await new Promise(r => setTimeout(r, GAP_MS));
    }
    await agree(panel, tablo);
    const b = await k.bout(panel);
    if (got) assert.deepEqual(got(b), want(), row);
    else assert.ok(b.time.run && Math.abs(b.time.left + (b.time.at - at0) - want(Number(arg))) < 50,
      `${row}: ${b.time.left} ms at +${b.time.at - at0} ms`);
    assert.deepEqual([panel.errors, tablo.errors], [undefined, undefined], row);
    await ctx.close();
  }));
