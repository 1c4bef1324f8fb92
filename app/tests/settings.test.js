// The settings screen: what it shows from the state, the bout time action, and
// hostile participant texts on every screen that shows them.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'settings');
const { launch, newContext, openPage, storedState } = h;

const T0 = Date.UTC(2026, 5, 1, 10, 0, 0);
let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

async function open(hash, seed, init) {
  const ctx = await newContext(browser);
  if (init) await ctx.addInitScript(init);
  const page = await openPage(ctx, hash, Object.assign({ time: T0 }, seed ? storedState(seed) : {}));
  await page.waitForSelector('.pulthead');
  return page;
}

const bout = page => page.evaluate(() => JSON.parse(JSON.stringify(S.bout)));
const toastText = page => page.evaluate(() => { const t = document.getElementById('toast'); return t ? t.textContent : null; });
const goTab = async (page, tab, sel) => { await page.click(`[data-go=${tab}]`); await page.waitForSelector(sel); };

async function saveMinutes(page, value) {
  await page.fill('#mm', value);
  await page.click('[data-act=saveTime]');
  const stored = await h.stored(page);
  return [stored.dur, await toastText(page)];
}

test('the cards, their order and the fields as drawn from a fresh state', async () => {
  const page = await open('nastroyki');
  assert.equal(await page.getAttribute('body', 'class'), 'veltor');
  assert.equal(await page.getAttribute('[data-go=nastroyki]', 'class'), 'tab on');
  assert.deepEqual(await page.locator('.mwrap > .mcard > h2').allTextContents(), ['Как это работает',
    'Время схватки', 'Татами этой станции', 'Звук окончания схватки', 'Экран', 'Удержание', 'Правила', 'Резервная копия', 'Загрузка участников',
    'Добавить одного', 'Загружено: 0', 'Удалить все данные']);
  assert.equal(await page.inputValue('#mm'), '2');
  // A text field: a number field in Chromium took "1,5" for 15.
  assert.deepEqual(await page.$eval('#mm', el => [el.type, el.inputMode]), ['text', 'decimal']);
  assert.deepEqual(await page.locator('#sndType option').allTextContents(), ['Гудок', 'Гонг', 'Хоккейный гудок']);
  assert.deepEqual(await page.locator('#sndLen option').allTextContents(), ['1 с', '1,5 с', '2 с', '2,5 с', '3 с', '4 с', '5 с']);
  assert.deepEqual(await page.$$eval('#sndVol option', os => os.map(o => [o.value, o.textContent])),
    [['0.3', 'тихо'], ['0.6', 'средне'], ['0.8', 'громко'], ['1', 'очень громко']]);
  assert.deepEqual([await page.inputValue('#sndVol'), await page.inputValue('#sndLen')], ['0.8', '2.5']);
  assert.deepEqual(await page.$$eval('[id^=h][type=number]', els => els.map(e => [e.id, e.value, e.min, e.max])),
    [['h0', '5', '1', '90'], ['h1', '10', '1', '90'], ['h2', '20', '1', '90']]);
  assert.deepEqual(await page.locator('.mcard label.mf').allTextContents(), ['Минут', 'Название', 'Сигнал', 'Громкость',
    'Длительность', 'Yuko, сек', 'Waza-ari, сек', 'Ippon, сек', 'Фамилия и имя', 'Год', 'Пол', 'Вес, кг', 'Клуб']);
  assert.equal(await page.getAttribute('#roster', 'placeholder'), 'Иванов Иван, 2014, М, 32, Клуб\nПетров Пётр, 2014, М, 34, Клуб');
  assert.deepEqual(await page.$$eval('#one_s option', os => os.map(o => o.value)), ['М', 'Ж']);
  // The list's card is the last but the erasing one.
  assert.equal(await page.textContent('.mcard:nth-last-child(2) p.muted'), 'Пока никого нет. Вставьте список выше или добавьте по одному.');
  assert.equal(await page.locator('.mtbl').count(), 0);
});

test('stored sound settings select options within 0.05, or none', async () => {
  const sound = v => `localStorage.setItem('veltor-snd2-judo', ${JSON.stringify(JSON.stringify(v))})`;
  let page = await open('nastroyki', null, sound({ type: 'gong', vol: 0.62, len: 1.46 }));
  assert.deepEqual([await page.inputValue('#sndType'), await page.inputValue('#sndVol'), await page.inputValue('#sndLen')],
    ['gong', '0.6', '1.5']);
  page = await open('nastroyki', null, sound({ type: 'hokkey', vol: 0.45, len: 3.3 }));
  assert.equal(await page.inputValue('#sndType'), 'hokkey');
  assert.equal(await page.locator('#sndVol option[selected], #sndLen option[selected]').count(), 0);
  assert.deepEqual([await page.inputValue('#sndVol'), await page.inputValue('#sndLen')], ['0.3', '1']);
});

// The minutes as typed, a decimal comma included, and shown after saving as saved, with a
// decimal comma (the field once showed 2.5 minutes rounded to 3).
test('bout minutes: decimal comma or point, empty, zero and out of range values', async () => {
  const page = await open('nastroyki');
  const rows = [['0', 120, '2:00', '2'], ['', 120, '2:00', '2'], ['abc', 120, '2:00', '2'], ['-3', 60, '1:00', '1'],
    ['0.5', 60, '1:00', '1'], ['2.5', 150, '2:30', '2,5'], ['1,5', 90, '1:30', '1,5'], [' 2,25 ', 135, '2:15', '2,25'],
    ['25', 1200, '20:00', '20'], ['3', 180, '3:00', '3']];
  for (const [typed, dur, time, shown] of rows) {
    assert.deepEqual(await saveMinutes(page, typed), [dur, 'Время схватки: ' + time], 'typed ' + JSON.stringify(typed));
    const b = await bout(page);
    assert.deepEqual([b.time.dur, b.time.left], [dur * 1000, dur * 1000], 'bout without a pair follows ' + typed);
    assert.equal(await page.inputValue('#mm'), shown, 'shown after saving ' + JSON.stringify(typed));
  }
  await page.reload();
  await page.waitForSelector('#mm');
  await saveMinutes(page, '1,5');
  await page.reload();
  await page.waitForSelector('#mm');
  assert.equal(await page.inputValue('#mm'), '1,5');
});

test('the current bout keeps its clock with a pair on the mat or a running clock', async () => {
  const ath = [{ id: 'ax', name: 'Икс', year: 2014, kg: 32, sex: 'М', club: '', cat: 'c', catTitle: 'C', sort: 0 }];
  const page = await open('');
  // Paused part-way without a pair: the clock takes the full new time.
  await page.click('.mainbtn');
  await page.clock.runFor(30000);
  await page.click('.mainbtn');
  await goTab(page, 'nastroyki', '#mm');
  await saveMinutes(page, '4');
  let b = await bout(page);
  assert.deepEqual([b.time.dur, b.time.left, b.time.run], [240000, 240000, false]);

  // Running: the clock is left alone.
  await goTab(page, 'pult', '.mainbtn');
  await page.click('.mainbtn');
  await page.clock.runFor(5000);
  await goTab(page, 'nastroyki', '#mm');
  await saveMinutes(page, '3');
  b = await bout(page);
  assert.deepEqual([b.time.dur, b.time.left, b.time.run], [240000, 240000, true]);
  assert.equal(await page.evaluate(() => S.dur), 180);

  // A pair on the mat: stopped or not, the bout keeps its time; the next bout gets the new one.
  await page.keyboard.press('Space');
  await page.evaluate(a => { S.ath = a; rebuildCats(); S.bout.a = 'ax'; S.bout.b = 'ax'; save(); render(); }, ath);
  await saveMinutes(page, '5');
  b = await bout(page);
  assert.deepEqual([b.time.dur, b.time.run], [240000, false]);
  await goTab(page, 'pult', '[data-act=next]');
  page.once('dialog', d => d.accept());
  await page.click('[data-act=next]');
  b = await bout(page);
  assert.deepEqual([b.time.dur, b.time.left], [300000, 300000]);
});

test('a decided bout and unlimited Golden Score keep their clocks', async () => {
  const page = await open('');
  await page.click('.mainbtn');
  await page.clock.runFor(120500);
  await page.click('[data-act=gs]');
  await goTab(page, 'nastroyki', '#mm');
  await saveMinutes(page, '3');
  let b = await bout(page);
  assert.deepEqual([b.gsInf, b.time.dur, b.time.left], [true, 0, 0]);

  await goTab(page, 'pult', '.mainbtn');
  page.once('dialog', d => d.accept());
  await page.click('[data-act=next]');
  await page.click('.mainbtn');
  await page.clock.runFor(10000);
  await page.click('.pside.a [data-act=clean]');
  const left = (await bout(page)).time.left;
  await goTab(page, 'nastroyki', '#mm');
  await saveMinutes(page, '4');
  b = await bout(page);
  assert.deepEqual([b.win, b.time.dur, b.time.left], ['a', 180000, left]);
});

test('pills mark women\'s limit and open categories, everything else as men\'s', async () => {
  const page = await open('nastroyki');
  await page.$eval('#roster', el => { el.value = 'А, 2010, Ж, 70\nБ, 2010, Ж, 90\nВ, 2010, 70\nГ, до 40 кг Ж, Ж\nД, св. 50, Ж, кг'; });
  await page.click('[data-act=load]');
  const pills = await page.$$eval('.mpill', ps => ps.map(p => [p.className, p.textContent]));
  assert.deepEqual(pills.sort(), [
    ['mpill f', 'До 18 лет, Ж, до 70 кг — 1'],
    ['mpill f', 'До 18 лет, Ж, св. 70 кг — 1'],
    ['mpill m', 'До 18 лет, М, до 73 кг — 1'],
    ['mpill m', 'до 40 кг Ж — 1'],
    ['mpill m', 'св. 50 — 1'],
  ].sort());
  assert.equal(await page.textContent('.mcard:nth-last-child(2) h2'), 'Загружено: 5');
  assert.deepEqual(await page.locator('.mtbl th').allTextContents(), ['Фамилия и имя', 'Год', 'Пол', 'Вес', 'Категория', 'Клуб', '']);
  assert.deepEqual(await page.locator('.mtbl tbody tr:nth-child(4) td').allTextContents(),
    ['Г', '', 'Ж', '', 'до 40 кг Ж', '', 'убрать']);
});

test('hostile names, clubs and own categories show as text on every screen', async () => {
  const NAME = '<img src=x onerror="window.__pwn=1">Иванов';
  const CLUB = '"><script>window.__pwn=2</script>&copy';
  const OWN = 'до <b onmouseover=x>40</b> "кг"';
  const page = await open('nastroyki');
  await page.$eval('#roster', (el, t) => { el.value = t; }, `${NAME}\t2014\t32\t${CLUB}\n${NAME}2;${OWN};${CLUB}\n${NAME}3;${OWN}`);
  await page.click('[data-act=load]');
  const ids = await page.evaluate(() => S.ath.map(a => a.id));
  assert.equal(ids.length, 3);
  assert.deepEqual(await page.locator('.mtbl tbody tr:first-child td').allTextContents(),
    [NAME, '2014', 'М', '32', 'До 13 лет, М, до 34 кг', CLUB, 'убрать']);
  assert.ok((await page.locator('.mpill').allTextContents()).includes(OWN + ' — 2'));

  await goTab(page, 'pult', '#selCat');
  const ownId = await page.evaluate(() => S.cats.find(c => c.title.startsWith('до <b')).id);
  assert.equal(ownId, 'own-' + OWN.toLowerCase());
  await page.selectOption('#selCat', ownId);
  assert.ok((await page.locator('#selCat option').allTextContents()).includes(OWN + ' (2)'));
  assert.deepEqual(await page.locator('#selA option').allTextContents(), ['— выберите —', NAME + '2 · ' + CLUB, NAME + '3']);
  await page.selectOption('#selA', ids[1]);
  await page.selectOption('#selB', ids[2]);
  await page.click('[data-act=startBout]');
  assert.equal(await page.textContent('.pside.a h2'), NAME + '2');
  await page.click('[data-go=nastroyki]');
  await page.click(`[data-act=del][data-id="${ids[0]}"]`);
  assert.equal(await page.locator('.mtbl tbody tr').count(), 2);

  assert.equal(await page.evaluate(() => window.__pwn), undefined);
  assert.equal(await page.locator('#app img, #app script, .mtbl b b').count(), 0);
  assert.deepEqual(page.errors || [], []);
});

// A redraw from another window once dropped whatever was typed on this screen and the
// keyboard focus with it.
test('text typed on the settings screen survives another window\'s save; what an action took is drawn as saved', async () => {
  const ctx = await newContext(browser);
  const page = await openPage(ctx, 'nastroyki', { time: T0 });
  await page.waitForSelector('#roster');
  const other = await openPage(ctx, '');
  await other.waitForSelector('.mainbtn');
  await page.fill('#roster', 'Иванов, 2014, 32\nПетров, 2014, 33');
  await page.fill('#one_n', 'Сидоров');
  await page.selectOption('#one_s', 'Ж');
  await page.locator('#h2on').uncheck();
  await page.fill('#mm', '1,5');
  await page.click('#h1');
  await page.keyboard.press('End');
  await page.keyboard.type('5');                                   // 10 → 105, caret at the end
  await other.click('[data-act="sc"][data-s="a"][data-k="yu"][data-d="1"]');
  await page.waitForFunction(() => S.bout.sc.a.yu === 1);
  const f = await page.evaluate(() => ({
    roster: $('#roster').value, one: $('#one_n').value, sex: $('#one_s').value, h2on: $('#h2on').checked,
    h2off: $('#h2').disabled, mm: $('#mm').value, h1: $('#h1').value, focus: document.activeElement.id,
    caret: document.activeElement.selectionStart,
  }));
  assert.deepEqual(f, { roster: 'Иванов, 2014, 32\nПетров, 2014, 33', one: 'Сидоров', sex: 'Ж', h2on: false, h2off: true,
    mm: '1,5', h1: '105', focus: 'h1', caret: null }, 'number fields have no caret to read');
  await page.keyboard.type('0');
  assert.equal(await page.inputValue('#h1'), '1050', 'the keyboard stayed in the field');
  // What an action takes is drawn as stored; the rest stays as typed.
  await page.click('[data-act=saveHold]');
  assert.deepEqual(await page.evaluate(() => [$('#h1').value, $('#h2on').checked, $('#h2').disabled, $('#roster').value, $('#mm').value]),
    ['90', false, true, 'Иванов, 2014, 32\nПетров, 2014, 33', '1,5']);
  await page.click('[data-act=addOne]');
  assert.deepEqual(await page.evaluate(() => [$('#one_n').value, $('#one_s').value, S.ath.map(a => a.sex)]), ['', 'М', ['Ж']]);
  page.once('dialog', d => d.accept());                           // replaces the one added
  await page.click('[data-act=load]');
  assert.deepEqual([await page.inputValue('#roster'), (await bout(page)).sc.a.yu], ['', 1]);
  await ctx.close();
});
