// Several mats, one protocol: each station names its mat, and one station adds another's
// backup file to its protocol. Two station profiles (two browser contexts) each decide a
// bout; the second one's file is saved through «Сохранить в файл» and added to the first.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const h = require('./harness');
const k = require('./core-kit');
const { openStub } = require('./spies');

const ZONE = { timezoneId: 'Europe/Moscow' };
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

async function station(stored, init) {
  const ctx = await h.newContext(browser, ZONE);
  if (init) await ctx.addInitScript(init);
  const page = await k.open(ctx, '', stored);
  page.dialogs = [];
  page.answer = null;
  page.on('dialog', d => {
    page.dialogs.push(d.message());
    if (page.answer === false) d.dismiss();
    else d.accept(typeof page.answer === 'string' ? page.answer : d.defaultValue());
  });
  return { ctx, page };
}

// A bout decided and replaced on the panel: the station's protocol row.
async function decide(page, side, ms) {
  await k.press(page, 'go');
  await page.clock.runFor(ms);
  await k.press(page, 'clean', side);
  await k.press(page, 'next');
}

async function nameMat(page, name) {
  await page.click('[data-go=nastroyki]');
  await page.fill('#matName', name);
  await k.press(page, 'saveMat');
}

async function backupOf(page) {
  await page.click('[data-go=nastroyki]');
  const [dl] = await Promise.all([page.waitForEvent('download'), k.press(page, 'backupSave')]);
  return fs.readFileSync(await dl.path());
}

async function addFile(page, buffer) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), k.press(page, 'protAdd')]);
  await chooser.setFiles({ name: 'tatami.json', mimeType: 'application/json', buffer });
}

const tab = page => page.evaluate(() => ({
  cols: [...document.querySelector('.ptbl').querySelectorAll('th')].map(x => x.textContent),
  rows: [...document.querySelectorAll('.ptbl tbody tr')].map(tr => [...tr.children].slice(0, 3).map(td => td.textContent).join(' | ')),
  bar: [...document.querySelectorAll('.pmats button')].map(b => b.textContent),
}));

const other = () => {
  const ath = [k.athlete('b1', 'Смирнов Олег'), k.athlete('b2', 'Козлов Юрий')];
  return Object.assign(k.paired(), { ath, no: 7, bout: k.boutRec({ cat: 'm42', a: 'b1', b: 'b2', no: 7 }) });
};

test('two stations\' files merged: a «Татами» column in the tab, the print and the CSV; a second add adds nothing', async () => {
  const A = await station(k.paired(), openStub('fake'));
  const B = await station(other());
  await nameMat(A.page, 'Татами 1');
  assert.equal(await k.toastText(A.page), 'Татами этой станции: Татами 1');
  await nameMat(B.page, 'Татами 2');
  for (const s of [A, B]) await s.page.click('[data-go=pult]');
  await decide(A.page, 'a', 30000);            // 09:00:30 UTC, 12:00 in Moscow
  await decide(B.page, 'b', 90000);            // 09:01:30 UTC
  const fileB = await backupOf(B.page);
  const before = await k.state(A.page);

  // one mat: no column, no removal by mat
  await A.page.click('[data-go=protokol]');
  let t = await tab(A.page);
  assert.deepEqual([t.cols[1], t.bar], ['Белый', ['Добавить протокол другого татами']]);

  await addFile(A.page, fileB);
  await A.page.waitForFunction(() => S.prot.length === 2);
  assert.equal(await k.toastText(A.page), 'Добавлено схваток: 1 (Татами 2)');
  t = await tab(A.page);
  assert.deepEqual(t.cols, ['№', 'Татами', 'Белый', 'Синий', 'Итог', 'Счёт', 'Shido', 'Время', 'Конец']);
  assert.deepEqual(t.rows, ['7 | Татами 2 | Смирнов Олег', '3 | Татами 1 | Иванов Иван Самбо-70']);
  assert.deepEqual(t.bar, ['Добавить протокол другого татами', 'Убрать «Татами 1» (1)', 'Убрать «Татами 2» (1)']);
  await h.screenshot(A.page, 'mats-protocol');
  // participants, the bout and the own rows untouched
  const after = await k.state(A.page);
  assert.deepEqual([after.ath, after.bout, after.prot[0]], [before.ath, before.bout, before.prot[0]]);
  assert.equal(after.prot[1].mat, 'Татами 2');

  // the same file again, and this station's own file: nothing added
  await addFile(A.page, fileB);
  await A.page.waitForFunction(() => (document.getElementById('toast') || { textContent: '' }).textContent.startsWith('Все схватки'));
  const own = await backupOf(A.page);
  await A.page.click('[data-go=protokol]');
  await addFile(A.page, own);
  await A.page.waitForFunction(() => (document.getElementById('toast') || { textContent: '' }).textContent.startsWith('Все схватки'));
  assert.equal((await k.state(A.page)).prot.length, 2);

  // print: the mats in the head line and a column
  await k.press(A.page, 'protPrint');
  const doc = await A.page.evaluate(() => {
    const d = new DOMParser().parseFromString(window.__opened[0].html, 'text/html');
    return { head: d.querySelector('.h').textContent, cols: [...d.querySelectorAll('th')].slice(0, 9).map(x => x.textContent),
      mats: [...d.querySelectorAll('tbody tr')].map(tr => tr.children[1].textContent) };
  });
  assert.deepEqual(doc, { head: '15.12.2026 · Татами 1, Татами 2 · схваток: 2',
    cols: ['№', 'Татами', 'Белый', 'Синий', 'Итог', 'Счёт', 'Shido', 'Время', 'Конец'], mats: ['Татами 2', 'Татами 1'] });
  // the CSV: the mat first, rows in the order written
  const [dl] = await Promise.all([A.page.waitForEvent('download'), k.press(A.page, 'protCsv')]);
  const lines = fs.readFileSync(await dl.path(), 'utf8').replace(/^\uFEFF/, '').split('\r\n');
  assert.deepEqual(lines.slice(0, 3).map(l => l.split(';').slice(0, 4)), [['Татами', 'Категория', '№', 'Белый'],
    ['Татами 1', 'Юноши 42 кг', '3', 'Иванов Иван'], ['Татами 2', 'Юноши 42 кг', '7', 'Смирнов Олег']]);

  // the merged file carries the mats on: a third station adding it gets both, each named
  const merged = await backupOf(A.page);
  const C = await station(k.paired({}, { prot: [], mat: 'Татами 3' }));
  await C.page.click('[data-go=protokol]');
  await addFile(C.page, merged);
  await C.page.waitForFunction(() => S.prot.length === 2);
  assert.deepEqual((await k.state(C.page)).prot.map(r => r.mat), ['Татами 1', 'Татами 2']);

  // removal by mat, after the question; one mat left: the column goes
  await A.page.click('[data-go=protokol]');
  A.page.answer = false;
  await A.page.click('[data-act=protDelMat][data-id="Татами 2"]');
  assert.equal((await k.state(A.page)).prot.length, 2);
  A.page.answer = true;
  await A.page.click('[data-act=protDelMat][data-id="Татами 2"]');
  assert.equal(A.page.dialogs.pop(), 'Убрать из протокола схватки татами «Татами 2» (1)? Их не вернуть.');
  t = await tab(A.page);
  assert.deepEqual([t.cols[1], t.rows, t.bar], ['Белый', ['3 | Иванов Иван Самбо-70 | Петров Пётр'], ['Добавить протокол другого татами']]);
  assert.deepEqual([A.page.errors, B.page.errors, C.page.errors], [undefined, undefined, undefined]);
  for (const s of [A, B, C]) await s.ctx.close();
});

test('stations left with one name: the rows are named on adding; a bad file adds nothing', async () => {
  const A = await station(k.paired());
  const B = await station(other());
  await decide(A.page, 'a', 30000);
  await decide(B.page, 'b', 60000);
  const fileB = await backupOf(B.page);
  await A.page.click('[data-go=protokol]');
  // dismissed: nothing; the own name: refused
  A.page.answer = false;
  await addFile(A.page, fileB);
  for (let i = 0; i < 100 && !A.page.dialogs.length; i++) await A.page.waitForTimeout(50);
  assert.equal((await k.state(A.page)).prot.length, 1);
  assert.match(A.page.dialogs[0], /^У татами из файла то же название, что у этой станции: «Татами»/);
  A.page.answer = 'Татами';
  await addFile(A.page, fileB);
  await A.page.waitForFunction(() => (document.getElementById('toast') || { textContent: '' }).textContent === 'Нужно другое название, не «Татами» — ничего не добавлено');
  A.page.answer = null;  // the offered name
  await addFile(A.page, fileB);
  await A.page.waitForFunction(() => S.prot.length === 2);
  assert.deepEqual((await k.state(A.page)).prot.map(r => r.mat), [undefined, 'Татами 2']);
  assert.deepEqual((await tab(A.page)).rows.map(r => r.split(' | ')[1]), ['Татами 2', 'Татами']);
  for (const [text, msg] of [['{"a":1}', 'Это не файл резервной копии — ничего не добавлено'],
    [JSON.stringify(Object.assign(other(), { prot: [] })), 'В файле нет схваток протокола — ничего не добавлено']]) {
    await addFile(A.page, Buffer.from(text));
    await A.page.waitForFunction(m => (document.getElementById('toast') || { textContent: '' }).textContent === m, msg);
  }
  assert.equal((await k.state(A.page)).prot.length, 2);
  for (const s of [A, B]) await s.ctx.close();
});
