// The look of the page in real Chromium: sizes and colours read back from the
// rendered screens (computed styles and boxes), layouts at narrow widths, the
// floating buttons over time, and screenshots of every screen for a human eye.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const rows = require('./rows');
const { test, before, after } = h.together(4, 'look');

const T0 = Date.UTC(2026, 11, 15, 10, 0, 0);
const SHIDO = 'rgb(245, 196, 0)';
const BLUE = 'rgb(15, 63, 191)';
const CAT = 'До 13 лет, М, до 34 кг';

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

function counts(o) {
  return Object.assign({ p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 }, o);
}
function athlete(id, name, club, kg, sex, cat, title) {
  return { id, name, year: 2014, kg, sex: sex || 'М', club, cat: cat || 'u13-М-34', catTitle: title || CAT, sort: kg };
}
const ATH = [athlete('a1', 'Иванов Иван', 'Самбо-70', 32), athlete('a2', 'Петров Пётр', 'Динамо', 34)];

// A stored state with a pair on the mat; `b` overrides bout fields, `top` top-level ones.
function state(b, top) {
  const bout = Object.assign({
    cat: 'u13-М-34', a: 'a1', b: 'a2', sc: { a: counts(), b: counts() }, hold: null, holdFrom: 0,
    gs: false, gsInf: false, gsBase: 0, time: { dur: 120000, left: 120000, run: false, at: T0 },
    win: null, winWhy: '', note: '', log: [], undo: [], no: 3,
  }, b);
  return Object.assign({ dur: 120, ath: ATH, cats: [{ id: 'u13-М-34', title: CAT, n: 2 }], bout, no: 3, seq: 5 }, top);
}
const running = left => ({ dur: 120000, left, run: true, at: T0 });
const MID = { sc: { a: counts({ wa: 1, pen: 1 }), b: counts({ yu: 1, pen: 2 }) }, time: running(75000) };
const DECIDED = { sc: { a: counts({ ip: 1 }), b: counts({ yu: 1 }) }, win: 'a', winWhy: 'Ippon', time: { dur: 120000, left: 40000, run: false, at: T0 } };

// A window of w×hh on `st` (none when null): one a finished test gave back, emptied, or a
// new one; give() returns it.
const kept = rows.windows(() => browser, T0);
const open = (hash, st, w, hh) => kept(hash, st || undefined, { width: w, height: hh });

function near(actual, expected, what) {
  assert.ok(Math.abs(actual - expected) < 0.5, what + ': ' + actual + ' px, expected ' + expected);
}

const box = (page, sel) => page.$eval(sel, e => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height, r: r.right, b: r.bottom }; });
const css = (page, sel, prop) => page.$eval(sel, (e, p) => getComputedStyle(e)[p], prop);

test('scoreboard lettering follows the window: height bound on a television, width bound upright', async () => {
  const cases = [
    { w: 1920, h: 1080, digits: 172.8, clock: 226.8, names: 113.4, footer: 248.4 },
    { w: 1080, h: 1920, digits: 97.2, clock: 140.4, names: 82.08, footer: 441.6 },
  ];
  for (const c of cases) {
    const { ctx, page, give } = await open('tablo', state(MID), c.w, c.h);
    const m = await page.evaluate(() => {
      const fs = sel => parseFloat(getComputedStyle(document.querySelector(sel)).fontSize);
      return {
        digits: fs('.trow.a .pts b'), clock: fs('.tclock .clk'), names: fs('.trow.b .who h2'),
        footer: document.querySelector('.tfoot').getBoundingClientRect().height,
        bands: [...document.querySelectorAll('.trow')].map(e => e.getBoundingClientRect().height),
      };
    });
    const at = c.w + '×' + c.h + ' ';
    near(m.digits, c.digits, at + 'score digits');
    near(m.clock, c.clock, at + 'clock');
    near(m.names, c.names, at + 'names');
    near(m.footer, c.footer, at + 'footer height');
    near(m.bands[0], m.bands[1], at + 'the two bands share the rest equally');
    near(m.bands[0], (c.h * (1 - 0.125 - 0.23)) / 2, at + 'band height');
    await give();
  }
});

test('upright screen: the category fits, the hold tag and the Golden Score label keep clear of the clock', async () => {
  const { ctx, page, give } = await open('tablo', state(Object.assign({}, MID, { gs: true, hold: 'a', holdFrom: T0 - 12000 })), 1080, 1920);
  assert.ok(await page.$eval('.heads .cn', e => e.scrollWidth <= e.clientWidth), 'category not cut');
  const tag = await box(page, '.medtag.hold');
  const label = await box(page, '.tclock.gs small');
  const clk = await box(page, '.tclock .clk');
  const word = await box(page, '.medtag.hold > span');
  assert.ok(word.x >= tag.x && word.r <= tag.r, 'the OSAEKOMI label fits its tag');
  assert.ok(tag.r < label.x && label.r < clk.x, 'tag, label and clock side by side: ' + [tag.r, label.x, label.r, clk.x].join(' '));
  await give();
});

test('clock digits sit in equal 1ch cells, so the clock does not jitter', async () => {
  const { ctx, page, give } = await open('tablo', state({ time: running(75000) }), 1920, 1080);
  const m = await page.$eval('.tclock .clk', clk => {
    const probe = document.createElement('i');
    probe.style.cssText = 'display:inline-block;width:1ch';
    clk.appendChild(probe);
    const ch = probe.getBoundingClientRect().width;
    probe.remove();
    return {
      ch, text: clk.textContent,
      cells: [...clk.querySelectorAll('.dg')].map(d => ({ w: d.getBoundingClientRect().width, disp: getComputedStyle(d).display, style: getComputedStyle(d).fontStyle })),
    };
  });
  assert.equal(m.text, '1:15');
  assert.equal(m.cells.length, 3);
  for (const c of m.cells) {
    near(c.w, m.ch, 'digit cell');
    assert.equal(c.disp, 'inline-block');
    assert.equal(c.style, 'normal');
  }
  await give();
});

test('a decided bout: the banner covers the footer and the hold tag, the winner band is framed', async () => {
  const { ctx, page, give } = await open('tablo', state(Object.assign({}, DECIDED, { hold: 'b', holdFrom: T0 - 7000 })), 1920, 1080);
  const banner = await box(page, '.winb');
  const foot = await box(page, '.tfoot');
  assert.ok(banner.y <= foot.y - 21 && banner.b >= 1080 && banner.x <= 0 && banner.r >= 1920, 'banner over the whole footer and 2vh of the blue band');
  near(banner.h, 270, 'banner height 25vh');
  const hidden = await page.evaluate(() => ['.tclock .clk', '.medtag.hold'].map(sel => {
    const r = document.querySelector(sel).getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !!top.closest('.winb');
  }));
  assert.deepEqual(hidden, [true, true], 'clock and hold tag lie under the banner');
  assert.equal(await css(page, '.winb', 'backgroundColor'), SHIDO);
  const frame = await css(page, '.trow.a.won', 'boxShadow');
  assert.match(frame, /rgb\(245, 196, 0\) 0px 0px 0px 10\.8px inset/);
  assert.equal(await css(page, '.trow.b', 'boxShadow'), 'none');
  await h.screenshot(page, 'tablo-decided');
  await give();
});

test('Golden Score label stands left of the clock; the clock keeps its place and size', async () => {
  const clockOf = async gs => {
    const { ctx, page, give } = await open('tablo', state({ gs, time: running(40000) }), 1920, 1080);
    const clk = await box(page, '.tclock .clk');
    const size = await css(page, '.tclock .clk', 'fontSize');
    const label = gs ? await box(page, '.tclock.gs small') : null;
    const look = gs ? await page.$eval('.tclock.gs small', e => { const s = getComputedStyle(e); return [s.color, s.whiteSpace, s.fontSize].join(' '); }) : null;
    if (gs) await h.screenshot(page, 'tablo-golden-score');
    await give();
    return { clk, size, label, look };
  };
  const before = await clockOf(false);
  const during = await clockOf(true);
  assert.deepEqual(during.clk, before.clk, 'clock box unchanged');
  assert.equal(during.size, before.size);
  const gap = during.clk.x - during.label.r;
  assert.ok(gap > 20 && gap < 40, 'label ends 1.4vw left of the clock box text, gap ' + gap);
  const clockBox = await (async () => during.clk)();
  near(during.label.y + during.label.h / 2, clockBox.y + clockBox.h / 2, 'label centred on the clock');
  assert.equal(during.look, SHIDO + ' nowrap 49.68px');
});

test('hold tags: blue ring, label and fill; white black-white-black rings and outlined letters', async () => {
  const read = page => page.evaluate(() => {
    const s = sel => getComputedStyle(document.querySelector(sel));
    return {
      ring: s('.ost .medtag.hold').boxShadow,
      label: s('.ost .medtag.hold > span').color,
      outline: s('.ost .medtag.hold > span').textShadow,
      fill: s('.ost .osbar > span').backgroundColor,
      fillRing: s('.ost .osbar > span').boxShadow,
    };
  });
  let { ctx, page, give } = await open('tablo', state(Object.assign({}, MID, { hold: 'b', holdFrom: T0 - 7000 })), 1920, 1080);
  const blue = await read(page);
  assert.equal(blue.ring, BLUE + ' 0px 0px 0px 9.72px inset');
  assert.equal(blue.label, BLUE);
  assert.equal(blue.fill, BLUE);
  assert.equal(blue.outline, 'none');
  await h.screenshot(page, 'tablo-hold-blue');
  await give();

  ({ ctx, page, give } = await open('tablo', state(Object.assign({}, MID, { hold: 'a', holdFrom: T0 - 12000 })), 1920, 1080));
  const white = await read(page);
  assert.equal(white.ring, 'rgb(0, 0, 0) 0px 0px 0px 2.16px inset, rgb(255, 255, 255) 0px 0px 0px 11.34px inset, rgb(0, 0, 0) 0px 0px 0px 13.5px inset');
  assert.equal(white.label, 'rgb(255, 255, 255)');
  const shadows = white.outline.split(/,(?![^(]*\))/);
  assert.equal(shadows.length, 8, white.outline);
  assert.ok(shadows.every(x => x.includes('rgb(0, 0, 0)')));
  assert.equal(white.fill, 'rgb(255, 255, 255)');
  assert.equal(white.fillRing, 'rgb(0, 0, 0) 0px 0px 0px 1.944px inset');
  await h.screenshot(page, 'tablo-mid-bout');
  // The white look belongs to judo: without the root attribute the plain tag remains.
  await page.evaluate(() => document.documentElement.removeAttribute('data-sport'));
  assert.notEqual((await read(page)).label, 'rgb(255, 255, 255)');
  await give();
});

test('narrow windows rearrange scoreboard and panel', async () => {
  // 700 px: clock at the left end of the footer, hold tag at the right end.
  let { ctx, page, give } = await open('tablo', state(Object.assign({}, MID, { hold: 'b', holdFrom: T0 - 7000 })), 700, 450);
  const clk = await box(page, '.tclock .clk');
  const tag = await box(page, '.medtag.hold');
  assert.ok(clk.r < tag.x, 'clock left of the hold tag');
  assert.ok(clk.x < 70 && tag.r > 630, 'spread to both ends: ' + clk.x + ' / ' + tag.r);
  near(parseFloat(await css(page, '.tclock .clk', 'fontSize')), 63, 'clock min(14vh, 16vw)');
  assert.ok(tag.b <= 450 && tag.y >= 450 - 0.23 * 450 - 0.5, 'hold tag inside the footer');
  await give();

  // 900 px: the pair card above the desk, side blocks still side by side.
  ({ ctx, page, give } = await open('', state({}), 900, 900));
  const pick = await box(page, '.pickcard');
  const desk = await box(page, '.desk');
  assert.ok(pick.b <= desk.y, 'pair card above the desk');
  near(pick.w, desk.w, 'one column');
  let a = await box(page, '.pside.a'), b = await box(page, '.pside.b');
  near(a.y, b.y, 'side blocks side by side');
  near(b.x - a.r, 6, 'gap between side blocks');
  assert.equal(await css(page, '.clockrow .clk', 'fontSize'), '54px');
  await give();

  // 500 px: side blocks one under the other.
  ({ ctx, page, give } = await open('', state({}), 500, 900));
  a = await box(page, '.pside.a'); b = await box(page, '.pside.b');
  assert.ok(a.b <= b.y, 'white block above the blue one');
  near(a.x, b.x, 'same left edge');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'nothing widens the page');
  await give();
});

test('long texts: name and club too long even at the floor cut with an ellipsis, a long category cut at the right without one', async () => {
  const long = 'Константинопольский-Преображенский Александр';
  const club = 'Спортивная школа олимпийского резерва имени братьев Знаменских при Московском городском физкультурно-спортивном объединении';
  const title = 'До 18 лет, Ж, св. 70 кг весовая категория открытого первенства области';
  const st = state({}, {
    ath: [athlete('a1', long, club, 80, 'Ж', 'x', title), ATH[1]],
    cats: [{ id: 'x', title, n: 1 }],
  });
  st.bout.cat = 'x';
  const cut = (page, sel) => page.$eval(sel, e => {
    const s = getComputedStyle(e);
    return { over: e.scrollWidth > e.clientWidth, ov: s.textOverflow, ws: s.whiteSpace, h: e.getBoundingClientRect().height };
  });
  let { ctx, page, give } = await open('tablo', st, 1920, 1080);
  for (const sel of ['.trow.a .who h2 > span', '.trow.a .who p']) {
    const c = await cut(page, sel);
    assert.deepEqual([c.over, c.ov, c.ws], [true, 'ellipsis', 'nowrap'], sel);
  }
  const cat = await cut(page, '.heads .cn');
  assert.deepEqual([cat.over, cat.ov], [true, 'clip']);
  // Safe centring: the overflowing category starts at its own left edge.
  const cn = await box(page, '.heads .cn');
  const first = await box(page, '.heads .cn > i:first-child');
  near(first.x, cn.x, 'category starts at the left');
  await give();

  ({ ctx, page, give } = await open('', st, 1280, 1000));
  const c = await cut(page, '.pside.a header small');
  assert.deepEqual([c.over, c.ov, c.ws], [true, 'ellipsis', 'nowrap'], 'club line');
  // The panel's name takes a second line before it is cut (once cut on its one line).
  const lines = () => page.$eval('.pside.a header h2', e => {
    const lh = parseFloat(getComputedStyle(e).lineHeight);
    return { lines: Math.round(e.clientHeight / lh), hidden: e.scrollHeight - e.clientHeight > lh / 2, clamp: getComputedStyle(e).webkitLineClamp };
  });
  assert.deepEqual(await lines(), { lines: 2, hidden: false, clamp: '2' });
  await page.evaluate(n => { S.ath[0].name = n + ' ' + n; render(); }, long);
  assert.deepEqual(await lines(), { lines: 2, hidden: true, clamp: '2' }, 'past two lines: cut');
  await give();
});

test('the lead tag does not move the name: every band has the same left padding', async () => {
  for (const [w, hh] of [[1920, 1080], [700, 450], [360, 640]]) {
    const { ctx, page, give } = await open('tablo', state(MID), w, hh);
    assert.ok(await page.$('.trow.a .leadtag') && !(await page.$('.trow.b .leadtag')), 'white leads');
    const na = await box(page, '.trow.a .who h2 > span');
    const nb = await box(page, '.trow.b .who h2 > span');
    const tag = await box(page, '.trow.a .leadtag');
    near(na.x, nb.x, w + ' px: names aligned');
    assert.ok(tag.r <= na.x, w + ' px: the name clears the tag (' + tag.r + ' ≤ ' + na.x + ')');
    near(tag.w, Math.max(0.034 * w, 24), w + ' px: tag width');
    await give();
  }
});

test('floating buttons and cursor: hidden while the mouse is still, shown for 3 s after a move', async () => {
  const look = page => page.evaluate(() => ({
    on: document.body.classList.contains('flo-on'),
    opacity: getComputedStyle(document.querySelector('.flo')).opacity,
    cursor: getComputedStyle(document.querySelector('.trow.a')).cursor,
    fade: getComputedStyle(document.querySelector('.flo')).transitionDuration,
  }));
  const settle = page => page.waitForTimeout(400); // the fade runs on the compositor's clock
  const { ctx, page, give } = await open('tablo', state(MID), 1280, 720);
  // Until a first click the browser holds the audio back and the sound button stays in sight.
  await page.mouse.click(600, 300);
  await page.waitForFunction(() => !document.querySelector('.flo.blk'));
  await page.clock.runFor(3100);
  await settle(page);
  assert.deepEqual(await look(page), { on: false, opacity: '0', cursor: 'none', fade: '0.25s' });

  await page.mouse.move(600, 300);
  await settle(page);
  assert.deepEqual(await look(page), { on: true, opacity: '1', cursor: 'auto', fade: '0.25s' });
  await h.screenshot(page, 'tablo-buttons-shown');
  await page.clock.runFor(2900);
  await settle(page);
  assert.equal((await look(page)).opacity, '1', 'still shown before 3 s');
  await page.clock.runFor(200);
  await settle(page);
  assert.deepEqual(await look(page), { on: false, opacity: '0', cursor: 'none', fade: '0.25s' });

  // Pointing at the invisible buttons shows them, also once the timer has run out.
  const btn = await box(page, '.flo .fsbtn');
  await page.mouse.move(btn.x + btn.w / 2, btn.y + btn.h / 2);
  await page.clock.runFor(3100);
  await settle(page);
  const over = await look(page);
  assert.deepEqual([over.on, over.opacity], [false, '1']);
  await give();
});

test('reduced motion: the buttons appear at once, no transition', async () => {
  const { ctx, page, give } = await open('tablo', state(MID), 1280, 720);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await css(page, '.flo', 'transitionDuration'), '0s');
  await page.mouse.move(500, 300);
  // read in the same task as the move's effect: no fade means full opacity at once
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.flo')).opacity), '1');
  await give();
});

test('operator screens: panel fresh, mid-bout and decided; settings with a list; the printed note', async () => {
  // Fresh: nothing stored, one column, the page ground.
  let { ctx, page, give } = await open('', null, 1280, 900);
  assert.equal(await css(page, 'body', 'backgroundColor'), 'rgb(230, 235, 240)');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'light');
  near((await box(page, '.desk')).w, 1280 - 24, 'one column over the whole frame');
  await h.screenshot(page, 'pult-fresh');
  await give();

  // Mid-bout: running Osaekomi button, Shido numbers dark gold on white and yellow on blue,
  // and a crowded note whose marks need more than four rows.
  const crowd = [0, 1, 2, 3, 4].map(i => ({ e: 'score', side: 'a', kind: 'yu', at: 30000 + i * 1000 }));
  ({ ctx, page, give } = await open('', state(Object.assign({}, MID, { hold: 'b', holdFrom: T0 - 7000, log: [{ e: 'hajime', at: 0 }].concat(crowd, [
    { e: 'score', side: 'b', kind: 'pen', n: 1, at: 20000 }, { e: 'score', side: 'b', kind: 'hold', p: 'yu', at: 40000 }]) })), 1280, 1300));
  assert.equal(await css(page, '.pside.b .os.on', 'backgroundColor'), 'rgb(243, 180, 180)');
  // a dark gold: the lighter #c79c00 was 2.6:1 on white
  assert.equal(await css(page, '.pside.a .v.shido b', 'color'), 'rgb(138, 106, 0)');
  assert.equal(await css(page, '.pside.b .v.shido b', 'color'), SHIDO);
  const rows = await page.$$eval('tr.a .hod .tm', ms => ms.map(m => m.className.split(' ')[1] + '@' + m.offsetTop));
  assert.deepEqual(rows, ['r0@3', 'r1@35', 'r2@67', 'r3@99', 'r4@131']);
  near((await box(page, 'tr.a .hod .tl')).h, 170, 'five rows of marks');
  const hod = await box(page, 'tr.a td.hod');
  const tbl = await box(page, '.tbl.secn');
  near(hod.w, Math.max(420, tbl.w * 0.6), 'course column');
  await h.screenshot(page, 'pult-mid-bout');
  await give();

  // Decided: yellow ring on the winner's block and the yellow win line.
  ({ ctx, page, give } = await open('', state(DECIDED), 1280, 1100));
  assert.equal(await css(page, '.pside.a.won', 'boxShadow'), SHIDO + ' 0px 0px 0px 4px inset');
  assert.equal(await css(page, '.winline', 'backgroundColor'), SHIDO);
  await h.screenshot(page, 'pult-decided');
  // The printed sheet, as the print button writes it, on an A4 landscape width.
  const doc = await page.evaluate(() => notePrintHtml());
  const sheet = await ctx.newPage();
  await sheet.setViewportSize({ width: 1123, height: 794 });
  await sheet.setContent(doc);
  assert.equal(await sheet.$$eval('table.secn tbody tr', r => r.length), 2);
  assert.ok(await sheet.evaluate(() => document.documentElement.scrollWidth <= innerWidth), 'sheet fits the page width');
  await h.screenshot(sheet, 'note-print');
  await give();

  // Settings with a loaded list: men's and women's pills, full-width table.
  const women = 'До 18 лет, Ж, до 70 кг';
  ({ ctx, page, give } = await open('nastroyki', state({}, {
    ath: ATH.concat([athlete('a3', 'Петрова Анна', 'Юность', 68, 'Ж', 'u18-Ж-70', women)]),
    cats: [{ id: 'u13-М-34', title: CAT, n: 2 }, { id: 'u18-Ж-70', title: women, n: 1 }],
  }), 1280, 1600));
  const pills = await page.$$eval('.mcard .mpill', ps => ps.map(p => p.className + ' ' + getComputedStyle(p).backgroundColor));
  assert.deepEqual(pills.sort(), ['mpill f rgb(255, 219, 233)', 'mpill m rgb(214, 233, 255)']);
  const table = await box(page, '.mtbl');
  const card = await page.$eval('.mtbl', t => t.closest('.mcard').clientWidth - 28);
  near(table.w, card, 'table over the card width');
  // The rows are laid out one by one; their columns still line up under the heads.
  const cols = await page.$$eval('.mtbl tr', trs => trs.map(tr => [...tr.cells].map(c => Math.round(c.getBoundingClientRect().left))));
  for (const row of cols.slice(1)) assert.deepEqual(row, cols[0]);
  assert.equal(cols[0].length, 7);
  await h.screenshot(page, 'settings-list');
  await give();
});

test('tie line: the "Продолжить" button text stays readable on its white button', async () => {
  const { ctx, page, give } = await open('', state({ a: null, b: null, time: { dur: 120000, left: 0, run: false, at: T0 } }), 1280, 900);
  const c = await page.$eval('.winline .btn', e => ({ fg: getComputedStyle(e).color, bg: getComputedStyle(e).backgroundColor }));
  assert.notEqual(c.fg, c.bg);
  assert.equal(c.fg, 'rgb(22, 35, 58)');
  await give();
});

// Every reason text a decision can carry.
const REASONS = ['Ippon', 'Waza-ari', 'Yuko', 'Waza-ari awasete ippon', 'Hansoku-make (3 shido)', 'Waza-ari — Golden Score',
  'Yuko — Golden Score', 'Shido — Golden Score', 'Ippon — победа', 'Hansoku-make', 'Решение судей'];
const SIZES = [[1920, 1080], [1280, 720], [800, 600], [1080, 1920]];
const FLOOR = 0.6;

// Each fitted text, the category last: its size against the size the styles give it
// (--fit and --k read as 1), and whether it is still cut.
const fitted = page => page.evaluate(() => {
  const read = (e, host, prop, box) => {
    const now = parseFloat(getComputedStyle(e).fontSize);
    const keep = host.style.cssText;
    host.style.setProperty(prop, '1');
    const given = parseFloat(getComputedStyle(e).fontSize);
    host.style.cssText = keep;
    return { text: e.textContent, k: now / given, cut: box.scrollWidth > box.clientWidth, ov: getComputedStyle(box).textOverflow };
  };
  const texts = [...document.querySelectorAll('.trow .who h2 > span, .trow .who p, .winb b, .winb span')].map(e => read(e, e, '--fit', e));
  const cw = document.querySelector('.heads .cn .cw');
  return cw ? texts.concat(read(cw, cw.closest('.heads'), '--k', cw.parentNode)) : texts;
});

test('scoreboard: long names, clubs and every reason fit their boxes, smaller down to the floor', async () => {
  const st = state({}, { ath: [
    athlete('a1', 'Константинопольский Александр', 'Спортивная школа олимпийского резерва имени братьев Знаменских', 32),
    athlete('a2', 'Ахмедов-Задунайский Рустам', 'СДЮСШОР «Динамо» — Санкт-Петербург, отделение дзюдо № 2', 34)] });
  for (const [w, hh] of SIZES) {
    const at = w + '×' + hh + ': ';
    const { ctx, page, give } = await open('tablo', st, w, hh);
    await page.evaluate(() => document.fonts.ready);
    let m = await fitted(page);
    assert.deepEqual(m.map(x => x.text).slice(0, 6), ['Константинопольский', 'Александр', 'Спортивная школа олимпийского резерва имени братьев Знаменских',
      'Ахмедов-Задунайский', 'Рустам', 'СДЮСШОР «Динамо» — Санкт-Петербург, отделение дзюдо № 2']);
    // Cut only at the floor, with an ellipsis (the longer club on the small windows);
    // the two long names fit everywhere.
    for (const x of m) {
      assert.ok(x.k > FLOOR - 0.005 && x.k <= 1, at + x.text + ': ' + x.k);
      if (x.cut) assert.ok(x.k < FLOOR + 0.005 && x.ov === 'ellipsis', at + x.text + ' is cut at ' + x.k.toFixed(3));
    }
    m.forEach((x, i) => { if (x.cut) assert.equal(i, 2, at + x.text + ' is cut'); });
    // The words of one name share one size; the long surnames were made smaller.
    near(m[0].k * 100, m[1].k * 100, at + 'white name words');
    near(m[3].k * 100, m[4].k * 100, at + 'blue name words');
    assert.ok(m[0].k < 0.99 && m[3].k < 0.99, at + 'surnames smaller: ' + m[0].k + ', ' + m[3].k);
    if (w === 1920) await h.screenshot(page, 'tablo-long-names');
    for (const why of REASONS) {
      await page.evaluate(r => { S.bout.win = 'b'; S.bout.winWhy = r; render(); }, why);
      m = await fitted(page);
      const [name, reason] = m.filter(x => x.ov === 'ellipsis').slice(-2);
      assert.deepEqual([name.text, reason.text], ['Ахмедов-Задунайский Рустам', why]);
      assert.ok(!reason.cut && reason.k === 1, at + 'reason "' + why + '" cut or smaller: ' + reason.k);
      assert.ok(!name.cut, at + 'banner name cut beside "' + why + '" at ' + name.k.toFixed(3));
      assert.ok(name.k > FLOOR - 0.005, at + 'banner name below the floor: ' + name.k);
    }
    if (w === 1920 || w === 800) await h.screenshot(page, 'tablo-banner-' + w);
    await give();
  }
});

test('scoreboard: past the floor a name is cut with an ellipsis; a resized window fits again', async () => {
  const long = 'Константинопольский-Преображенский Александр';
  const st = state({ win: 'a', winWhy: 'Waza-ari awasete ippon' }, { ath: [athlete('a1', long, 'Самбо-70', 32), ATH[1]] });
  const { ctx, page, give } = await open('tablo', st, 1280, 720);
  await page.evaluate(() => document.fonts.ready);
  let m = await fitted(page);
  assert.equal(m[0].text, 'Константинопольский-Преображенский');
  near(m[0].k * 100, FLOOR * 100, 'surname at the floor');
  assert.deepEqual([m[0].cut, m[0].ov], [true, 'ellipsis']);
  near(m[1].k * 100, FLOOR * 100, 'the first name at the same size');
  // The banner's name, once cut here at the floor, now takes a second line first.
  const banner = m.find(x => x.text === long);
  assert.equal(banner.cut, false);
  assert.ok(await page.$eval('.winb b', e => e.classList.contains('two') && !lineOver(e)), 'on two lines');
  const reason = m.find(x => x.text === 'Waza-ari awasete ippon');
  assert.ok(!reason.cut && reason.k === 1, 'the reason keeps its size');
  // A short name at the given size: nothing to fit.
  assert.equal(m.find(x => x.text === 'Петров').k, 1);

  // The same bout on a wider window: the fit is worked out again for the new boxes.
  // (the fit's own resize listener came first, so it has run when this one runs)
  const resized = page.evaluate(() => new Promise(r => addEventListener('resize', r, { once: true })));
  await page.setViewportSize({ width: 1920, height: 720 });
  await resized;
  m = await fitted(page);
  assert.ok(m[0].k > FLOOR + 0.05 && !m[0].cut, 'fits the wider window at ' + m[0].k);
  await give();
});

test('a laptop (1366×650): the bout needs no scrolling; the time-out message covers none of the buttons it names', async () => {
  const boxesOf = (page, sel) => page.$$eval(sel, els => els.map(e => {
    const r = e.getBoundingClientRect();
    return { t: e.textContent.trim(), x: r.left, y: r.top, r: r.right, b: r.bottom };
  }));
  // The clock, the main button, both sides' buttons, the tie or win line and the foot row.
  const DESK = '.clockrow .clk, .clockrow button, .mainbtn, .pside button, .winline, .winline button, .foot button';
  const inView = async (page, what, n) => {
    const all = await boxesOf(page, DESK);
    assert.equal(all.length, n, what + ': elements');
    const out = all.filter(b => b.x < 0 || b.y < 0 || b.r > 1366 || b.b > 650);
    assert.deepEqual(out, [], what + ': outside the window');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), what + ': no sideways scrolling');
  };
  const clear = async (page, names) => {
    const t = await box(page, '#toast');
    for (const b of (await boxesOf(page, '.desk button')).filter(b => names.includes(b.t))) {
      assert.ok(t.r <= b.x || t.x >= b.r || t.b <= b.y || t.y >= b.b, 'the message covers "' + b.t + '"');
    }
    return names.length;
  };
  const long = { ath: [athlete('a1', 'Константинопольский Александр', 'Самбо-70', 32), athlete('a2', 'Ахмедов-Задунайский Рустам', 'Динамо', 34)] };
  // 4 correction buttons, the clock and the button it stands in, main button, 2 × 11 side
  // buttons, 4 foot buttons
  const BASE = 6 + 1 + 22 + 4;

  let { ctx, page, give } = await open('', state(Object.assign({}, MID, { hold: 'b', holdFrom: T0 - 7000 }), long), 1366, 650);
  await inView(page, 'mid-bout', BASE);
  await h.screenshot(page, 'pult-laptop-mid-bout');
  await give();

  // Level at the end of time: the tie line with "Продолжить".
  ({ ctx, page, give } = await open('', state({ time: running(2000) }, long), 1366, 650));
  await page.clock.runFor(2500);
  assert.match(await page.textContent('#toast'), /^Время вышло, счёт равный/);
  await inView(page, 'tie line', BASE + 2);
  assert.equal(await clear(page, ['Продолжить', 'Завершить вручную', '+1', '+10']), 4);
  await h.screenshot(page, 'pult-laptop-tie');
  await give();

  // Decided at the end of time: the win line asks for "Следующая схватка".
  ({ ctx, page, give } = await open('', state({ sc: { a: counts({ wa: 1 }), b: counts() }, time: running(2000) }, long), 1366, 650));
  await page.clock.runFor(2500);
  assert.match(await page.textContent('#toast'), /^Время вышло\. Победа: Константинопольский/);
  await inView(page, 'win line', BASE + 1);
  await clear(page, ['Следующая схватка']);
  await h.screenshot(page, 'pult-laptop-decided');
  await give();
});

test('the page is one file under its size bound, draws in its own fonts and asks the network for nothing', async () => {
  // Raised from 190362 as the day's features came in: the protocol's mats, the queue, the
  // wake lock, the far-side board, the youth rules, the durable copy; from 230000 for the
  // action table's bout flags and the one dispatcher, the pair card's own category and the
  // pair kept for its row; and from 232000 for the judges' dialog and the clock's field, the
  // protocol's numbered sheets, the high-contrast rules, names, landmarks and live regions.
  // The shipped page: the test build carries its hook besides.
  assert.ok(require('fs').statSync(h.SHIPPED_FILE).size < 245000, 'page size ' + require('fs').statSync(h.SHIPPED_FILE).size);
  const asked = [];
  for (const [hash, st] of [['', state(DECIDED)], ['tablo', state(MID)], ['nastroyki', state({})]]) {
    const { ctx, page, give } = await open(hash, st, 1366, 768);
    ctx.on('request', r => { if (!r.url().startsWith('file:')) asked.push(r.url()); });
    await page.reload();
    // A face loads once a letter of its range is drawn; these load the rest.
    await page.evaluate(() => Promise.all(['16px "Golos Text"', '600 16px Oswald'].map(f => document.fonts.load(f, 'Ая Az'))));
    const faces = await page.evaluate(() => [...document.fonts].map(f => f.family + ' ' + f.weight + ' ' + f.status));
    assert.deepEqual(faces.sort(), ['Golos Text 400 900 loaded', 'Golos Text 400 900 loaded', 'Oswald 400 700 loaded', 'Oswald 400 700 loaded'], hash);
    if (hash === '') {
      // The printed note as the print button writes it: the same faces from the page's own rules.
      const sheet = await ctx.newPage();
      sheet.on('request', r => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) asked.push(r.url()); });
      await sheet.setContent(await page.evaluate(() => notePrintHtml()));
      await sheet.evaluate(() => document.fonts.ready);
      assert.equal(await sheet.evaluate(() => [...document.fonts].filter(f => f.status === 'loaded' && f.family === 'Golos Text').length), 2);
      assert.match(await sheet.$eval('body', e => getComputedStyle(e).fontFamily), /^"Golos Text"/);
    }
    // Only the embedded Oswald gives this width (Liberation Sans Narrow 1075 px, the default face 1349 px).
    const w = await page.evaluate(() => {
      const c = document.createElement('canvas').getContext('2d');
      c.font = '600 100px Oswald';
      return c.measureText('АХМЕДОВ-ЗАДУНАЙСКИЙ').width;
    });
    near(w, 1058, hash + ' Oswald width');
    await give();
  }
  assert.deepEqual(asked, []);
});

// A score draws its band again: the same name and club take the sizes of their last fit
// instead of being measured again (a forced layout of the whole board); new lettering, or
// the same on a resized window, is measured and fitted anew.
// Faces of the font rules load only once a layout asks for them: the first frame was laid
// out in the fallback fonts and again a moment later. Nothing is laid out before the first draw.
test('a cold start lays out its first frame in the page\'s own faces, and the print sheet keeps the rules', async () => {
  for (const hash of ['', 'tablo']) {
    const ctx = await h.newContext(browser, { viewport: { width: 1366, height: 768 } });
    const seed = h.storedState(state(MID)).init;
    const page = await h.openPage(ctx, hash, { init: seed + `;new MutationObserver((m, o) => {
      if (!document.querySelector('#app > *')) return;
      o.disconnect();
      window.__faces = [...document.fonts].map(f => f.family + ' ' + f.weight + ' ' + f.status).sort();
    }).observe(document, { childList: true, subtree: true });` });
    await page.waitForFunction(() => window.__faces);
    assert.deepEqual(await page.evaluate(() => window.__faces),
      ['Golos Text 400 900 loaded', 'Golos Text 400 900 loaded', 'Oswald 400 700 loaded', 'Oswald 400 700 loaded'], hash);
    // The print window copies the sheet's text: all four rules, with their data.
    assert.equal(await page.evaluate(() => (document.getElementById('fonts').textContent.match(/@font-face\{[^}]*base64,/g) || []).length), 4, hash);
    // Each face made from its rule's text has that rule's descriptors, in the rules' order.
    const desc = await page.evaluate(() => {
      const rule = r => ['font-family', 'font-style', 'font-weight', 'font-display', 'unicode-range']
        .map(k => new RegExp('[{;]' + k + ':([^;}]*)').exec(r.replace(/base64,[^)]*/, ''))[1].replace(/"/g, '')).join('|')
        .replace(/([+-])0+(?=[0-9A-F])/g, '$1');
      return { rules: document.getElementById('fonts').textContent.match(/@font-face\{[^}]*\}/g).map(rule),
        faces: [...document.fonts].map(f => [f.family, f.style, f.weight, f.display, f.unicodeRange.replace(/, /g, ',')].join('|')) };
    });
    assert.deepEqual(desc.faces, desc.rules, hash);
    await ctx.close();
  }
});

test('scoreboard: a score keeps the fit of the band drawn again; a new name or size fits anew', async () => {
  const st = state({}, { ath: [athlete('a1', 'Константинопольский Александр', 'Спортивная школа олимпийского резерва', 32), ATH[1]] });
  const { ctx, page, give } = await open('tablo', st, 1280, 720);
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(() => {
    window.__reads = 0;
    const d = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollWidth');
    Object.defineProperty(Element.prototype, 'scrollWidth', { configurable: true, get() { window.__reads++; return d.get.call(this); } });
  });
  const band = () => page.evaluate(() => {
    const els = [...document.querySelectorAll('.trow.a .who h2 > span, .trow.a .who p')];
    const r = { fit: els.map(e => e.style.getPropertyValue('--fit')), fresh: !els[0].__old, reads: window.__reads };
    els[0].__old = true;
    window.__reads = 0;
    return r;
  });
  const first = await band();
  assert.ok(first.fit.slice(0, 2).every(k => k !== '' && Number(k) < 1), 'the name fitted: ' + first.fit);
  const cases = [
    ['a Yuko', () => { S.bout.sc.a.yu++; render(); }, f => f === first.fit.join(), 0],
    ['a Shido', () => { S.bout.sc.a.pen++; render(); }, f => f === first.fit.join(), 0],
    ['another name', () => { S.ath = [Object.assign({}, S.ath[0], { name: 'Иванов Иван' }), S.ath[1]]; render(); }, f => f.startsWith(',,'), 1],
  ];
  for (const [what, act, fitOk, measured] of cases) {
    await page.evaluate(act);
    const r = await band();
    assert.ok(r.fresh, what + ': the band is drawn again');
    assert.ok(fitOk(r.fit.join()), what + ': ' + r.fit);
    assert.equal(r.reads > 0, measured === 1, what + ': ' + r.reads + ' boxes measured');
  }
  // the same lettering on a resized window: fitted anew on the resize, and that fit kept
  await page.evaluate(() => { S.ath = [Object.assign({}, S.ath[0], { name: 'Константинопольский Александр' }), S.ath[1]]; render(); });
  // The name's own fit measures too: count from zero again, so the wait below is the
  // resize's fit and not that one (a late resize event fitted after the count was taken).
  await band();
  await page.setViewportSize({ width: 800, height: 600 });
  await page.waitForFunction(() => innerWidth === 800 && innerHeight === 600 && window.__reads > 0);
  await band();
  await page.evaluate(() => { S.bout.sc.a.yu++; render(); });
  const small = await band();
  assert.equal(small.reads, 0, 'kept from the resize');
  assert.ok(Number(small.fit[0]) < Number(first.fit[0]), 'smaller on the smaller window: ' + small.fit + ' / ' + first.fit);
  await give();
});
