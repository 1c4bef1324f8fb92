// A long random session at the mat: a control panel and a scoreboard in one context,
// several hundred operator actions between runs of the shared simulated clock, across
// time-outs, hold-down top steps and Golden Score. The session is the same on every
// run (SEED); SOAK_SEED=<n> plays another, and a failure names the seed that showed it.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const { seeded: rng } = require('./core-kit');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
// The everyday run plays the first STEPS of the session; CI (.ci/run) plays it whole.
const STEPS = Number(process.env.SOAK_STEPS) || 100;
const SEED = process.env.SOAK_SEED ? Number(process.env.SOAK_SEED) : 20261215;

// Counts what each window sends and hears on both paths, so the test can wait until
// every save has reached the other window by channel and by storage event.
const COUNT = `(() => {
  const c = window.__sync = { posts: 0, heard: 0, writes: 0, events: 0 };
  const post = BroadcastChannel.prototype.postMessage;
  // Saves only: a window's request for a later state, made at start, is not one.
  const isSave = m => !!(m && (m.S || m.bout));
  BroadcastChannel.prototype.postMessage = function (m) {
    if (this.name === 'veltor-judo' && isSave(m)) c.posts++;
    return post.apply(this, arguments);
  };
  new BroadcastChannel('veltor-judo').onmessage = e => { if (isSave(e.data)) c.heard++; };
  // Both keys of the state: the whole record and the small one laid over it.
  const state = k => k === 'veltor-judo' || k === 'veltor-judo-live';
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, v) {
    if (state(k) && this.getItem(k) !== String(v)) c.writes++;
    return set.apply(this, arguments);
  };
  addEventListener('storage', e => { if (state(e.key)) c.events++; });
})()`;

function roster() {
  const ath = ['Иванов Иван', 'Петров Пётр', 'Сидоров Олег', 'Козлов Артём'].map((name, i) => ({
    id: 'a' + (i + 1), name, year: 2012, kg: 40 + i, sex: 'М', club: 'Клуб ' + i, cat: 'm42', catTitle: 'До 15 лет, М, до 42 кг', sort: 42,
  }));
  return { dur: 120, ath, cats: [{ id: 'm42', title: 'До 15 лет, М, до 42 кг', n: 4 }], no: 1, seq: 1 };
}

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

test('a random session keeps both windows and storage on the same state', async t => {
  t.diagnostic('seed ' + SEED);
  try {
    await session(t);
  } catch (e) {
    if (e && typeof e.message === 'string' && !e.message.includes('seed ' + SEED)) e.message = 'seed ' + SEED + ': ' + e.message;
    throw e;
  }
});

async function session(t) {
  const r = rng(SEED);
  const pick = list => list[Math.floor(r() * list.length)];
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(COUNT);
  const panel = await h.openPage(ctx, '', Object.assign({ time: T0 }, h.storedState(roster())));
  await panel.waitForSelector('.clk');
  // The scoreboard opens a moment after the panel, as at the mat.
  await panel.clock.runFor(125);
  const tablo = await h.openPage(ctx, 'tablo');
  await tablo.waitForSelector('.tb');
  const wins = [panel, tablo];
  // The seeding write happened before the scoreboard was there to hear it.
  await panel.evaluate(() => { window.__sync.writes = 0; });

  const trail = [];
  const where = () => 'seed ' + SEED + ', last steps: ' + trail.slice(-12).join(' | ');
  const seen = { decided: 0, timeouts: 0, holdTop: 0, gs: 0, holds: 0 };

  // A click event on the button, dispatched in the page: Playwright's own click waits
  // for animation frames, which the paused clock holds back.
  const tryClick = sel => panel.evaluate(q => {
    const el = document.querySelector(q);
    if (el) el.click();
    return !!el;
  }, sel);

  // Every save of either window has been heard by the other on both paths. A storage
  // write that repeats the stored text fires no event, so that part gives up after a while.
  async function settle() {
    const t0 = Date.now();
    for (;;) {
      const [p, q] = await Promise.all(wins.map(w => w.evaluate(() => window.__sync)));
      const heard = p.heard === p.posts + q.posts && q.heard === q.posts + p.posts;
      const events = p.events >= q.writes && q.events >= p.writes;
      if (heard && (events || Date.now() - t0 > 400)) return;
      if (Date.now() - t0 > 10000) assert.fail('the windows did not hear each other: ' + JSON.stringify([p, q]) + '; ' + where());
      await new Promise(res => setTimeout(res, 5));
    }
  }

  // Time goes on for both windows together. Far from an instant at which a tick saves
  // (end of the regular time, top step of a hold) it moves in one run; near one, half a
  // tick at a time, so that the window whose tick comes first decides and the other
  // hears of it before its own tick, as at the mat.
  async function advance(ms) {
    while (ms > 0) {
      const due = await panel.evaluate(() => {
        const b = S.bout, t = b.time;
        if (!t.run) return Infinity;
        let d = Infinity;
        if (!b.win && !b.gsInf) d = left();
        if (b.hold) d = Math.min(d, (Number(b.holdFrom) || 0) + holdMax() * 1000 - Date.now());
        return d;
      });
      const step = due > 400 ? Math.min(ms, due - 300) : Math.min(ms, 125);
      await panel.clock.runFor(step);
      ms -= step;
      await settle();
    }
  }

  const OPS = [
    [10, 'score', async () => {
      const s = pick(['a', 'b']), k = pick(['ip', 'wa', 'wa', 'yu', 'yu', 'yu', 'pen', 'pen']), d = r() < 0.3 ? -1 : 1;
      await tryClick(`[data-act="sc"][data-s="${s}"][data-k="${k}"][data-d="${d}"]`);
      return s + ' ' + k + ' ' + d;
    }],
    [3, 'undo', () => tryClick('[data-act="undo"]')],
    [5, 'go', () => tryClick('[data-act="go"]')],
    [3, 'shift', async () => { const d = pick(['-10', '-1', '1', '10']); await tryClick(`[data-act="t"][data-d="${d}"]`); return d; }],
    [4, 'hold', async () => { const s = pick(['a', 'b']); await tryClick(`[data-act="hold"][data-s="${s}"]`); return s; }],
    [1, 'clean or submit', async () => { const a = pick(['clean', 'submit']), s = pick(['a', 'b']); await tryClick(`[data-act="${a}"][data-s="${s}"]`); return a + ' ' + s; }],
    [2, 'golden score', () => tryClick('[data-act="gs"]')],
    // the judges' dialog, answered at once
    [1, 'manual', async () => {
      const s = pick(['a', 'b', 'b', 'a']);
      await tryClick('[data-act="manual"]');
      await tryClick('#judges [data-act="judges"][data-s="' + s + '"]');
      return s;
    }],
    [1, 'next', () => tryClick('[data-act="next"]')],
    [1, 'change', () => tryClick('[data-act="change"]')],
    [2, 'pair', async () => {
      if (!await panel.$('#selA')) { await panel.selectOption('#selCat', 'm42'); return 'category'; }
      const [a, b] = pick([['a1', 'a2'], ['a3', 'a4'], ['a2', 'a3']]);
      // Set as the lists hold them: an option taken by the stored pair is disabled.
      await panel.evaluate(([a, b]) => { $('#selA').value = a; $('#selB').value = b; }, [a, b]);
      await tryClick('[data-act="startBout"]');
      return a + '-' + b;
    }],
    [2, 'hold to the top', async () => {
      if (!await panel.evaluate(() => S.bout.time.run)) await tryClick('[data-act="go"]');
      const s = pick(['a', 'b']), ms = pick([12000, 21000, 26000]);
      await tryClick(`[data-act="hold"][data-s="${s}"]`);
      await advance(ms);
      return s + ' ' + ms;
    }],
    [1, 'level bout to the end', async () => {
      await tryClick('[data-act="next"]');
      await tryClick('[data-act="go"]');
      await advance(125000);
      if (r() < 0.5) return 'no Golden Score';
      await settle();
      await tryClick('[data-act="gs"]');
      await tryClick('[data-act="go"]');
      return 'Golden Score';
    }],
    [9, 'time', async () => { const ms = pick([250, 250, 750, 1000, 3000, 5000, 9000, 21000, 40000, 130000]); await advance(ms); return ms; }],
  ];
  const total = OPS.reduce((n, o) => n + o[0], 0);

  for (let i = 0; i < STEPS; i++) {
    let x = r() * total, op = OPS[0];
    for (const o of OPS) { if ((x -= o[0]) < 0) { op = o; break; } }
    const before = await panel.evaluate(() => ({ win: S.bout.win, hold: S.bout.hold, gs: S.bout.gs, run: S.bout.time.run }));
    const what = await op[2]();
    trail.push(i + ' ' + op[1] + (what === true || what === false || what === undefined ? '' : ' ' + what));
    await settle();
    const [a, b] = await Promise.all(wins.map(w => w.evaluate(() => JSON.stringify(S))));
    assert.equal(b, a, 'the scoreboard differs from the panel; ' + where());
    const s = JSON.parse(a);
    if (s.bout.win && !before.win) seen.decided++;
    if (s.bout.gs && !before.gs) seen.gs++;
    if (s.bout.hold && !before.hold) seen.holds++;
    if (/time|end|top/.test(op[1]) && !s.bout.time.run && !s.bout.gsInf && s.bout.time.left === 0) seen.timeouts++;
    if (/top/.test(op[1]) && !s.bout.hold && s.bout.log.some(e => e.hold && e.sec >= 20)) seen.holdTop++;
  }
  t.diagnostic('seen ' + JSON.stringify(seen));

  // Both windows set their ticks for the same moments, so which one saves the bell first is
  // left to the timers' order. Once for certain: the panel's timer runs late (a busy window),
  // the scoreboard's tick finds the bell, saves it, and the panel takes it from there.
  await tryClick('[data-act="next"]');
  await tryClick('[data-act="go"]');
  await settle();
  const rest = await panel.evaluate(() => (S.bout.time.run && !S.bout.win && !S.bout.gsInf ? left() : 0));
  assert.ok(rest > 2000, 'a new bout runs for the late panel; ' + where());
  await advance(rest - 1000);
  const boardSaves = await tablo.evaluate(() => window.__sync.posts);
  await panel.evaluate(() => clearTimeout(tickTimer));
  await panel.clock.runFor(2000);
  await settle();
  trail.push('late panel at the bell');
  assert.ok(await tablo.evaluate(() => window.__sync.posts) > boardSaves, 'the scoreboard saved the bell; ' + where());
  const bell = await panel.evaluate(() => ({ left: S.bout.time.left, run: S.bout.time.run, from: S.from }));
  assert.deepEqual([bell.left, bell.run], [0, false], 'the panel took the bell; ' + where());
  assert.equal(bell.from, await tablo.evaluate(() => WIN_ID), 'the bell the panel holds is the scoreboard\'s save; ' + where());

  await settle();
  const [sp, st, stored] = await Promise.all([
    panel.evaluate(() => S), tablo.evaluate(() => S), h.stored(panel)]);
  assert.deepEqual(st, sp, where());
  assert.deepEqual(stored, sp, 'storage holds the last save; ' + where());
  // What both screens show agrees with that state.
  const shown = await panel.$$eval('.pside', ss => ss.map(x => [...x.querySelectorAll('.vals b')].slice(0, 3).map(b => b.textContent).join('')));
  const pts = await tablo.$$eval('.trow .pts', ps => ps.map(p => p.textContent));
  assert.deepEqual(pts, shown, where());
  assert.equal(await tablo.textContent('.clk'), await panel.textContent('.clk'), where());
  assert.equal(await tablo.locator('.winb').count(), sp.bout.win ? 1 : 0, where());
  for (const w of wins) assert.deepEqual(w.errors || [], [], where());
  assert.ok(seen.decided > 0 && seen.holds > 0, 'the session decided bouts and timed holds: ' + JSON.stringify(seen) + '; ' + where());
  const board = await tablo.evaluate(() => window.__sync.posts);
  assert.ok(board > 0, 'the scoreboard\'s own ticks saved, and the panel followed them; ' + where());
  t.diagnostic('saves made by the scoreboard: ' + board);
  await ctx.close();
}
