// The page under faults and hostile input: storage that throws, a browser without
// BroadcastChannel, damaged stored records and messages, and markup typed by users.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'robust');
const { openStub } = require('./spies');
const { boutRec, judgesOffer, judges } = require('./core-kit');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
const COUNTERS = ['p4', 'p2', 'p1', 'ip', 'wa', 'yu', 'act', 'pen', 'hold', 'pain'];
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// Every window of one context: the first installs the shared clock, paused at T0.
// Dialogs are recorded (a prompt gets `answer`), so a test can see what was shown.
async function windows(init, hashes, answer) {
  const ctx = await h.newContext(browser);
  if (init) await ctx.addInitScript(init);
  const pages = [];
  for (const hash of hashes) pages.push(await openWin(ctx, hash, pages.length ? undefined : T0, answer));
  return { ctx, pages };
}

async function openWin(ctx, hash, time, answer) {
  const page = await h.openPage(ctx, hash, time === undefined ? {} : { time });
  page.dialogs = [];
  page.on('dialog', d => { page.dialogs.push(d.type() + ': ' + d.message()); d.accept(answer); });
  await page.waitForFunction(() => document.querySelector('#app > *'));
  return page;
}

const state = async page => JSON.parse(await page.evaluate(() => JSON.stringify(S)));
// A click event dispatched on the element in the page, as the document listener gets it.
// Playwright's own click waits for animation frames and for the fragment change of a
// tab, which the paused clock draws out to seconds.
const click = (page, sel) => page.evaluate(q => {
  const el = document.querySelector(q);
  if (!el) throw new Error('nothing matches ' + q);
  el.click();
}, sel);
const tab = (page, name) => click(page, `[data-go="${name}"]`);
const score = (page, s, k, d) => click(page, `[data-act="sc"][data-s="${s}"][data-k="${k}"][data-d="${d || 1}"]`);
const act = (page, name) => click(page, `[data-act="${name}"]`);
const toastShown = page => page.evaluate(() => {
  const t = document.getElementById('toast');
  return t && t.style.display !== 'none' ? t.textContent : null;
});

// Waits until `other` holds exactly the state of `page`.
async function follows(other, page) {
  const want = await page.evaluate(() => JSON.stringify(S));
  await other.waitForFunction(w => JSON.stringify(S) === w, want, { timeout: 10000 });
}

function quiet(pages) {
  for (const p of pages) {
    assert.deepEqual(p.errors || [], [], 'page errors');
    assert.deepEqual(p.dialogs, [], 'dialogs');
  }
}

const STORAGE_FAULTS = [
  ['quota exceeded on every write', `(() => {
    Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
  })()`],
  ['access refused on read and write', `(() => {
    for (const m of ['getItem', 'setItem', 'removeItem', 'key', 'clear'])
      Storage.prototype[m] = function () { throw new DOMException('denied', 'SecurityError'); };
  })()`],
  ['no local storage at all', `Object.defineProperty(window, 'localStorage', {
    configurable: true, get() { throw new DOMException('denied', 'SecurityError'); } })`],
];

// A refused write was once silent, so the operator took the data for saved; now the panel
// says so once, plainly, and goes on from memory.
test('storage that throws: the page works from memory and the scoreboard follows by channel', async () => {
  for (const [name, init] of STORAGE_FAULTS) {
    const { ctx, pages } = await windows(init, ['', 'tablo']);
    const [panel, tablo] = pages;
    await panel.evaluate(() => {
      window.__toasts = [];
      const real = toast, fail = toastFail;
      toast = (msg, ms) => { window.__toasts.push(msg); real(msg, ms); };
      toastFail = (msg, ms) => { window.__toasts.push(msg); fail(msg, ms); };
    });
    await score(panel, 'a', 'wa');
    await score(panel, 'b', 'yu');
    await score(panel, 'b', 'yu');
    await score(panel, 'b', 'yu', -1);
    await score(panel, 'a', 'pen');
    await act(panel, 'go');
    await follows(tablo, panel);
    await panel.clock.runFor(5000);
    await act(panel, 'go');
    await click(panel, '[data-act="t"][data-d="10"]');
    await act(panel, 'undo');
    await tab(panel, 'nastroyki');
    await panel.waitForSelector('#roster');
    await tab(panel, 'pult');
    await click(tablo, '[data-act="snd"]');
    const s = await state(panel);
    assert.equal(s.seq, 9, name + ': every action saved in memory');
    assert.deepEqual([s.bout.sc.a.wa, s.bout.sc.b.yu, s.bout.sc.a.pen], [1, 1, 0], name + ': undo took back only the Shido');
    // Undo leaves a clock that was started, stopped and corrected since its snapshot alone
    // (it once went back to the snapshot's 2:00): 1:55 and the +10.
    assert.equal(await panel.textContent('.clk'), '2:05', name);
    await follows(tablo, panel);
    assert.equal(await tablo.textContent('.trow.a .pts'), '010', name);
    // A window opened later starts from what storage gives (nothing) and takes the state
    // from the open windows at once, then follows the next save.
    const late = await openWin(ctx, 'tablo');
    await follows(late, panel);
    assert.equal((await state(late)).seq, 9, name);
    await score(panel, 'a', 'yu');
    await follows(late, panel);
    await follows(tablo, panel);
    assert.deepEqual(await panel.evaluate(() => window.__toasts.filter(t => t.startsWith('Не удалось сохранить'))),
      ['Не удалось сохранить данные в браузере — при закрытии окна они пропадут'], name + ': told once');
    for (const p of [tablo, late]) assert.equal(await toastShown(p), null, name + ': the windows that never saved say nothing');
    quiet([panel, tablo, late]);
    await ctx.close();
  }
});

// A list too big for the browser's storage (40,000 participants, over 6 MB of text) once
// showed «Загружено: 40000» while nothing was stored, every later save failed silently,
// and a reload found the list gone.
test('a write the browser refuses is told once, the page goes on from memory and tries again on every save', async () => {
  const COUNT = `(() => {
    const set = Storage.prototype.setItem;
    window.__writes = [];
    Storage.prototype.setItem = function (k, v) {
      if (k !== 'veltor-judo') return set.apply(this, arguments);
      try { set.apply(this, arguments); window.__writes.push('ok ' + v.length); } catch (e) { window.__writes.push(e.name); throw e; }
    };
  })()`;
  const { ctx, pages } = await windows(COUNT, ['nastroyki', 'tablo']);
  const [panel, tablo] = pages;
  const lines = [];
  for (let i = 0; i < 40000; i++) lines.push(`Участник Номер${i}, ${2008 + i % 10}, ${i % 2 ? 'Ж' : 'М'}, ${30 + i % 40}, Спортивный клуб «Вельтор-${i % 50}»`);
  await panel.$eval('#roster', (el, t) => { el.value = t; }, lines.join('\n'));
  await act(panel, 'load');
  await panel.waitForFunction(() => !writeDue);
  const writes = () => panel.evaluate(() => window.__writes.slice());
  assert.deepEqual(await writes(), ['QuotaExceededError'], 'the list does not fit');
  assert.equal(await toastShown(panel), 'Не удалось сохранить данные в браузере — при закрытии окна они пропадут');
  assert.equal(await panel.evaluate(() => localStorage.getItem('veltor-judo')), null);
  await tablo.waitForFunction(() => S.ath.length === 40000);
  assert.equal(await panel.evaluate(() => S.ath.length), 40000, 'the page goes on from memory');

  // The next save tries again and is refused again, without a second message.
  await panel.evaluate(() => toast('—'));
  await tab(panel, 'pult');
  await score(panel, 'a', 'yu');
  await panel.waitForFunction(() => !writeDue);
  assert.deepEqual(await writes(), ['QuotaExceededError', 'QuotaExceededError']);
  assert.equal(await toastShown(panel), '—');
  // A save that fits is stored, and a refusal after it is told again.
  await tab(panel, 'nastroyki');
  await act(panel, 'clearAll');
  await panel.waitForFunction(() => !writeDue);
  assert.match((await writes())[2], /^ok /);
  assert.deepEqual((await h.stored(panel)).ath, []);
  assert.deepEqual(panel.dialogs, ['confirm: Убрать всех участников?']);
  panel.dialogs = [];
  await panel.evaluate(() => { localStorage.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; });
  await tab(panel, 'pult');
  await score(panel, 'b', 'yu');
  await panel.waitForFunction(() => !writeDue);
  assert.equal(await toastShown(panel), 'Не удалось сохранить данные в браузере — при закрытии окна они пропадут');
  assert.equal(await toastShown(tablo), null, 'the scoreboard saved nothing');
  quiet(pages);
  await ctx.close();
});

// The stored text could not be made once (Firefox's JSON.stringify threw «too much
// recursion» on a value nested 20,000 deep): the throw left the write task, nothing reached
// storage or the durable copy, nothing was said, and every later save failed alike.
// Whatever throws, a write is a refused write: told once, the page goes on from memory,
// every later save tries again, and the durable copy still gets every text that was made.
test('a write whose text cannot be made is a refused write, and the durable copy gets what can be written', async () => {
  const { ctx, pages } = await windows(null, ['', 'tablo'], '');
  const [panel, tablo] = pages;
  for (const p of pages) await p.waitForFunction(() => durReady);
  await panel.evaluate(() => {
    window.__toasts = [];
    const real = toast, fail = toastFail;
    toast = (msg, ms) => { window.__toasts.push(msg); real(msg, ms); };
    toastFail = (msg, ms) => { window.__toasts.push(msg); fail(msg, ms); };
  });
  const settled = () => panel.waitForFunction(() => !writeDue && !durBusy && durNext === null);
  const fails = () => panel.evaluate(() => window.__toasts.filter(t => t.startsWith('Не удалось сохранить')).length);
  const copy = () => panel.evaluate(() => new Promise(res => {
    const r = indexedDB.open(KEY, 1);
    r.onsuccess = () => {
      const t = r.result.transaction('state');
      const g = t.objectStore('state').get('S'), l = t.objectStore('state').get('L');
      t.oncomplete = () => { res(pairRec(g.result || null, l.result || null).rec); r.result.close(); };
    };
  }));
  const counts = r => [r.seq, r.bout.sc.a.yu, r.bout.sc.a.wa, r.bout.sc.b.pen];
  await score(panel, 'a', 'yu');
  await settled();
  assert.deepEqual(counts(await h.stored(panel)), [1, 1, 0, 0]);

  await panel.evaluate(() => {
    window.__made = [storedText, liveText];
    storedText = liveText = () => { throw new RangeError('too much recursion'); };
  });
  await score(panel, 'a', 'wa');
  await score(panel, 'b', 'pen');
  await settled();
  assert.deepEqual(counts(await state(panel)), [3, 1, 1, 1], 'the state in memory stays');
  await follows(tablo, panel);
  assert.deepEqual(counts(await h.stored(panel)), [1, 1, 0, 0], 'storage keeps the last text made');
  assert.deepEqual(counts(await copy()), [1, 1, 0, 0], 'and so does the copy');
  assert.equal(await fails(), 1, 'told once');
  // A file's state that cannot be made is refused as storage's refusal is, and changes nothing.
  const before = await state(panel);
  await panel.evaluate(() => backupChosen({ files: [new File([JSON.stringify(S)], 'c.json')], value: '' }));
  await panel.waitForFunction(() => window.__toasts.at(-1) === 'Файл не загружен: хранилище браузера его не приняло — ничего не изменилось');
  assert.deepEqual(await state(panel), before);
  assert.equal(panel.dialogs.length, 1);
  panel.dialogs = [];

  // The text made again: the next save stores everything in memory, in both.
  await panel.evaluate(() => { [storedText, liveText] = window.__made; });
  await score(panel, 'a', 'yu');
  await settled();
  assert.deepEqual(counts(await h.stored(panel)), [4, 2, 1, 1]);
  assert.deepEqual(counts(await copy()), [4, 2, 1, 1]);
  // Storage refusing: the copy still gets the text, and a reload finds it there.
  await panel.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; });
  await score(panel, 'a', 'wa');
  await settled();
  assert.equal(await fails(), 2, 'told again after a write went through');
  assert.deepEqual(counts(await copy()), [5, 2, 2, 1]);
  await panel.reload();
  await panel.waitForFunction(() => durReady && S.seq === 5);
  assert.deepEqual(counts(await state(panel)), [5, 2, 2, 1]);
  quiet(pages);
  await ctx.close();
});

test('without BroadcastChannel the storage event alone keeps the windows equal', async () => {
  const { ctx, pages } = await windows('delete window.BroadcastChannel', ['', 'pult', 'tablo']);
  const [one, two, tablo] = pages;
  assert.equal(await one.evaluate(() => typeof BroadcastChannel), 'undefined');
  await score(one, 'a', 'wa');
  await act(one, 'go');
  await follows(two, one);
  await follows(tablo, one);
  await panelAndBack(two);
  await score(two, 'b', 'yu');
  await follows(one, two);
  await follows(tablo, two);
  // The end of the time is found by every window's own tick and saved by each.
  await one.clock.runFor(121000);
  for (const p of pages) await p.waitForFunction(() => S.bout.win === 'a' && !S.bout.time.run);
  await follows(two, one);
  await follows(tablo, one);
  assert.equal(await tablo.textContent('.winb span'), 'Waza-ari');
  const stored = await h.stored(one);
  assert.deepEqual(stored, await state(tablo));
  quiet(pages);
  await ctx.close();
});

// Redraws of another screen must not cost the window its place in the sync.
async function panelAndBack(page) {
  await tab(page, 'nastroyki');
  await tab(page, 'pult');
}

// Scores, clock, undo, scoreboard and note on whatever state the panel started from.
// Hajime first: a record read as the time run out (a missing `left`) takes a score given
// before it as one at the bell, which decides the bout.
async function exercise(panel, tablo, label) {
  const before = await state(panel);
  await act(panel, 'go');
  await score(panel, 'b', 'yu');
  const t0 = await panel.textContent('.clk');
  await panel.clock.runFor(3000);
  const t1 = await panel.textContent('.clk');
  assert.notEqual(t1, t0, label + ': the clock runs');
  await panel.fill('#secnote', 'после загрузки');
  await panel.clock.runFor(600);
  await act(panel, 'undo');
  const s = await state(panel);
  assert.equal(s.bout.sc.b.yu, before.bout.sc.b.yu, label + ': undo took the Yuko back');
  assert.equal(s.bout.note, 'после загрузки', label);
  assert.equal((await h.stored(panel)).bout.note, 'после загрузки', label);
  await score(panel, 'b', 'yu');
  await follows(tablo, panel);
  assert.equal(await tablo.textContent('.trow.b .pts b:nth-child(3)'), String(s.bout.sc.b.yu + 1), label);
  quiet([panel, tablo]);
}

const fullTime = { dur: 120000, left: 120000, run: false, at: 0 };

test('damaged stored records: the page starts, repairs what it needs and works', async () => {
  const keep = (s, want, label) => assert.deepEqual(s, want, label);
  const cases = [
    ['text that is not JSON', '{"dur":', s => keep(s.bout.time, fullTime, 'defaults')],
    ['a number', '5', null],
    ['null', 'null', null],
    ['a list', '[1,2]', null],
    ['a text', '"x"', null],
    ['a bout that is a list', JSON.stringify({ dur: 120, bout: [1] }), s => keep(s.bout.time, fullTime)],
    ['a bout that is a text', JSON.stringify({ dur: 120, bout: 'x' }), s => keep(s.bout.no, 1)],
    ['a bout without sc, log and undo', JSON.stringify({ dur: 120, seq: 2, no: 4,
      bout: { cat: '', a: null, b: null, no: 4, note: 'заметка', win: null, winWhy: '', time: fullTime } }),
    s => {
      keep([s.bout.no, s.bout.note, s.seq], [4, 'заметка', 2]);
      keep([s.bout.log, s.bout.undo], [[], []]);
    }],
    ['a bout without time, with half a counter record', JSON.stringify({ dur: 90,
      bout: { no: 7, sc: { a: { wa: 1, pen: 2 } }, log: [{ e: 'score', side: 'a', kind: 'wa', at: 5000 }] } }),
    s => {
      keep(s.bout.time, { dur: 90000, left: 90000, run: false, at: 0 });
      keep(Object.keys(s.bout.sc.a).sort(), COUNTERS.slice().sort());
      keep([s.bout.sc.a.wa, s.bout.sc.a.pen, s.bout.sc.a.ip], [1, 2, 0]);
      keep(Object.keys(s.bout.sc.b), COUNTERS);
      keep(s.bout.log, [{ e: 'score', side: 'a', kind: 'wa', at: 5000 }]);
    }],
    ['a partial time record and null lists', JSON.stringify({ dur: 120,
      bout: { time: { dur: 60000, run: false }, sc: null, log: null, undo: null, gs: false } }),
    s => keep(s.bout.time, { dur: 60000, left: 0, run: false, at: 0 })],
  ];
  for (const [label, text, check] of cases) {
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(h.storedState(text).init);
    const panel = await openWin(ctx, '', T0);
    const tablo = await openWin(ctx, 'tablo');
    const s = await state(panel);
    assert.deepEqual(Object.keys(s.bout).sort(), Object.keys(await panel.evaluate(() => blank())).sort(), label + ': a whole bout');
    if (check) check(s, label);
    else {
      assert.deepEqual(Object.keys(s).sort(), ['ath', 'bout', 'cats', 'dur', 'no', 'seq'], label + ': ignored as corrupt');
      assert.deepEqual([s.dur, s.seq, s.bout.time], [120, 0, fullTime], label);
    }
    await exercise(panel, tablo, label);
    await ctx.close();
  }
});

test('storage events and channel messages whose state is not a record are dropped', async () => {
  const { ctx, pages } = await windows(null, ['', 'tablo']);
  const [panel, tablo] = pages;
  await score(panel, 'a', 'yu');
  await follows(tablo, panel);
  const was = JSON.stringify(await state(tablo));
  await tablo.evaluate(() => { window.feed = new BroadcastChannel('veltor-judo'); });
  for (const bad of ['5', 'null', '[1,2]', '"x"', 'true']) {
    await tablo.evaluate(v => window.dispatchEvent(new StorageEvent('storage', { key: 'veltor-judo', newValue: v })), bad);
    await panel.evaluate(v => new BroadcastChannel('veltor-judo').postMessage({ seq: 99, S: JSON.parse(v) }), bad);
  }
  await panel.evaluate(() => new BroadcastChannel('veltor-judo').postMessage({ seq: 98, S: [] }));
  // A record that is adopted afterwards proves the bad ones have been delivered and passed.
  // It names the panel's Yuko as included, or the panel would give it again on top.
  await panel.evaluate(() => new BroadcastChannel('veltor-judo').postMessage({ seq: 50, S: { dur: 60, bout: { no: 3, sc: { a: { yu: 2 } } }, acts: S.acts, seq: 50 } }));
  await tablo.waitForFunction(() => S.seq === 50 && S.dur === 60);
  const s = await state(tablo);
  assert.notEqual(JSON.stringify(s), was);
  assert.deepEqual([s.bout.no, s.bout.sc.a.yu, Object.keys(s.bout.sc.a).sort(), Object.keys(s.bout.sc.b)], [3, 2, COUNTERS.slice().sort(), COUNTERS], 'an adopted bout is completed');
  assert.deepEqual(Object.keys(s).sort(), ['acts', 'bout', 'dur', 'seq'], 'top level taken as it came');
  assert.equal(await tablo.textContent('.trow.a .pts'), '002');
  assert.equal(await tablo.textContent('.clk'), '0:00');
  quiet(pages);
  await ctx.close();
});

// Any local page shares the file:// origin, so stored text and channel messages can be
// crafted. A value with no text form used to make the escaping throw and the screen stay
// blank, and a top-level "__proto__" replaced the prototype of the state.
const NO_TEXT = { toString: null };
const CRAFTED = [
  ['a log entry whose count has no text form', '', st => {
    st.bout.log = [{ e: 'hajime', at: 0 }, { e: 'score', side: 'a', kind: 'pen', n: NO_TEXT, at: 1000 }];
    st.bout.sc.a.pen = 1;
  }, '.secnote'],
  ['an athlete whose name and club have no text form', 'nastroyki', st => {
    st.ath = [{ id: 'a1', name: NO_TEXT, year: 2012, kg: 40, sex: 'М', club: NO_TEXT, cat: 'c', catTitle: NO_TEXT, sort: 0 }];
    st.cats = [{ id: 'c', title: NO_TEXT, n: 1 }];
  }, '.mtbl'],
  ['the same athlete paired on the scoreboard', 'tablo', st => {
    st.ath = [{ id: 'a1', name: NO_TEXT, club: NO_TEXT, cat: 'c' }, { id: 'a2', name: 'Петров', cat: 'c' }];
    st.cats = [{ id: 'c', title: NO_TEXT, n: 2 }];
    Object.assign(st.bout, { cat: 'c', a: 'a1', b: 'a2' });
  }, '.trow.b h2'],
];

test('crafted stored text and messages: the prototype stays, no value breaks a screen', async () => {
  const base = () => ({ dur: 120, ath: [], cats: [], no: 1, seq: 3, bout: boutRec() });
  for (const [label, hash, craft, drawn] of CRAFTED) {
    const st = base();
    craft(st);
    const text = JSON.stringify(st).replace('{', '{"__proto__":{"dur":5,"polluted":true},"constructor":{"x":1},');
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(h.storedState(text).init);
    const page = await openWin(ctx, hash, T0);
    assert.ok(await page.$(drawn), label + ': the screen is drawn from the stored text');
    assert.deepEqual(await page.evaluate(() => [Object.getPrototypeOf(S) === Object.prototype, S.polluted, S.dur,
      Object.prototype.hasOwnProperty.call(S, 'constructor')]), [true, undefined, 120, false], label + ': loaded');
    // The same record by the channel, at a later counter.
    const other = await openWin(ctx, hash === 'tablo' ? '' : 'tablo');
    await other.evaluate(t => {
      const rec = JSON.parse(t);
      rec.seq = 40;
      new BroadcastChannel('veltor-judo').postMessage({ seq: 40, S: rec });
    }, text);
    await page.waitForFunction(() => S.seq === 40);
    assert.ok(await page.$(drawn), label + ': drawn from the adopted record');
    assert.deepEqual(await page.evaluate(() => [Object.getPrototypeOf(S) === Object.prototype, Object.keys(S).includes('__proto__')]),
      [true, false], label + ': adopted');
    assert.deepEqual([page.errors || [], await toastShown(page)], [[], null], label);
    await ctx.close();
  }
});

// Should drawing still fail, the window says why instead of staying blank, and writes
// nothing over the stored text until the operator does something.
test('a state no screen can be drawn from: a message, the tabs, and no save before an action', async () => {
  // A bout-time position with no number form: the referee note cannot place it. The
  // clock runs out in a second, and the tick's decision would be saved.
  const st = { dur: 120, ath: [], cats: [], no: 1, seq: 3, bout: boutRec({
    log: [{ e: 'hajime', at: NO_TEXT }], time: { dur: 120000, left: 1000, run: true, at: T0 } }) };
  const text = JSON.stringify(st);
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(h.storedState(text).init);
  const page = await openWin(ctx, '', T0);
  assert.match(await toastShown(page), /данные повреждены/);
  assert.match(await page.textContent('#app'), /не будут перезаписаны/);
  assert.equal(await page.locator('[data-go="nastroyki"]').count(), 1, 'the tabs are there');
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => localStorage.getItem('veltor-judo')), text, 'nothing written by the tick');
  await tab(page, 'nastroyki');
  await page.waitForSelector('#mm');
  await act(page, 'saveTime');
  const after = await h.stored(page);
  assert.ok(after.seq > 3, 'the operator\'s action is saved');
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// Payloads that would run or leave elements behind if any text reached markup raw.
// No commas or semicolons: the roster reader would split them.
const P = {
  name: '<img src=x onerror=__pwn=1> Иван',
  name2: 'Петров "><iframe id=pwnf></iframe>',
  club: '<script>__pwn=2</script>',
  club2: '&lt&gt клуб',
  own: 'до <svg onload=__pwn=3>',
  one: "<b id=pwnb onclick='__pwn=4'>Один</b>",
  note: '</textarea><img src=x onerror=__pwn=5>\n<script>__pwn=6</script>',
};
// the screen and the page's dialogs, which stand outside it
const ALIEN = '#app img, #app svg, #app iframe, #app script, .dlg img, .dlg svg, .dlg iframe, .dlg script, #pwnf, #pwnb';

async function clean(page, where) {
  assert.deepEqual(await page.evaluate(sel => [typeof window.__pwn, document.querySelectorAll(sel).length], ALIEN),
    ['undefined', 0], where + ': nothing from the payload ran or exists');
}

test('text typed or pasted by users is shown as text on every screen and in the printed note', async () => {
  const { ctx, pages } = await windows(openStub('fake'), ['nastroyki', 'tablo']);
  const [panel, tablo] = pages;
  await panel.fill('#roster', [P.name + ', 2012, М, ' + P.own + ', ' + P.club,
    P.name2 + ', 2012, М, ' + P.own + ', ' + P.club2].join('\n'));
  await act(panel, 'load');
  await panel.fill('#one_n', P.one);
  await panel.fill('#one_c', P.club);
  await act(panel, 'addOne');
  const rows = await panel.$$eval('.mtbl tbody tr', trs => trs.map(tr => [...tr.cells].slice(0, 6).map(c => c.textContent)));
  assert.deepEqual(rows.map(r => [r[0], r[4], r[5]]), [[P.name, P.own, P.club], [P.name2, P.own, P.club2], [P.one, 'До 13 лет, М, до 31 кг', P.club]]);
  assert.deepEqual(await panel.$$eval('.mpill', ps => ps.map(p => p.textContent)).then(l => l.sort()),
    ['До 13 лет, М, до 31 кг — 1', P.own + ' — 2']);
  await clean(panel, 'settings');

  await tab(panel, 'pult');
  const own = await panel.evaluate(() => S.cats.find(c => c.title.startsWith('до ')).id);
  await panel.selectOption('#selCat', own);
  const ids = await panel.evaluate(() => S.ath.map(a => a.id));
  await panel.selectOption('#selA', ids[0]);
  await panel.selectOption('#selB', ids[1]);
  assert.deepEqual(await panel.$$eval('#selA option', os => os.map(o => o.textContent)).then(l => l.slice(1)),
    [P.name + ' · ' + P.club, P.name2 + ' · ' + P.club2]);
  await act(panel, 'startBout');
  await act(panel, 'go');
  await panel.fill('#secnote', P.note);
  await act(panel, 'manual');
  assert.deepEqual(await judgesOffer(panel), ['a ' + P.name, 'b ' + P.name2], 'the judges\' dialog names them as text');
  await judges(panel, 'b');
  const s = await state(panel);
  assert.deepEqual([s.bout.win, s.bout.winWhy, s.bout.note], ['b', 'Решение судей', P.note]);
  assert.deepEqual([await panel.textContent('.pside.a h2'), await panel.textContent('.pside.a small')], [P.name, P.club]);
  assert.equal(await panel.textContent('.pside.b small'), P.club2);
  assert.equal(await panel.textContent('.ophead b'), P.own);
  assert.ok((await panel.$$eval('#selCat option', os => os.map(o => o.textContent))).includes(P.own + ' (2)'));
  assert.ok((await panel.textContent('.winline')).startsWith('Победа: ' + P.name2));
  assert.equal(await panel.inputValue('#secnote'), P.note);
  assert.ok((await panel.textContent('.secnote h3 small')).startsWith(P.own));
  assert.deepEqual(await panel.$$eval('.secnote td.nm b', bs => bs.map(b => b.textContent)), [P.name, P.name2]);
  await clean(panel, 'control panel');

  await follows(tablo, panel);
  assert.deepEqual(await tablo.$$eval('.trow.a .who h2 span', ss => ss.map(x => x.textContent)), ['<img', 'src=x']);
  assert.equal(await tablo.textContent('.trow.a .who p'), P.club);
  assert.equal(await tablo.textContent('.trow.b .who p'), P.club2);
  assert.equal(await tablo.textContent('.heads .cn'), P.own);
  assert.equal(await tablo.textContent('.winb b'), P.name2);
  await clean(tablo, 'scoreboard');

  await act(panel, 'notePrint');
  const html = await panel.evaluate(() => window.__opened[0].html);
  const print = await ctx.newPage();
  const printErrors = [];
  print.on('pageerror', e => printErrors.push(e));
  await print.setContent(html);
  await print.waitForTimeout(100);
  assert.equal(await print.evaluate(() => typeof window.__pwn), 'undefined', 'the print document ran nothing');
  assert.equal(await print.locator('img, svg, iframe, script, #pwnf, #pwnb').count(), 0);
  assert.ok((await print.textContent('.h')).startsWith(P.own + ' · '));
  assert.deepEqual(await print.$$eval('td.nm b', bs => bs.map(b => b.textContent)), [P.name, P.name2]);
  assert.deepEqual(await print.$$eval('td.nm small', ss => ss.map(x => x.textContent)), [P.club, P.club2]);
  assert.ok((await print.textContent('body')).includes('Заметки: ' + P.note.replace('\n', '')));
  assert.deepEqual(printErrors, []);
  quiet(pages);
  await ctx.close();
});

test('the stored text is the JSON text of S through a long bout, undo and adoption included', async () => {
  const { ctx, pages } = await windows(null, ['', 'tablo']);
  const [panel, tablo] = pages;
  const bad = await panel.evaluate(() => {
    const out = [];
    let most = 0;
    const press = sel => document.querySelector(sel).click();
    const same = i => { if (storedText(S) !== JSON.stringify(S)) out.push(i); };
    S.bout.note = '"\u0000undo0.5" [' + JSON.stringify(['x']);
    for (let i = 0; i < 150; i++) {
      const k = ['yu', 'pen', 'yu', 'wa'][i % 4];
      press(`[data-act="sc"][data-s="${i % 3 ? 'a' : 'b'}"][data-k="${k}"][data-d="${i % 4 === 2 ? -1 : 1}"]`);
      if (S.bout.win || i % 7 === 6) press('[data-act="undo"]');
      same(i);
      most = Math.max(most, S.bout.undo.length);
    }
    return { out, undo: most, seq: S.seq };
  });
  assert.deepEqual(bad.out, []);
  assert.equal(bad.undo, 60, 'the undo list was full');
  assert.deepEqual(await h.stored(panel), await panel.evaluate(() => S));
  // A click writes the small record when no list changed: the pair, as a reload reads it.
  const readBack = () => JSON.stringify(pairRec(localStorage.getItem('veltor-judo'),
    localStorage.getItem('veltor-judo-live')).rec) === JSON.stringify(S);
  assert.equal(await panel.evaluate(readBack), true);
  await tablo.waitForFunction(seq => S.seq === seq, bad.seq);
  await tablo.evaluate(() => save());
  await h.stored(tablo);
  assert.equal(await tablo.evaluate(readBack), true);
  quiet(pages);
  await ctx.close();
});

// The text of the day's lists is kept between saves while the same list stands: every way
// the page changes a list must still give exactly the JSON text of S, a list changed in
// place by its length included.
test('the stored text is the JSON text of S as the participants, categories and protocol change', async () => {
  const { ctx, pages } = await windows(null, ['']);
  const [panel] = pages;
  const bad = await panel.evaluate(() => {
    const out = [];
    const same = what => { if (storedText(S) !== JSON.stringify(S)) out.push(what); };
    const click = sel => document.querySelector(sel).click();
    const steps = [
      ['list loaded', () => { location.hash = 'nastroyki'; render(); $('#roster').value = 'Иванов Иван, 2012, М, 40\nПетров Пётр, 2012, М, 40\nСидоров Олег, 2012, М, 44'; click('[data-act="load"]'); }],
      ['a score', () => { location.hash = ''; render(); click('[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]'); }],
      ['one added', () => { location.hash = 'nastroyki'; render(); $('#one_n').value = 'Козлов Илья'; click('[data-act="addOne"]'); }],
      ['one removed', () => click('[data-act="del"]')],
      ['a pair chosen', () => {
        location.hash = ''; render();
        const sel = $('#selCat'); sel.value = sel.options[1].value; sel.dispatchEvent(new Event('change', { bubbles: true }));
        $('#selA').selectedIndex = 1; $('#selB').selectedIndex = 2; click('[data-act="startBout"]');
      }],
      ['a decision and the next bout: a protocol row', () => { click('[data-act="clean"][data-s="a"]'); click('[data-act="next"]'); }],
      ['a row pushed in place', () => { S.prot.push(Object.assign({}, S.prot[0], { no: 99 })); }],
      ['an athlete pushed in place', () => { S.ath.push(Object.assign({}, S.ath[0], { id: 'azz' })); }],
      ['a score again', () => click('[data-act="sc"][data-s="b"][data-k="wa"][data-d="1"]')],
      ['the protocol cleared', () => { window.confirm = () => true; location.hash = 'protokol'; render(); click('[data-act="protClear"]'); }],
    ];
    for (const [what, fn] of steps) {
      fn();
      same(what);
    }
    return { out, ath: S.ath.length, prot: S.prot.length, seq: S.seq };
  });
  assert.deepEqual(bad.out, []);
  assert.deepEqual([bad.ath, bad.prot], [4, 0], 'every step took effect');
  assert.deepEqual(await h.stored(panel), await panel.evaluate(() => S));
  quiet(pages);
  await ctx.close();
});

// At a club the network may be there without reaching the internet: a request then hangs
// instead of failing. The page carries its fonts and asks for nothing, so nothing can hold
// back its start or its first paint.
test('a network that never answers holds back neither the start nor the first paint', async () => {
  const ctx = await h.newContext(browser);
  let asked = 0;
  await ctx.route(/^(https?|wss?):/, () => { asked++; });
  const page = await ctx.newPage();
  await page.goto(h.PAGE_URL, { waitUntil: 'commit' });
  await page.waitForSelector('.clk', { timeout: 5000 });
  const paint = await page.evaluate(() => new Promise(res => {
    const seen = () => performance.getEntriesByName('first-contentful-paint').length > 0;
    if (seen()) return res(true);
    // The first paint's entry may come before the contentful one's: wait for that one.
    new PerformanceObserver(() => { if (seen()) res(true); }).observe({ type: 'paint', buffered: true });
    setTimeout(() => res(seen()), 4000);
  }));
  assert.equal(paint, true, 'the screen was painted');
  assert.equal(asked, 0, 'nothing was asked of the network');
  assert.equal(await page.textContent('.clk'), '2:00');
  await ctx.close();
});
