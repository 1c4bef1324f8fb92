'use strict';
// The dispatcher in the page: each click on the panel is one save, posted as one message to
// the other windows; a decision is no second save, a refusal none. The board counts the
// messages it hears; a probe posted after each click marks where a click's messages end.
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(1, 'dispatch');
const k = require('./core-kit');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

test('a click is one save and one message, a decision too; a refusal is none', async () => {
  const ctx = await h.newContext(browser);
  const panel = await k.open(ctx, '', k.paired());
  const tablo = await k.open(ctx, 'tablo', undefined, true);
  await tablo.waitForFunction(() => S.seq === 5);
  await tablo.evaluate(() => {
    window.__heard = [];
    const c = new BroadcastChannel(KEY);
    c.onmessage = e => window.__heard.push(e.data.probe ? 'probe' : e.data.S || e.data.bout ? e.data.seq : 'other');
  });
  // The state messages the board heard for what `act` did on the panel.
  const heard = async act => {
    await act();
    await panel.evaluate(() => new BroadcastChannel(KEY).postMessage({ probe: true }));
    await tablo.waitForFunction(() => window.__heard.includes('probe'));
    return tablo.evaluate(() => window.__heard.splice(0).filter(x => x !== 'probe'));
  };
  const ROWS = [
    // what, the click, the messages heard (by their counter), what the board then shows
    ['a Shido', () => k.sc(panel, 'a', 'pen'), [6], b => b.sc.a.pen === 1],
    ['Ippon: the decision', () => k.sc(panel, 'a', 'ip'), [7], b => b.win === 'a' && b.winWhy === 'Ippon'],
    ['a score on the decided bout', () => k.sc(panel, 'b', 'yu'), [], b => b.sc.b.yu === 0],
    ['undo of the decision', () => k.press(panel, 'undo'), [8], b => b.win === null && b.sc.a.ip === 0],
    ['two more Shido: the third decides', () => k.sc(panel, 'a', 'pen', 1, 2), [9, 10], b => b.win === 'b'],
    ['a take-back on the decided bout', () => k.sc(panel, 'a', 'pen', -1), [], b => b.sc.a.pen === 3],
  ];
  for (const [what, act, want, then] of ROWS) {
    assert.deepEqual(await heard(act), want, what);
    const seq = want.length ? want.at(-1) : null;
    if (seq) await tablo.waitForFunction(n => S.seq === n, seq);
    assert.ok(then(await k.bout(tablo)), what + ': the board');
  }
  await panel.waitForFunction(() => !writeDue);
  assert.equal((await k.stored(panel)).seq, 10, 'stored once per save');
  assert.deepEqual([panel.errors || [], tablo.errors || []], [[], []]);
  await ctx.close();
});
