// Several mats, one protocol: each station names its mat, and one station adds another's
// backup file to its protocol. Two station profiles (two browser contexts) each decide a
// bout; the second one's file is saved through «Сохранить в файл» and added to the first.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const h = require('./harness');
const { test, before, after } = h.together(3, 'mats');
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

// A file chosen in the file input `id`, as its change event brings it; `make` builds the
// text in the page (a text of 50 MB is not sent over).
function choose(page, id, text, make) {
  return page.evaluate(([id, text, make]) => {
    let el = document.getElementById(id);
    if (!el) {
      el = document.createElement('input');
      el.type = 'file';
      el.id = id;
      el.hidden = true;
      document.body.appendChild(el);
    }
    const dt = new DataTransfer();
    dt.items.add(new File([make ? (0, eval)(make)() : text], 'tatami.json', { type: 'application/json' }));
    el.files = dt.files;
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, text, make ? String(make) : null]);
}

const row = (no, over) => Object.assign({ no, cat: 'm42', title: 'Юноши 42 кг', a: { name: 'Смирнов Олег', club: '', sum: '1–0–0', pen: 0 },
  b: { name: 'Козлов Юрий', club: '', sum: '0–0–0', pen: 1 }, win: 'a', why: 'Ippon', reg: 50000, gold: 0, gs: false, note: '',
  ended: k.T0 + no * 1000 }, over);
const fileOf = (rows, over) => JSON.stringify(Object.assign(other(), { prot: rows, mat: 'Татами 2' }, over));
const toastIs = (page, m) => page.waitForFunction(m => (document.getElementById('toast') || {}).textContent === m, m, { timeout: 20000 });

// Checked as «Загрузить из файла» checks a file, before anything changes, unasked: a value
// nested thousands deep (Firefox's JSON.stringify threw «too much recursion» on it inside
// the write, and every later save failed, unsaid), fields of kinds the page cannot work
// with, and more rows than the browser's storage holds (200,000 blocked the page 6.5 s, then
// every save failed). The protocol, storage and the other window stay as they were.
test('a file too deep, of wrong kinds or too big for storage adds nothing, with restore\'s words', async () => {
  const A = await station(k.paired({}, { prot: [row(1, { mat: undefined })], mat: 'Татами 1' }));
  const other = await k.open(A.ctx, 'tablo', undefined, true);
  const deep = n => '{"ath":[],"cats":[],"bout":{},"mat":"Татами 2","prot":[{"no":1,"ended":5,"note":' + '['.repeat(n) + ']'.repeat(n) + '}]}';
  const no = ' — ничего не изменилось';
  const ROWS = [
    ['a row holding a value 5,000 deep', deep(5000), null, 'Файл не загружен: данные в нём вложены глубже, чем бывает в копии' + no],
    ['20,000 deep', deep(20000), null, 'Файл не загружен: данные в нём вложены глубже, чем бывает в копии' + no],
    ['a row\'s mat that is no text', fileOf([row(2, { mat: 5 })]), null, 'Файл не загружен: поле «prot» неверного вида' + no],
    ['the file\'s mat a list', fileOf([row(2)], { mat: ['Татами 2'] }), null, 'Файл не загружен: поле «mat» неверного вида' + no],
    ['a pair side that is a number', fileOf([row(2)], { bout: k.boutRec({ a: 1 }) }), null,
      'Файл не загружен: поле «bout.a» неверного вида' + no],
    ['200,000 rows', null, () => {
      const r = i => ({ no: i, cat: 'm42', title: 'Юноши 42 кг', a: { name: 'Смирнов Олег ' + i, club: '', sum: '1–0–0', pen: 0 },
        b: { name: 'Козлов Юрий', club: '', sum: '0–0–0', pen: 1 }, win: 'a', why: 'Ippon', reg: 50000, gold: 0, gs: false,
        note: '', ended: 1765789200000 + i });
      return JSON.stringify({ ath: [], cats: [], bout: {}, mat: 'Татами 2', prot: Array.from({ length: 200000 }, (x, i) => r(i)) });
    }, 'Файл не загружен: он не помещается в хранилище браузера' + no],
  ];
  await A.page.click('[data-go=protokol]');
  const before = await k.state(A.page);
  const seq = (await k.stored(A.page)).seq;
  for (const [what, text, make, message] of ROWS) {
    await choose(A.page, 'protFile', text, make);
    await toastIs(A.page, message);
    assert.deepEqual(A.page.dialogs, [], what + ': nothing asked');
    assert.deepEqual(await k.state(A.page), before, what);
    assert.equal((await k.stored(A.page)).seq, seq, what + ': storage keeps the protocol');
    assert.deepEqual((await k.state(other)).prot, before.prot, what + ': the other window too');
    await A.page.evaluate(() => { document.getElementById('toast').textContent = ''; });
  }
  assert.equal(await A.page.locator('.ptbl tbody tr').count(), 1);
  // and the protocol still takes a sound file
  await choose(A.page, 'protFile', fileOf([row(2)]));
  await toastIs(A.page, 'Добавлено схваток: 1 (Татами 2)');
  await other.waitForFunction(() => S.prot.length === 2);
  assert.deepEqual([A.page.errors, other.errors], [undefined, undefined]);
  await A.ctx.close();
});

// A row keeps the mat the station that made the file marked it with (a file that holds a
// protocol merged there), cut as this station cuts its own name. A row marked with this
// station's own name would pass for one of this station's bouts: it is added under the
// name the operator gives, as a file named as this station is.
test('a row\'s own mat is cut as a station\'s name is, and one named as this station takes the name given', async () => {
  const A = await station(k.paired({}, { prot: [], mat: 'Татами 1' }));
  await A.page.click('[data-go=protokol]');
  const long = '  Татами \t  3 ' + 'я'.repeat(60);
  A.page.answer = 'Татами 4';
  await choose(A.page, 'protFile', fileOf([row(1), row(2, { mat: long }), row(3, { mat: 'Татами 1' }), row(4, { mat: '   ' })]));
  await A.page.waitForFunction(() => S.prot.length === 4);
  const cut = ('Татами 3 ' + 'я'.repeat(60)).slice(0, 40);
  assert.deepEqual((await k.state(A.page)).prot.map(r => [r.no, r.mat]), [[1, 'Татами 2'], [2, cut], [3, 'Татами 4'], [4, 'Татами 2']]);
  assert.match(A.page.dialogs[0], /^У татами из файла то же название, что у этой станции: «Татами 1»/);
  assert.equal(await k.toastText(A.page), 'Добавлено схваток: 4 (Татами 2, ' + cut + ', Татами 4)');
  assert.deepEqual((await k.stored(A.page)).prot.map(r => r.mat), ['Татами 2', cut, 'Татами 4', 'Татами 2']);
  // the question dismissed: nothing added
  A.page.answer = false;
  await choose(A.page, 'protFile', fileOf([row(5, { mat: 'Татами 1' })]));
  for (let i = 0; i < 100 && A.page.dialogs.length < 2; i++) await A.page.waitForTimeout(50);
  assert.equal(A.page.dialogs.length, 2);
  assert.equal((await k.state(A.page)).prot.length, 4);
  assert.deepEqual(A.page.errors, undefined);
  await A.ctx.close();
});
