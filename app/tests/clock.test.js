'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'clock');
const k = require('./core-kit');
const rows = require('./rows');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });
// Each test's window: one a finished test gave back, emptied, or a new one.
const fresh = rows.windows(() => browser, k.T0);

test('mmss rounds to the nearest second with halves up, dgs wraps each digit', async () => {
  const { page, give } = await fresh('');
  const table = [[0, '0:00'], [499, '0:00'], [500, '0:01'], [59499, '0:59'], [59500, '1:00'],
    [119499, '1:59'], [119500, '2:00'], [120000, '2:00'], [600000, '10:00'], [3600000, '60:00'],
    [-1, '0:00'], [-90000, '0:00']];
  const got = await page.evaluate(t => t.map(([ms]) => mmss(ms)), table);
  assert.deepEqual(got, table.map(r => r[1]));
  assert.equal(await page.evaluate(() => dgs('+1:05')),
    '+<i class="dg">1</i>:<i class="dg">0</i><i class="dg">5</i>');
  await give();
});

// The clock's markup after each reading, and which digit cells kept their text node (1;
// empty: another count of cells): a digit that changed is written into its node, a new
// shape of the reading is drawn anew.
test('the clock writes changed digits into their cells and draws a new shape anew', async () => {
  const { page, give } = await fresh('');
  const table = [
    // [ms, Golden Score, markup put in first, shown, cells kept]
    [119000, false, null, '1:59', '111'],
    [118000, false, null, '1:58', '111'],
    [600000, false, null, '10:00', ''],
    [599000, false, null, '9:59', ''],
    [598000, false, null, '9:58', '111'],
    [5000, true, null, '+0:05', '000'],
    [6000, true, null, '+0:06', '111'],
    // Same shape, but the cells are not there (plain text): drawn anew.
    [7000, true, '+0:08', '+0:07', ''],
    // One cell short of the digits: drawn anew.
    [7000, false, '0:<i class="dg">0</i><i class="dg">8</i>', '0:07', ''],
  ];
  const got = await page.evaluate(rows => rows.map(([ms, gs, pre]) => {
    const clk = $('.clk');
    if (pre !== null) { clk.innerHTML = pre; clk.__shown = undefined; }
    const before = [...clk.querySelectorAll('.dg')].map(e => e.firstChild);
    S.bout.gsInf = gs;
    S.bout.time = { dur: 600000, left: ms, run: false, at: 0 };
    clkShow(clk);
    const after = [...clk.querySelectorAll('.dg')].map(e => e.firstChild);
    return [clk.innerHTML === dgs(clk.textContent), clk.textContent,
      before.length === after.length ? after.map((t, i) => t === before[i] ? '1' : '0').join('') : ''];
  }), table);
  assert.deepEqual(got, table.map(r => [true, r[3], r[4]]));
  await give();
});

test('start, pause and resume follow the time record; hajime is logged once', async () => {
  const { page, give } = await fresh('');
  assert.equal(await k.clockText(page), '2:00');
  await k.press(page, 'go');
  assert.equal(await page.textContent('.mainbtn.stop'), 'Стоп');
  assert.deepEqual((await k.bout(page)).log, [{ e: 'hajime', at: 0 }]);
  await page.clock.runFor(499);
  assert.equal(await k.clockText(page), '2:00');
  await page.clock.runFor(251);
  assert.equal(await k.clockText(page), '1:59');
  await page.clock.runFor(10000);
  await page.keyboard.press('Space');
  let b = await k.bout(page);
  assert.deepEqual([b.time.run, b.time.left], [false, 109250]);
  assert.equal(await page.textContent('.mainbtn.go'), 'Hajime');
  await page.clock.runFor(30000);
  assert.equal(await k.clockText(page), '1:49');
  await k.press(page, 'go');
  await page.clock.runFor(9250);
  assert.equal(await k.clockText(page), '1:40');
  b = await k.bout(page);
  assert.equal(b.log.length, 1, 'no second hajime on a resumed bout');
  assert.equal(await page.evaluate(() => elapsed()), 20000);
  await give();
});

test('a score given before the first start means no hajime event', async () => {
  const { page, give } = await fresh('');
  await k.sc(page, 'a', 'yu');
  await k.press(page, 'go');
  assert.deepEqual((await k.bout(page)).log.map(e => e.e), ['score']);
  await give();
});

test('corrections in regular time shift the remaining time and never go below zero', async () => {
  const { page, give } = await fresh('');
  await k.shift(page, 10);
  assert.equal(await k.clockText(page), '2:10');
  await k.press(page, 'go');
  await page.clock.runFor(10000);
  assert.equal(await page.evaluate(() => elapsed()), 0, 'the extra ten seconds are not bout time');
  await page.clock.runFor(114000);
  await k.shift(page, -10);
  let b = await k.bout(page);
  assert.deepEqual([b.time.left, b.time.run, b.time.at], [0, true, k.T0 + 124000]);
  await page.clock.runFor(250);
  b = await k.bout(page);
  assert.equal(b.time.run, false, 'the next tick ends the regular time');
  assert.equal(await k.toastText(page), 'Время вышло, счёт равный — решение судей или добавьте время');
  await give();
});

test('a stopped clock wound to zero decides nothing; the next start loads the full time', async () => {
  const { page, give } = await fresh('');
  await k.sc(page, 'a', 'wa');
  await k.shift(page, -10, 13);
  await k.shift(page, -1);
  assert.equal((await k.bout(page)).time.left, 0);
  await page.clock.runFor(2000);
  assert.equal((await k.bout(page)).win, null);
  await k.press(page, 'go');
  await page.clock.runFor(1000);
  const b = await k.bout(page);
  assert.deepEqual([b.time.left, b.time.run], [120000, true]);
  assert.equal(await k.clockText(page), '1:59');
  await give();
});

test('end of regular time decides by Ippon, Waza-ari, Yuko in turn, never by Shido', async () => {
  const cases = [
    { sc: { a: { wa: 1 }, b: { yu: 3 } }, win: 'a', why: 'Waza-ari', toast: 'Время вышло. Победа: белый' },
    { sc: { a: { pen: 2 }, b: { yu: 1 } }, win: 'b', why: 'Yuko', toast: 'Время вышло. Победа: синий' },
    { sc: { a: { wa: 1, pen: 2 }, b: { wa: 1 } }, win: null, why: '',
      toast: 'Время вышло, счёт равный — решение судей или добавьте время' }
  ];
  for (const c of cases) {
    const { page, give } = await fresh('', { seq: 1, bout: k.boutRec({ sc: c.sc }) });
    await k.press(page, 'go');
    await page.clock.runFor(120250);
    const b = await k.bout(page);
    assert.deepEqual([b.win, b.winWhy, b.time.run, b.time.left], [c.win, c.why, false, 0], c.why);
    assert.equal(await k.toastText(page), c.toast);
    assert.equal(await k.clockText(page), '0:00');
    await give();
  }
});

test('a scoreboard window ends the regular time by itself and shows no toast', async () => {
  const run = { dur: 120000, left: 1000, run: true, at: k.T0 };
  const { page, give } = await fresh('tablo', { seq: 1, bout: k.boutRec({ sc: { b: { yu: 1 } }, time: run }) });
  await page.clock.runFor(1250);
  const s = await k.state(page);
  // the end of the time and the decision it brings: one save
  assert.deepEqual([s.bout.win, s.bout.winWhy, s.bout.time.run, s.seq], ['b', 'Yuko', false, 2]);
  assert.equal(await k.toastText(page), null);
  await give();
});

test('the time-out toast names the winning athlete', async () => {
  const { page, give } = await fresh('', k.paired({ sc: { b: { yu: 1 } } }));
  await k.press(page, 'go');
  await page.clock.runFor(120250);
  assert.equal(await k.toastText(page), 'Время вышло. Победа: Петров Пётр');
  await give();
});

test('after a level time-out the main button starts the regular time over', async () => {
  const { page, give } = await fresh('');
  await k.press(page, 'go');
  await page.clock.runFor(121000);
  await k.press(page, 'go');
  await page.clock.runFor(3000);
  assert.equal(await k.clockText(page), '1:57');
  await k.sc(page, 'b', 'yu');
  const ev = (await k.bout(page)).log.at(-1);
  assert.deepEqual([ev.e, ev.at], ['score', 3000], 'positions count from 0 again');
  await give();
});

test('Golden Score: entry, counting up, stop and resume, corrections', async () => {
  const { page, give } = await fresh('');
  await k.press(page, 'go');
  await page.clock.runFor(120250);
  await page.click('[data-act="gs"]');
  assert.equal(await k.toastText(page), 'Golden Score: время идёт без ограничения, первая оценка решает схватку');
  let b = await k.bout(page);
  assert.deepEqual([b.gs, b.gsInf, b.gsBase, b.time], [true, true, 120000,
    { dur: 0, left: 0, run: false, at: k.T0 + 120250 }]);
  assert.deepEqual(b.log.at(-1), { e: 'gs', at: 120000 });
  assert.equal(b.undo.length, 1);
  assert.equal(await k.clockText(page), '+0:00');
  await k.shift(page, -1);
  assert.equal(await k.clockText(page), '+0:00');
  await k.press(page, 'go');
  await page.clock.runFor(65000);
  assert.equal(await k.clockText(page), '+1:05');
  assert.equal(await page.evaluate(() => elapsed()), 185000);
  await k.press(page, 'go');
  await page.clock.runFor(20000);
  assert.equal(await k.clockText(page), '+1:05');
  await k.press(page, 'go');
  await page.clock.runFor(600000);
  b = await k.bout(page);
  assert.equal(b.time.run, true, 'Golden Score has no end by time');
  assert.equal(await k.clockText(page), '+11:05');
  await k.shift(page, 1);
  assert.equal(await k.clockText(page), '+11:06');
  await k.shift(page, -10);
  assert.equal(await k.clockText(page), '+10:56');
  await give();
});

test('Golden Score on a bout without a duration takes the bout time setting as its base', async () => {
  const { page, give } = await fresh('', { dur: 90, seq: 1,
    bout: k.boutRec({ time: { dur: 0, left: 0, run: false, at: 0 }, gsInf: true }) });
  await page.evaluate(() => enterGs());
  const b = await k.bout(page);
  assert.equal(b.gsBase, 90000);
  assert.deepEqual(b.log.at(-1), { e: 'gs', at: 90000 });
  await give();
});

test('the main button on a decided bout changes nothing', async () => {
  const { page, give } = await fresh('');
  await k.sc(page, 'a', 'ip');
  const before = await k.state(page);
  await k.press(page, 'go');
  await page.keyboard.press('Space');
  assert.deepEqual(await k.state(page), before);
  await give();
});

// Both windows once read the bout from the time of day alone: the system time set back an
// hour during a bout showed 61:29 (and stored 3,689,000 ms left), set forward two minutes
// during a 3-second hold gave Ippon for a "123 s" hold. page.clock.setSystemTime moves the
// time of day and nothing else, as a correction or a wake-up does.
test('a change of the system time moves neither the clock nor the hold, in any window, nor after a reload', { concurrency: 3 }, t => {
  const cases = [['set back an hour', -3600000], ['set forward two minutes', 120000], ['set forward 3 s', 3000]];
  return h.eachRow(t, cases, c => c[0], async ([what, jump]) => {
    const ctx = await h.newContext(browser);
    const panel = await k.open(ctx, '');
    const tablo = await k.open(ctx, 'tablo', undefined, true);
    await k.press(panel, 'go');
    await panel.clock.runFor(20000);
    await k.sc(panel, 'a', 'yu');                       // an undo snapshot with the clock running
    await k.press(panel, 'hold', 'b');
    await tablo.waitForFunction(() => S.bout.hold === 'b');
    await panel.clock.runFor(3000);
    // The scoreboard's tick is held across the jump: the first it sees of the new time is
    // the panel's re-based state coming in, which it must not move a second time.
    await tablo.evaluate(() => { clearInterval(tickTimer); tickTimer = 0; });
    const seq = await panel.evaluate(() => S.seq);
    await panel.clock.setSystemTime(k.T0 + 23000 + jump);
    await panel.clock.runFor(1000);
    await tablo.waitForFunction(n => S.seq > n, seq);
    await tablo.evaluate(() => startTick());
    await panel.clock.runFor(250);
    for (const p of [panel, tablo]) {
      assert.equal(await k.clockText(p), '1:36', what);
      assert.equal(await p.evaluate(() => holdSec()), 4, what);
    }
    assert.equal(await panel.textContent('.btns .os.on'), 'Osaekomi — 4 с', what);
    assert.equal(await tablo.textContent('.medtag.hold b'), '4', what);
    assert.deepEqual(await tablo.evaluate(() => [S.bout.time.at, S.bout.holdFrom]), [k.T0 + jump, k.T0 + 20000 + jump], what);
    // The re-based state reached storage once; a window opened now, or reloaded, reads it alike.
    const st = await k.stored(panel);
    assert.deepEqual([st.bout.time.at, st.bout.holdFrom], [k.T0 + jump, k.T0 + 20000 + jump], what);
    await tablo.reload();
    await tablo.waitForSelector('.tb');
    assert.equal(await k.clockText(tablo), '1:36', what + ': after a reload');
    await panel.clock.runFor(1750);
    await k.press(panel, 'hold', 'b');
    let b = await k.bout(panel);
    assert.deepEqual([b.sc.b.yu, b.sc.b.ip, b.log.at(-1).sec], [1, 0, 6], what + ': a 6 s hold');
    await k.press(panel, 'go');
    b = await k.bout(panel);
    assert.equal(b.time.left, 120000 - 26000, what + ': the stopped clock stores the time as run');
    await k.press(panel, 'undo');
    await k.press(panel, 'undo');
    assert.equal(await k.clockText(panel), '1:34', what + ': undo brings back the running clock of before the jump');
    await tablo.waitForFunction(s => document.querySelector('.clk').textContent === s, '1:34');
    assert.deepEqual([panel.errors, tablo.errors], [undefined, undefined]);
    await ctx.close();
  });
});

// The tick is set for the moment a shown text changes: each row's texts are read a
// millisecond before and at that moment. Under a tick of a fixed period they changed up to
// a period late. `jump` sets the system time that far off first, which moves no moment.
test('the clock, the Golden Score count and the hold change at their very millisecond, and the time ends so', async () => {
  const run = over => ({ dur: 120000, left: 120000, run: true, at: k.T0, ...over });
  const rows = [
    ['the clock counting down', {}, [[500, '.clk', '2:00'], [1, '.clk', '1:59'], [999, '.clk', '1:59'], [1, '.clk', '1:58']]],
    ['the clock, the system time set back an hour', { jump: -3600000 }, [[500, '.clk', '2:00'], [1, '.clk', '1:59'],
      [999, '.clk', '1:59'], [1, '.clk', '1:58']]],
    ['Golden Score counting up', { bout: { gs: true, gsInf: true, gsBase: 120000, time: run({ dur: 0, left: 0 }) } },
      [[499, '.clk', '+0:00'], [1, '.clk', '+0:01'], [999, '.clk', '+0:01'], [1, '.clk', '+0:02']]],
    ['a hold begun 200 ms before', { bout: { hold: 'a', holdFrom: k.T0 - 200, time: run() } },
      [[799, '.btns .os.on', 'Osaekomi — 0 с'], [1, '.btns .os.on', 'Osaekomi — 1 с'], [999, '.btns .os.on', 'Osaekomi — 1 с'],
        [1, '.btns .os.on', 'Osaekomi — 2 с']]],
    ['the last second', { bout: { time: run({ left: 1000 }) } }, [[500, '.clk', '0:01'], [1, '.clk', '0:00'],
      [498, '.mainbtn', 'Стоп'], [1, '.mainbtn', 'Hajime']]],
  ];
  for (const [what, o, steps] of rows) {
    const { page, give } = await fresh('', { seq: 1, bout: k.boutRec(o.bout || { time: run() }) });
    if (o.jump) await page.clock.setSystemTime(k.T0 + o.jump);
    let at = 0;
    for (const [ms, sel, want] of steps) {
      await page.clock.runFor(ms);
      at += ms;
      assert.equal(await page.textContent(sel), want, what + ' at ' + at + ' ms');
    }
    await give();
  }
});

test('a running clock wakes the window once a second, and a window shown again shows the time at once', async () => {
  const { page, give } = await fresh('', { seq: 1, bout: k.boutRec({ time: { dur: 120000, left: 120000, run: true, at: k.T0 } }) });
  await page.clock.runFor(1000);
  await page.evaluate(() => { window.__ticks = 0; const t = tick; tick = () => { window.__ticks++; t(); }; });
  // Given as a text, the run goes tick by tick: the harness jumps only runs given in ms.
  await page.clock.runFor('00:10');
  const n = await page.evaluate(() => window.__ticks);
  assert.ok(n >= 10 && n <= 11, n + ' ticks in 10 s');
  // Hidden, the browser holds the timer back (here: for good); shown again, no timer is waited for.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    clearTimeout(tickTimer);
  });
  await page.clock.runFor(5000);
  assert.equal(await k.clockText(page), '1:49');
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.equal(await k.clockText(page), '1:44');
  await give();
});

test('a time record whose instant lies ahead reads as not yet run', async () => {
  const { page, give } = await fresh('', { seq: 1, bout: k.boutRec({
    time: { dur: 120000, left: 30000, run: true, at: k.T0 + 60000 }, hold: 'a', holdFrom: k.T0 + 9000 }) });
  assert.deepEqual(await page.evaluate(() => [left(), elapsed(), holdSec()]), [30000, 90000, 0]);
  await give();
});

// The clock set by typing, as ±1 and ±10 set it: 4:00 to 0:03 took thirty clicks.
test('the clock typed in: the digits and T open its field; regular time and Golden Score; refused beyond the bout', async () => {
  const { page, give } = await fresh('', k.paired({ time: { dur: 240000, left: 240000, run: false, at: 0 } }));
  const field = () => page.evaluate(() => {
    const d = document.getElementById('clockSet');
    return d && d.open ? [document.activeElement.id, d.querySelector('#clockIn').value, d.querySelector('#clockErr').textContent] : null;
  });
  const type = async text => {
    await page.fill('#clockIn', text);
    await page.keyboard.press('Enter');
  };
  await page.click('.clkset');
  assert.deepEqual(await field(), ['clockIn', '4:00', ''], 'opens holding the clock\'s time');
  await type('0:03');
  assert.deepEqual([await field(), await k.clockText(page), (await k.bout(page)).time.run], [null, '0:03', false]);
  // Refused beyond the bout's time, said in the field, which stays; Escape leaves all as it was.
  await page.keyboard.press('KeyT');
  await type('4:01');
  assert.deepEqual(await field(), ['clockIn', '4:01', '4:01 — больше, чем длится схватка (4:00): время не изменено']);
  await type('1:9');
  assert.match((await field())[2], /^Время «1:9» не понято/);
  await page.keyboard.press('Escape');
  assert.deepEqual([await field(), await k.clockText(page)], [null, '0:03']);
  // A running clock runs on from the time typed.
  await k.press(page, 'go');
  await page.clock.runFor(1000);
  await page.keyboard.press('KeyT');
  await type('130');
  await page.clock.runFor(1000);
  assert.deepEqual([await k.clockText(page), (await k.bout(page)).time.run], ['1:29', true]);
  await k.press(page, 'go');
  // As a correction: undo takes the score back and leaves the clock as the operator set it,
  // the same after a typed time as after −10.
  const undone = async set => {
    await k.sc(page, 'a', 'yu');
    await set();
    const clock = await k.clockText(page);
    await k.press(page, 'undo');
    const b = await k.bout(page);
    return [b.sc.a.yu, (await k.clockText(page)) === clock];
  };
  const byShift = await undone(() => k.shift(page, -10));
  const byTyping = await undone(async () => { await page.click('.clkset'); await type('45'); });
  assert.deepEqual([byShift, byTyping], [[0, true], [0, true]]);
  // Golden Score: the time counted up, with its sign or without.
  await page.evaluate(() => { S.bout.time.left = 0; save(); render(); });
  await k.press(page, 'gs');
  await page.keyboard.press('KeyT');
  assert.deepEqual((await field()).slice(1), ['0:00', '']);
  await type('+0:40');
  assert.equal(await k.clockText(page), '+0:40');
  await page.click('.clkset');
  await type('1:30');
  assert.equal(await k.clockText(page), '+1:30', 'an unlimited Golden Score takes any time');
  assert.deepEqual(page.errors || [], []);
  await give();
});
