// The queue of next pairs: filled and reordered on the panel, taken by "next" and by
// "start" with nothing chosen, cleaned when a participant leaves the list, and shown in
// the foot of both scoreboards of a second window.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// Four in one category, no pair chosen yet.
function four(top) {
  const ath = [k.athlete('a1', 'Иванов Иван'), k.athlete('a2', 'Петров Пётр'), k.athlete('a3', 'Сидоров Олег'),
    k.athlete('a4', 'Кузнецов Юрий')];
  return Object.assign({ dur: 120, ath, cats: [{ id: 'm42', title: 'Юноши 42 кг', n: 4 }], no: 3, seq: 5,
    bout: k.boutRec({ cat: 'm42', no: 3 }) }, top);
}

async function fresh(stored) {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, '', stored);
  page.on('dialog', d => d.accept());
  return { ctx, page };
}

async function queuePair(page, a, b) {
  await page.selectOption('#selA', a);
  await page.selectOption('#selB', b);
  await page.click('[data-act=queueAdd]');
}

const queued = page => page.evaluate(() => (S.queue || []).map(q => q.a + q.b));
const shown = page => page.$$eval('.qlist li .qn', els => els.map(e => e.firstChild.textContent));

test('pairs are queued, moved, removed, and "next" and "start" take the first', async () => {
  const { ctx, page } = await fresh(four());
  assert.equal(await page.textContent('.qbox h3'), 'Очередь');
  await queuePair(page, 'a1', 'a2');
  await queuePair(page, 'a3', 'a4');
  assert.equal(await k.toastText(page), 'В очереди: Сидоров Олег — Кузнецов Юрий');
  // the lists are free again for the next pair; the bout on the mat is untouched
  assert.deepEqual(await page.$eval('#selA', e => e.value), '');
  assert.deepEqual([(await k.bout(page)).a, (await k.bout(page)).b], [null, null]);
  for (const [a, b, msg] of [['a2', 'a1', 'Эта пара уже в очереди'], ['a1', '', 'Выберите обоих участников']]) {
    await queuePair(page, a, b);
    assert.equal(await k.toastText(page), msg);
  }
  await queuePair(page, 'a1', 'a3');
  assert.deepEqual(await shown(page), ['Иванов Иван — Петров Пётр', 'Сидоров Олег — Кузнецов Юрий', 'Иванов Иван — Сидоров Олег']);
  // the first has no "up"; the third moved up once, the second removed
  assert.equal(await page.$$eval('.qlist li:first-child [data-act=queueUp]', e => e.length), 0);
  await page.click('.qlist li:nth-child(3) [data-act=queueUp]');
  assert.deepEqual(await queued(page), ['a1a2', 'a1a3', 'a3a4']);
  await page.click('.qlist li:nth-child(3) [data-act=queueDel]');
  assert.deepEqual(await queued(page), ['a1a2', 'a1a3']);

  // "start" with nothing chosen: the first pair, this bout's number
  await page.selectOption('#selCat', '');
  await k.press(page, 'startBout');
  let b = await k.bout(page);
  assert.deepEqual([b.cat, b.a, b.b, b.no, b.time.dur], ['m42', 'a1', 'a2', 3, 120000]);
  assert.deepEqual(await queued(page), ['a1a3']);
  // decided, then "next": the next number with the queued pair; the row goes to the protocol
  await k.press(page, 'clean', 'a');
  await k.press(page, 'next');
  b = await k.bout(page);
  assert.deepEqual([b.a, b.b, b.no, b.win], ['a1', 'a3', 4, null]);
  assert.equal((await k.state(page)).prot.length, 1);
  assert.deepEqual(await queued(page), []);
  // an empty queue: "next" as before, an empty bout of the category
  await k.press(page, 'next');
  b = await k.bout(page);
  assert.deepEqual([b.cat, b.a, b.b, b.no], ['m42', null, null, 5]);
  // the list survives a reload
  await queuePair(page, 'a2', 'a4');
  await page.reload();
  assert.deepEqual(await shown(page), ['Петров Пётр — Кузнецов Юрий']);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('a participant removed from the list takes his pairs out of the queue, with a toast', async () => {
  const q = (id, a, b) => ({ id, cat: 'm42', a, b });
  const { ctx, page } = await fresh(four({ queue: [q('q1', 'a1', 'a2'), q('q2', 'a3', 'a4'), q('q3', 'a2', 'a3')] }));
  await page.click('[data-go=nastroyki]');
  await page.click('[data-act=del][data-id=a4]');
  assert.equal(await k.toastText(page), 'Из очереди убрана пара Сидоров Олег — Кузнецов Юрий: участника нет в списке');
  assert.deepEqual(await queued(page), ['a1a2', 'a2a3']);
  // a pair whose athlete vanished by another way (a stored state) is skipped by "next"
  await page.evaluate(() => { S.ath = S.ath.filter(a => a.id !== 'a1'); rebuildCats(); });
  await page.click('[data-go=pult]');
  await k.press(page, 'next');
  assert.deepEqual([(await k.bout(page)).a, (await k.bout(page)).b], ['a2', 'a3']);
  assert.deepEqual(await queued(page), []);
  await page.evaluate(() => { S.queue = [{ id: 'x', cat: 'm42', a: 'a2', b: 'a3' }]; save(); });
  await page.click('[data-go=nastroyki]');
  await page.click('[data-act=clearAll]');
  assert.equal(await k.toastText(page), 'Из очереди убрана пара Петров Пётр — Сидоров Олег: участника нет в списке');
  assert.deepEqual(await queued(page), []);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('the board\'s foot names the next pair, large between bouts and small during one', async () => {
  const ctx = await h.newContext(browser);
  const seed = h.storedState(four());
  const pult = await h.openPage(ctx, '', seed);
  const tablo = await h.openPage(ctx, 'tablo', seed);
  const far = await h.openPage(ctx, 'tablo-zerkalo', seed);
  const prep = p => p.evaluate(() => { const e = document.querySelector('.tfoot .prep'); return e ? [e.className, e.textContent] : null; });
  const until = (p, want) => p.waitForFunction(w => {
    const e = document.querySelector('.tfoot .prep');
    return JSON.stringify(e ? [e.className, e.textContent] : null) === w;
  }, JSON.stringify(want), { timeout: 5000, polling: 50 });
  await tablo.waitForSelector('main.tb');
  // The panel in front: a background page gets its frames late.
  await pult.bringToFront();
  assert.equal(await prep(tablo), null);
  await queuePair(pult, 'a1', 'a2');
  await queuePair(pult, 'a3', 'a4');
  for (const p of [tablo, far]) await until(p, ['prep big', 'Готовятся: Иванов — Петров']);
  await h.screenshot(tablo, 'queue-board-between');
  await pult.click('[data-act=startBout]');
  for (const p of [tablo, far]) await until(p, ['prep big', 'Готовятся: Сидоров — Кузнецов']);
  await k.press(pult, 'go');
  for (const p of [tablo, far]) await until(p, ['prep', 'Готовятся: Сидоров — Кузнецов']);
  await pult.click('.pside.a [data-act=hold]');
  await until(tablo, ['prep mid', 'Готовятся: Сидоров — Кузнецов']);
  await h.screenshot(tablo, 'queue-board-during');
  await pult.click('.pside.a [data-act=hold]');
  await k.press(pult, 'clean', 'b');
  await until(tablo, ['prep big', 'Готовятся: Сидоров — Кузнецов']);
  await k.press(pult, 'next');
  for (const p of [tablo, far]) await until(p, null);
  assert.deepEqual([pult.errors, tablo.errors, far.errors], [undefined, undefined, undefined]);
  await ctx.close();
});
