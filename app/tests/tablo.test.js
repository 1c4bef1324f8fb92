// The audience scoreboard in real Chromium: its markup for the edge cases, a bout
// driven live from a control panel page, the floating buttons, the window opener
// and the sound button.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'tablo');
const { AUDIO_SPY, openStub, show, counts, bout, ath } = require('./spies');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

// The scoreboard as plain data, so each case compares a few fields.
function read(page) {
  return page.evaluate(() => {
    const q = (sel, root) => (root || document).querySelector(sel);
    const all = (sel, root) => [...(root || document).querySelectorAll(sel)];
    const band = s => {
      const e = q('.trow.' + s);
      const tag = q('.leadtag', e);
      return {
        cls: e.className,
        tag: tag ? tag.getAttribute('aria-label') + ':' + all('b', tag).map(b => b.textContent).join('') : null,
        words: all('.who h2 > span', e).map(x => x.textContent),
        nmwin: q('.who h2', e).classList.contains('nmwin'),
        club: q('.who p', e) ? q('.who p', e).textContent : null,
        pts: all('.pts b', e).map(b => b.textContent).join(' '),
        cards: all('.cards i', e).map(i => i.className).join(' '),
      };
    };
    const clock = q('.tfoot .tclock');
    const win = q('.tb > .winb');
    const ost = q('.tfoot .next.hp .ost');
    return {
      body: document.body.className,
      cat: all('.heads .cn i').map(i => i.className + ':' + i.textContent),
      heads: q('.heads').textContent,
      a: band('a'), b: band('b'),
      clock: { cls: clock.className, small: q('small', clock) ? q('small', clock).textContent : null, text: q('output.clk', clock).textContent },
      osbox: q('.tfoot #osbox.osbox').outerHTML,
      win: win ? { cls: win.className, name: q('b', win).textContent, why: q('span', win).textContent } : null,
      hold: ost ? {
        cls: ost.className, label: q('.medtag.hold span', ost).textContent, sec: q('.medtag.hold b', ost).textContent,
        bar: q('.osbar', ost).className, fill: q('.osbar > span', ost).style.width,
        marks: all('.osbar i', ost).map(i => i.style.left),
      } : null,
      flo: all('.tb > .flo button.fsbtn').map(b => b.dataset.act + ':' + b.title + ':' + b.textContent),
    };
  });
}

const SND_HELD = 'snd:Браузер не даёт звук, пока в окне табло не щёлкнули: один щелчок — и сигнал зазвучит:' +
  '🔈 Щёлкните в окне, чтобы включить звук';

async function scoreboard() {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { time: T0 });
  return { ctx, page };
}

test('an empty bout: colour names, bare head row, stopped clock, no tags', async () => {
  const { ctx, page } = await scoreboard();
  const r = await read(page);
  assert.equal(r.body, 'full');
  assert.deepEqual(r.cat, []);
  assert.equal(r.heads, 'IWYShido');
  assert.deepEqual([r.a.words, r.b.words], [['Белый'], ['Синий']]);
  assert.deepEqual([r.a.club, r.b.club, r.a.tag, r.b.tag, r.win, r.hold], [null, null, null, null, null, null]);
  assert.deepEqual([r.a.cls, r.b.cls], ['trow a', 'trow b']);
  assert.equal(r.a.pts, '0 0 0');
  assert.equal(r.clock.cls, 'tclock pause');
  assert.equal(r.clock.text, '2:00');
  assert.equal(r.osbox, '<div class="osbox" id="osbox"></div>');
  // No click in the window yet: the browser holds the audio back, and the button says so.
  assert.deepEqual(r.flo, [SND_HELD, 'full:Во весь экран:⛶']);
  await page.mouse.click(600, 300);
  await page.waitForFunction(() => !document.querySelector('.flo.blk'));
  assert.deepEqual((await read(page)).flo, ['snd:Звук окончания схватки включён:🔊', 'full:Во весь экран:⛶']);
  assert.deepEqual(page.errors, undefined);
  await ctx.close();
});

// The lead once weighed Ippon ×100 + Waza-ari ×10 + Yuko: 10 Yuko stood level with one
// Waza-ari and 11 led over it. Now no number of Yuko outweighs a Waza-ari, as at the bell.
test('the lead counts Ippon over Waza-ari over Yuko and ignores Shido', async () => {
  const { ctx, page } = await scoreboard();
  const cases = [
    [{ yu: 2 }, { yu: 1 }, 'a'],
    [{ yu: 10 }, { wa: 1 }, 'b'],
    [{ yu: 11 }, { wa: 1 }, 'b'],
    [{ wa: 10 }, { ip: 1 }, 'b'],
    [{ wa: 1, pen: 2 }, { wa: 1 }, null],
    [{ ip: 0, wa: 1 }, { yu: 9, pen: 3 }, 'a'],
    [{}, { yu: 1 }, 'b'],
  ];
  for (const [a, b, leader] of cases) {
    await show(page, {}, { sc: { a: counts(a), b: counts(b) } });
    const r = await read(page);
    const msg = JSON.stringify([a, b]);
    assert.equal(r.a.tag, leader === 'a' ? 'Лидирует:ЛИДИРУЕТ' : null, msg);
    assert.equal(r.b.tag, leader === 'b' ? 'Лидирует:ЛИДИРУЕТ' : null, msg);
    assert.equal(r.a.cls, 'trow a' + (leader === 'a' ? ' lead' : ''), msg);
    assert.equal(r.b.cls, 'trow b' + (leader === 'b' ? ' lead' : ''), msg);
    assert.equal(r.win, null);
  }
  await ctx.close();
});

test('a decided bout marks only the winner; names show two words, the banner the whole name', async () => {
  const { ctx, page } = await scoreboard();
  const top = { ath: [ath('a1', 'Иванов Пётр Сергеевич', 'СШ №3'), ath('a2', 'Ли', '')] };
  // blue leads on score but white won
  await show(page, top, { a: 'a1', b: 'a2', win: 'a', winWhy: 'Hansoku-make', sc: { a: counts({}), b: counts({ wa: 1 }) } });
  let r = await read(page);
  assert.equal(r.a.cls, 'trow a won lead');
  assert.equal(r.a.tag, 'Победа:ПОБЕДА');
  assert.equal(r.b.cls, 'trow b');
  assert.equal(r.b.tag, null);
  assert.deepEqual(r.a.words, ['Иванов', 'Пётр']);
  assert.deepEqual(r.b.words, ['Ли']);
  assert.deepEqual([r.a.club, r.b.club], ['СШ №3', null]);
  assert.equal(r.a.nmwin, false);
  assert.deepEqual(r.win, { cls: 'winb a', name: 'Иванов Пётр Сергеевич', why: 'Hansoku-make' });

  // a winner without an athlete gets the name plates; the loser never does
  await show(page, {}, { win: 'b', winWhy: '' });
  r = await read(page);
  assert.deepEqual([r.a.nmwin, r.b.nmwin], [false, true]);
  assert.deepEqual(r.win, { cls: 'winb b', name: 'Синий', why: '' });
  assert.equal(r.b.tag, 'Победа:ПОБЕДА');
  await ctx.close();
});

test('Shido shows as lit yellow slots, then one red card from the third', async () => {
  const { ctx, page } = await scoreboard();
  const cases = [
    [0, 'card-y card-y'], [1, 'card-y on card-y'], [2, 'card-y on card-y on'],
    [3, 'card-r'], [5, 'card-r'], ['2', 'card-y on card-y on'],
  ];
  for (const [pen, cards] of cases) {
    await show(page, {}, { sc: { a: counts({}), b: counts({ pen }) } });
    const r = await read(page);
    assert.equal(r.b.cards, cards, 'pen ' + pen);
    assert.equal(r.a.cards, 'card-y card-y');
  }
  await ctx.close();
});

test('the category title shows sex, hyphen and weight class, never the age group', async () => {
  const { ctx, page } = await scoreboard();
  const cases = [
    ['Юноши 13–14 лет, Ж, св. 63 кг', ['ca:Ж', 'cd:-', 'cw:св. 63 кг']],
    ['до 40 кг, М', ['ca:М', 'cd:-', 'cw:до 40 кг']],
    ['до 40 кг', ['cw:до 40 кг']],
    ['Взрослые,М,  60, 66', ['ca:М', 'cd:-', 'cw:60, 66']],
  ];
  for (const [title, parts] of cases) {
    await show(page, { cats: [{ id: 'c1', title, n: 2 }] }, { cat: 'c1' });
    assert.deepEqual((await read(page)).cat, parts, title);
  }
  // a category that has gone from the list shows nothing
  await show(page, { cats: [{ id: 'c1', title: 'до 40 кг', n: 2 }] }, { cat: 'c9' });
  assert.deepEqual((await read(page)).cat, []);
  await ctx.close();
});

test('the hold tag: side colours, step marks, a bar that stops at the top step', async () => {
  const { ctx, page } = await scoreboard();
  const running = { dur: 120000, left: 90000, run: true, at: T0 };
  await show(page, {}, { hold: 'b', holdFrom: T0 - 5000, time: running });
  let r = await read(page);
  assert.deepEqual(r.hold, {
    cls: 'ost b', label: 'OSAEKOMI', sec: '5', bar: 'osbar b', fill: '25%', marks: ['25%', '50%'],
  });
  // the inline text carries one decimal
  assert.match(await page.evaluate(() => document.querySelector('.osbar').innerHTML), /width:25\.0%.*left:25\.0%.*left:50\.0%/);
  assert.equal(r.clock.cls, 'tclock');

  // held past the top before anyone stopped it: never more than the top
  await show(page, {}, { hold: 'a', holdFrom: T0 - 27000, time: running });
  r = await read(page);
  assert.equal(r.hold.cls, 'ost a');
  assert.equal(r.hold.sec, '20');
  assert.equal(r.hold.fill, '100%');

  // a single active step leaves no marks
  await page.evaluate(() => { S.hs = { sec: [0, 0, 0], off: [true, true, false] }; applyHold(); });
  await show(page, { hs: { sec: [0, 0, 0], off: [true, true, false] } }, { hold: 'a', holdFrom: T0 - 3000, time: running });
  r = await read(page);
  assert.deepEqual(r.hold.marks, []);
  assert.equal(r.hold.fill, '15%');
  await ctx.close();
});

test('the clock: pause class while stopped, Golden Score label and counting up', async () => {
  const { ctx, page } = await scoreboard();
  await show(page, {}, { time: { dur: 120000, left: 65000, run: true, at: T0 } });
  let r = await read(page);
  assert.deepEqual([r.clock.cls, r.clock.small, r.clock.text], ['tclock', null, '1:05']);
  const digits = await page.evaluate(() => document.querySelector('.tclock output').outerHTML);
  assert.equal(digits, '<output class="clk tnum" style="--vsh:0px"><i class="dg">1</i>:<i class="dg">0</i><i class="dg">5</i></output>');

  await show(page, {}, { gs: true, gsInf: true, gsBase: 120000, time: { dur: 0, left: 40000, run: false, at: T0 } });
  r = await read(page);
  assert.deepEqual([r.clock.cls, r.clock.small, r.clock.text], ['tclock gs pause', 'Golden Score', '+0:40']);
  await ctx.close();
});

test('hostile names, clubs, category and reason stay text on the scoreboard', async () => {
  const { ctx, page } = await scoreboard();
  const evil = '<img src=x onerror="window.__pwn=1">';
  await show(page, {
    ath: [ath('a1', evil + ' "Q"', '<b>club</b> & co'), ath('a2', 'Б & <i>', '')],
    cats: [{ id: 'c1', title: 'A, <s>Ж</s>, "до" <u>40</u>', n: 2 }],
  }, { a: 'a1', b: 'a2', cat: 'c1', win: 'a', winWhy: '</span><script>window.__pwn=2</script>' });
  const r = await read(page);
  assert.deepEqual(r.a.words, ['<img', 'src=x']);
  assert.equal(r.a.club, '<b>club</b> & co');
  assert.deepEqual(r.b.words, ['Б', '&']);
  assert.deepEqual(r.cat, ['ca:<s>Ж</s>', 'cd:-', 'cw:"до" <u>40</u>']);
  assert.equal(r.win.name, evil + ' "Q"');
  assert.equal(r.win.why, '</span><script>window.__pwn=2</script>');
  const injected = await page.evaluate(() => document.querySelectorAll('#app img, #app script, #app s, #app u, .who b, .winb i').length);
  assert.equal(injected, 0);
  assert.equal(await page.evaluate(() => window.__pwn), undefined);
  await ctx.close();
});

// ---------- live, beside a control panel ----------

test('a bout driven on the control panel shows live on the scoreboard', async () => {
  const ctx = await h.newContext(browser);
  const seed = h.storedState({
    dur: 120, no: 4, seq: 1,
    ath: [ath('a1', 'Петров Иван Ильич', 'Динамо', 'c1', 'Юноши, М, до 50 кг'), ath('a2', 'Сидоров Олег', 'ЦСКА', 'c1', 'Юноши, М, до 50 кг')],
    cats: [{ id: 'c1', title: 'Юноши, М, до 50 кг', n: 2 }],
    bout: bout({ cat: 'c1', a: 'a1', b: 'a2', no: 4 }),
  });
  const pult = await h.openPage(ctx, '', seed);
  const tablo = await h.openPage(ctx, 'tablo', seed);
  const shows = fn => tablo.waitForFunction(fn, null, { timeout: 5000 });
  const btn = (s, k, d) => pult.click(`.pside.${s} button[data-act="sc"][data-k="${k}"][data-d="${d || 1}"]`);

  let r = await read(tablo);
  assert.deepEqual(r.a.words, ['Петров', 'Иван']);
  assert.deepEqual([r.a.club, r.b.club], ['Динамо', 'ЦСКА']);
  assert.deepEqual(r.cat, ['ca:М', 'cd:-', 'cw:до 50 кг']);

  await pult.click('button.mainbtn');                    // Hajime
  await shows(() => !document.querySelector('.tclock').classList.contains('pause'));
  await btn('a', 'wa');
  await shows(() => document.querySelector('.trow.a .pts').textContent === '010');
  r = await read(tablo);
  assert.equal(r.a.tag, 'Лидирует:ЛИДИРУЕТ');
  await btn('b', 'pen');
  await shows(() => document.querySelector('.trow.b .cards i.on'));

  await pult.click('.pside.b button[data-act="hold"]');  // Osaekomi for blue
  await shows(() => document.querySelector('.medtag.hold'));
  r = await read(tablo);
  assert.equal(r.hold.cls, 'ost b');
  // the scoreboard's own tick moves the hold seconds in place (past 0: on a loaded machine
  // a tick a second late shows 2 first, and a wait for 1 alone then never ended)
  await shows(() => Number(document.querySelector('.medtag.hold b').textContent) >= 1);
  await pult.click('.pside.b button[data-act="hold"]');  // released before any step
  await shows(() => !document.querySelector('.medtag.hold'));

  await pult.click('button.mainbtn');                    // Стоп
  await shows(() => document.querySelector('.tclock').classList.contains('pause'));
  await btn('b', 'ip');
  await shows(() => document.querySelector('.winb'));
  r = await read(tablo);
  assert.deepEqual(r.win, { cls: 'winb b', name: 'Сидоров Олег', why: 'Ippon' });
  assert.equal(r.b.cls, 'trow b won lead');
  assert.equal(r.a.tag, null);
  assert.deepEqual([pult.errors, tablo.errors], [undefined, undefined]);
  await h.screenshot(tablo, 'tablo-live-decided');
  await ctx.close();
});

test('floating buttons show on pointer or key for 3 s, and a redraw hides them', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { time: T0 });
  const flo = () => page.evaluate(() => document.body.classList.contains('flo-on'));
  await page.mouse.move(200, 200);
  assert.equal(await flo(), true);
  await page.clock.runFor(2000);
  await page.mouse.move(250, 220);                       // restarts the 3 s
  await page.clock.runFor(2900);
  assert.equal(await flo(), true);
  await page.clock.runFor(200);
  assert.equal(await flo(), false);

  await page.keyboard.press('KeyA');
  assert.equal(await flo(), true);
  await page.evaluate(() => render());
  assert.equal(await page.evaluate(() => document.body.className), 'full');

  // the control panel has no floating buttons to show
  const pult = await h.openPage(ctx, '');
  await pult.mouse.move(100, 100);
  await pult.mouse.down();
  assert.equal(await pult.evaluate(() => document.body.className), 'veltor');
  await ctx.close();
});

test('"Табло в новом окне" opens the named window sized to the screen', async () => {
  const cases = [
    [1920, 1040, 'width=1920,height=1040'],
    [0, 0, 'width=1280,height=720'],
    [500, 300, 'width=640,height=400'],
    [undefined, 900, 'width=1280,height=900'],
  ];
  for (const [w, hgt, size] of cases) {
    const ctx = await h.newContext(browser);
    const scr = `Object.defineProperty(screen, 'availWidth', { get: () => ${w} });` +
      `Object.defineProperty(screen, 'availHeight', { get: () => ${hgt} });`;
    const page = await h.openPage(ctx, '', { init: openStub('fake') + scr });
    await page.click('button[data-act="openTablo"]');
    const rec = await page.evaluate(() => window.__opened);
    const path = new URL(h.PAGE_URL).pathname;
    assert.deepEqual(rec.map(x => [x.url, x.name, x.features]),
      [[path + '#tablo', 'veltor-tablo-judo', size + ',left=0,top=0,menubar=no,toolbar=no,location=no,status=no']]);
    await ctx.close();
  }
});

// The panel once said "Табло открыто" as soon as the browser gave a window, heard or not;
// now it says so when the scoreboard speaks on the channel, and that it does not otherwise.
test('the panel says the scoreboard is open once it hears it, and that it does not when it hears none', async () => {
  const OPENED = 'Табло открыто. Перетащите окно на телевизор и нажмите ⛶ — во весь экран';
  let ctx = await h.newContext(browser);
  let page = await h.openPage(ctx, '');
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('button[data-act="openTablo"]')]);
  await popup.waitForSelector('main.tb');
  await page.waitForFunction(t => (document.getElementById('toast') || {}).textContent === t, OPENED);
  await ctx.close();

  // A window the browser gives that never speaks (another storage, a dead page).
  ctx = await h.newContext(browser);
  page = await h.openPage(ctx, '', { init: openStub('fake'), time: T0 });
  await page.click('button[data-act="openTablo"]');
  await page.clock.runFor(4900);
  assert.equal(await page.evaluate(() => (document.getElementById('toast') || {}).textContent || null), null);
  await page.clock.runFor(200);
  assert.equal(await page.textContent('#toast'),
    'Окно табло открылось, но не отвечает пульту. Закройте его и нажмите «Табло в новом окне» ещё раз');
  await ctx.close();
});

// A board in another storage (here another browser context: Firefox gives one to each
// spelling of the page's address) hears no panel and says so until one speaks.
test('a scoreboard that hears no panel for 5 s shows the line, and drops it when one speaks', async () => {
  const NO_LINK = 'Нет связи с пультом. Откройте табло кнопкой «Табло в новом окне» на пульте, в том же браузере';
  const line = p => p.evaluate(() => { const el = document.getElementById('nolink'); return el ? el.textContent : null; });
  const apart = await h.newContext(browser);
  const panel = await h.openPage(apart, '');
  const ctx = await h.newContext(browser);
  const board = await h.openPage(ctx, 'tablo', { time: T0 });
  await board.waitForSelector('main.tb');
  await board.clock.runFor(4000);
  assert.equal(await line(board), null, 'not before 5 s');
  // heard for at most one round more
  await board.clock.runFor(2500);
  assert.equal(await line(board), NO_LINK);
  const box = await board.evaluate(() => { const r = document.getElementById('nolink').getBoundingClientRect(); return [r.top, r.width]; });
  assert.deepEqual(box, [112.5, 1280], 'across the board under its head row');
  await h.screenshot(board, 'tablo-nolink');
  await board.clock.runFor(3000);
  assert.equal(await line(board), NO_LINK, 'it lasts');
  // A panel in the board's own storage: heard at its start, the line goes.
  const own = await h.openPage(ctx, '');
  await board.waitForFunction(() => !document.getElementById('nolink'));
  // A panel that stays, heard on every round: no line however long the board runs.
  await board.clock.runFor(20000);
  assert.equal(await line(board), null);
  await own.close();
  await board.clock.runFor(1500 * 5);
  assert.equal(await line(board), NO_LINK, 'the panel closed');
  // The panel's own screen never shows the line.
  assert.equal(await line(panel), null);
  await board.evaluate(() => { location.hash = 'pult'; });
  await board.waitForFunction(() => !document.getElementById('nolink'));
  await Promise.all([ctx.close(), apart.close()]);
});

// The link's own messages as a window posts them ('?': it asks), and whether the board's
// line was ever there, however briefly.
const HELLO_SPY = `(() => {
  const post = BroadcastChannel.prototype.postMessage;
  window.__hellos = [];
  BroadcastChannel.prototype.postMessage = function (m) {
    if (m && typeof m.hello === 'string') window.__hellos.push(m.hello + (m.ask ? '?' : ''));
    return post.call(this, m);
  };
  window.__lineSeen = false;
  new MutationObserver(() => { if (document.getElementById('nolink')) window.__lineSeen = true; })
    .observe(document, { childList: true, subtree: true });
})();`;

// A panel once said it was there every 1.5 s, a wake-up of its own in every window; now only
// a board asks, on its clock's tick, and a panel answers. A board whose timers the browser
// held back (a minute apart, as in a hidden window) asks again before it says it hears none.
test('a panel speaks only at its start and when asked; a held-back board asks before it shows the line', async () => {
  const ctx = await h.newContext(browser);
  const panel = await h.openPage(ctx, '', { time: T0, init: HELLO_SPY });
  await panel.clock.runFor(10000);
  const board = await h.openPage(ctx, 'tablo', { time: T0, init: HELLO_SPY });
  await board.waitForSelector('main.tb');
  await panel.waitForFunction(() => window.__hellos.length >= 2);
  assert.deepEqual(await panel.evaluate(() => window.__hellos), ['pult', 'pult'], 'its start, the answer to the board');
  for (let i = 1; i <= 2; i++) {
    await board.clock.fastForward(60000);
    await panel.waitForFunction(n => window.__hellos.length >= n, 2 + i);
    await board.waitForFunction(() => askFrom === 0);
  }
  assert.deepEqual(await board.evaluate(() => [window.__hellos, window.__lineSeen]), [['tablo?', 'tablo?', 'tablo?'], false]);
  await panel.close();
  await board.clock.runFor(7500);
  assert.equal(await board.evaluate(() => (document.getElementById('nolink') || {}).textContent),
    'Нет связи с пультом. Откройте табло кнопкой «Табло в новом окне» на пульте, в том же браузере');
  await ctx.close();
});

test('a blocked pop-up gives its toast; a real one loads the scoreboard once by name', async () => {
  let ctx = await h.newContext(browser);
  let page = await h.openPage(ctx, '', { init: openStub('null') });
  await page.click('button[data-act="openTablo"]');
  assert.equal(await page.textContent('#toast'), 'Браузер не дал открыть окно табло — разрешите всплывающие окна');
  await ctx.close();

  ctx = await h.newContext(browser);
  page = await h.openPage(ctx, '');
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('button[data-act="openTablo"]')]);
  await popup.waitForSelector('main.tb');
  assert.equal(new URL(popup.url()).hash, '#tablo');
  assert.equal(await popup.evaluate(() => window.name), 'veltor-tablo-judo');
  // pressed again: the same named window, no second one
  await page.click('button[data-act="openTablo"]');
  await page.waitForTimeout(300);
  assert.equal(ctx.pages().length, 2);
  await ctx.close();
});

test('the sound button switches the signal, keeps the choice and plays when switched on', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY });
  const snd = () => page.evaluate(() => {
    const b = document.querySelector('button[data-act="snd"]');
    return [b.textContent, b.title, localStorage.getItem('veltor-snd-judo'), window.__voices().length];
  });
  // The first press in the window lets the audio in (below); the button switches after that.
  await page.mouse.click(600, 300);
  await page.waitForFunction(() => AC.state === 'running');
  await page.click('button[data-act="snd"]');
  assert.deepEqual(await snd(), ['🔇', 'Звук окончания схватки выключен', '0', 0]);
  await page.reload();
  assert.deepEqual(await snd(), ['🔇', 'Звук окончания схватки выключен', '0', 0]);
  await page.click('button[data-act="snd"]');
  const [sym, title, stored, voices] = await snd();
  assert.deepEqual([sym, title, stored], ['🔊', 'Звук окончания схватки включён', '1']);
  assert.equal(voices, 2, 'the default signal has two voices');
  await ctx.close();
});

// The browser keeps a window's audio suspended until its first click; the button once
// said "on" all the same, and the end signal stayed silent.
test('audio held back by the browser: the sound button says so until one click lets it in', async () => {
  const look = page => page.evaluate(() => {
    const b = document.querySelector('button[data-act="snd"]');
    return { cls: b.className, flo: b.parentNode.className, opacity: getComputedStyle(b.parentNode).opacity,
      text: b.textContent, state: AC && AC.state, on: sndOn, stored: localStorage.getItem('veltor-snd-judo') };
  });
  const HELD = { cls: 'fsbtn blk', flo: 'flo blk', opacity: '1', text: '🔈 Щёлкните в окне, чтобы включить звук',
    state: 'suspended', on: true, stored: null };
  const FREE = { cls: 'fsbtn', flo: 'flo', opacity: '0', text: '🔊', state: 'running', on: true, stored: null };
  // The fade runs on the browser's own time, not on the paused clock: a fixed wait of a
  // little more than the fade fell short on a loaded machine (opacity 0.01 for 0).
  const faded = page => page.waitForFunction(() => document.getAnimations().every(a => a.playState !== 'running'));
  // The audio starts in a task of its own, which on a loaded machine (and for a hand that
  // holds the button) comes before the release: the button then kept shrinking under the
  // pointer, the release landed beside it and the press was lost ("plays once", 0 !== 1).
  const held = async page => {
    const box = await page.locator('button[data-act="snd"]').boundingBox();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2);
    await page.mouse.down();
    await page.waitForFunction(() => AC.state === 'running');
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => document.querySelector('[data-act="snd"]').className), 'fsbtn blk', 'kept while pressed');
    await page.mouse.up();
  };
  for (const where of ['on the button', 'on the button, held while the audio starts', 'anywhere in the window']) {
    const onButton = where.startsWith('on the button');
    const ctx = await h.newContext(browser);
    const page = await h.openPage(ctx, 'tablo', { time: T0, init: AUDIO_SPY });
    await page.waitForSelector('.flo');
    await faded(page);
    assert.deepEqual(await look(page), HELD, where + ': shown while the mouse is still');
    if (where === 'on the button') await page.click('button[data-act="snd"]');
    else if (onButton) await held(page);
    else await page.mouse.click(700, 400);
    await page.waitForFunction(() => AC.state === 'running');
    await page.clock.runFor(3100);
    await faded(page);
    // A clicked button keeps the focus, and with it the buttons stay in sight.
    assert.deepEqual(await look(page), Object.assign({}, FREE, onButton ? { opacity: '1' } : {}),
      where + ': the press turned the sound on, not off');
    const plays = (await page.evaluate(() => window.__voices().length)) / 2;
    assert.equal(plays, onButton ? 1 : 0, where + ': a press on the button plays the signal once');
    await ctx.close();
  }
  // With the signal switched off there is nothing to let in.
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { init: "localStorage.setItem('veltor-snd-judo', '0');" });
  await page.waitForSelector('.flo');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('[data-act="snd"]').className, AC]), ['fsbtn', null]);
  await ctx.close();
});

test('a pointer press creates the audio context only while the signal is on', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + "localStorage.setItem('veltor-snd-judo', '0');" });
  await page.mouse.click(300, 300);
  assert.equal(await page.evaluate(() => window.__ctxMade), 0);
  const pult = await h.openPage(ctx, '', { init: AUDIO_SPY + "localStorage.removeItem('veltor-snd-judo');" });
  await pult.mouse.click(5, 890);
  assert.equal(await pult.evaluate(() => [window.__ctxMade, AC instanceof AudioContext].join()), '1,true');
  await pult.mouse.click(5, 890);
  assert.equal(await pult.evaluate(() => window.__ctxMade), 1, 'kept for the life of the page');
  await ctx.close();
});
