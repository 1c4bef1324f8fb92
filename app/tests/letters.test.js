// Whole letters and clear lettering in real Chromium: names made of the tallest and
// deepest letters drawn on every screen at the sizes a club uses, the ink of each text
// (canvas glyph bounds at the text's own baseline) against every box that clips it.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const rows = require('./rows');
const { test, before, after } = h.together(4, 'letters');

const T0 = Date.UTC(2026, 11, 15, 10, 0, 0);
const SIZES = [[500, 800], [800, 600], [1280, 720], [1366, 650], [1366, 768], [1920, 1080], [1080, 1920]];

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

const counts = o => Object.assign({ p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 }, o);
const athlete = (id, name, club, kg, cat, title) => ({ id, name, year: 2018, kg, sex: 'Ж', club, cat, catTitle: title, sort: 26 });
// Å and Ç are outside the embedded fonts: they come from the fallback font.
const DEEP = 'До 9 лет, Ж, до Щуй Ёjpqy кг';
const DEEP_ATH = [
  athlete('a1', 'Ёлкина-Щуцдуф Йогjpqy', 'Ёжик ÅÇ gjpqy Щуд', 24.5, 'u9-Ж-26', DEEP),
  athlete('a2', 'ЙЁЩЦДУФ Åçyjpg', 'Щит Ёй Дуф', 26, 'u9-Ж-26', DEEP),
  athlete('a3', 'Журавлёва Ульяна', '', 30, 'u11-Ж-30', 'До 11 лет, Ж, до 30 кг'),
];
function deepState(b) {
  const bout = Object.assign({ cat: 'u9-Ж-26', a: 'a1', b: 'a2', sc: { a: counts({ wa: 1, pen: 1 }), b: counts({ yu: 1, pen: 2 }) },
    hold: null, holdFrom: 0, gs: false, gsInf: false, gsBase: 0, time: { dur: 120000, left: 75000, run: false, at: T0 },
    win: null, winWhy: '', note: 'Щуй Ёjpqy', log: [{ e: 'hajime', at: 0 }, { e: 'score', side: 'a', kind: 'wa', at: 20000 }], undo: [], no: 3 }, b);
  const side = (name, club) => ({ name, club, sum: '0-1-0', pen: 1 });
  return { dur: 120, ath: DEEP_ATH, cats: [{ id: 'u9-Ж-26', title: DEEP, n: 2 }, { id: 'u11-Ж-30', title: 'До 11 лет, Ж, до 30 кг', n: 1 }],
    bout, no: 3, seq: 5, prot: [{ no: 1, cat: 'u9-Ж-26', title: DEEP, a: side(DEEP_ATH[0].name, DEEP_ATH[0].club),
      b: side(DEEP_ATH[1].name, DEEP_ATH[1].club), win: 'a', why: 'Waza-ari — Golden Score', reg: 120000, gold: 5000, gs: true,
      note: 'Щуй Ёjpqy', ended: T0 }] };
}

// A window of w×hh on `st`: one a finished row gave back, emptied, or a new one.
let kept;
async function open(hash, st, w, hh) {
  kept = kept || rows.windows(() => browser, T0);
  const win = await kept(hash, st, { width: w, height: hh });
  await win.page.evaluate(() => document.fonts.ready);
  return win;
}

// Every drawn text of the screen whose ink crosses the top or bottom edge of a box that
// clips it (an element with overflow other than visible). A text cut at the side with
// an ellipsis is what the fit allows past its floor; a line hidden whole (a clamp) is
// not drawn at all; both are left out.
const cutLetters = page => page.evaluate(() => {
  const ctx = document.createElement('canvas').getContext('2d');
  const out = [];
  const walk = document.createTreeWalker(document.getElementById('app'), NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    const el = n.parentElement;
    // a heading for screen readers alone (class sr) is drawn nowhere
    if (!n.data.trim() || el.closest('select, option, .sr')) continue;
    const cs = getComputedStyle(el);
    if (cs.visibility === 'hidden' || cs.display === 'none') continue;
    // measured at 100px and scaled: the canvas gives whole pixels
    ctx.font = cs.fontStyle + ' ' + cs.fontWeight + ' 100px ' + cs.fontFamily;
    const em = parseFloat(cs.fontSize) / 100;
    const text = cs.textTransform === 'uppercase' ? n.data.toUpperCase() : n.data;
    const m = ctx.measureText(text.trim());
    const range = document.createRange();
    range.selectNodeContents(n);
    // the baseline of the first line: the foot of an empty inline block set on it
    const probe = document.createElement('i');
    probe.style.cssText = 'display:inline-block;width:0;height:0;margin:0;padding:0;border:0;vertical-align:baseline';
    n.parentNode.insertBefore(probe, n);
    const rects = [...range.getClientRects()];
    const first = probe.getBoundingClientRect().bottom - (rects.length ? rects[0].top : 0);
    probe.remove();
    for (const r of rects) {
      if (r.width < 1) continue;
      if (out.length && out[out.length - 1].startsWith(n.data.trim() + ' in ')) break;
      const base = r.top + first;
      const ink = { top: base - m.actualBoundingBoxAscent * em, bottom: base + m.actualBoundingBoxDescent * em };
      for (let a = el; a && a !== document.body; a = a.parentElement) {
        const s = getComputedStyle(a);
        // a fixed box is clipped by the window alone, not by the boxes it stands in
        if (s.overflowX === 'visible' && s.overflowY === 'visible') { if (s.position === 'fixed') break; continue; }
        const b = a.getBoundingClientRect();
        const top = b.top + parseFloat(s.borderTopWidth), bottom = b.bottom - parseFloat(s.borderBottomWidth);
        if (r.right <= b.left || r.left >= b.right || r.top >= bottom || r.bottom <= top) break;
        if (ink.top < top - 0.5 || ink.bottom > bottom + 0.5) {
          out.push(n.data.trim() + ' in ' + a.tagName.toLowerCase() + '.' + [...a.classList].join('.') + ': ink ' +
            ink.top.toFixed(1) + '–' + ink.bottom.toFixed(1) + ', box ' + top.toFixed(1) + '–' + bottom.toFixed(1));
          break;
        }
        if (s.position === 'fixed') break;
      }
    }
  }
  return out;
});

test('whole letters: no glyph of the tallest and deepest letters is cut on any screen, at any size', { concurrency: 4 }, t => {
  const screens = [
    ['tablo', deepState({ hold: 'a', holdFrom: T0 - 7000, gs: true })],
    ['tablo', deepState({ win: 'b', winWhy: 'Waza-ari — Golden Score' })],
    ['tablo', deepState({ a: null, win: 'a', winWhy: 'Hansoku-make' })],
    ['', deepState({})],
    ['protokol', deepState({})],
  ];
  return h.eachRow(t, SIZES, ([w, hh]) => w + '×' + hh, async ([w, hh]) => {
    const bad = [];
    for (const [hash, st] of screens) {
      const { page, give } = await open(hash, st, w, hh);
      const cut = await cutLetters(page);
      bad.push(...cut.map(c => (hash || 'pult') + ' ' + w + '×' + hh + ': ' + c));
      await give();
    }
    assert.deepEqual(bad, []);
  });
});

// The boxes of every drawn text of the scoreboard outside the floating buttons that a box overlaps.
const covered = (page, sel) => page.evaluate(q => {
  const hint = document.querySelector(q).getBoundingClientRect();
  const out = [];
  const walk = document.createTreeWalker(document.querySelector('.tb'), NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    if (!n.data.trim() || n.parentElement.closest('.flo, .sr')) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const r of range.getClientRects()) {
      if (r.width >= 1 && r.left < hint.right && r.right > hint.left && r.top < hint.bottom && r.bottom > hint.top) out.push(n.data.trim());
    }
  }
  return out;
}, sel);

test('the scoreboard shows no operator messages; the held-back sound hint covers no lettering', async () => {
  for (const [w, hh] of SIZES) {
    const at = w + '×' + hh + ': ';
    const { page, give } = await open('tablo', deepState({ hold: 'b', holdFrom: T0 - 19000, time: { dur: 120000, left: 75000, run: true, at: T0 } }), w, hh);
    assert.ok(await page.$('.flo.blk .fsbtn.blk'), at + 'the browser holds the audio back until a click');
    assert.deepEqual(await covered(page, '.flo .fsbtn.blk'), [], at + 'lettering under the sound hint');
    if (w === 800 || w === 1366) await h.screenshot(page, 'tablo-sound-hint-' + w + 'x' + hh);
    // The hold reaches its top step in this window: a decision whose message the panel shows.
    await page.clock.runFor(1500);
    assert.equal(await page.evaluate(() => S.bout.win), 'b');
    assert.equal(await page.evaluate(() => { const t = document.getElementById('toast'); return t && t.style.display !== 'none' ? t.textContent : null; }), null, at + 'a toast');
    await give();
  }
});

test('on a day of several age groups the board names the age group, shortened and then left out before the rest is made smaller', async () => {
  const title = 'До 9 лет, М, до 26 кг';
  const st = deepState({ cat: 'u9-М-26' });
  st.ath = [athlete('a1', 'Ким', '', 25, 'u9-М-26', title), athlete('a2', 'Ли', '', 24, 'u9-М-26', title),
    athlete('a3', 'Орлов', '', 95, 'sen-М-100', 'Мужчины и женщины, М, до 100 кг')];
  const read = page => page.evaluate(() => {
    const cn = document.querySelector('.heads .cn');
    const shown = [...cn.children].filter(i => !i.hidden).map(i => i.textContent).join(' ');
    const k = cn.closest('.heads').style.getPropertyValue('--k');
    return { shown, cut: cn.scrollWidth > cn.clientWidth, k: k === '' ? 1 : Number(k) };
  });
  const seen = new Set();
  for (const [w, hh] of SIZES) {
    const at = w + '×' + hh + ': ';
    const { page, give } = await open('tablo', st, w, hh);
    const r = await read(page);
    seen.add(r.shown);
    assert.ok(['До 9 лет · М · до 26 кг', 'До 9 · М · до 26 кг', 'М · до 26 кг'].includes(r.shown), at + r.shown);
    // with the age group in sight nothing is smaller or cut
    if (r.shown.startsWith('До 9')) assert.deepEqual([r.cut, r.k], [false, 1], at + r.shown);
    if (w === 1920) assert.equal(r.shown, 'До 9 лет · М · до 26 кг', at);
    // a window made narrower gives up the age group again; wider, it comes back
    if (w === 1366 && hh === 768) {
      await page.setViewportSize({ width: 420, height: 768 });
      await page.waitForFunction(() => document.querySelector('.heads .cn .cg').hidden);
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.waitForFunction(t => !document.querySelector('.heads .cn .cg').hidden, r.shown);
      assert.deepEqual(await read(page), r);
    }
    await give();
  }
  assert.ok(seen.size > 1, 'the small windows shorten it: ' + [...seen].join(' / '));
  // one age group on the day: sex and weight class alone
  st.ath = st.ath.slice(0, 2);
  const { page, give } = await open('tablo', st, 1920, 1080);
  assert.equal((await read(page)).shown, 'М - до 26 кг');
  await give();
});

test('the winner banner: a long name takes a second line before it is cut, beside a long reason', async () => {
  const st = deepState({ win: 'a', winWhy: 'Waza-ari — Golden Score' });
  st.ath = [athlete('a1', 'Ахмедов-Задунайский Александр', '', 25, 'u9-Ж-26', DEEP), DEEP_ATH[1]];
  const read = page => page.$eval('.winb b', e => {
    const k = e.style.getPropertyValue('--fit');
    return { two: e.classList.contains('two'), k: k === '' ? 1 : Number(k),
      cut: e.scrollWidth > e.clientWidth || e.scrollHeight - e.clientHeight > parseFloat(getComputedStyle(e).lineHeight) / 2, inside: e.getBoundingClientRect().height <= e.parentNode.clientHeight };
  });
  for (const [w, hh] of SIZES) {
    const at = w + '×' + hh + ': ';
    const { page, give } = await open('tablo', st, w, hh);
    const r = await read(page);
    assert.deepEqual([r.cut, r.inside], [false, true], at + JSON.stringify(r));
    assert.ok(r.k >= 0.6, at + 'below the floor: ' + r.k);
    if ((w === 800 && hh === 600) || w === 1080) assert.ok(r.two, at + 'on two lines');
    assert.deepEqual(await cutLetters(page), [], at + 'letters cut');
    if (w === 800 || w === 1080) await h.screenshot(page, 'tablo-banner-two-' + w + 'x' + hh);
    // too long for two lines even at the floor: cut, with an ellipsis at the end of the second
    if (w === 500) {
      await page.evaluate(() => { S.ath[0].name = 'Константинопольский-Преображенский Александр Сергеевич Иванов-Петров-Водкин'; render(); });
      const c = await read(page);
      assert.deepEqual([c.two, c.cut, c.k], [true, true, 0.6], at + 'past both');
      assert.equal(await page.$eval('.winb b', e => getComputedStyle(e).webkitLineClamp), '2');
    }
    await give();
  }
});

test('the panel: long names take a second line before they are cut; the closed category list shows the weight class', async () => {
  const title = 'Мужчины и женщины, М, до 100 кг';
  const st = deepState({ cat: 'sen-М-100' });
  st.ath = [athlete('a1', 'Константинопольский Александр', 'Самбо-70', 95, 'sen-М-100', title),
    athlete('a2', 'Ахмедов-Задунайский Рустам', 'Динамо', 99, 'sen-М-100', title)];
  for (const [w, hh] of SIZES) {
    const at = w + '×' + hh + ': ';
    const { page, give } = await open('', st, w, hh);
    const r = await page.evaluate(() => {
      const names = [...document.querySelectorAll('.pside header h2')].map(e => {
        const lh = parseFloat(getComputedStyle(e).lineHeight);
        return e.scrollWidth > e.clientWidth || e.scrollHeight - e.clientHeight > lh / 2;
      });
      const sel = document.getElementById('selCat');
      const cs = getComputedStyle(sel);
      const c = document.createElement('canvas').getContext('2d');
      c.font = cs.fontWeight + ' ' + cs.fontSize + ' ' + cs.fontFamily;
      // the closed list's room: the box less its padding and the arrow's 20px
      const room = sel.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - 20;
      const text = sel.options[sel.selectedIndex].textContent;
      return { names, text, fits: c.measureText(text).width <= room };
    });
    assert.deepEqual(r.names, [false, false], at + 'a name cut');
    const tiles = await page.$$eval('.pside .vals', vs => vs.map(v => Math.round(v.getBoundingClientRect().top)));
    if (w > 520) assert.equal(tiles[0], tiles[1], at + 'the tiles of both sides level');
    assert.deepEqual([r.text, r.fits], ['Взрослые, М, до 100 кг (2)', true], at);
    assert.deepEqual(await cutLetters(page), [], at);
    if (w === 1920) await h.screenshot(page, 'pult-long-names-1920');
    await give();
  }
});

module.exports = { cutLetters };
