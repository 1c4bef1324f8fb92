'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(6, 'sync');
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
  // Only a safe whole number is a counter: a text, a fraction or 2^53 is refused.
  for (const seq of ['"8"', '8.5', '-8', '9007199254740992']) await fire('veltor-judo', '{"dur":67,"seq":' + seq + '}');
  assert.deepEqual(await page.evaluate(() => [S.dur, S.seq]), [66, 7], 'a counter that is no safe whole number');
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
  const seqOf = () => page.evaluate(() => [S.seq, (storedKey() || [])[0]]);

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
    return [mine, storedKey()[0], S.seq, writeDue];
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
    return [pending, storedKey()[0] === S.seq];
  }, ev);
  assert.deepEqual(await now('pagehide'), [true, true]);
  assert.deepEqual(await now('hidden'), [true, true]);
  assert.deepEqual(await page.evaluate(() => {
    document.querySelector('[data-act="sc"][data-s="b"][data-k="yu"][data-d="1"]').click();
    return [writeDue, storedKey()[0] === S.seq];
  }), [false, true], 'a hidden window writes with the save');
  assert.deepEqual(await seqOf(), [44, 44]);
  assert.deepEqual([page.errors, other.errors], [undefined, undefined]);
  await ctx.close();
});

// ---------- two windows saving: the interleavings ----------

// Holds back what reaches a window by channel and by storage event, so a test can deliver
// the copies in a chosen order (the page's own listeners then get them as if late).
const HOLD = `(() => {
  const q = window.__held = [];
  window.__holding = false;
  // Both of the state's keys: the whole record and the small one laid over it.
  addEventListener('storage', e => {
    if (!window.__holding || !/^veltor-judo(-live)?$/.test(e.key) || e.__again) return;
    e.stopImmediatePropagation();
    const r = JSON.parse(e.newValue);
    q.push(['storage', e.newValue, (r.S || r).seq, e.key]);
  }, true);
  window.__deliver = order => {
    window.__holding = false;
    const by = p => q.filter(x => x[0] === p);
    const list = order === 'as held' ? q.slice() : order.map(([p, i]) => by(p)[i]);
    for (const [p, v, , key] of list) {
      if (p === 'channel') syncChan.onmessage({ data: v });
      else { const e = new StorageEvent('storage', { key: key, newValue: v }); e.__again = true; dispatchEvent(e); }
    }
    q.length = 0;
  };
})()`;

// The page's channel handler is set at start-up; it is wrapped once the page runs.
async function holdOn(page) {
  await page.evaluate(() => {
    if (!window.__wrapped) {
      const real = syncChan.onmessage;
      // Only saves are held: a request for the whole state is answered as it comes.
      syncChan.onmessage = e => {
        if (window.__holding && e.data && (e.data.S || e.data.bout)) window.__held.push(['channel', e.data, e.data.seq]);
        else real(e);
      };
      window.__wrapped = true;
      window.__adopted = [];
      const adoptReal = adopt;
      adopt = rec => { window.__adopted.push(rec.seq); adoptReal(rec); };
    }
    window.__holding = true;
  });
}

const held = page => page.evaluate(() => window.__held.map(x => x[0] + ' ' + x[2]));
// The key and text of the window's last storage write: the small record when it holds the
// state, else the whole one.
const LAST_WRITE = () => {
  const live = localStorage.getItem('veltor-judo-live');
  return live !== null && JSON.parse(live).S.seq === S.seq ? ['veltor-judo-live', live] :
    ['veltor-judo', localStorage.getItem('veltor-judo')];
};
const press = (page, sel) => page.evaluate(q => document.querySelector(q).click(), sel);
const YU = s => `[data-act="sc"][data-s="${s}"][data-k="yu"][data-d="1"]`;

// Both windows and storage end on one state, and it is what the row expects (`want`
// takes the bout and runs in the page).
async function agree(pages, want) {
  const src = want.toString();
  for (const p of pages) await p.waitForFunction(f => new Function('return (' + f + ')')()(S.bout), src, { timeout: 10000 });
  await new Promise(r => setTimeout(r, 50));
  const texts = [];
  for (const p of pages) texts.push(await p.evaluate(() => JSON.stringify(S)));
  assert.equal(texts[1], texts[0], 'the windows agree');
  // Either window may have made the last save: each writes it once it has drawn, and the
  // browser hands a write to the other window's storage in its own time. On a loaded
  // machine storage was read before that (and held the state before it).
  // What a reload reads: the whole record, with the small one laid over it.
  const read = () => JSON.stringify(pairRec(localStorage.getItem('veltor-judo'), localStorage.getItem('veltor-judo-live')).rec);
  for (const p of pages) await p.waitForFunction(() => !writeDue);
  await pages[0].waitForFunction(`(${read})() === ${JSON.stringify(texts[0])}`, null, { timeout: 10000 }).catch(() => {});
  assert.deepEqual(JSON.parse(await pages[0].evaluate(read)), JSON.parse(texts[0]), 'storage holds the same');
}

test('two windows saving: late copies, one counter, and the scoreboard\'s tick crossing a click', async () => {
  // Two saves, each stored before the next, reach the scoreboard in the given order (path
  // and counter). The scoreboard's start-up request for a later state may reach the panel
  // only after its first save, on a loaded machine, and the answer is held as well: the
  // wait for exactly four copies then never ended. The copies are found by their counter.
  // On a machine loaded past its cores the browser has also been seen to hand a storage
  // event over only after many seconds: a copy not come by then is the text the panel
  // wrote, which is what its event carries.
  const twoSaves = order => async (panel, tablo) => {
    await holdOn(tablo);
    const texts = [];
    await press(panel, YU('a'));
    await h.stored(panel);
    texts.push(await panel.evaluate(LAST_WRITE));
    await press(panel, '[data-act="sc"][data-s="a"][data-k="wa"][data-d="1"]');
    await h.stored(panel);
    texts.push(await panel.evaluate(LAST_WRITE));
    const want = order.map(([p, seq]) => p + ' ' + seq);
    const got = w => w.every(x => window.__held.some(y => y[0] + ' ' + y[2] === x));
    await tablo.waitForFunction(got, want.filter(x => x.startsWith('channel')), { timeout: 15000 })
      .catch(async e => { e.message += '; held: ' + (await held(tablo)).join(', '); throw e; });
    await tablo.waitForFunction(got, want, { timeout: 3000 }).catch(() => tablo.evaluate(list => {
      for (const [key, v] of list) {
        const r = JSON.parse(v), seq = (r.S || r).seq;
        if (!window.__held.some(y => y[0] === 'storage' && y[2] === seq)) window.__held.push(['storage', v, seq, key]);
      }
    }, texts));
    const list = await held(tablo);
    await tablo.evaluate(o => __deliver(o), order.map(([p, seq]) => [p, list.filter(x => x.startsWith(p)).indexOf(p + ' ' + seq)]));
    assert.deepEqual(await tablo.evaluate(() => __adopted), [3, 4], 'no step back');
    return b => b.sc.a.yu === 1 && b.sc.a.wa === 1;
  };
  const ROWS = [
    // A save by channel, then the storage copy of an older save: once adopted, taking the window back.
    ['channel before storage', twoSaves([['channel', 3], ['channel', 4], ['storage', 3], ['storage', 4]])],
    ['storage before channel', twoSaves([['storage', 3], ['storage', 4], ['channel', 3], ['channel', 4]])],
    // Two quick saves share one storage write: the older channel copy arriving last once stuck.
    ['a storage copy that skipped a save, then the older channel copy', async (panel, tablo) => {
      await holdOn(tablo);
      await panel.evaluate(q => q.forEach(x => document.querySelector(x).click()),
        [YU('a'), '[data-act="sc"][data-s="a"][data-k="wa"][data-d="1"]']);
      await h.stored(panel);
      // As a rule the two saves share one write; on a loaded machine the browser may still
      // have made two, and the row delivers the later storage copy first all the same.
      await tablo.waitForFunction(() => ['channel 3', 'channel 4', 'storage 4'].every(x =>
        window.__held.some(y => y[0] + ' ' + y[2] === x)), null, { timeout: 15000 })
        .catch(async e => { e.message += '; held: ' + (await held(tablo)).join(', '); throw e; });
      const last = (await held(tablo)).filter(x => x.startsWith('storage')).indexOf('storage 4');
      await tablo.evaluate(i => __deliver([['storage', i], ['channel', 0], ['channel', 1]]), last);
      assert.deepEqual(await tablo.evaluate(() => __adopted), [4]);
      return b => b.sc.a.yu === 1 && b.sc.a.wa === 1;
    }],
    // Two control panels give Yuko at the same moment, twenty times: each save is made from
    // the counter of the other's, and once nineteen of the twenty pairs lost one Yuko.
    ['both windows at one counter, twenty times', async (panel, second) => {
      for (let i = 1; i <= 20; i++) {
        await holdOn(panel);
        await holdOn(second);
        await press(panel, YU('b'));
        await press(second, YU('b'));
        // Each save's channel message and storage event; a whole state asked for by the
        // window whose bout message did not fit its state may come as well.
        for (const p of [panel, second]) await p.waitForFunction(() => window.__held.length >= 2);
        await panel.evaluate(() => __deliver('as held'));
        await second.evaluate(() => __deliver('as held'));
        for (const p of [panel, second]) await p.waitForFunction(n => S.bout.sc.b.yu === n, 2 * i);
      }
      return b => b.sc.b.yu === 40;
    }, 'pult'],
    // The judges' answer and the typed time go through the same path as any click: the
    // page's dialogs, each answered at the other panel's save's counter.
    ['the judges\' decision and a Yuko at one counter', async (panel, second) => {
      await holdOn(panel);
      await holdOn(second);
      await press(panel, '[data-act="manual"]');
      await press(panel, '#judges [data-act="judges"][data-s="b"]');
      await press(second, YU('a'));
      for (const p of [panel, second]) await p.waitForFunction(() => window.__held.length >= 2);
      await panel.evaluate(() => __deliver('as held'));
      await second.evaluate(() => __deliver('as held'));
      return b => b.win === 'b' && b.winWhy === 'Решение судей' && b.log.filter(e => e.e === 'end').length === 1;
    }, 'pult'],
    ['a typed time and a Yuko at one counter', async (panel, second) => {
      await holdOn(panel);
      await holdOn(second);
      await press(panel, '.clkset');
      await panel.fill('#clockIn', '0:30');
      await press(panel, '#clockSet [data-act="clockSet"]');
      // applied again, the action takes the time it was given, not what the field holds since
      await panel.evaluate(() => { document.getElementById('clockIn').value = '1:11'; });
      await press(second, YU('b'));
      for (const p of [panel, second]) await p.waitForFunction(() => window.__held.length >= 2);
      await panel.evaluate(() => __deliver('as held'));
      await second.evaluate(() => __deliver('as held'));
      return b => b.time.left === 30000 && !b.time.run && b.sc.b.yu === 1;
    }, 'pult'],
    // The scoreboard's tick ends the regular time while the operator gives a Yuko that levels
    // the bout: the click counts, and the end of the time is found again on it.
    ['the scoreboard\'s time-out crossing a click', async (panel, tablo) => {
      await panel.evaluate(() => { clearInterval(tickTimer); tickTimer = 0; });
      await holdOn(panel);
      await holdOn(tablo);
      await panel.clock.runFor(1250);
      await tablo.waitForFunction(() => !S.bout.time.run && S.bout.win === 'a');
      await press(panel, YU('b'));
      for (const p of [panel, tablo]) await p.waitForFunction(() => window.__held.length >= 1);
      await panel.evaluate(() => { __deliver('as held'); startTick(); });
      await tablo.evaluate(() => __deliver('as held'));
      await panel.clock.runFor(250);
      return b => !b.time.run && b.time.left === 0 && b.win === null && b.sc.a.yu === 1 && b.sc.b.yu === 1 &&
        b.log.filter(e => e.side === 'b' && e.kind === 'yu').length === 1;
    }, 'tablo', { sc: { a: { yu: 1 } }, time: { dur: 120000, left: 1000, run: true, at: k.T0 } }],
    // The scoreboard's tick ends a hold at its top step while the operator gives a Shido.
    ['the scoreboard\'s hold top step crossing a click', async (panel, tablo) => {
      await panel.evaluate(() => { clearInterval(tickTimer); tickTimer = 0; });
      await holdOn(panel);
      await holdOn(tablo);
      await panel.clock.runFor(1250);
      await tablo.waitForFunction(() => S.bout.win === 'a');
      await press(panel, '[data-act="sc"][data-s="b"][data-k="pen"][data-d="1"]');
      for (const p of [panel, tablo]) await p.waitForFunction(() => window.__held.length >= 1);
      await panel.evaluate(() => { __deliver('as held'); startTick(); });
      await tablo.evaluate(() => __deliver('as held'));
      await panel.clock.runFor(250);
      return b => b.win === 'a' && b.winWhy === 'Ippon' && b.sc.b.pen === 1 && b.sc.a.ip === 1 && !b.hold;
    }, 'tablo', { hold: 'a', holdFrom: k.T0 - 19000, time: { dur: 120000, left: 60000, run: true, at: k.T0 } }],
  ];
  for (const [row, play, second, over] of ROWS) {
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(HOLD);
    const seed = { dur: 120, seq: 2, ath: [], cats: [], no: 1, bout: k.boutRec(over || {}) };
    const panel = await k.open(ctx, '', seed);
    const other = await k.open(ctx, second || 'tablo', undefined, true);
    const want = await play(panel, other);
    await agree([panel, other], want).catch(e => { e.message = row + ': ' + e.message; throw e; });
    assert.deepEqual([panel.errors, other.errors], [undefined, undefined], row);
    await ctx.close();
  }
});

// Every write of the state's keys (the whole record and the small one), per window.
const WRITES = `(() => {
  window.__writes = 0;
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key) {
    if (key === 'veltor-judo' || key === 'veltor-judo-live') window.__writes++;
    return set.apply(this, arguments);
  };
})()`;

// Clicks faster than the storage writes: the scoreboard, seeing the panel's copy of an older
// save land after the channel had brought it a newer one, wrote the whole record again after
// nearly every click (a tournament's list: a megabyte each time). Each save is now written at
// most once, by the window that made it, and storage still ends on the last.
test('a burst of clicks 40 ms apart: at most one storage write per save across the windows', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(WRITES);
  // A day's lists, so that a write takes long enough for clicks to overtake it.
  const seed = k.paired();
  for (let i = 0; i < 5000; i++) seed.ath.push(k.athlete('x' + i, 'Участник ' + i, { club: 'Клуб ' + (i % 40) }));
  seed.prot = Array.from({ length: 1000 }, (x, i) => ({ no: i + 1, cat: 'm42', title: 'Юноши 42 кг', win: 'a', why: 'Ippon',
    reg: 60000, gold: 0, gs: false, note: '', ended: k.T0, a: { name: 'Участник ' + i, club: 'Клуб', sum: '1–0–0', pen: 0 },
    b: { name: 'Участник ' + (i + 1), club: 'Клуб', sum: '0–0–0', pen: 1 } }));
  const panel = await k.open(ctx, '', seed, true);
  const tablo = await k.open(ctx, 'tablo', undefined, true);
  await tablo.waitForFunction(() => S.ath.length === 5002);
  await h.stored(panel);
  for (const p of [panel, tablo]) await p.evaluate(() => { window.__writes = 0; });
  const saves = await panel.evaluate(async () => {
    const seq0 = S.seq;
    for (let i = 0; i < 20; i++) {
      document.querySelector(`[data-act="sc"][data-s="a"][data-k="yu"][data-d="${i % 2 ? -1 : 1}"]`).click();
      await new Promise(res => setTimeout(res, 40));
    }
    return S.seq - seq0;
  });
  assert.equal(saves, 20);
  const last = await h.stored(panel);
  await tablo.waitForFunction(seq => S.seq === seq, last.seq);
  // The storage copies still on their way to the scoreboard.
  await new Promise(res => setTimeout(res, 1500));
  const writes = await Promise.all([panel, tablo].map(p => p.evaluate(() => window.__writes)));
  assert.equal(writes[1], 0, 'the scoreboard wrote nothing');
  assert.ok(writes[0] >= 1 && writes[0] <= saves, 'the panel wrote ' + writes[0] + ' times for ' + saves + ' saves');
  assert.deepEqual(await h.stored(tablo), await k.state(panel), 'storage holds the last save');
  assert.deepEqual(await k.state(tablo), await k.state(panel));
  assert.deepEqual([panel.errors, tablo.errors], [undefined, undefined]);
  await ctx.close();
});

// ---------- the bout's message ----------

// What each window posts on the page's channel: the whole state, the bout alone, or a request.
const POSTS = `(() => {
  window.__posts = [];
  const post = BroadcastChannel.prototype.postMessage;
  BroadcastChannel.prototype.postMessage = function (m) {
    // A window's word that it is there (no state) is not the state's traffic.
    if (this.name === 'veltor-judo' && m && !m.hello) window.__posts.push(m.S ? 'whole' : m.bout ? 'bout' : m.need ? 'need' : '?');
    return post.apply(this, arguments);
  };
  // Storage events held back on request, so that only the channel carries the state.
  addEventListener('storage', e => { if (window.__noStore) e.stopImmediatePropagation(); }, true);
})()`;

const posts = p => p.evaluate(() => window.__posts.splice(0));
const same = async pages => {
  await agree(pages, () => true);
  return pages[0].evaluate(() => S.bout.sc.a.yu);
};

// A tournament's list is most of the state, and a click changes the bout alone: the message
// then carries the bout and the state it was made on, not the list.
test('a save of the bout alone posts the bout; other fields, the first save and the first after an adoption post all', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(POSTS);
  const one = await k.open(ctx, '', k.paired());
  const two = await k.open(ctx, 'pult', undefined, true);
  // Each window asks at start whether another holds a later state (under load storage can
  // give the second one an older state, and the first then answers): not counted here.
  await same([one, two]);
  assert.deepEqual(await posts(two), ['need'], 'the start-up request');
  await posts(one);
  await press(one, YU('a'));
  await press(one, YU('a'));
  assert.deepEqual(await posts(one), ['whole', 'bout'], 'the first save, then the bout');
  assert.equal(await same([one, two]), 2);
  await one.evaluate(() => { location.hash = 'nastroyki'; render(); });
  await one.fill('#mm', '3');
  await press(one, '[data-act="saveTime"]');
  await one.evaluate(() => { location.hash = ''; render(); });
  await press(one, YU('a'));
  assert.deepEqual(await posts(one), ['whole', 'bout'], 'a setting, then the bout');
  assert.equal(await same([one, two]), 3);
  await press(two, YU('a'));
  await press(two, YU('a'));
  assert.deepEqual(await posts(two), ['whole', 'bout'], 'the first save after an adoption');
  assert.equal(await same([one, two]), 5);
  await press(one, YU('a'));
  assert.deepEqual(await posts(one), ['whole']);
  assert.equal(await same([one, two]), 6);
  assert.equal((await k.state(two)).dur, 180);
  assert.deepEqual([one.errors, two.errors], [undefined, undefined]);
  await ctx.close();
});

test('a window that missed a save asks for the whole state and gets it from the window that has it', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(POSTS);
  const panel = await k.open(ctx, '', k.paired());
  const board = await k.open(ctx, 'tablo', undefined, true);
  await same([panel, board]);
  await Promise.all([panel, board].map(posts));
  await press(panel, YU('a'));
  assert.equal(await same([panel, board]), 1);
  // The scoreboard misses the next save on both paths.
  await board.evaluate(() => {
    window.__noStore = true;
    const real = syncChan.onmessage;
    let skip = 1;
    syncChan.onmessage = e => { if (e.data && e.data.hello === undefined && skip-- > 0) return; real(e); };
  });
  await press(panel, YU('a'));
  await panel.waitForFunction(() => !writeDue);
  await press(panel, YU('a'));
  await board.waitForFunction(() => S.bout.sc.a.yu === 3);
  assert.deepEqual([await posts(panel), await posts(board)], [['whole', 'bout', 'bout', 'whole'], ['need']]);
  assert.equal(await same([panel, board]), 3);
  assert.deepEqual([panel.errors, board.errors], [undefined, undefined]);
  await ctx.close();
});

// Storage may hand a new window a state older than an open window's (the browser passes
// storage between windows in its own time), and a save made before the window listened
// never reaches it: the window asks at start, and only a window with a later state answers.
test('a window opened on storage behind an open window\'s state takes that state at start', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(POSTS);
  const panel = await k.open(ctx, '', k.paired());
  await press(panel, YU('a'));
  await h.stored(panel);
  // The next two saves stay out of storage, as if not handed on yet.
  await panel.evaluate(() => { window.__realWrite = writeStored; writeStored = () => { writeDue = false; }; });
  await press(panel, YU('a'));
  await press(panel, YU('b'));
  assert.equal((await k.stored(panel)).bout.sc.a.yu, 1, 'storage is behind');
  await posts(panel);
  const board = await k.open(ctx, 'tablo', undefined, true);
  await board.waitForFunction(() => S.bout.sc.a.yu === 2 && S.bout.sc.b.yu === 1);
  assert.deepEqual([await posts(board), await posts(panel)], [['need'], ['whole']]);
  // Only a later state answers: a request made on the state in place, or on a later one,
  // gets nothing.
  const answers = [];
  for (const n of ['own', 'later', 'earlier']) {
    await panel.evaluate(n => {
      const need = n === 'own' ? saveKey(S) : n === 'later' ? [S.seq + 1, 0, 'w0'] : [S.seq - 1, 1, 'wz'];
      const bc = new BroadcastChannel('veltor-judo');
      bc.postMessage({ need });
      bc.close();
      window.__posts.length = 0;
    }, n);
    await new Promise(r => setTimeout(r, 150));
    answers.push(await posts(panel));
  }
  assert.deepEqual(answers, [[], [], ['whole']]);
  assert.deepEqual([panel.errors, board.errors], [undefined, undefined]);
  await ctx.close();
});

// Messages can be crafted by any local page: one that does not fit the state in place is
// never adopted, whatever it claims.
test('a bout message that does not fit the state in place is not adopted', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(POSTS);
  const page = await k.open(ctx, '', k.paired());
  // A state this window has saved carries the fields of the order, as every sender's does.
  await press(page, YU('b'));
  await h.stored(page);
  await posts(page);
  const offer = change => page.evaluate(change => {
    const m = { seq: S.seq + 1, prev: saveKey(S), keys: Object.keys(S), from: 'wz', auto: false, acts: S.acts,
      bout: JSON.parse(JSON.stringify(S.bout)) };
    m.bout.sc.a.yu = 9;
    new Function('m', change)(m);
    const was = JSON.stringify(S);
    syncChan.onmessage({ data: m });
    return [JSON.stringify(S) === was, window.__posts.splice(0)];
  }, change);
  const ROWS = [
    ['made on another state', 'm.prev = [m.seq - 1, 1, "wother"]'],
    ['no later than the state in place', 'm.seq -= 1; m.from = "a"'],
    ['a field this window lacks', 'm.keys.splice(1, 0, "club")'],
    ['without a field this window has', 'm.keys = m.keys.filter(x => x !== "ath")'],
    ['a field named twice', 'm.keys.push("dur")'],
    ['a prototype field', 'm.keys.unshift("__proto__")'],
    ['no list of fields', 'delete m.keys'],
    ['a bout that is a list', 'm.bout = [m.bout]'],
    // A field list without the bout once wiped the bout in every window.
    ['a field list without the bout', 'm.keys = m.keys.filter(x => x !== "bout")'],
    ['a field list without the counter', 'm.keys = m.keys.filter(x => x !== "seq")'],
    ['a field list without the sender', 'm.keys = m.keys.filter(x => x !== "from")'],
    ['a field list without the tick mark', 'm.keys = m.keys.filter(x => x !== "auto")'],
    ['a sender that is no text', 'm.from = 7'],
    ['a tick mark that is no boolean', 'm.auto = "false"'],
    // Not later than any state: nothing to ask for.
    ['a counter that is no number', 'm.seq = String(m.seq)'],
    ['a counter past the safe whole numbers', 'm.seq = 2 ** 53'],
  ];
  for (const [row, change] of ROWS) {
    assert.deepEqual(await offer(change), [true, /^(no later|a counter)/.test(row) ? [] : ['need']], row);
    await page.evaluate(() => { needFrom = null; });
  }
  assert.deepEqual(await offer(''), [false, []], 'one that fits is adopted');
  assert.equal(await page.evaluate(() => S.bout.sc.a.yu), 9);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// Any local page can post on the channel and write the storage. A posted counter of 2^53
// was adopted, and then adding one changed nothing: every later save had the key of the one
// before, the other windows ignored them, and a reload showed the bout without its last
// scores. The order takes only safe whole numbers no further on than any window goes.
const CRAFTED = [2 ** 53, 2 ** 53 + 2, 2 ** 53 - 1, '99', 12.5, -4, null];

test('crafted counters from the channel and the storage are refused, and the order goes on rising', async () => {
  const ctx = await h.newContext(browser);
  const panel = await k.open(ctx, '', k.paired());
  const board = await k.open(ctx, 'tablo', undefined, true);
  // Another page of the origin: the board's window, through channel objects of its own.
  await board.evaluate(list => {
    const bc = new BroadcastChannel('veltor-judo');
    for (const seq of list) {
      bc.postMessage({ seq, S: Object.assign(JSON.parse(JSON.stringify(S)), { dur: 7, from: 'wzzzzzzzz', auto: false, seq }) });
      bc.postMessage({ seq, prev: saveKey(S), keys: Object.keys(S), bout: Object.assign(JSON.parse(JSON.stringify(S.bout)), { note: 'x' }),
        acts: {}, from: 'wzzzzzzzz', auto: false });
    }
    bc.close();
  }, CRAFTED);
  await new Promise(r => setTimeout(r, 300));
  await k.sc(panel, 'a', 'yu', 1, 3);
  await board.waitForFunction(() => S.bout.sc.a.yu === 3);
  for (const p of [panel, board]) {
    assert.deepEqual(await p.evaluate(() => [S.seq, S.dur, S.bout.note]), [8, 120, ''], 'the order rose by one a save');
  }
  // The same counters written to storage: refused, and the window that made the state in
  // place writes it again, so a reload reads what the windows show.
  for (const seq of CRAFTED) {
    await board.evaluate(seq => {
      localStorage.setItem(KEY, JSON.stringify(Object.assign(JSON.parse(JSON.stringify(S)), { dur: 7, from: 'wzzzzzzzz', auto: false, seq })));
    }, seq);
    await board.waitForFunction(() => JSON.parse(localStorage.getItem(KEY)).seq === 8);
  }
  assert.deepEqual(await panel.evaluate(() => [S.seq, S.dur]), [8, 120]);
  await k.sc(panel, 'b', 'wa');
  await board.waitForFunction(() => S.bout.sc.b.wa === 1);
  await k.stored(panel);
  await panel.reload();
  await h.drawnWait(panel);
  assert.deepEqual(await panel.evaluate(() => [S.seq, S.dur, S.bout.sc.a.yu, S.bout.sc.b.wa]), [9, 120, 3, 1]);
  assert.deepEqual([panel.errors, board.errors], [undefined, undefined]);
  await ctx.close();
});

// A station that took a posted 2^53 before keeps it in storage with its tournament: loaded,
// the tournament stays, and its order rises from none again, the whole record first.
test('a stored state whose counter the order does not take is loaded, counted from none', async () => {
  for (const seq of [2 ** 53, 2 ** 53 - 1, 'x']) {
    const stored = k.paired({ sc: { a: { yu: 3 } } }, { seq: seq });
    const ctx = await h.newContext(browser);
    const panel = await k.open(ctx, '', stored);
    assert.deepEqual(await panel.evaluate(() => [S.seq, S.bout.sc.a.yu, S.ath.length]), [0, 3, 2], String(seq));
    await k.sc(panel, 'a', 'yu');
    const board = await k.open(ctx, 'tablo', undefined, true);
    await k.sc(panel, 'a', 'yu');
    await board.waitForFunction(() => S.bout.sc.a.yu === 5);
    await k.stored(panel);
    assert.equal(JSON.parse(await panel.evaluate(() => localStorage.getItem(KEY))).seq >= 1, true, 'the whole record rewritten');
    await panel.reload();
    await h.drawnWait(panel);
    assert.deepEqual(await panel.evaluate(() => [S.seq, S.bout.sc.a.yu]), [2, 5], String(seq));
    assert.deepEqual([panel.errors, board.errors], [undefined, undefined]);
    await ctx.close();
  }
});
