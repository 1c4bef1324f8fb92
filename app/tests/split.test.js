// The stored state in two keys: a save that changes none of the day's lists writes only the
// small record (veltor-judo-live) laid over the whole one (veltor-judo), which an older page
// reads alone. A reload takes the small record only over the whole record it names.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

const WHOLE = 'veltor-judo';
const LIVE = 'veltor-judo-live';

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// Every storage write of the window to the state's keys.
const WRITES = `(() => {
  window.__w = [];
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key) {
    if (key.startsWith('veltor-judo')) window.__w.push(key);
    return set.apply(this, arguments);
  };
})()`;

// A day: the pair in the bout, a protocol row and a queue.
function day() {
  return k.paired({ sc: { a: { wa: 1 } }, note: 'травма' }, {
    prot: [{ no: 1, cat: 'm42', title: 'Юноши 42 кг', win: 'a', why: 'Ippon', reg: 60000, gold: 0, gs: false, note: '',
      ended: k.T0, a: { name: 'Иванов Иван', club: 'Самбо-70', sum: '1–0–0', pen: 0 },
      b: { name: 'Петров Пётр', club: '', sum: '0–0–0', pen: 1 } }],
  });
}

// What the window wrote since the last call, once its pending write is made.
async function written(page) {
  await page.waitForFunction(() => !writeDue);
  return page.evaluate(() => window.__w.splice(0));
}

// The old page's reading: the whole record alone, taken as the state.
const oldRead = page => page.evaluate(k => JSON.parse(localStorage.getItem(k)), WHOLE);

const ACTIONS = {
  score: () => document.querySelector('[data-act="sc"][data-s="b"][data-k="yu"][data-d="1"]').click(),
  clock: () => document.querySelector('[data-act="go"]').click(),
  remarks: () => doAct('note', () => { S.bout.note = 'вызов врача'; save(); }),
  setting: () => {
    location.hash = 'nastroyki'; render();
    document.querySelector('#mm').value = '3';
    document.querySelector('[data-act="saveTime"]').click();
    location.hash = ''; render();
  },
  athlete: () => {
    location.hash = 'nastroyki'; render();
    document.querySelector('#one_n').value = 'Козлов Илья';
    document.querySelector('[data-act="addOne"]').click();
    location.hash = ''; render();
  },
  queue: () => {
    document.querySelector('#selA').value = 'a2';
    document.querySelector('#selB').value = 'a1';
    document.querySelector('[data-act="queueAdd"]').click();
  },
  decision: () => {
    document.querySelector('[data-act="clean"][data-s="a"]').click();
    document.querySelector('[data-act="next"]').click();
  },
  protocol: () => {
    window.confirm = () => true;
    location.hash = 'protokol'; render();
    document.querySelector('[data-act="protClear"]').click();
    location.hash = ''; render();
  },
};

test('a save that changes no list writes the small record only; a list change the whole one', async () => {
  const ROWS = [
    // [action, the key written]
    ['score', LIVE],
    ['clock', LIVE],
    ['remarks', LIVE],
    ['setting', LIVE],
    ['athlete', WHOLE],
    ['queue', WHOLE],
    ['decision', WHOLE],
    ['protocol', WHOLE],
  ];
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(WRITES);
  const page = await k.open(ctx, '', day());
  await page.evaluate(() => window.__w.splice(0));
  // The first save after start writes the whole record: the categories are built anew at start.
  await page.evaluate(ACTIONS.score);
  assert.deepEqual(await written(page), [WHOLE], 'the first save');
  for (const [what, key] of ROWS) {
    await page.evaluate(ACTIONS[what]);
    assert.deepEqual(await written(page), [key], what);
    const want = await k.state(page);
    if (key === WHOLE) assert.deepEqual(await oldRead(page), want, what + ': the whole record is the state');
    else assert.notDeepEqual(await oldRead(page), want, what + ': the whole record left as it was');
    // A reload reads the same state, field for field and in the same order.
    const text = await page.evaluate(() => JSON.stringify(S));
    await page.reload();
    await page.waitForFunction(() => durReady);
    assert.equal(await page.evaluate(() => JSON.stringify(S)), text, what + ': read back on reload');
    assert.deepEqual(await page.evaluate(() => window.__w.splice(0)), [], what + ': the reload writes nothing');
    // A new start: its first save is whole again (see above).
    await page.evaluate(ACTIONS.score);
    await written(page);
  }
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('the whole record is written again on hiding, on leaving, and by a save long after the last one', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(WRITES);
  const page = await k.open(ctx, '', day());
  await page.evaluate(() => window.__w.splice(0));
  const step = async fn => {
    await page.evaluate(ACTIONS.score);
    assert.deepEqual(await written(page), [LIVE], 'a click before');
    await fn();
    return written(page);
  };
  await page.evaluate(ACTIONS.score);
  await written(page);
  const ROWS = [
    ['the window hidden', () => page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    })],
    ['the window left', () => page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')))],
    ['a click half a minute after the last whole write', async () => {
      await page.clock.fastForward(31000);
      await page.evaluate(ACTIONS.score);
    }],
  ];
  for (const [row, fn] of ROWS) {
    assert.deepEqual(await step(fn), [WHOLE], row);
    const want = await k.state(page);
    assert.deepEqual(await oldRead(page), want, row + ': the whole record holds the list, the protocol and the bout');
    assert.deepEqual([want.ath.length, want.prot.length], [2, 1], row);
    // Hidden or left with nothing new: nothing more is written.
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
    assert.deepEqual(await written(page), [], row + ': written once');
  }
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// Stored pairs as a browser may hold them (a small record another window wrote over a whole
// record written since, a crash between two writes, a damaged key): a new window reads the
// whole record alone unless the small one names exactly it and comes after it.
test('a reload takes the small record only over the whole record it names and only when later', async () => {
  const whole = (seq, yu) => {
    const r = day();
    r.bout.sc.a.yu = yu;
    delete r.seq;
    return Object.assign(r, { from: 'wq', auto: false, seq: seq });
  };
  const W = whole(10, 1);
  // The small record a save of state 12 writes over W: its bout has 3 Yuko.
  const small = (baseKey, seq) => {
    const s = JSON.parse(JSON.stringify(W));
    s.bout.sc.a.yu = 3;
    s.seq = seq;
    const keys = Object.keys(s);
    const lists = ['ath', 'cats', 'prot'];
    for (const l of lists) delete s[l];
    return JSON.stringify({ base: baseKey, keys: keys, lists: lists, S: s });
  };
  const ROWS = [
    // [row, whole text, small text, Yuko shown, participants]
    ['matching base', JSON.stringify(W), small([10, 1, 'wq'], 12), 3, 2],
    ['another base', JSON.stringify(W), small([9, 1, 'wq'], 12), 1, 2],
    ['base from another window', JSON.stringify(W), small([10, 1, 'wz'], 12), 1, 2],
    ['the small record older', JSON.stringify(whole(13, 1)), small([13, 1, 'wq'], 12), 1, 2],
    ['no small record', JSON.stringify(W), null, 1, 2],
    ['a damaged small record', JSON.stringify(W), small([10, 1, 'wq'], 12).slice(0, -9), 1, 2],
    ['no whole record', null, small([10, 1, 'wq'], 12), 0, 0],
    ['a damaged whole record', JSON.stringify(W).slice(0, -30), small([10, 1, 'wq'], 12), 0, 0],
  ];
  for (const [row, w, l, yu, n] of ROWS) {
    const ctx = await h.newContext(browser);
    await ctx.addInitScript(([w, l, W, L]) => {
      for (const [key, v] of [[W, w], [L, l]]) if (v !== null) localStorage.setItem(key, v);
    }, [w, l, WHOLE, LIVE]);
    const page = await k.open(ctx, '', undefined, true);
    const s = await k.state(page);
    assert.deepEqual([s.bout.sc.a.yu, s.ath.length, (s.prot || []).length], [yu, n, n ? 1 : 0], row);
    assert.equal(await page.textContent('.pside.a .v:nth-child(3) b'), String(yu), row + ': drawn');
    assert.deepEqual(page.errors || [], [], row);
    await ctx.close();
  }
});

// A window that hears the panel only through storage (no channel between them) follows the
// small records as it follows the whole ones, with its own copy of the lists or, when it does
// not know the whole record a small one lays over, with the one in storage; it never takes a
// small record whose whole record is gone, and it writes nothing itself.
test('another window follows the small records through storage events', async () => {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(WRITES);
  const panel = await k.open(ctx, '', day(), true);
  const board = await k.open(ctx, 'tablo', undefined, true);
  await board.evaluate(() => {
    const real = syncChan.onmessage;
    syncChan.onmessage = e => { if (e.data && e.data.hello !== undefined) real(e); };
  });
  const follows = async what => {
    await panel.waitForFunction(() => !writeDue);
    const want = await panel.evaluate(() => JSON.stringify(S));
    await board.waitForFunction(t => JSON.stringify(S) === t, want, { timeout: 10000 })
      .catch(async () => assert.fail(what + ': the board holds ' + (await board.evaluate(() => JSON.stringify(S.bout.sc)))));
  };
  const STEPS = [
    // [step, in the panel or the board, the key the panel writes]
    ['the first save', () => panel.evaluate(ACTIONS.score), WHOLE],
    ['a click', () => panel.evaluate(ACTIONS.score), LIVE],
    ['a participant added', () => panel.evaluate(ACTIONS.athlete), WHOLE],
    ['a click over the new whole record', () => panel.evaluate(ACTIONS.score), LIVE],
    ['a click the board has no lists for', async () => {
      await board.evaluate(() => { known = []; });
      await panel.evaluate(ACTIONS.score);
    }, LIVE],
  ];
  await panel.evaluate(() => window.__w.splice(0));
  await board.evaluate(() => window.__w.splice(0));
  for (const [what, fn, key] of STEPS) {
    await fn();
    assert.deepEqual(await written(panel), [key], what);
    await follows(what);
  }
  assert.equal((await k.state(board)).ath.length, 3);
  // A small record over a whole record that storage no longer holds.
  const seq = await board.evaluate(() => S.seq);
  await board.evaluate(([L, seq]) => {
    const s = JSON.parse(JSON.stringify(S));
    s.seq = seq + 5;
    s.bout.sc.a.yu = 9;
    const keys = Object.keys(s);
    for (const l of ['ath', 'cats', 'prot']) delete s[l];
    const text = JSON.stringify({ base: [seq - 1, 1, 'wgone'], keys: keys, lists: ['ath', 'cats', 'prot'], S: s });
    window.dispatchEvent(new StorageEvent('storage', { key: L, newValue: text }));
  }, [LIVE, seq]);
  assert.deepEqual(await board.evaluate(() => [S.seq, S.bout.sc.a.yu]), [seq, 0], 'not taken');
  assert.deepEqual(await board.evaluate(() => window.__w), [], 'the board wrote nothing');
  assert.deepEqual([panel.errors || [], board.errors || []], [[], []]);
  await ctx.close();
});
