'use strict';
// The order of saves against its module in Node: which of two saves comes later, a save's
// place read from the end of its stored text, and the record of the windows' actions.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('the order of saves: the counter, then an operator\'s save before a tick\'s, then the window', async () => {
  const { order } = await k.load();
  const rec = (seq, auto, from) => ({ seq, auto, from });
  const cases = [
    ['a higher counter', rec(6, true, 'wa'), rec(5, false, 'wz'), true],
    ['a lower counter', rec(4, false, 'wz'), rec(5, true, 'wa'), false],
    ['one counter: an operator after a tick', rec(5, false, 'wa'), rec(5, true, 'wz'), true],
    ['one counter: a tick before an operator', rec(5, true, 'wz'), rec(5, false, 'wa'), false],
    ['one counter and kind: the later window id', rec(5, false, 'wb'), rec(5, false, 'wa'), true],
    ['the same save', rec(5, false, 'wa'), rec(5, false, 'wa'), false],
    ['no counter counts as 0', {}, rec(0, true, ''), true],
    // Only a safe whole number from 0 is a counter; anything else comes before every save.
    ['a counter as digits', rec('7', false, 'wa'), rec(6, false, 'wa'), false],
    ['a counter that is no number', rec('x', false, 'wa'), rec(0, true, 'wa'), false],
    ['a fraction', rec(6.5, false, 'wa'), rec(6, false, 'wa'), false],
    ['a negative counter', rec(-1, false, 'wz'), {}, false],
    ['null', rec(null, false, 'wz'), rec(0, true, ''), false],
    ['2^53, where adding one changes nothing', rec(2 ** 53, false, 'wa'), rec(6, false, 'wa'), false],
    ['any save after one whose counter is crafted', rec(0, true, ''), rec(2 ** 53, false, 'wz'), true],
    // A counter further on than any window goes is crafted, and would leave the order no room.
    ['the largest safe whole number', rec(2 ** 53 - 1, false, 'wa'), rec(6, false, 'wa'), false],
    ['as far on as a save can be', rec(6 + order.SEQ_LEAP, false, 'wa'), rec(6, false, 'wa'), true],
    ['one further', rec(7 + order.SEQ_LEAP, false, 'wa'), rec(6, false, 'wa'), false],
  ];
  for (const [what, x, y, after] of cases) {
    assert.equal(order.keyAfter(order.saveKey(x), order.saveKey(y)), after, what);
  }
  // what a state can be loaded with, the order rising from it
  const fits = [[undefined, true], [0, true], [order.SEQ_LEAP, true], [order.SEQ_LEAP + 1, false], [2 ** 53, false],
    [-3, false], ['5', false], [1.5, false]];
  for (const [seq, want] of fits) assert.equal(order.seqFits({ seq }), want, String(seq));
});

test('a stored text\'s place in the order, read from its end alone', async () => {
  const { order } = await k.load();
  // the counter, the saving window and the tick's mark stand last, as every save puts them
  const text = JSON.stringify({ dur: 120, bout: { no: 3, seq: 7 }, extra: { seq: 3 }, from: 'wab12', auto: false, seq: 42 });
  const cases = [
    ['as the page writes it', text, [42, 1, 'wab12']],
    ['a tick\'s save', text.replace('"auto":false', '"auto":true'), [42, 0, 'wab12']],
    ['a small record: one brace more', text + '}', null],
    ['an older page\'s, with the counter last alone', '{"dur":120,"seq":9}', null],
    ['a counter inside a record, not at the end', '{"bout":{"seq":9}}', null],
    ['a counter that is no whole number', text.replace('"seq":42}', '"seq":4.2}'), null],
    ['a counter past the safe whole numbers', text.replace('"seq":42}', '"seq":9007199254740993}'), [-1, 1, 'wab12']],
    ['no text', '', null],
  ];
  for (const [what, t, want] of cases) assert.deepEqual(order.tailKey(t), want, what);
  // an older page's text still gives its counter
  assert.equal(order.TAIL_SEQ.exec('{"dur":120,"seq":9}')[1], '9');
});

test('keys are the same only element for element; the windows\' actions keep the latest, this one last', async () => {
  const { order } = await k.load();
  const same = [
    [[5, 1, 'wa'], [5, 1, 'wa'], true],
    [[5, 1, 'wa'], [5, 0, 'wa'], false],
    [[5, 1, 'wa'], ['5', 1, 'wa'], false],
    [[5, 1], [5, 1, 'wa'], false],
    [null, [5, 1, 'wa'], false],
  ];
  for (const [x, y, want] of same) assert.equal(order.sameKey(x, y), want, JSON.stringify([x, y]));
  const me = order.WIN_ID;
  assert.match(me, /^w[0-9a-z]{1,8}$/);
  assert.deepEqual(order.actsWith(null, 3), { [me]: 3 }, 'none yet');
  assert.deepEqual(Object.keys(order.actsWith({ [me]: 2, wb: 7 }, 3)), ['wb', me], 'this window moves last');
  const many = {};
  for (let i = 0; i < 20; i++) many['w' + i] = i;
  const kept = order.actsWith(many, 1);
  assert.deepEqual(Object.keys(kept), [...Array.from({ length: 15 }, (x, i) => 'w' + (i + 5)), me], 'the 16 latest');
});
