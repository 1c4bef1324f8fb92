'use strict';
// The state record's rules against the module in Node: the safe readers, a bout of any
// origin made whole, a record made a state, and the keys that never get in.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('the readers take any value: a text, a counter, a record', async () => {
  const { record } = await k.load();
  const cases = [
    // value, txt, num, isRec
    ['Иванов', 'Иванов', 0, false],
    ['', '', 0, false],
    ['12', '12', 12, false],
    [' 7 ', ' 7 ', 7, false],
    [3.5, '3.5', 3.5, false],
    [NaN, 'NaN', 0, false],
    [Infinity, 'Infinity', 0, false],
    [null, '', 0, false],
    [undefined, '', 0, false],
    [true, '', 0, false],
    [[1], '', 0, false],
    [{ a: 1 }, '', 0, true],
    [{}, '', 0, true],
  ];
  for (const [v, t, n, r] of cases) {
    assert.deepEqual([record.txt(v), record.num(v), record.isRec(v)], [t, n, r], String(v));
  }
});

test('a bout is made whole: what is missing or of the wrong kind comes from a fresh one, the rest stays', async () => {
  const { record } = await k.load();
  const fresh = record.blank();
  const cases = [
    ['not a record', 'c', b => assert.deepEqual(b, fresh)],
    ['a list', [1, 2], b => assert.deepEqual(b, fresh)],
    ['fields missing', { no: 4, note: 'травма' }, b => {
      assert.deepEqual(Object.keys(b).sort(), Object.keys(fresh).sort());
      assert.deepEqual([b.no, b.note, b.log, b.time], [4, 'травма', [], fresh.time]);
    }],
    ['lists and records given as something else', { log: 'x', undo: {}, sc: [], time: 5 }, b =>
      assert.deepEqual([b.log, b.undo, b.sc, b.time], [[], [], fresh.sc, fresh.time])],
    ['a side missing, a side with counters missing', { sc: { a: { ip: 1 } } }, b =>
      assert.deepEqual(b.sc, { a: k.counts({ ip: 1 }), b: k.counts() })],
    ['time fields of the wrong kind', { time: { dur: '120000', left: NaN, run: 'yes', at: null } }, b =>
      assert.deepEqual(b.time, { dur: 0, left: 0, run: false, at: 0 })],
    ['a time record partly there', { time: { dur: 90000, left: 1000 } }, b =>
      assert.deepEqual(b.time, { dur: 90000, left: 1000, run: false, at: 0 })],
    ['a decision that is no side', { win: 'c', winWhy: 'Ippon' }, b => assert.deepEqual([b.win, b.winWhy], [null, 'Ippon'])],
    ['a draw stays', { win: 'draw' }, b => assert.equal(b.win, 'draw')],
    ['present values of any other kind stay', { cat: 5, a: 'a1', hold: 'x', extra: 1 }, b =>
      assert.deepEqual([b.cat, b.a, b.hold, b.extra], [5, 'a1', 'x', 1])],
  ];
  for (const [what, bout, check] of cases) {
    const b = record.wholeBout(bout);
    check(b);
    // a record is made whole in place
    if (record.isRec(bout)) assert.equal(b, bout, what);
  }
  // the unread counters stay in the stored form, as older pages wrote and read them
  assert.deepEqual(Object.keys(record.freshCounts()), ['p4', 'p2', 'p1', 'ip', 'wa', 'yu', 'act', 'pen', 'hold', 'pain']);
});

test('a record becomes a state: the defaults fill what it lacks, after its own fields, in its order', async () => {
  const { record } = await k.load();
  const cases = [
    ['none', null, s => assert.deepEqual(s, record.stateDefaults())],
    ['fields in their own order, unknown ones kept', { seq: 4, extra: { kept: true }, dur: 60 }, s =>
      assert.deepEqual(Object.keys(s), ['seq', 'extra', 'dur', 'ath', 'cats', 'bout', 'no'])],
    ['a bout time that gives no clock', { dur: 0 }, s => assert.equal(s.dur, 120)],
    ['a negative bout time', { dur: -30 }, s => assert.equal(s.dur, 120)],
    ['a bout time as text', { dur: '90' }, s => assert.equal(s.dur, 120)],
    ['a broken bout', { bout: { sc: 1 } }, s => assert.deepEqual(s.bout.sc, record.blank().sc)],
  ];
  for (const [what, rec, check] of cases) check(record.stateOf(rec), what);
  // a bout without a duration takes the bout time; one in unlimited Golden Score keeps none
  const s = record.stateOf({ dur: 90 });
  record.fillTime(s);
  assert.deepEqual([s.bout.time.dur, s.bout.time.left], [90000, 90000]);
  const g = record.stateOf({ dur: 90, bout: { gsInf: true } });
  record.fillTime(g);
  assert.equal(g.bout.time.dur, 0);
});

test('keys that reach a prototype are dropped at every depth, however the text writes them', async () => {
  const { record } = await k.load();
  const texts = [
    '{"__proto__":{"x":1},"a":{"constructor":{"y":1},"b":[{"prototype":2,"c":3}]}}',
    '{"\\u005f_proto__":{"x":1},"a":{"b":[{"c":3}]}}',
  ];
  for (const text of texts) {
    assert.equal(record.unsafeIn(text), true, text);
    const v = record.dropUnsafe(JSON.parse(text));
    assert.deepEqual(JSON.parse(JSON.stringify(v)), { a: { b: [{ c: 3 }] } }, text);
    assert.ok(!Object.prototype.hasOwnProperty.call(v, '__proto__') && !Object.prototype.hasOwnProperty.call(v.a, 'constructor'), text);
  }
  assert.equal(record.unsafeIn('{"ath":[{"name":"Иванов"}]}'), false);
});
