'use strict';
// The stored form against its module in Node: what a whole text and a small one read as
// together, their place in the order read without parsing, and the texts themselves, which
// are exactly the records' JSON however much of them is kept from the last save.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

// A whole record as the page writes it: its place in the order last.
function whole(seq, over) {
  return Object.assign({ dur: 120, ath: [{ id: 'a1', name: 'Иванов' }], cats: [], prot: [], bout: { no: 1, note: 'whole' } },
    over, { from: 'wa', auto: false, seq: seq });
}

test('a small record is laid only over the whole record it names, and only when it comes later', async () => {
  const { stored, order } = await k.load();
  const w = whole(5);
  const later = Object.assign({}, w, { bout: { no: 1, note: 'small' }, seq: 6 });
  const small = (base, rec, over) => JSON.stringify(Object.assign({ base: base, keys: Object.keys(rec),
    lists: ['ath', 'cats', 'prot'], S: Object.fromEntries(Object.entries(rec).filter(([k]) => !['ath', 'cats', 'prot'].includes(k))) }, over));
  const W = JSON.stringify(w);
  const key = order.saveKey(w);
  const ROWS = [
    // what, whole text, small text, laid?, the note read
    ['over its base, later', W, small(key, later), true, 'small'],
    ['over another base', W, small([4, 1, 'wa'], later), false, 'whole'],
    ['not later than its base', W, small(key, Object.assign({}, later, { seq: 5 })), false, 'whole'],
    ['a tick\'s save of the same counter comes before', W, small(key, Object.assign({}, later, { seq: 5, auto: true })), false, 'whole'],
    ['no small record', W, null, false, 'whole'],
    ['a small record that is no JSON', W, '{"base":', false, 'whole'],
    ['a small record without its field list', W, small(key, later, { keys: null }), false, 'whole'],
    ['a field list naming a prototype key', W, small(key, later, { keys: ['bout', '__proto__'] }), false, 'whole'],
    ['a field named twice', W, small(key, later, { keys: ['bout', 'bout'] }), false, 'whole'],
  ];
  for (const [what, wt, lt, laid, note] of ROWS) {
    const p = stored.pairRec(wt, lt);
    assert.deepEqual([p.live, p.rec.bout.note], [laid, note], what);
    // the place read without parsing agrees with the record read (pairKey does not look
    // into the field list of a small record, whose base and counter it checks alone)
    if (!/field|prototype/.test(what)) assert.deepEqual(stored.pairKey(wt, lt), order.saveKey(p.rec), what + ': its place');
  }
  // laid over: the lists from the whole record, the fields in the small one's order
  const p = stored.pairRec(W, small(key, later));
  assert.deepEqual(Object.keys(p.rec), Object.keys(later));
  assert.equal(p.rec.ath[0].name, 'Иванов');
  // no whole record: nothing, whatever the small one says
  assert.deepEqual(stored.pairRec(null, small(key, later)), { w: null, rec: null, live: false });
  assert.equal(stored.pairKey(null, small(key, later)), null);
  // a whole text of an older page, its counter not last: parsed for its place
  assert.deepEqual(stored.pairKey('{"seq":3,"dur":90}', null), [3, 1, '']);
});

test('the texts are exactly the records\' JSON, kept parts and all, and the small one reads back whole', async () => {
  const { stored } = await k.load();
  const S = whole(5, { queue: [{ id: 'q1', a: 'a1', b: 'a2' }] });
  S.bout.undo = ['{"sc":{"a":{"yu":1}},"note":"\\"кавычки\\""}', '{"x":"\\u0000"}'];
  const same = what => assert.equal(stored.storedText(S), JSON.stringify(S), what);
  same('the first text');
  same('again, from the kept parts');
  S.ath = S.ath.concat({ id: 'a2', name: 'Петров' });
  same('a list given anew');
  S.bout.undo = S.bout.undo.concat('{"y":2}');
  same('a snapshot more');
  S.bout.undo = S.bout.undo.slice(1);
  same('a snapshot less');
  S.cats = [{ id: 'c1', title: 'до 34 кг' }];
  S.prot = [];
  same('a list emptied and one filled');
  // the small record names its base and the fields' order, and holds all but the lists
  const text = stored.liveText(S, [5, 1, 'wa']);
  const l = JSON.parse(text);
  assert.deepEqual([l.base, l.keys, l.lists.sort()], [[5, 1, 'wa'], Object.keys(S), ['ath', 'cats', 'prot', 'queue']]);
  assert.ok(!('ath' in l.S) && l.S.bout.note === S.bout.note);
  assert.ok(text.endsWith(JSON.stringify(S).slice(-30) + '}'), 'it ends as the whole record does, one brace more');
  const later = Object.assign({}, S, { seq: 6 });
  const back = stored.pairRec(JSON.stringify(S), stored.liveText(later, [5, 1, 'wa'])).rec;
  assert.equal(JSON.stringify(back), JSON.stringify(later));
  assert.equal(stored.DAY_LISTS.length, 4);
});
