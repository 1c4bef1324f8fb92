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

// Lined up as the operator does it: the category in the list, then white and blue.
async function queuePair(page, a, b) {
  if (await page.$eval('#selCat', e => e.value) !== 'm42') await page.selectOption('#selCat', 'm42');
  await page.selectOption('#selA', a);
  await page.selectOption('#selB', b);
  await page.click('[data-act=queueAdd]');
}

const queued = page => page.evaluate(() => (S.queue || []).map(q => q.a + q.b));
const shown = page => page.$$eval('.qlist li .qn', els => els.map(e => e.firstChild.textContent));
const pair = async page => { const b = await k.bout(page); return [b.cat, b.a, b.b, b.no, b.time.dur, b.win]; };

test('the first pair lined up goes onto the waiting mat, the rest queue; "next" and "start" take the first', async () => {
  const { ctx, page } = await fresh(four());
  assert.equal(await page.textContent('.qbox h3'), 'Очередь');
  // Nobody on the mat and nothing lined up: the pair is the bout that comes next.
  await queuePair(page, 'a1', 'a2');
  assert.equal(await k.toastText(page), 'На татами выходят: Иванов Иван — Петров Пётр');
  assert.deepEqual([await pair(page), await queued(page)], [['m42', 'a1', 'a2', 3, 120000, null], []]);
  await queuePair(page, 'a3', 'a4');
  assert.equal(await k.toastText(page), 'В очереди: Сидоров Олег — Кузнецов Юрий');
  // the lists are free again for the next pair; the bout on the mat is untouched
  assert.deepEqual(await page.$eval('#selA', e => e.value), '');
  assert.deepEqual(await pair(page), ['m42', 'a1', 'a2', 3, 120000, null]);
  for (const [a, b, msg] of [['a4', 'a3', 'Эта пара уже в очереди'], ['a1', '', 'Выберите обоих участников']]) {
    await queuePair(page, a, b);
    assert.equal(await k.toastText(page), msg);
  }
  await queuePair(page, 'a1', 'a3');
  await queuePair(page, 'a2', 'a4');
  assert.deepEqual(await shown(page), ['Сидоров Олег — Кузнецов Юрий', 'Иванов Иван — Сидоров Олег', 'Петров Пётр — Кузнецов Юрий']);
  // the first has no "up"; the third moved up once, the second removed
  assert.equal(await page.$$eval('.qlist li:first-child [data-act=queueUp]', e => e.length), 0);
  await page.click('.qlist li:nth-child(3) [data-act=queueUp]');
  assert.deepEqual(await queued(page), ['a3a4', 'a2a4', 'a1a3']);
  await page.click('.qlist li:nth-child(3) [data-act=queueDel]');
  assert.deepEqual(await queued(page), ['a3a4', 'a2a4']);

  // "start" with nothing chosen leaves the pair waiting on the mat where it is
  await page.selectOption('#selCat', '');
  await k.press(page, 'startBout');
  assert.equal(await k.toastText(page), 'На татами уже пара: Иванов Иван — Петров Пётр');
  assert.deepEqual([await pair(page), await queued(page)], [['m42', 'a1', 'a2', 3, 120000, null], ['a3a4', 'a2a4']]);
  // decided, then "start" with nothing chosen: the queue's first, this bout's number
  await k.press(page, 'clean', 'a');
  await k.press(page, 'startBout');
  assert.deepEqual([await pair(page), await queued(page)], [['m42', 'a3', 'a4', 3, 120000, null], ['a2a4']]);
  // decided, then "next": the next number with the queued pair; the rows go to the protocol
  await k.press(page, 'clean', 'b');
  await k.press(page, 'next');
  assert.deepEqual([await pair(page), await queued(page)], [['m42', 'a2', 'a4', 4, 120000, null], []]);
  assert.deepEqual((await k.state(page)).prot.map(r => [r.no, r.a.name, r.b.name]),
    [[3, 'Иванов Иван', 'Петров Пётр'], [3, 'Сидоров Олег', 'Кузнецов Юрий']]);
  // an empty queue: "next" as before, an empty bout of the category
  await k.press(page, 'next');
  assert.deepEqual(await pair(page), ['m42', null, null, 5, 120000, null]);
  // the list survives a reload
  await queuePair(page, 'a1', 'a3');
  await queuePair(page, 'a2', 'a4');
  await page.reload();
  assert.deepEqual([await shown(page), (await pair(page)).slice(1, 3)], [['Петров Пётр — Кузнецов Юрий'], ['a1', 'a3']]);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

// The day: a pair lined up from another category while a bout runs, and before
// «Следующая схватка» after it is decided, changes nothing of that bout on any screen.
test('lining up a pair during a bout and after its decision leaves that bout, its boards and its row alone', async () => {
  const ath = [k.athlete('a1', 'Сафонов Илья'), k.athlete('a2', 'Фёдоров Глеб'),
    k.athlete('a3', 'Лебедев Ян', { cat: 'm46', catTitle: 'Юноши 46 кг', kg: 45 }), k.athlete('a4', 'Котов Лев', { cat: 'm46', catTitle: 'Юноши 46 кг', kg: 46 })];
  const st = { dur: 120, ath, cats: [{ id: 'm42', title: 'Юноши 42 кг', n: 2 }, { id: 'm46', title: 'Юноши 46 кг', n: 2 }], no: 7, seq: 5,
    bout: k.boutRec({ cat: 'm42', a: 'a1', b: 'a2', no: 7 }) };
  const ctx = await h.newContext(browser);
  const seed = h.storedState(st);
  const pult = await h.openPage(ctx, '', Object.assign({ time: k.T0 }, seed));
  const boards = [await h.openPage(ctx, 'tablo', seed), await h.openPage(ctx, 'tablo-zerkalo', seed)];
  for (const p of boards) await p.waitForSelector('main.tb');
  await pult.bringToFront();
  const look = p => p.evaluate(() => [document.querySelector('.heads .cn').textContent,
    [...document.querySelectorAll('.trow')].map(e => e.querySelector('h2').textContent + ' ' + e.querySelector('.pts').textContent)]);
  await k.press(pult, 'go');
  await pult.clock.runFor(30000);
  await k.sc(pult, 'a', 'wa');
  const bout = await k.bout(pult);
  const want = [['Юноши 42 кг', ['СафоновИлья 010', 'ФёдоровГлеб 000']], ['Юноши 42 кг', ['ФёдоровГлеб 000', 'СафоновИлья 010']]];
  for (const [i, p] of boards.entries()) {
    await p.waitForFunction(() => document.querySelector('.trow.a .pts').textContent === '010');
    assert.deepEqual(await look(p), want[i]);
  }
  await pult.selectOption('#selCat', 'm46');
  await pult.selectOption('#selA', 'a3');
  await pult.selectOption('#selB', 'a4');
  await pult.click('[data-act=queueAdd]');
  assert.equal(await k.toastText(pult), 'В очереди: Лебедев Ян — Котов Лев');
  assert.deepEqual(await k.bout(pult), bout);
  for (const [i, p] of boards.entries()) {
    await p.waitForFunction(() => document.querySelector('.tfoot .prep'));
    assert.deepEqual(await look(p), want[i]);
  }
  assert.equal(await pult.textContent('.ophead b'), 'Юноши 42 кг');
  // Decided, another category picked and a pair changed in the lists before «Следующая схватка».
  await k.sc(pult, 'a', 'wa');
  await pult.selectOption('#selCat', 'm42');
  await pult.selectOption('#selA', 'a2');
  await k.press(pult, 'next');
  const [row] = (await k.state(pult)).prot;
  assert.deepEqual([row.no, row.title, row.a.name, row.b.name, row.win, row.why], [7, 'Юноши 42 кг', 'Сафонов Илья', 'Фёдоров Глеб', 'a', 'Waza-ari awasete ippon']);
  assert.deepEqual(await pair(pult), ['m46', 'a3', 'a4', 8, 120000, null]);
  assert.deepEqual([pult.errors, ...boards.map(p => p.errors)], [undefined, undefined, undefined]);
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
  // The first pair goes onto the waiting mat: the boards show it, and the next one below.
  await queuePair(pult, 'a1', 'a2');
  await queuePair(pult, 'a3', 'a4');
  for (const p of [tablo, far]) await until(p, ['prep big', 'Готовятся: Сидоров — Кузнецов']);
  assert.equal(await tablo.textContent('.trow.a h2'), 'ИвановИван');
  await h.screenshot(tablo, 'queue-board-between');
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
