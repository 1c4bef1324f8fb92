'use strict';
// The benchmark's own arithmetic and the floor's file: a wrong percentile or a click given
// another click's paint would print figures that look right.
const test = require('node:test');
const assert = require('node:assert/strict');
const { q, paintOf, floorHtml } = require('./bench');

test('q: a quantile of the numbers by value, the list left as it was', () => {
  const hundred = Array.from({ length: 100 }, (_, i) => 100 - i);
  const rows = [
    [hundred, 0.95, 96],
    [hundred, 0.5, 51],
    [[10, 9, 100], 0.5, 10],
    [[10, 9, 100], 0.95, 100],
    [[7], 0.95, 7],
  ];
  for (const [list, p, want] of rows) {
    const before = list.slice();
    assert.equal(q(list, p), want, 'q(' + list.length + ' values, ' + p + ')');
    assert.deepEqual(list, before);
  }
});

test('paintOf: each click takes the entry that starts at its own time stamp, else 16', () => {
  const entries = [{ at: 2000.1, ms: 40 }, { at: 1000, ms: 24 }, { at: 3500, ms: 64 }];
  assert.deepEqual(paintOf([1000.3, 2000, 3000, 4000], entries), [24, 40, 16, 16]);
  // An entry half a millisecond or more away is another event's.
  assert.deepEqual(paintOf([1000.5, 999.4], entries), [16, 16]);
  assert.deepEqual(paintOf([], entries), []);
});

test('floorHtml: the faces open the body, the script closes it, the page stays between', () => {
  const html = '<!doctype html><html><head><style>body{margin:0}</style></head>' +
    '<body class="veltor"><div id="app"><p>&lt;/body&gt;</p></div></body></html>';
  const out = floorHtml(html, '<script>F</script>', '<script>M</script>');
  assert.equal(out, '<!doctype html><html><head><style>body{margin:0}</style></head>' +
    '<body class="veltor"><script>F</script><div id="app"><p>&lt;/body&gt;</p></div><script>M</script></body></html>');
  assert.throws(() => floorHtml('<div id="app"></div>', '', ''), /without its body/);
});
