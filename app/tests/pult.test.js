'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'pult');
const k = require('./core-kit');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

const texts = (page, sel) => page.locator(sel).allTextContents();

test('panel without participants: one column, colour names, no pair change', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  assert.equal(await page.getAttribute('body', 'class'), 'veltor');
  assert.equal(await page.locator('#app .op.one > .desk').count(), 1);
  assert.equal(await page.locator('#app .op > *').count(), 1);
  assert.equal(await page.textContent('.ophead'), 'Татами без участников — просто время и счёт');
  assert.deepEqual(await texts(page, '.pside h2'), ['Белый', 'Синий']);
  assert.equal(await page.locator('.pside small').count(), 0);
  assert.deepEqual(await texts(page, '.foot button'), ['Отменить действие', 'Завершить вручную', 'Следующая схватка']);
  assert.equal(await page.textContent('.foot > .muted'), 'Пробел — пуск и остановка');
  assert.deepEqual(await texts(page, '.pulthead .tabs > *'),
    ['Пульт татами', 'Участники и время', 'Протокол', '', 'Табло в новом окне', 'Табло с другой стороны', '⛶ На весь экран']);
  assert.deepEqual(await texts(page, '.pside.a .vals .v span'), ['Ippon', 'Waza-ari', 'Yuko', 'Shido']);
  assert.equal(await page.locator('.pside.a .vals .v.shido').count(), 1);
  assert.deepEqual(await texts(page, '.pside.b .btns > *'),
    ['Ippon−', 'Shido−', 'Waza-ari−', '', 'Yuko−', 'Osaekomi', 'Ippon — победа', 'Hansoku-make']);
  assert.equal(await page.locator('.pside.b .btns > span.bgap').count(), 1);
  assert.deepEqual(await texts(page, '.clockrow .adj button'), ['−10', '−1', '+1', '+10']);
  assert.equal(await page.innerHTML('output.clk.tnum'), '<i class="dg">2</i>:<i class="dg">0</i><i class="dg">0</i>');
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('panel with a pair: pair card first, category, bout number, club and weight', async () => {
  const { ctx, page } = await k.fresh(browser, '', k.paired());
  const cols = page.locator('#app .mwrap > .op:not(.one) > *');
  assert.equal(await cols.count(), 2);
  assert.equal(await cols.nth(1).getAttribute('class'), 'desk');
  assert.equal(await page.textContent('.ophead'), 'Юноши 42 кг схватка №3');
  assert.deepEqual(await texts(page, '.pside h2'), ['Иванов Иван', 'Петров Пётр']);
  // weights with the decimal comma (once "41.5 кг")
  assert.deepEqual(await texts(page, '.pside small'), ['Самбо-70 · 42 кг', '41,5 кг']);
  assert.equal(await page.locator('.foot [data-act="change"]').count(), 1);
  await ctx.close();
});

test('athletes or category gone from the list: colour names, number kept, mat name', async () => {
  const s = k.paired();
  s.ath = [k.athlete('a9', 'Сидоров Сидор', { cat: 'm46', catTitle: 'Юноши 46 кг' })];
  s.cats = [{ id: 'm46', title: 'Юноши 46 кг', n: 1 }];
  const { ctx, page } = await k.fresh(browser, '', s);
  assert.deepEqual(await texts(page, '.pside h2'), ['Белый', 'Синий']);
  assert.equal(await page.textContent('.ophead'), 'Татами схватка №3');
  await ctx.close();
});

test('decided bout: win line, no tie line, the side marked won, main button idle', async () => {
  const bout = k.boutRec({ win: 'b', winWhy: 'Yuko', time: { dur: 120000, left: 0, run: false, at: 0 } });
  const { ctx, page } = await k.fresh(browser, '', { seq: 1, bout });
  assert.deepEqual(await texts(page, '.winline'), ['Победа: Синий — Yuko. Нажмите «Следующая схватка».']);
  assert.deepEqual(await texts(page, '.pside.won h2'), ['Синий']);
  assert.equal(await page.textContent('.mainbtn.go'), 'Hajime');
  await page.evaluate(() => { S.bout.winWhy = ''; render(); });
  assert.equal(await page.textContent('.winline'), 'Победа: Синий. Нажмите «Следующая схватка».');
  await ctx.close();
});

test('tie line follows the clock alone, whatever the score', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  await k.sc(page, 'a', 'yu');
  await k.shift(page, -10, 11);
  assert.equal(await page.locator('.winline').count(), 0);
  await k.shift(page, -10);
  const line = page.locator('.winline');
  assert.equal(await line.textContent(),
    'Счёт равный — Golden ScoreПродолжитьвремя идёт без ограничения, до первой оценки');
  assert.equal(await line.getAttribute('style'), 'background:#1f6f43;color:#fff');
  assert.equal(await line.locator('button.btn[data-act="gs"]').getAttribute('style'), 'margin-left:10px');
  assert.equal(await line.locator('span.muted.sm').getAttribute('style'), 'color:#cfe6d8;margin-left:10px');
  await page.click('[data-act="gs"]');
  assert.equal(await page.locator('.winline').count(), 0, 'gone once unlimited Golden Score begins');
  const pill = page.locator('.ophead .mpill');
  assert.deepEqual([await pill.textContent(), await pill.getAttribute('style')],
    ['Golden Score', 'background:#1f6f43;color:#fff']);
  assert.equal(await page.textContent('.ophead'), 'Татами Golden Score без участников — просто время и счёт');
  await ctx.close();
});

test('main button shows Стоп while the clock runs', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  await k.press(page, 'go');
  assert.deepEqual(await texts(page, '.actions > button.mainbtn.stop[data-act="go"]'), ['Стоп']);
  assert.equal(await page.locator('.mainbtn.go').count(), 0);
  await ctx.close();
});

test('a running hold lights only its own side', async () => {
  const bout = k.boutRec({ hold: 'b', holdFrom: k.T0 - 7400, time: { dur: 120000, left: 90000, run: true, at: k.T0 } });
  const { ctx, page } = await k.fresh(browser, '', { seq: 1, bout });
  assert.deepEqual(await texts(page, '.btns .os.on'), ['Osaekomi — 7 с']);
  assert.equal(await page.getAttribute('.pside.b .os', 'data-act'), 'hold');
  assert.equal(await page.textContent('.pside.a .os'), 'Osaekomi');
  await ctx.close();
});

test('fragments choose the screen and mark the tab', async () => {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, 'zzz');
  const on = () => page.locator('.tabs .tab.on').allTextContents();
  assert.equal(await page.locator('.desk .clk').count(), 1);
  assert.deepEqual(await on(), []);
  await page.click('[data-go="pult"]');
  assert.equal(new URL(page.url()).hash, '#pult');
  assert.deepEqual(await on(), ['Пульт татами']);
  await page.click('[data-go="nastroyki"]');
  assert.deepEqual(await on(), ['Участники и время']);
  assert.equal(await page.locator('.desk').count(), 0);
  await page.evaluate(() => { location.hash = ''; });
  await page.waitForFunction(() => document.querySelector('.desk'));
  assert.deepEqual(await on(), ['Пульт татами']);
  await page.evaluate(() => { location.hash = 'tablo'; });
  await page.waitForFunction(() => !document.querySelector('.pulthead'));
  assert.equal(await page.getAttribute('body', 'class') !== 'veltor', true);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('Space toggles the clock except in fields and on the scoreboard', async () => {
  const ctx = await h.newContext(browser);
  const page = await k.open(ctx, '');
  const run = () => page.evaluate(() => S.bout.time.run);
  await page.keyboard.press('Space');
  assert.equal(await run(), true);
  // A held space bar sends repeats: they once toggled the clock each, now they are ignored.
  for (let i = 0; i < 4; i++) await page.keyboard.down('Space');
  await page.keyboard.up('Space');
  assert.equal(await run(), false, 'one long press, one toggle');
  assert.equal(await page.evaluate(() => {
    const ev = new KeyboardEvent('keydown', { code: 'Space', key: ' ', repeat: true, cancelable: true });
    document.dispatchEvent(ev);
    return ev.defaultPrevented;
  }), true, 'a repeat does not scroll the page either');
  assert.equal(await run(), false);
  await k.shift(page, 1);
  await page.keyboard.press('Space');
  assert.equal(await run(), true, 'after a mouse click Space toggles exactly once');
  await page.keyboard.press('Space');
  await page.keyboard.press('KeyS');
  assert.equal(await run(), false);
  await page.click('#secnote');
  await page.keyboard.type('a b');
  assert.equal(await page.inputValue('#secnote'), 'a b');
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend', '<input id="x1"><select id="x2"><option>1</select>'));
  for (const sel of ['#x1', '#x2']) {
    await page.focus(sel);
    await page.keyboard.press('Space');
  }
  assert.equal(await run(), false);
  await page.evaluate(() => { document.activeElement.blur(); location.hash = 'nastroyki'; });
  await page.waitForFunction(() => !document.querySelector('.desk'));
  await page.keyboard.press('Space');
  assert.equal(await run(), true, 'Space works on the settings screen');
  const tablo = await k.open(ctx, 'tablo', undefined, true);
  await tablo.waitForFunction(() => S.bout.time.run);
  const seq = await tablo.evaluate(() => S.seq);
  await tablo.keyboard.press('Space');
  assert.deepEqual(await tablo.evaluate(() => [S.bout.time.run, S.seq]), [true, seq]);
  await ctx.close();
});

test('click dispatch: nearest carrier, data-d default, unknown names, refused full screen', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  await page.evaluate(() => document.body.insertAdjacentHTML('beforeend',
    '<div id="extra"><button id="t1" data-act="t"><span id="t1s">x</span></button>' +
    '<button id="t2" data-act="t" data-d="">y</button><button id="t3" data-act="nosuch">z</button>' +
    '<button id="t4" data-act="toString">w</button><p id="t5">plain</p></div>'));
  await page.click('#t1s');
  await page.click('#t2');
  assert.equal((await k.bout(page)).time.left, 122000);
  const seq = (await k.state(page)).seq;
  for (const id of ['#t3', '#t4', '#t5']) await page.click(id);
  await page.click('[data-act="full"]');
  await page.waitForTimeout(100);
  await page.click('[data-act="full"]');
  assert.equal((await k.state(page)).seq, seq);
  assert.equal(await k.toastText(page), null);
  assert.deepEqual(page.errors || [], []);
  await ctx.close();
});

test('toast: one element outside the app, plain text, the newer one gets its whole time', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  await page.evaluate(() => toast('<b>первый</b>'));
  await page.clock.runFor(2000);
  await page.evaluate(() => { toast('второй'); render(); });
  const el = await page.evaluate(() => {
    const t = document.getElementById('toast');
    return { n: document.querySelectorAll('#toast').length, parent: t.parentNode === document.body, text: t.textContent, style: t.getAttribute('style') };
  });
  assert.deepEqual([el.n, el.parent, el.text], [1, true, 'второй']);
  for (const part of ['position: fixed', 'top: 8px', 'left: 50%', 'translateX(-50%)', 'rgb(22, 35, 58)',
    'color: rgb(255, 255, 255)', 'padding: 11px 18px', 'border-radius: 8px', 'font-size: 15px',
    'var(--body)', 'z-index: 99', 'max-width: 92vw', 'text-align: center']) {
    assert.ok(el.style.includes(part), part);
  }
  await page.clock.runFor(3700);
  assert.equal(await k.toastText(page), 'второй');
  await page.clock.runFor(200);
  assert.equal(await k.toastText(page), null);
  await page.evaluate(() => toast('<i>x</i>', 1000));
  assert.equal(await page.evaluate(() => document.querySelector('#toast i')), null);
  await page.clock.runFor(1001);
  assert.equal(await k.toastText(page), null);
  await ctx.close();
});

// Anything but a text or a number shows as empty (a value from crafted storage with no
// text form, { toString: null }, used to make it throw and blank the screen).
test('u escapes for markup and attributes and nothing more, and never throws', async () => {
  const { ctx, page } = await k.fresh(browser, '');
  const got = await page.evaluate(() => [u(null), u(undefined), u(0), u(12.5), u(false), u(`a"b'c<&>`),
    u({ toString: null }), u(Object.create(null)), u([1, 2]), u(Symbol('s'))]);
  assert.deepEqual(got, ['', '', '0', '12.5', '', 'a&quot;b\'c&lt;&amp;&gt;', '', '', '', '']);
  await ctx.close();
});

test('hostile texts from the state show as text and run nothing', async () => {
  const evil = '<img src=x onerror=alert(1)>';
  const s = k.paired({ win: 'a', winWhy: '"><img src=y onerror=alert(2)> \'why\'' });
  s.ath[0].name = evil;
  s.ath[0].club = '"Клуб" <b>1</b>';
  for (const a of s.ath) a.catTitle = '"Кат" <script>alert(3)</script>';
  s.cats[0].title = s.ath[0].catTitle;
  s.bout.no = '<u>7</u>';
  let dialogs = 0;
  const ctx = await h.newContext(browser);
  ctx.on('dialog', d => { dialogs++; d.dismiss(); });
  const page = await k.open(ctx, '', s);
  assert.equal(await page.textContent('.pside.a h2'), evil);
  assert.equal(await page.textContent('.pside.a small'), '"Клуб" <b>1</b> · 42 кг');
  assert.equal(await page.textContent('.ophead b'), '"Кат" <script>alert(3)</script>');
  assert.equal(await page.textContent('.ophead span'), 'схватка №<u>7</u>');
  assert.equal(await page.textContent('.winline'),
    'Победа: ' + evil + ' — "><img src=y onerror=alert(2)> \'why\'. Нажмите «Следующая схватка».');
  await page.clock.runFor(500);
  assert.equal(await page.locator('#app img, #app script, #app .desk b b, #app u').count(), 0);
  assert.equal(dialogs, 0);
  await ctx.close();
});

// A side is drawn by its parts (a score writes its counter's text alone: draw.test.js): a
// hold draws the buttons again, a win the whole side; the other side only where it changed.
test('a side draws again only the part an action changed', async () => {
  const { ctx, page } = await k.fresh(browser, '', k.paired({ time: { dur: 120000, left: 120000, run: true, at: k.T0 } }));
  const mark = () => page.evaluate(() => {
    for (const s of ['a', 'b']) {
      const side = document.querySelector('.pside.' + s);
      side.__old = true;
      for (const sel of ['header', '.vals', '.btns']) side.querySelector(sel).__old = true;
    }
  });
  const fresh = () => page.evaluate(() => ['a', 'b'].map(s => {
    const side = document.querySelector('.pside.' + s);
    return [side, ...['header', '.vals', '.btns'].map(sel => side.querySelector(sel))].map(el => (el.__old ? '' : 'new')).join(',');
  }));
  const cases = [
    ['Shido for blue', () => k.sc(page, 'b', 'pen'), [',,,', ',,,']],
    ['a hold for blue', () => k.press(page, 'hold', 'b'), [',,,', ',,,new']],
    ['Ippon for white', () => k.sc(page, 'a', 'ip'), ['new,new,new,new', ',,,new']],
  ];
  for (const [what, act, want] of cases) {
    await mark();
    await act();
    assert.deepEqual(await fresh(), want, what);
  }
  assert.deepEqual(await texts(page, '.pside.a .vals b'), ['1', '0', '0', '0']);
  assert.deepEqual(await texts(page, '.pside.b .vals b'), ['0', '0', '0', '1']);
  await ctx.close();
});
