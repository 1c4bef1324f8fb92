'use strict';
// The bout message's reconstruction against the modules in Node: the whole state a window
// rebuilds from a message that carries the bout alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('a bout\'s message becomes the whole state: its bout, this window\'s other fields, the sender\'s order', async () => {
  const { sync, state, record } = await k.load();
  const bout = record.blank();
  bout.sc.a.wa = 1;
  const msg = over => Object.assign({ seq: 6, prev: [5, 1, 'wa'], keys: ['dur', 'bout', 'ath', 'cats', 'no', 'acts', 'from', 'auto', 'seq'],
    bout: bout, acts: { wb: 3 }, from: 'wb', auto: false }, over);
  const S = k.fresh({ seq: 5 });
  const rec = sync.onOwn(msg());
  assert.deepEqual(Object.keys(rec), msg().keys);
  assert.equal(rec.bout, bout);
  assert.deepEqual([rec.ath, rec.cats, rec.dur, rec.no, rec.seq, rec.from], [S.ath, S.cats, S.dur, S.no, 6, 'wb']);
  const refused = [
    ['a field this window lacks', { keys: ['dur', 'bout', 'ath', 'cats', 'no', 'prot', 'seq'] }],
    ['a field this window has is missing', { keys: ['dur', 'bout', 'ath', 'no', 'seq'] }],
    ['a field named twice', { keys: ['dur', 'bout', 'ath', 'cats', 'no', 'no', 'seq'] }],
    ['no list of fields', { keys: 'dur,bout' }],
    ['a bout that is no record', { bout: [1] }],
  ];
  for (const [what, over] of refused) assert.equal(sync.onOwn(msg(over)), null, what);
  // keys that would reach a prototype are dropped from the bout that comes in
  const crafted = JSON.parse('{"sc":{"a":{"__proto__":{"x":1}}},"__proto__":{"y":2}}');
  const got = sync.onOwn(msg({ bout: crafted }));
  assert.ok(!Object.prototype.hasOwnProperty.call(got.bout, '__proto__') && !Object.prototype.hasOwnProperty.call(got.bout.sc.a, '__proto__'));
});

// A window checks the time of day before it places a bout's message: after a jump its own
// re-based state is saved first, and the message, made on the state before, no longer fits
// it, so the whole state is asked for instead of the bout being laid over the own save.
test('a bout\'s message after a jump of the system time is not laid over the window\'s own re-based save', async t => {
  const { sync, state, clock, record, order } = await k.load();
  let perf = 9e6;
  t.mock.method(performance, 'now', () => perf);
  let wall = clock.now();
  t.mock.method(Date, 'now', () => wall);
  const theirs = record.blank();
  theirs.sc.b.yu = 1;
  theirs.time = { dur: 120000, left: 100000, run: false, at: 0 };
  for (const jump of [0, 3600000]) {
    const at = wall - 20000;
    const S = k.fresh({ seq: 5 }, { time: { dur: 120000, left: 120000, run: true, at: at } });
    const m = { seq: 6, prev: order.saveKey(S), keys: Object.keys(S).concat(['acts', 'from', 'auto']), bout: JSON.parse(JSON.stringify(theirs)),
      acts: {}, from: 'wzzzzzzzz', auto: false };
    wall += jump;
    sync.boutOffer(m);
    if (!jump) {
      assert.deepEqual(state.S.bout, theirs, 'without a jump the message is adopted');
    } else {
      assert.equal(state.S.bout.sc.b.yu, 0, 'the own bout stays');
      assert.equal(state.S.bout.time.at, at + jump, 'moved by the jump');
      assert.equal(clock.left(), 100000, 'still 20 s run');
    }
    perf += 1000;
    wall += 1000;
  }
});
