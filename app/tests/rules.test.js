'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'rules');
const k = require('./core-kit');
const rows = require('./rows');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });
// Each test's window: one a finished test gave back, emptied, or a new one.
const fresh = rows.windows(() => browser, k.T0);

// Each case drives the panel's own buttons from a fresh bout.
const REASONS = [
  ['Ippon', 'a', async p => k.sc(p, 'a', 'ip')],
  ['Waza-ari awasete ippon', 'b', async p => k.sc(p, 'b', 'wa', 1, 2)],
  ['Hansoku-make (3 shido)', 'b', async p => k.sc(p, 'a', 'pen', 1, 3)],
  ['Waza-ari — Golden Score', 'a', async p => { await k.sc(p, 'a', 'wa'); await k.intoGoldenScore(p); await k.sc(p, 'a', 'wa'); }],
  ['Yuko — Golden Score', 'b', async p => { await k.intoGoldenScore(p); await k.sc(p, 'b', 'yu'); }],
  ['Shido — Golden Score', 'a', async p => { await k.sc(p, 'b', 'pen', 1, 2); await k.intoGoldenScore(p); await k.sc(p, 'b', 'pen'); }],
  ['Ippon', 'b', async p => { await k.intoGoldenScore(p); await k.sc(p, 'b', 'ip'); }],
  ['Waza-ari', 'b', async p => { await k.sc(p, 'a', 'yu', 1, 4); await k.sc(p, 'b', 'wa'); await k.press(p, 'go'); await p.clock.runFor(120250); }],
  ['Yuko', 'a', async p => { await k.sc(p, 'a', 'yu'); await k.sc(p, 'b', 'pen'); await k.press(p, 'go'); await p.clock.runFor(120250); }],
  ['Ippon — победа', 'b', async p => k.press(p, 'clean', 'b')],
  ['Hansoku-make', 'b', async p => k.press(p, 'submit', 'a')],
  ['Решение судей', 'a', async p => { await k.press(p, 'manual'); await k.judges(p, 'a'); }]
];

test('every decision reached through the panel gives its reason and winner', { concurrency: 4 }, t =>
  h.eachRow(t, REASONS, ([why, side]) => why + ' ' + side, async ([why, side, drive]) => {
    const { page, give } = await fresh('');
    await drive(page);
    const b = await k.bout(page);
    assert.deepEqual([b.win, b.winWhy], [side, why], why);
    const end = b.log.at(-1);
    assert.deepEqual([end.e, end.side, end.why], ['end', side, why], why);
    assert.equal(b.time.run, false);
    assert.equal(await page.textContent('.winline'),
      'Победа: ' + (side === 'a' ? 'Белый' : 'Синий') + ' — ' + why + '. Нажмите «Следующая схватка».');
    await give();
  }));

test('a decision stops a running clock at its reading and drops a running hold', async () => {
  const { page, give } = await fresh('');
  await k.press(page, 'go');
  await page.clock.runFor(37000);
  await page.evaluate(() => { S.bout.hold = 'a'; S.bout.holdFrom = Date.now(); });
  await k.press(page, 'clean', 'a');
  await page.clock.runFor(5000);
  const b = await k.bout(page);
  assert.deepEqual([b.time.left, b.time.run, b.hold], [83000, false, null]);
  assert.deepEqual(b.log.at(-1), { e: 'end', side: 'a', why: 'Ippon — победа', at: 37000, tod: k.T0 + 37000 });
  assert.equal(await k.clockText(page), '1:23');
  await give();
});

test('scores are logged with their bout-time position; Shido carries its count', async () => {
  const { page, give } = await fresh('');
  await k.press(page, 'go');
  await page.clock.runFor(4000);
  await k.sc(page, 'a', 'pen');
  await k.sc(page, 'b', 'yu');
  assert.deepEqual((await k.bout(page)).log.slice(1), [
    { e: 'score', side: 'a', kind: 'pen', at: 4000, n: 1 },
    { e: 'score', side: 'b', kind: 'yu', at: 4000 }]);
  await k.sc(page, 'a', 'pen', -1);
  await k.sc(page, 'a', 'pen');
  const b = await k.bout(page);
  assert.deepEqual(b.log.slice(1).map(e => [e.side, e.kind, e.n]), [['b', 'yu', undefined], ['a', 'pen', 1]]);
  assert.equal(await page.evaluate(() => sumText('b')), '0\u20130\u20131');
  await give();
});

test('take-back rules', async (t) => {
  await t.test('on a zero counter nothing at all happens', async () => {
    const { page, give } = await fresh('');
    await k.sc(page, 'a', 'yu');
    const before = await k.state(page);
    await k.sc(page, 'a', 'wa', -1);
    await k.sc(page, 'b', 'yu', -1);
    assert.deepEqual(await k.state(page), before);
    await give();
  });
  await t.test('removes only the latest event of that side and key', async () => {
    const { page, give } = await fresh('');
    await k.press(page, 'go');
    await page.clock.runFor(1000); await k.sc(page, 'a', 'yu');
    await page.clock.runFor(1000); await k.sc(page, 'b', 'yu');
    await page.clock.runFor(1000); await k.sc(page, 'a', 'yu');
    await page.clock.runFor(1000); await k.sc(page, 'a', 'wa');
    await k.sc(page, 'a', 'yu', -1);
    const b = await k.bout(page);
    assert.equal(b.sc.a.yu, 1);
    assert.deepEqual(b.log.slice(1).map(e => e.side + e.kind + e.at), ['ayu1000', 'byu2000', 'awa4000']);
    assert.equal(b.win, null);
    await give();
  });
  await t.test('a Yuko won by osaekomi stays in the log', async () => {
    const hold = { e: 'score', side: 'a', kind: 'hold', hold: true, p: 'yu', sec: 6, at: 9000 };
    const { page, give } = await fresh('', { seq: 1, bout: k.boutRec({ sc: { a: { yu: 1 } }, log: [{ e: 'hajime', at: 0 }, hold] }) });
    await k.sc(page, 'a', 'yu', -1);
    const b = await k.bout(page);
    assert.equal(b.sc.a.yu, 0);
    assert.deepEqual(b.log.at(-1), hold);
    await give();
  });
  await t.test('in Golden Score a regular-time Waza-ari is taken back without a decision', async () => {
    const { page, give } = await fresh('');
    await k.sc(page, 'b', 'wa');
    await k.intoGoldenScore(page);
    await k.sc(page, 'b', 'wa', -1);
    const b = await k.bout(page);
    assert.deepEqual([b.sc.b.wa, b.win, b.log.map(e => e.e)], [0, null, ['gs']]);
    await give();
  });
  await t.test('a decided bout takes no scores, no clean win, no disqualification', async () => {
    const { page, give } = await fresh('');
    await k.sc(page, 'a', 'wa', 1, 2);
    const before = await k.state(page);
    await k.sc(page, 'b', 'ip');
    await k.sc(page, 'a', 'wa', -1);
    await k.press(page, 'clean', 'b');
    await k.press(page, 'submit', 'a');
    assert.deepEqual(await k.state(page), before);
    await give();
  });
});

test('undo keeps at most sixty snapshots', async () => {
  const { page, give } = await fresh('');
  // 121 clicks: dispatched in the page, the last undo below by Playwright's own click.
  await k.tap(page, '[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]', 61);
  let b = await k.bout(page);
  assert.deepEqual([b.sc.a.yu, b.win, b.undo.length], [61, null, 60]);
  await k.tap(page, '[data-act="undo"]', 60);
  b = await k.bout(page);
  assert.deepEqual([b.sc.a.yu, b.log.length, b.undo.length], [1, 1, 0]);
  const seq = (await k.state(page)).seq;
  await k.press(page, 'undo');
  assert.equal(await k.toastText(page), 'Отменять нечего');
  assert.equal((await k.state(page)).seq, seq, 'an empty undo saves nothing');
  await give();
});

// A snapshot holds the log's length, and the event its own take-back removed: undo rebuilds
// the log from the one in place. That holds only while the log between a snapshot and its
// undo grows and nothing else; a long bout checks every undo against a full copy.
test('compact undo snapshots give back the log a full copy would, through a long bout', async () => {
  const { page, give } = await fresh('', k.paired());
  await page.evaluate(() => {
    window.__copies = new Map();
    window.__undos = { n: 0, cuts: 0, wrong: [] };
    const take = remember;
    remember = cut => { take(cut); __copies.set(S.bout.undo[S.bout.undo.length - 1], JSON.stringify(S.bout.log)); };
    const back = undo;
    undo = () => {
      const top = S.bout.undo[S.bout.undo.length - 1];
      back();
      if (top === undefined) return;
      __undos.n++;
      if (JSON.parse(top).cut) __undos.cuts++;
      if (JSON.stringify(S.bout.log) !== __copies.get(top)) __undos.wrong.push(top);
    };
  });
  await k.longBout(page, 400, 7, () => {});
  const r = await page.evaluate(() => Object.assign({ snaps: S.bout.undo.map(x => Object.keys(JSON.parse(x))) }, __undos));
  assert.deepEqual(r.wrong, []);
  assert.ok(r.n > 40 && r.cuts > 5, 'undos ' + r.n + ', of take-backs ' + r.cuts);
  // clk: the count of clock touches when the snapshot was taken (undo leaves a touched clock alone)
  for (const keys of r.snaps) assert.deepEqual(keys.filter(x => x !== 'cut'), ['sc', 'win', 'winWhy', 'hold', 'logLen', 'time', 'clk']);
  assert.deepEqual(page.errors || [], []);
  await give();
});

test('undo reads snapshots stored by an older page, which hold the log, beside compact ones', async () => {
  const ev = (side, kind, at) => ({ e: 'score', side, kind, at });
  const log = [{ e: 'hajime', at: 0 }, ev('a', 'yu', 1000), ev('b', 'wa', 2000)];
  const time = { dur: 120000, left: 100000, run: false, at: k.T0 };
  const old = (n, sc) => JSON.stringify({ sc: { a: k.counts(sc.a), b: k.counts(sc.b) }, win: null, winWhy: '', hold: null, log: log.slice(0, n), time });
  const { page, give } = await fresh('', k.paired({
    sc: { a: { yu: 1 }, b: { wa: 1 } }, log, time, undo: [old(1, {}), old(2, { a: { yu: 1 } })] }));
  await k.sc(page, 'a', 'yu', -1);
  await k.sc(page, 'b', 'pen');
  const kinds = b => b.log.map(e => e.side ? e.side + e.kind : e.e);
  assert.deepEqual(kinds(await k.bout(page)), ['hajime', 'bwa', 'bpen']);
  const steps = [];
  for (let i = 0; i < 4; i++) {
    await k.press(page, 'undo');
    const b = await k.bout(page);
    steps.push([kinds(b).join(' '), b.sc.a.yu, b.sc.b.wa, b.sc.b.pen]);
  }
  assert.deepEqual(steps, [
    ['hajime bwa', 0, 1, 0],
    ['hajime ayu bwa', 1, 1, 0],
    ['hajime ayu', 1, 0, 0],
    ['hajime', 0, 0, 0],
  ]);
  assert.equal(await k.toastText(page), null);
  await give();
});

// The snapshots refer to the log they travel with: a window that adopted a state undoes
// with them, and an undo applied again on another window's state (two saves from one
// counter) goes through the same path.
test('a second window undoes with the snapshots that came with the state', async () => {
  const ctx = await h.newContext(browser);
  const one = await k.open(ctx, '', k.paired());
  const two = await k.open(ctx, 'pult', undefined, true);
  const click = (p, q) => p.evaluate(q => document.querySelector(q).click(), q);
  for (const [s, key, d] of [['a', 'yu', 1], ['b', 'wa', 1], ['a', 'yu', 1], ['a', 'yu', -1], ['b', 'pen', 1]]) {
    await click(one, `[data-act="sc"][data-s="${s}"][data-k="${key}"][data-d="${d}"]`);
  }
  const want = await one.evaluate(() => JSON.stringify(S.bout.log));
  await two.waitForFunction(w => JSON.stringify(S.bout.log) === w, want);
  for (let i = 0; i < 3; i++) await click(two, '[data-act="undo"]');
  const kinds = p => p.evaluate(() => S.bout.log.map(e => e.side + e.kind).join(' '));
  await one.waitForFunction(() => S.bout.undo.length === 2);
  assert.deepEqual([await kinds(one), await kinds(two)], ['ayu bwa', 'ayu bwa']);
  assert.deepEqual([one.errors, two.errors], [undefined, undefined]);
  await ctx.close();
});

test('undo takes a decision back and brings back a running clock as if it had never stopped', async () => {
  const { page, give } = await fresh('', k.paired({ note: 'травма' }));
  await k.press(page, 'go');
  await page.clock.runFor(10000);
  await k.sc(page, 'a', 'ip');
  await page.clock.runFor(5000);
  assert.equal(await k.clockText(page), '1:50');
  await k.press(page, 'undo');
  await page.clock.runFor(250);
  const b = await k.bout(page);
  assert.deepEqual([b.win, b.winWhy, b.sc.a.ip, b.time.run], [null, '', 0, true]);
  assert.deepEqual([b.a, b.b, b.cat, b.note, b.no], ['a1', 'a2', 'm42', 'травма', 3]);
  assert.equal(await k.clockText(page), '1:45');
  await give();
});

test('undo of a Golden Score entry restores time and log but leaves the Golden Score flags', async () => {
  const { page, give } = await fresh('');
  await k.press(page, 'go');
  await page.clock.runFor(120250);
  await page.click('[data-act="gs"]');
  await k.press(page, 'undo');
  const b = await k.bout(page);
  assert.deepEqual([b.gs, b.gsInf, b.gsBase, b.time.dur, b.time.left], [true, true, 120000, 120000, 0]);
  assert.deepEqual(b.log.map(e => e.e), ['hajime']);
  assert.equal(await page.locator('[data-act="gs"]').count(), 1, 'Golden Score can be entered again');
  await give();
});

// The judges' answer in a dialog of the page (it was the browser's prompt, which wanted a
// typed «б» or «с»): a key of either layout as its button shows it, or the button; Escape,
// «Отмена» and any other key decide nothing; the focus goes round inside it.
test('the judges\' dialog: each side by its key in either layout or its button; Escape and other keys decide nothing', async () => {
  const { page, give } = await fresh('');
  const cdp = await page.context().newCDPSession(page);
  // a key as the keyboard gives it: its physical code and what it types
  const key = async (code, ch) => {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key: ch, text: ch.length === 1 ? ch : undefined,
      windowsVirtualKeyCode: ch === 'Escape' ? 27 : ch === 'Tab' ? 9 : 0 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key: ch });
  };
  const ANSWERS = [['Comma', 'б', 'a'], ['Comma', ',', 'a'], ['KeyB', 'b', 'a'], ['KeyB', 'и', 'a'], ['KeyB', 'B', 'a'],
    ['KeyC', 'с', 'b'], ['KeyC', 'c', 'b'], ['KeyC', 'С', 'b'],
    ['KeyR', 'к', null], ['KeyK', 'k', null], ['Digit1', '1', null], ['KeyY', 'н', null], ['KeyX', 'x', null]];
  for (const [code, ch, side] of ANSWERS) {
    const seq = (await k.state(page)).seq;
    await k.press(page, 'manual');
    assert.deepEqual(await k.judgesOffer(page), ['a ', 'b '], 'white and blue, no draw: ' + ch);
    await key(code, ch);
    const s = await k.state(page);
    assert.deepEqual([s.bout.win, s.bout.winWhy], [side, side ? 'Решение судей' : ''], code + ' ' + ch);
    if (side) {
      assert.equal(await k.judgesOffer(page), null, 'closed by the answer');
      await k.press(page, 'undo');
    } else {
      assert.equal(s.seq, seq, 'nothing saved: ' + ch);
      await key('Escape', 'Escape');
      assert.equal(await k.judgesOffer(page), null, 'Escape closes it');
    }
  }
  // The focus starts on «Отмена» and goes round inside; the buttons decide as the keys do.
  await k.press(page, 'manual');
  const at = () => page.evaluate(() => document.activeElement.closest('#judges') ? document.activeElement.textContent : 'outside');
  const round = [await at()];
  for (let i = 0; i < 4; i++) { await key('Tab', 'Tab'); round.push(await at()); }
  assert.deepEqual(round, ['Отмена Esc', 'БелыйБ / B', 'СинийС / C', 'Отмена Esc', 'БелыйБ / B']);
  await key('Space', ' ');
  assert.deepEqual([(await k.bout(page)).win, await k.judgesOffer(page)], ['a', null], 'Space on a focused button presses it');
  await k.press(page, 'undo');
  await k.press(page, 'manual');
  await k.judges(page, null);
  assert.deepEqual([(await k.bout(page)).win, await k.judgesOffer(page)], [null, null], '«Отмена»');
  await k.press(page, 'manual');
  await k.judges(page, 'b');
  assert.equal((await k.bout(page)).win, 'b');
  assert.deepEqual(page.errors || [], []);
  await give();
});

test('the judges\' dialog names the athletes and may replace an earlier decision', async () => {
  const { page, give } = await fresh('', k.paired());
  await k.sc(page, 'a', 'ip');
  await k.press(page, 'manual');
  assert.deepEqual(await k.judgesOffer(page), ['a Иванов Иван', 'b Петров Пётр']);
  await k.judges(page, 'b');
  const b = await k.bout(page);
  assert.deepEqual([b.win, b.winWhy], ['b', 'Решение судей']);
  assert.deepEqual(b.log.filter(e => e.e === 'end').map(e => e.side), ['a', 'b']);
  await give();
});

test('"change" keeps the bout number, "next" raises it; both keep the category only', async () => {
  const { page, give } = await fresh('', k.paired({}, { dur: 90, no: 3 }));
  page.on('dialog', d => d.accept());
  await k.press(page, 'go');
  await page.clock.runFor(5000);
  await k.sc(page, 'a', 'wa');
  await k.press(page, 'change');
  let s = await k.state(page);
  // Nobody on the mat yet: the category alone is kept for its row.
  const blank = k.boutRec({ cat: 'm42', no: 3, time: { dur: 90000, left: 90000, run: false, at: 0 },
    who: { title: 'Юноши 42 кг', a: null, b: null } });
  assert.deepEqual(s.bout, blank);
  assert.equal(s.no, 3);
  await k.press(page, 'next');
  s = await k.state(page);
  assert.deepEqual(s.bout, Object.assign({}, blank, { no: 4 }));
  assert.equal(s.no, 4);
  await give();
});

// «Начать схватку» starts the pair chosen in the lists (here the same pair anew).
async function choose(page, act) {
  if (act !== 'startBout') return;
  await page.selectOption('#selA', 'a1');
  await page.selectOption('#selB', 'a2');
}

// One click once threw a started bout away for good (undo then said «Отменять нечего»).
test('a started, undecided bout is replaced only after the operator confirms', async () => {
  const started = {
    'by the clock': { time: { dur: 120000, left: 95000, run: false, at: 0 }, log: [{ e: 'hajime', at: 0 }] },
    'running': { time: { dur: 120000, left: 95000, run: true, at: k.T0 }, log: [{ e: 'hajime', at: 0 }] },
    'by a score': { sc: { a: { yu: 1 } }, log: [{ e: 'score', side: 'a', kind: 'yu', at: 0 }] },
  };
  const ACTS = [['next', 'Перейти к следующей'], ['change', 'Сменить пару'], ['startBout', 'Начать новую']];
  for (const [act, what] of ACTS) {
    for (const [how, over] of Object.entries(started)) {
      const { page, give } = await fresh('', k.paired(over));
      const asked = [];
      page.once('dialog', d => { asked.push([d.type(), d.message()]); d.dismiss(); });
      const before = await k.state(page);
      await choose(page, act);
      await k.press(page, act);
      assert.deepEqual(asked, [['confirm', 'Схватка ещё не закончена. ' + what + '? Счёт этой схватки пропадёт.']], act + ' ' + how);
      assert.deepEqual(await k.state(page), before, act + ' ' + how + ': dismissed, nothing changes');
      page.once('dialog', d => d.accept());
      await choose(page, act);
      await k.press(page, act);
      const b = await k.bout(page);
      assert.deepEqual([b.log, b.sc.a.yu, b.time.run, b.time.left], [[], 0, false, 120000], act + ' ' + how + ': replaced');
      await give();
    }
  }
  // A fresh bout, and a decided one, go at once.
  for (const over of [{}, { win: 'b', winWhy: 'Yuko', log: [{ e: 'end', side: 'b', why: 'Yuko', at: 5000 }] }]) {
    const { page, give } = await fresh('', k.paired(over));
    let asked = 0;
    page.on('dialog', d => { asked++; d.dismiss(); });
    await k.press(page, 'next');
    assert.deepEqual([asked, (await k.state(page)).no], [0, 4]);
    await give();
  }
});
