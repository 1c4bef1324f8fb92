'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

test('a second window follows the control panel live', async () => {
  const ctx = await h.newContext(browser);
  const panel = await k.open(ctx, '');
  const other = await k.open(ctx, '', undefined, true);
  const tablo = await k.open(ctx, 'tablo', undefined, true);
  await k.sc(panel, 'a', 'wa');
  await other.waitForFunction(() => S.bout.sc.a.wa === 1);
  assert.equal(await other.textContent('.pside.a .v:nth-child(2) b'), '1');
  await tablo.waitForFunction(() => S.bout.sc.a.wa === 1);
  await k.press(panel, 'go');
  await other.waitForFunction(() => S.bout.time.run);
  await tablo.waitForFunction(() => S.bout.time.run);
  await panel.clock.runFor(30000);
  assert.equal(await k.clockText(other), '1:30');
  assert.equal(await k.clockText(tablo), '1:30');
  // Every window finds the end of the regular time and decides alike.
  await panel.clock.runFor(90250);
  for (const p of [panel, other, tablo]) {
    await p.waitForFunction(() => S.bout.win === 'a' && S.bout.winWhy === 'Waza-ari');
  }
  assert.equal(await k.toastText(tablo), null);
  assert.equal((await k.stored(panel)).bout.win, 'a');
  for (const p of [panel, other, tablo]) assert.deepEqual(p.errors || [], []);
  await ctx.close();
});

// Adoption once took any state whose counter differed, a lower one included: a late copy
// of an older save then took the window back. Now a state is adopted only when it comes
// later in the order of saves: the counter, then an operator's save before a tick's, then
// the saving window's id.
test('channel messages are adopted only when they come later in the order of saves', async () => {
  const { ctx, page } = await k.fresh(browser, '', { dur: 120, seq: 10 });
  await page.evaluate(() => {
    window.adopted = [];
    const real = adopt;
    adopt = rec => { window.adopted.push(rec.dur); real(rec); };
    window.feed = new BroadcastChannel('veltor-judo');
  });
  const post = (m) => page.evaluate(m => window.feed.postMessage(m), m);
  const rec = (dur, seq, more) => Object.assign({ dur, ath: [], cats: [], no: 1, bout: k.boutRec({}) }, more, { seq });
  await post({ seq: 10, S: rec(77, 10) });                                    // the same save
  await post({ seq: 11 });                                                    // no state
  await post({ seq: 9, S: rec(55, 9) });                                      // older
  await post({ seq: 11, S: rec(44, 11, { from: 'wb', auto: false }) });       // later
  await post({ seq: 11, S: rec(43, 11, { from: 'wa', auto: false }) });       // same counter, lower id
  await post({ seq: 11, S: rec(42, 11, { from: 'wz', auto: true }) });        // a tick's, after an operator's
  await post({ seq: 11, S: rec(66, 11, { from: 'wc', auto: false }) });       // same counter, higher id
  await post({ S: rec(33) });                                                 // no counter: oldest
  await page.waitForFunction(() => S.dur === 66);
  await post({ seq: 12, S: rec(67, 12, { from: 'wa', auto: true }) });
  await page.waitForFunction(() => S.dur === 67);
  assert.deepEqual(await page.evaluate(() => window.adopted), [44, 66, 67]);
  assert.equal(await page.textContent('.clk'), '2:00', 'adoption redraws');
  assert.equal((await k.stored(page)).seq, 10, 'adoption saves nothing');
  await ctx.close();
});

test('storage events: only the page key with a new value and a later save', async () => {
  const { ctx, page } = await k.fresh(browser, '', { dur: 120, seq: 4 });
  const fire = (key, newValue) => page.evaluate(([key, newValue]) =>
    window.dispatchEvent(new StorageEvent('storage', { key, newValue })), [key, newValue]);
  const text = (dur, seq) => JSON.stringify({ dur, seq, ath: [], cats: [], no: 1, bout: k.boutRec({}) });
  await fire('veltor-snd-judo', text(61, 5));
  await fire('veltor-judo', null);
  await fire(null, null);
  await fire('veltor-judo', '{"dur":');
  await fire('veltor-judo', text(62, 4));
  await fire('veltor-judo', text(63, 2));
  assert.equal((await k.state(page)).dur, 120, 'the same counter, and a lower one, are not adopted');
  await fire('veltor-judo', text(63, 6));
  assert.deepEqual(await page.evaluate(() => [S.dur, S.seq]), [63, 6]);
  // The place in the order as the page writes it, last; and a record whose last member holds a "seq" of its own.
  const tail = (dur, seq, from, auto) => JSON.stringify({ dur, ath: [], cats: [], bout: k.boutRec({}), no: 1, from, auto, seq });
  await fire('veltor-judo', tail(65, 6, 'wa', false));
  assert.equal((await k.state(page)).dur, 65, 'the same counter from a window with an id comes after none');
  await fire('veltor-judo', tail(64, 6, 'wz', true));
  assert.equal((await k.state(page)).dur, 65, 'a tick\'s save from the same counter comes before an operator\'s');
  await fire('veltor-judo', JSON.stringify({ dur: 66, ath: [], cats: [], bout: k.boutRec({}), no: 1, seq: 7, x: { seq: 2 } }));
  assert.deepEqual(await page.evaluate(() => [S.dur, S.seq]), [66, 7]);
  await fire('veltor-judo', '{"dur":67,"seq":"8"}');
  assert.deepEqual(await page.evaluate(() => [S.dur, S.seq]), [67, '8'], 'a counter that is no number is read by the parse');
  await fire('veltor-judo', JSON.stringify({ dur: 64, hs: null, bout: k.boutRec({ win: 'b' }), seq: 9 }));
  const s = await k.state(page);
  assert.deepEqual([s.dur, s.seq, 'ath' in s], [64, 9, false], 'replaced whole, not merged');
  assert.equal(await page.locator('.winline').count(), 1);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// The storage copy of a window's own save is recognised by the counter at the end of the
// text; a field the page adds later (the hold settings) must not push the counter inward.
test('the counter stays last in the stored text, so the own storage copy is dropped unread', async () => {
  const { ctx, page } = await k.fresh(browser, 'nastroyki', { dur: 120, seq: 2, bout: k.boutRec({}) });
  await page.click('[data-act="saveHold"]');
  await k.stored(page);
  const r = await page.evaluate(() => {
    const text = localStorage.getItem('veltor-judo');
    let parsed = 0;
    const real = JSON.parse;
    JSON.parse = function () { parsed++; return real.apply(this, arguments); };
    try {
      window.dispatchEvent(new StorageEvent('storage', { key: 'veltor-judo', newValue: text }));
    } finally { JSON.parse = real; }
    return { last: text.endsWith('"seq":3}'), hs: 'hs' in S, parsed, seq: S.seq };
  });
  assert.deepEqual(r, { last: true, hs: true, parsed: 0, seq: 3 });
  await ctx.close();
});

test('loading: defaults, shallow merge, missing bout, and unreadable text', async () => {
  const cases = [
    [undefined, 120, 0],
    ['{not json', 120, 0],
    [{}, 120, 0],
    [{ dur: 90, bout: null }, 90, 0],
    [{ dur: 75, seq: 3 }, 75, 3]
  ];
  for (const [stored, dur, seq] of cases) {
    const { ctx, page } = await k.fresh(browser, '', stored);
    const s = await k.state(page);
    assert.deepEqual([s.dur, s.seq, s.no, s.ath, s.cats], [dur, seq, 1, [], []], JSON.stringify(stored));
    assert.deepEqual(s.bout, k.boutRec({ time: { dur: dur * 1000, left: dur * 1000, run: false, at: 0 } }));
    assert.equal(await page.evaluate(() => localStorage.getItem('veltor-judo')),
      stored === undefined ? null : typeof stored === 'string' ? stored : JSON.stringify(stored), 'start-up saves nothing');
    await k.press(page, 'go');
    assert.equal((await k.stored(page)).seq, seq + 1);
    await ctx.close();
  }
});

test('an extra stored top-level field survives the next save', async () => {
  const { ctx, page } = await k.fresh(browser, '', { dur: 120, seq: 2, club: { name: 'СДЮШОР' }, bout: k.boutRec({}) });
  await k.sc(page, 'b', 'yu');
  const r = await k.stored(page);
  assert.deepEqual([r.club, r.seq, r.bout.sc.b.yu], [{ name: 'СДЮШОР' }, 3, 1]);
  await ctx.close();
});

test('a window reloaded in running Golden Score shows the same counted-up time', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  await k.intoGoldenScore(page);
  await k.press(page, 'go');
  await page.clock.runFor(37000);
  assert.equal(await k.clockText(page), '+0:37');
  await page.reload();
  await page.waitForSelector('.clk');
  assert.equal(await k.clockText(page), '+0:37');
  await page.clock.runFor(28000);
  assert.equal(await k.clockText(page), '+1:05');
  const b = await k.bout(page);
  assert.deepEqual([b.gsInf, b.time.dur], [true, 0], 'the duration is not filled in on reload');
  await ctx.close();
});

// A visible window writes its saves to storage in a task after the click; that write must
// never put an older state into storage over a newer one, nor be lost when the window goes.
test('a pending storage write is made on its own, settled on adopting, made on hiding and on leaving', async () => {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, '', undefined, true);
  const other = await k.open(ctx, 'tablo', undefined, true);
  const seqOf = () => page.evaluate(() => [S.seq, JSON.parse(localStorage.getItem('veltor-judo') || '{}').seq]);

  // Three quick actions: the other window has each state at once, storage the last one soon after.
  await page.evaluate(() => { for (const d of [1, 1, -1]) document.querySelector(`[data-act="sc"][data-s="a"][data-k="yu"][data-d="${d}"]`).click(); });
  await other.waitForFunction(() => S.seq === 3 && S.bout.sc.a.yu === 1);
  assert.deepEqual(await h.stored(page), await k.state(page));

  // A waiting write of the own last save: a state with a higher counter supersedes it
  // (its window writes that state), an older one coming back lets it go to storage first.
  const offer = (seq, yu) => page.evaluate(([seq, yu]) => {
    document.querySelector('[data-act="sc"][data-s="b"][data-k="yu"][data-d="1"]').click();
    const mine = S.seq;
    const rec = JSON.parse(JSON.stringify(S));
    rec.seq = seq;
    rec.bout.sc.b.yu = yu;
    syncOffer(rec);
    return [mine, JSON.parse(localStorage.getItem('veltor-judo')).seq, S.seq, writeDue];
  }, [seq, yu]);
  assert.deepEqual(await offer(40, 0), [4, 3, 40, false]);
  // An older state is not adopted at all (it once was, after the own write): the own write goes as usual.
  assert.deepEqual(await offer(7, 5), [41, 3, 41, true]);
  assert.deepEqual(await seqOf().then(async x => [x[0], (await h.stored(page)).seq]), [41, 41]);

  // Hiding the window, or leaving it, writes at once; a hidden window writes each save at once.
  const now = ev => page.evaluate(ev => {
    document.querySelector('[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]').click();
    const pending = writeDue;
    if (ev === 'hidden') {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    } else {
      window.dispatchEvent(new PageTransitionEvent('pagehide'));
    }
    return [pending, JSON.parse(localStorage.getItem('veltor-judo')).seq === S.seq];
  }, ev);
  assert.deepEqual(await now('pagehide'), [true, true]);
  assert.deepEqual(await now('hidden'), [true, true]);
  assert.deepEqual(await page.evaluate(() => {
    document.querySelector('[data-act="sc"][data-s="b"][data-k="yu"][data-d="1"]').click();
    return [writeDue, JSON.parse(localStorage.getItem('veltor-judo')).seq === S.seq];
  }), [false, true], 'a hidden window writes with the save');
  assert.deepEqual(await seqOf(), [44, 44]);
  assert.deepEqual([page.errors, other.errors], [undefined, undefined]);
  await ctx.close();
});
