// The durable copy: every storage write also goes to one IndexedDB record, written after the
// storage write and one at a time; start-up takes the later of the two; without IndexedDB
// the page works as before and the settings say once that the copy is off.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'durable');
const k = require('./core-kit');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// Every IndexedDB transaction the page opens: its mode and durability, and how many
// read-write ones are in flight at once; every request for a later state it posts.
const SPY = `(() => {
  window.__tx = [];
  window.__flying = 0;
  window.__maxFlying = 0;
  window.__need = [];
  const tx = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (store, mode, opts) {
    const t = tx.apply(this, arguments);
    if (mode === 'readwrite') {
      window.__tx.push(opts && opts.durability);
      window.__maxFlying = Math.max(window.__maxFlying, ++window.__flying);
      const done = () => { window.__flying--; };
      t.addEventListener('complete', done);
      t.addEventListener('abort', done);
    }
    return t;
  };
  const post = BroadcastChannel.prototype.postMessage;
  BroadcastChannel.prototype.postMessage = function (m) {
    if (m && m.need) window.__need.push(m.need);
    return post.apply(this, arguments);
  };
})()`;

// The copy as the page keeps it: the whole record, and the small one laid over it.
const copyPair = page => page.evaluate(() => new Promise((res, rej) => {
  const r = indexedDB.open(KEY, 1);
  r.onsuccess = () => {
    const t = r.result.transaction('state');
    const g = t.objectStore('state').get('S'), l = t.objectStore('state').get('L');
    t.oncomplete = () => { res([g.result === undefined ? null : g.result, l.result === undefined ? null : l.result]); r.result.close(); };
    t.onerror = () => rej(t.error);
  };
  r.onerror = () => rej(r.error);
}));
const copy = async page => (await copyPair(page))[0];
const localPair = page => page.evaluate(() => [localStorage.getItem(KEY), localStorage.getItem(LIVE_KEY)]);
// The state a pair reads as, at a reload.
const readPair = (page, pair) => page.evaluate(p => pairRec(p[0], p[1]).rec, pair);

const settled = page => page.waitForFunction(() => !writeDue && !durBusy && durNext === null);

test('each storage write goes to the copy after the redraw, one write at a time, strict, the last landing', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(SPY);
  const page = await k.open(ctx, '', k.paired(), true);
  await k.sc(page, 'a', 'yu');
  await settled(page);
  assert.deepEqual(await readPair(page, await copyPair(page)), await readPair(page, await localPair(page)));
  // Twenty clicks in one go: nothing is written while the clicks run; the copy ends on the last.
  const during = await page.evaluate(() => {
    const n = window.__tx.length;
    for (let i = 0; i < 20; i++) document.querySelector('[data-act="sc"][data-s="b"][data-k="yu"][data-d="1"]').click();
    return window.__tx.length - n;
  });
  assert.equal(during, 0, 'no write before the redraw');
  for (let i = 0; i < 10; i++) {
    await k.sc(page, 'a', 'yu');
    await new Promise(r => setTimeout(r, 5));
  }
  await settled(page);
  const got = await readPair(page, await localPair(page));
  assert.deepEqual(await readPair(page, await copyPair(page)), got, 'the same state as local storage');
  assert.deepEqual(got.bout.sc.b.yu, 20);
  const tx = await page.evaluate(() => window.__tx);
  assert.ok(tx.length < 32, 'saves made meanwhile share a write: ' + tx.length);
  assert.deepEqual([...new Set(tx)], ['strict']);
  assert.equal(await page.evaluate(() => window.__maxFlying), 1, 'at most one write in flight');
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// The copy and local storage as the browser left them after a kill; a new window starts.
test('start-up takes the later of the copy and local storage and brings the other up to it', async () => {
  // As the page writes it: the place in the order last.
  const rec = (seq, yu) => {
    const r = k.paired({ sc: { a: { yu } } });
    delete r.seq;
    return JSON.stringify(Object.assign(r, { from: 'wq', auto: false, seq }));
  };
  const ROWS = [
    // [row, local storage, copy, Yuko shown, the text both hold after]
    ['the copy later', rec(8, 1), rec(12, 5), 5, 'copy'],
    ['local storage later', rec(12, 5), rec(8, 1), 5, 'local'],
    ['no copy yet', rec(8, 1), null, 1, 'local'],
    ['a copy that is not JSON', rec(8, 1), '{"seq":', 1, 'local'],
    ['no local storage', null, rec(9, 3), 3, 'copy'],
    // Any local page can write the copy too: a counter the order does not take is no later.
    ['a copy whose counter is past the safe whole numbers', rec(8, 1), rec(2 ** 53, 5), 1, 'local'],
    ['a copy crafted far on', rec(8, 1), rec(2 ** 53 - 1, 5), 1, 'local'],
  ];
  for (const [row, local, dur, yu, both] of ROWS) {
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(SPY);
    const first = await k.open(ctx, '', undefined, true);
    await first.evaluate(([local, dur]) => new Promise(res => {
      if (local === null) localStorage.removeItem(KEY); else localStorage.setItem(KEY, local);
      const t = durDb.transaction('state', 'readwrite');
      if (dur === null) t.objectStore('state').delete('S'); else t.objectStore('state').put(dur, 'S');
      t.oncomplete = res;
    }), [local, dur]);
    await first.close();
    const page = await k.open(ctx, '', undefined, true);
    await settled(page);
    assert.equal(await page.evaluate(() => S.bout.sc.a.yu), yu, row);
    assert.equal(await page.textContent('.pside.a .v:nth-child(3) b'), String(yu), row + ': drawn');
    const want = both === 'copy' ? dur : local;
    assert.deepEqual([await page.evaluate(() => localStorage.getItem(KEY)), await copy(page)], [want, want], row);
    // The other windows are asked for a later state only after the copy is read, from the state taken.
    assert.deepEqual(await page.evaluate(() => window.__need), [[JSON.parse(want).seq, 1, 'wq']], row);
    await k.sc(page, 'b', 'yu');
    await settled(page);
    assert.equal((await readPair(page, await copyPair(page))).seq, JSON.parse(want).seq + 1, row + ': the next save');
    assert.deepEqual(page.errors || [], [], row);
    await ctx.close();
  }
});

// The copy is read after the first screen is painted, not before it (its read and check
// held back a cold start's first paint); a window that waits for no paint reads it at once.
test('start-up reads the copy once the screen is painted, or at once in a hidden window, and takes it when later', async () => {
  const rec = (seq, yu) => {
    const r = k.paired({ sc: { a: { yu } } });
    delete r.seq;
    return JSON.stringify(Object.assign(r, { from: 'wq', auto: false, seq }));
  };
  const SPY_OPEN = `(() => {
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function () { window.__openAt = performance.now(); return open.apply(this, arguments); };
  })()`;
  const HIDDEN = `Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => true })`;
  for (const [row, init] of [['painted', SPY_OPEN], ['hidden', SPY_OPEN + ';' + HIDDEN]]) {
    const ctx = await h.newContext(browser);
    const first = await k.open(ctx, '', undefined, true);
    await first.evaluate(([local, dur]) => new Promise(res => {
      localStorage.setItem(KEY, local);
      const t = durDb.transaction('state', 'readwrite');
      t.objectStore('state').put(dur, 'S');
      t.oncomplete = res;
    }), [rec(8, 1), rec(12, 5)]);
    await first.close();
    const page = await h.openPage(ctx, '', { init });
    await h.drawnWait(page);
    await settled(page);
    assert.equal(await page.textContent('.pside.a .v:nth-child(3) b'), '5', row + ': the later copy drawn');
    if (row === 'painted') {
      const [at, fcp] = await page.evaluate(() => [window.__openAt, performance.getEntriesByName('first-contentful-paint')[0].startTime]);
      assert.ok(at >= fcp, 'opened at ' + at + ' ms, painted at ' + fcp + ' ms');
    }
    assert.deepEqual(page.errors || [], [], row);
    await ctx.close();
  }
});

// A click that changes no list writes a small record to the copy, laid over its whole one:
// after a kill the copy is read as storage is, the small record only over the whole record
// it names, and local storage is brought up with a whole record of the state taken.
test('start-up reads the copy\'s small record only over the whole record it names', async () => {
  const rec = (seq, yu) => {
    const r = k.paired({ sc: { a: { yu } } });
    delete r.seq;
    return Object.assign(r, { from: 'wq', auto: false, seq });
  };
  const small = (base, seq, yu) => {
    const s = rec(seq, yu);
    const keys = Object.keys(s);
    delete s.ath;
    delete s.cats;
    return JSON.stringify({ base: base, keys: keys, lists: ['ath', 'cats'], S: s });
  };
  const ROWS = [
    // [row, the copy's small record, Yuko taken, its place]
    ['laid over the copy\'s whole record', small([12, 1, 'wq'], 14, 6), 6, 14],
    ['over another whole record', small([11, 1, 'wq'], 14, 6), 5, 12],
  ];
  for (const [row, live, yu, seq] of ROWS) {
    const ctx = await h.newContext(browser);
    const first = await k.open(ctx, '', undefined, true);
    await first.evaluate(([local, whole, live]) => new Promise(res => {
      localStorage.setItem(KEY, local);
      const t = durDb.transaction('state', 'readwrite');
      t.objectStore('state').put(whole, 'S');
      t.objectStore('state').put(live, 'L');
      t.oncomplete = res;
    }), [JSON.stringify(rec(8, 1)), JSON.stringify(rec(12, 5)), live]);
    await first.close();
    const page = await k.open(ctx, '', undefined, true);
    await settled(page);
    const s = await k.state(page);
    assert.deepEqual([s.bout.sc.a.yu, s.seq, s.ath.length], [yu, seq, 2], row);
    const local = JSON.parse(await page.evaluate(() => localStorage.getItem(KEY)));
    assert.deepEqual([local.bout.sc.a.yu, local.seq, local.ath.length], [yu, seq, 2], row + ': local storage, whole');
    assert.deepEqual(page.errors || [], [], row);
    await ctx.close();
  }
});

test('without IndexedDB, or with one that fails, the page works as before and the settings say so once', async () => {
  const LINE = 'Дополнительная копия данных на диске выключена: браузер не дал странице базу IndexedDB. ' +
    'Всё сохраняется как обычно, но при внезапном выключении компьютера последние секунды работы могут пропасть.';
  const ROWS = [
    ['no IndexedDB', `Object.defineProperty(window, 'indexedDB', { configurable: true, value: undefined })`],
    ['the open refused', `IDBFactory.prototype.open = function () { throw new DOMException('denied', 'SecurityError'); }`],
    ['the open failing', `IDBFactory.prototype.open = function () {
      const r = {}; setTimeout(() => r.onerror && r.onerror(new Event('error'))); return r; }`],
    ['every write failing', `IDBObjectStore.prototype.put = function () { throw new DOMException('full', 'QuotaExceededError'); }`],
  ];
  for (const [row, init] of ROWS) {
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(init);
    const page = await k.open(ctx, '', k.paired(), true);
    const tablo = await k.open(ctx, 'tablo', undefined, true);
    for (let i = 0; i < 3; i++) await k.sc(page, 'a', 'yu');
    await tablo.waitForFunction(() => S.bout.sc.a.yu === 3);
    assert.equal((await k.stored(page)).bout.sc.a.yu, 3, row + ': stored');
    assert.equal(await k.toastText(page), null, row + ': no message on a save');
    await page.evaluate(() => { location.hash = 'nastroyki'; });
    await page.waitForSelector('#mm');
    assert.deepEqual(await page.$$eval('.durline', l => l.map(e => e.textContent)), [LINE], row);
    await page.reload();
    await page.waitForSelector('#mm');
    assert.equal(await page.evaluate(() => S.bout.sc.a.yu), 3, row + ': a reload reads local storage');
    assert.deepEqual([page.errors || [], tablo.errors || []], [[], []], row);
    await ctx.close();
  }
  // With the copy working, the line is not there.
  const { ctx, page } = await k.fresh(browser, 'nastroyki');
  assert.equal(await page.locator('.durline').count(), 0);
  await ctx.close();
});
