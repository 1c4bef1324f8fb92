'use strict';
// The decision rules, undo and the question before a begun bout is replaced, against the
// modules in Node: each case a row of presses and what the bout then holds.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('scores and Shido decide the bout by the rules, in regular time and in Golden Score', async () => {
  const { rules, state } = await k.load();
  const cases = [
    ['Ippon', false, [['a', 'ip']], 'a', 'Ippon'],
    ['two Waza-ari', false, [['b', 'wa'], ['a', 'yu'], ['b', 'wa']], 'b', 'Waza-ari awasete ippon'],
    ['one Waza-ari, many Yuko', false, [['a', 'wa'], ['a', 'yu'], ['a', 'yu'], ['a', 'yu']], null, ''],
    ['third Shido', false, [['a', 'pen'], ['a', 'pen'], ['b', 'pen'], ['a', 'pen']], 'b', 'Hansoku-make (3 shido)'],
    ['two Shido', false, [['a', 'pen'], ['a', 'pen']], null, ''],
    ['Golden Score: Waza-ari', true, [['b', 'wa']], 'b', 'Waza-ari — Golden Score'],
    ['Golden Score: Yuko', true, [['a', 'yu']], 'a', 'Yuko — Golden Score'],
    ['Golden Score: Shido', true, [['a', 'pen']], 'b', 'Shido — Golden Score'],
    ['nothing after a decision', false, [['a', 'ip'], ['b', 'ip'], ['b', 'wa']], 'a', 'Ippon'],
  ];
  for (const [what, gs, presses, win, why] of cases) {
    k.fresh({}, { gs: gs });
    for (const [side, key] of presses) rules.add(side, key, 1);
    const b = state.S.bout;
    assert.deepEqual([b.win, b.winWhy], [win, why], what);
    // every press up to the decision is logged, none after it
    assert.equal(b.log.filter(e => e.e === 'score').length, what === 'nothing after a decision' ? 1 : presses.length, what);
    if (win) assert.deepEqual(b.log.at(-1).e, 'end', what + ': the decision is logged last');
  }
  // The clean win and Hansoku-make by their buttons take a snapshot first: undo takes them back.
  k.fresh();
  rules.cleanWin('b');
  assert.deepEqual([state.S.bout.win, state.S.bout.winWhy, state.S.bout.undo.length], ['b', 'Ippon — победа', 1]);
  rules.undo();
  assert.deepEqual([state.S.bout.win, state.S.bout.log], [null, []]);
  rules.submitWin('b');
  assert.deepEqual([state.S.bout.win, state.S.bout.winWhy], ['a', 'Hansoku-make']);
});

test('a take-back removes that side\'s last score of the kind, and undo puts it back where it was', async () => {
  const { rules, state } = await k.load();
  k.fresh();
  for (const [s, key] of [['a', 'yu'], ['b', 'yu'], ['a', 'wa'], ['a', 'yu'], ['b', 'pen']]) rules.add(s, key, 1);
  const before = JSON.parse(JSON.stringify(state.S.bout.log));
  rules.add('a', 'yu', -1);
  const b = state.S.bout;
  assert.equal(b.sc.a.yu, 1);
  assert.deepEqual(b.log, before.filter((e, i) => i !== 3), 'the last Yuko of white leaves the log');
  rules.undo();
  assert.deepEqual([state.S.bout.sc.a.yu, state.S.bout.log], [2, before], 'undo gives the event back in its place');
  // from 0 nothing happens, not even a snapshot
  const n = state.S.bout.undo.length;
  rules.add('b', 'wa', -1);
  assert.deepEqual([state.S.bout.sc.b.wa, state.S.bout.undo.length], [0, n]);
  // undo walks back to the fresh bout, then says there is nothing left
  while (state.S.bout.undo.length) rules.undo();
  assert.deepEqual([state.S.bout.sc.a, state.S.bout.log], [k.counts(), []]);
  rules.undo();
  assert.equal(k.toasts.at(-1), 'Отменять нечего');
});

test('undo keeps the sixty latest snapshots', async () => {
  const { rules, state } = await k.load();
  k.fresh();
  for (let i = 0; i < 70; i++) rules.add(i % 2 ? 'a' : 'b', 'yu', 1);
  assert.equal(state.S.bout.undo.length, 60);
  for (let i = 0; i < 60; i++) rules.undo();
  assert.deepEqual([state.S.bout.sc.a.yu + state.S.bout.sc.b.yu, state.S.bout.log.length], [10, 10]);
});

// A begun bout (its time has run, its log is not empty, or its clock was wound) that is not
// decided would lose its score with no undo: the operator is asked, and a dismissed
// question keeps it.
test('replacing a begun, undecided bout asks first; a fresh or decided one is replaced unasked', async () => {
  const { rules } = await k.load();
  const time = over => Object.assign({ dur: 120000, left: 120000, run: false, at: 0 }, over);
  const cases = [
    ['a fresh bout', {}, false],
    ['a decided bout', { win: 'a', winWhy: 'Ippon', log: [{ e: 'end', at: 0 }] }, false],
    ['a logged bout', { log: [{ e: 'hajime', at: 0 }] }, true],
    ['a running clock', { time: time({ run: true, at: Date.now() }) }, true],
    ['a clock wound back, nothing logged', { time: time({ left: 110000 }) }, true],
  ];
  for (const [what, bout, asks] of cases) {
    for (const answer of [true, false]) {
      k.fresh({}, bout);
      k.answers.push(answer);
      const kept = rules.boutKept('Сменить пару');
      assert.equal(k.answers.length, asks ? 0 : 1, what + ': asked');
      assert.equal(kept, asks && !answer, what + ': kept with the answer ' + answer);
    }
  }
});

// A snapshot taken while a hold runs (a score given meanwhile) holds that hold. Once the
// clock has been stopped (which ends the hold and scores it), started again or corrected,
// undo leaves the clock as the operator made it, and a hold its stop ended stays ended:
// brought back, it counted on from its old start on a stopped clock, or past the stop.
test('undo after the clock was stopped, started or corrected does not bring back a hold the stop ended', async t => {
  const { rules, clock, hold, state } = await k.load();
  let wall = Date.UTC(2026, 11, 15, 9, 0, 0);
  t.mock.method(Date, 'now', () => wall);
  let perf = 1e6;
  t.mock.method(performance, 'now', () => perf);
  const later = ms => { wall += ms; perf += ms; };
  const ROWS = [
    // what, what the operator does after the score, the hold after undo, the clock running after undo
    ['the clock stopped', () => clock.toggleClock(), null, false],
    ['stopped and started again', () => { clock.toggleClock(); later(2000); clock.toggleClock(); }, null, true],
    ['a correction while the hold runs on', () => clock.shiftClock(-1), 'a', true],
  ];
  for (const [what, after, held, running] of ROWS) {
    k.fresh();
    clock.toggleClock();
    later(5000);
    hold.startHold('a');
    later(3000);
    rules.add('b', 'pen', 1);
    later(3000);
    after();
    rules.undo();
    const b = state.S.bout;
    assert.deepEqual([b.hold, b.time.run, b.sc.b.pen], [held, running, 0], what);
  }
});
