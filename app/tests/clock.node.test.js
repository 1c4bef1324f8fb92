'use strict';
// The clock's arithmetic against the modules in Node: the reading as text, a bout's full
// regular time, the decision at the bell, and an operator's action made right after a jump
// of the system time.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('mmss rounds to the nearest second, halves up, and reads anything below zero as 0:00', async () => {
  const { clock } = await k.load();
  const cases = [[0, '0:00'], [499, '0:00'], [500, '0:01'], [59499, '0:59'], [59500, '1:00'], [61000, '1:01'],
    [600000, '10:00'], [3600000, '60:00'], [-5000, '0:00'], [NaN, '0:00'], [undefined, '0:00']];
  for (const [ms, want] of cases) assert.equal(clock.mmss(ms), want, String(ms));
});

test('a bout\'s full regular time: its own, the one it had before Golden Score, else the default', async () => {
  const { clock } = await k.load();
  const cases = [
    ['its own duration', { time: { dur: 180000, left: 5, run: false, at: 0 } }, 180000],
    ['none recorded', { time: { dur: 0, left: 0, run: false, at: 0 } }, 90000],
    ['in Golden Score: the time before it', { gsInf: true, gsBase: 240000, time: { dur: 0, left: 0, run: false, at: 0 } }, 240000],
    ['in Golden Score without one', { gsInf: true, gsBase: 0, time: { dur: 0, left: 0, run: false, at: 0 } }, 90000],
    ['a stored text of digits', { gsInf: true, gsBase: '150000', time: { dur: 0, left: 0, run: false, at: 0 } }, 150000],
  ];
  for (const [what, bout, want] of cases) {
    k.fresh({ dur: 90 });
    assert.equal(clock.fullTime(Object.assign({ gsInf: false, gsBase: 0 }, bout)), want, what);
  }
  // In Golden Score the bout time runs on from the regular time.
  const S = k.fresh({ dur: 90 }, { gs: true, gsInf: true, gsBase: 0, time: { dur: 0, left: 12000, run: false, at: 0 } });
  assert.equal(clock.elapsed(), 90000 + 12000);
  assert.equal(S.bout.time.left, 12000);
});

test('at the bell Ippon, then Waza-ari, then Yuko decide; Shido and level scores do not', async () => {
  const { rules, state } = await k.load();
  const cases = [
    [{ a: { ip: 1 }, b: { wa: 2 } }, 'a', 'Ippon'],
    [{ a: { wa: 1 }, b: { wa: 1, yu: 3 } }, 'b', 'Yuko'],
    [{ a: { wa: 1, pen: 2 }, b: { yu: 5 } }, 'a', 'Waza-ari'],
    [{ a: { pen: 2 }, b: { pen: 0 } }, null, ''],
    [{ a: { wa: 1, yu: 1 }, b: { wa: 1, yu: 1 } }, null, ''],
  ];
  for (const [sc, win, why] of cases) {
    k.fresh({}, { sc: { a: k.counts(sc.a), b: k.counts(sc.b) } });
    assert.equal(rules.endByTime(), !!win, JSON.stringify(sc));
    assert.deepEqual([state.S.bout.win, state.S.bout.winWhy], [win, why], JSON.stringify(sc));
  }
});

// A jump of the time of day is found before an action sets an instant: without it the action
// wrote the instant in the window's old count, and every other window (already on the new
// time) read the clock off by the jump until this window's tick found it.
test('an action right after a jump of the system time writes its instants in the new time', async t => {
  const { clock, dispatch, hold, state } = await k.load();
  let perf = 5e6;
  t.mock.method(performance, 'now', () => perf);
  let wall = clock.now();
  t.mock.method(Date, 'now', () => wall);
  const cases = [
    ['the clock started', () => ({}), () => clock.toggleClock(), b => b.time.at],
    ['a hold started', w => ({ time: { dur: 120000, left: 120000, run: true, at: w - 10000 } }), () => hold.startHold('a'), b => b.holdFrom],
  ];
  for (const [what, bout, act, instant] of cases) {
    for (const jump of [3600000, -3600000]) {
      const start = wall;
      const b = bout(wall);
      k.fresh({}, b);
      wall += jump;
      dispatch.doAct(what, act);
      assert.equal(instant(state.S.bout), wall, what + ', ' + jump);
      // a running clock counted from before the jump is moved with it: still 10 s run
      if (b.time) assert.equal(clock.left(), 110000, what + ': the running clock');
      perf += 1000;
      wall = start + jump + 1000;
    }
  }
});

// The clock's field takes the time as an operator writes it, and only within the bout.
test('a typed time: «0:45», «45» and «1:30» and their kin, within the regular time or the Golden Score limit', async () => {
  const { clock } = await k.load();
  const READ = [['0:45', 45000], ['45', 45000], ['1:30', 90000], [' 1.30 ', 90000], ['1,30', 90000], ['130', 90000],
    ['0045', 45000], ['90', 90000], ['5', 5000], ['+0:40', 40000], ['10:00', 600000], ['0', 0],
    ['1:5', null], ['1:60', null], ['160', null], ['12345', null], ['', null], ['-5', null], ['1:30:00', null], ['abc', null],
    [null, null]];
  for (const [text, ms] of READ) assert.equal(clock.clockParse(text), ms, JSON.stringify(text));
  // regular time of 2:00: up to 2:00; a limited Golden Score of 1:00: up to 1:00; unlimited: no bound
  const REG = { time: { dur: 120000, left: 80000, run: false, at: 0 } };
  const LIM = { cat: 'u11-М-30', gs: true, gsInf: true, gsBase: 120000, time: { dur: 0, left: 10000, run: false, at: 0 } };
  const CASES = [
    [{}, REG, '2:00', { ms: 120000 }],
    [{}, REG, '0:00', { ms: 0 }],
    [{}, REG, '2:01', { err: '2:01 — больше, чем длится схватка (2:00): время не изменено' }],
    [{ ageGs: { u11: 60 } }, LIM, '1:00', { ms: 60000 }],
    [{ ageGs: { u11: 60 } }, LIM, '1:30', { err: '1:30 — больше, чем длится Golden Score (1:00): время не изменено' }],
    [{}, LIM, '25:00', { ms: 1500000 }],
    [{}, REG, 'x1', { err: 'Время «x1» не понято: пишите 0:45, 45 или 1:30' }],
  ];
  for (const [top, bout, text, want] of CASES) {
    k.fresh(top, bout);
    assert.deepEqual(clock.clockTyped(text), want, text + ' on ' + JSON.stringify(bout.time));
  }
});

// Undo brings a snapshot's time record back whole, a running clock with the instant it ran
// from: a jump of the system time moves those instants too, else the clock brought back
// by undo read an hour more or less run.
test('a jump of the system time moves the running clocks kept for undo as well', async t => {
  const { clock, rules, dispatch, state } = await k.load();
  let perf = 7e6;
  t.mock.method(performance, 'now', () => perf);
  let wall = clock.now();
  t.mock.method(Date, 'now', () => wall);
  for (const jump of [3600000, -3600000]) {
    k.fresh({}, { time: { dur: 120000, left: 120000, run: true, at: clock.now() - 10000 } });
    rules.add('a', 'yu', 1);
    perf += 5000;
    wall += 5000 + jump;
    dispatch.doAct('undo', () => rules.undo());
    const b = state.S.bout;
    assert.deepEqual([b.sc.a.yu, b.time.run, clock.left()], [0, true, 105000], 'jump ' + jump);
    wall = clock.now();
  }
});

// A limited Golden Score (the age group's limit) stands at its limit: a correction of +10 s
// gives no more than the limit, and what the clock holds is what it shows.
test('a correction in a limited Golden Score goes no further than the limit', async () => {
  const { clock, state } = await k.load();
  const ROWS = [
    // what, the age group's limit (s), counted up so far (ms), the correction (s), counted up after
    ['+10 at 0:55 of a 1:00 limit', 60, 55000, 10, 60000],
    ['+1 at the limit', 60, 60000, 1, 60000],
    ['-10 from the limit', 60, 60000, -10, 50000],
    ['+10 with no limit', 0, 55000, 10, 65000],
  ];
  for (const [what, limit, up, d, want] of ROWS) {
    k.fresh({ ageGs: limit ? { u13: limit } : {} },
      { cat: 'u13-М-42', gs: true, gsInf: true, gsBase: 120000, time: { dur: 0, left: up, run: false, at: 0 } });
    clock.shiftClock(d);
    assert.deepEqual([state.S.bout.time.left, clock.gsUp()], [want, want], what);
  }
});
