// Every hand and every eye, in real Chromium: the accessibility engine (axe-core) on every
// screen, the names, landmarks and live regions a screen reader goes by, the contrast of the
// digits the engine leaves undecided, the keyboard's ring on whatever it stands on along the
// whole Tab order, and Windows' high contrast (forced colours) on the board and the panel.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const k = require('./core-kit');
const AXE = require('axe-core').source;
const { test, before, after } = h.together(4, 'a11y');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

const ROSTER = ['Иванов Иван, 2012, М, 42, Самбо-70', 'Петров Пётр, 2012, М, 41, Юность', 'Сидоров Лев, 2012, М, 42',
  'Волков Ян, 2010, М, 55, Динамо', 'Зайцев Лев, 2010, М, 54', 'Ким Анна, 2011, Ж, 40', 'Ли Мария, 2011, Ж, 39, Витязь',
  'Орлова Ева, 2011, Ж, 40'];

// A day under way: a running bout with scores, a hold and remarks, a queue, a protocol.
function day(over) {
  const now = Date.now();
  const st = k.paired(Object.assign({
    sc: { a: { wa: 1, pen: 1 }, b: { yu: 2, pen: 2 } }, hold: 'a', holdFrom: now - 7000, note: 'травма',
    time: { dur: 120000, left: 90000, run: true, at: now },
    log: [{ e: 'hajime', at: 0 }, { e: 'score', side: 'a', kind: 'wa', at: 12000 }, { e: 'score', side: 'b', kind: 'pen', n: 1, at: 20000 }],
  }, over), {
    queue: [{ id: 'q1', cat: 'm42', a: 'a1', b: 'a2' }, { id: 'q2', cat: 'm42', a: 'a2', b: 'a1' }],
    prot: [{ no: 1, cat: 'm42', title: 'Юноши 42 кг', win: 'a', why: 'Ippon', reg: 60000, gold: 0, gs: false, note: 'протест',
      ended: k.T0, a: { name: 'Иванов Иван', club: 'Самбо-70', sum: '1–0–0', pen: 0 }, b: { name: 'Петров Пётр', club: '', sum: '0–0–0', pen: 1 } }],
  });
  return st;
}

// The page on the real clock: the engine waits on timers, which a paused clock holds back.
async function open(hash, st, size) {
  const ctx = await h.newContext(browser, { viewport: size || { width: 1366, height: 768 } });
  const page = await k.open(ctx, hash, st, true);
  return { ctx, page };
}

// The engine's critical and serious findings, each with the elements it names.
async function findings(page) {
  if (!(await page.evaluate(() => typeof axe === 'object'))) await page.addScriptTag({ content: AXE });
  const r = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return r.violations.filter(v => v.impact === 'critical' || v.impact === 'serious')
    .map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', '));
}

const SCREENS = [
  ['the panel with a bout running', '', () => day()],
  ['the panel at the tie line', '', () => day({ hold: null, time: { dur: 120000, left: 0, run: false, at: 0 } })],
  ['the board', 'tablo', () => day()],
  ['the board from the other side, decided', 'tablo-zerkalo', () => day({ hold: null, win: 'b', winWhy: 'Ippon', sc: { a: {}, b: { ip: 1 } } })],
  ['the settings', 'nastroyki', () => day()],
  ['the protocol', 'protokol', () => day()],
  // the page's dialogs over the panel, opened as the operator opens them
  ['the judges\' dialog', '', () => day({ hold: null, cat: 'u11-М-30' }), page => page.click('[data-act="manual"]')],
  ['the clock\'s field', '', () => day({ hold: null }), page => page.keyboard.press('KeyT')],
];

test('the engine finds nothing critical or serious on any screen; each has one main part and a first heading', { concurrency: 3 }, t =>
  h.eachRow(t, SCREENS, r => r[0], async ([name, hash, st, then]) => {
    const { ctx, page } = await open(hash, st());
    if (then) await then(page);
    if (hash === 'nastroyki') {
      // the list loaded through the screen: the participants' table and the age groups' rows
      await page.fill('#roster', ROSTER.join('\n'));
      page.once('dialog', d => d.accept());
      await page.click('[data-act="load"]');
      await page.waitForSelector('.mtbl');
    }
    assert.deepEqual(await findings(page), [], name);
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('main').length, document.querySelectorAll('h1').length,
      document.querySelector('main h1') === document.querySelector('main').firstElementChild]), [1, 1, true], name);
    assert.deepEqual(page.errors || [], []);
    await ctx.close();
  }));

test('every field and list is named by the label beside it', async () => {
  const { ctx, page } = await open('', day());
  const names = sel => page.$$eval(sel, els => els.map(el => el.id + ': ' + (el.labels && el.labels.length
    ? [...el.labels].map(l => l.textContent.trim()).join(' ') : el.getAttribute('aria-label') || '')));
  assert.deepEqual(await names('#selCat, #selA, #selB'), ['selCat: Весовая категория', 'selA: Белый', 'selB: Синий']);
  await page.click('[data-go=nastroyki]');
  await page.fill('#roster', ROSTER.join('\n'));
  page.once('dialog', d => d.accept());
  await page.click('[data-act="load"]');
  await page.waitForSelector('.mtbl');
  assert.deepEqual(await names('main input:not([type=checkbox]), main select, main textarea'), [
    'mm: Минут', 'mm_u18: До 18 лет', 'gs_u18: Golden Score, минут', 'gsend_u18: Когда оно вышло', 'matName: Название', 'sndType: Сигнал', 'sndVol: Громкость',
    'sndLen: Длительность', 'h0: Yuko, сек', 'h1: Waza-ari, сек', 'h2: Ippon, сек', 'roster: Список участников',
    'one_n: Фамилия и имя', 'one_y: Год', 'one_s: Пол', 'one_k: Вес, кг', 'one_c: Клуб']);
  // check boxes stand inside their labels
  assert.ok(await page.$$eval('main input[type=checkbox]', els => els.length > 0 && els.every(el => el.labels.length === 1 &&
    el.labels[0].textContent.trim().length > 5)));
  await ctx.close();
});

test('messages reach a screen reader: polite ones, and failures at once', async () => {
  const { ctx, page } = await open('nastroyki', { dur: 120, ath: [], cats: [], no: 1, seq: 1, bout: k.boutRec({}) });
  const live = () => page.evaluate(() => ['said', 'saidx'].map(id => {
    const el = document.getElementById(id);
    return [el.getAttribute('role'), el.getAttribute('aria-live'), el.textContent];
  }));
  assert.deepEqual(await live(), [['status', 'polite', ''], ['alert', 'assertive', '']], 'in the page from its start');
  await page.fill('#roster', ROSTER.join('\n'));
  await page.click('[data-act="load"]');
  assert.deepEqual(await live(), [['status', 'polite', 'Загружено: 8'], ['alert', 'assertive', '']]);
  await page.click('[data-act="addOne"]');
  assert.deepEqual(await live(), [['status', 'polite', ''], ['alert', 'assertive', 'Напишите фамилию']]);
  // the box on the screen shows the same, and is not read a second time
  assert.deepEqual(await page.evaluate(() => [document.getElementById('toast').textContent,
    document.getElementById('toast').getAttribute('aria-hidden')]), ['Напишите фамилию', 'true']);
  // Chromium's accessibility tree hears the two as live regions of their kinds.
  const cdp = await ctx.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const liveOf = role => {
    const n = nodes.find(x => x.role && x.role.value === role && !x.ignored);
    const p = n && (n.properties || []).find(q => q.name === 'live');
    return p && p.value.value;
  };
  assert.deepEqual([liveOf('status'), liveOf('alert')], ['polite', 'assertive']);
  await ctx.close();
});

// The contrast of a text against what it is drawn on, as WCAG counts it: the colours
// composited from the element up through every background behind it.
const CONTRAST = `(() => {
  const rgba = s => { const m = s.match(/[\\d.]+/g).map(Number); return [m[0], m[1], m[2], m.length > 3 ? m[3] : 1]; };
  const over = (top, under) => { const a = top[3]; return [0, 1, 2].map(i => top[i] * a + under[i] * (1 - a)).concat(1); };
  const lum = c => { const f = v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]); };
  window.__ground = el => {
    const layers = [];
    for (let a = el; a; a = a.parentElement) layers.push(rgba(getComputedStyle(a).backgroundColor));
    return layers.reverse().reduce((under, top) => over(top, under), [255, 255, 255, 1]);
  };
  window.__ratio = (x, y) => { const p = lum(x), q = lum(y); return (Math.max(p, q) + 0.05) / (Math.min(p, q) + 0.05); };
  window.__textRatio = el => { const cs = getComputedStyle(el);
    return __ratio(over(rgba(cs.color), __ground(el)), __ground(el)); };
})()`;

test('digits and single letters the engine leaves undecided meet AA contrast on the panel and the board', async () => {
  for (const [hash, sel] of [['', '.vals .v b'], ['', '.clockrow .clk'], ['tablo', '.pts b'], ['tablo', '.tclock .clk'],
    ['tablo', '.heads .hl b'], ['tablo', '.leadtag b'], ['tablo', '.medtag.hold > b']]) {
    const { ctx, page } = await open(hash, day());
    await page.evaluate(CONTRAST);
    const low = await page.$$eval(sel, els => els.map(el => {
      const px = parseFloat(getComputedStyle(el).fontSize), bold = Number(getComputedStyle(el).fontWeight) >= 700;
      const need = px >= 24 || (bold && px >= 18.66) ? 3 : 4.5;
      const r = __textRatio(el);
      return r < need ? el.textContent + ' ' + r.toFixed(2) + ' < ' + need : null;
    }).filter(Boolean));
    assert.ok(await page.$(sel), sel + ' on the screen');
    assert.deepEqual(low, [], (hash || 'pult') + ' ' + sel);
    await ctx.close();
  }
});

// Tab from the top until the focus comes round again: every control the keyboard reaches,
// its ring, and what the ring stands on (the ground around the element, 2 px away).
async function tabWalk(page, max) {
  await page.evaluate(CONTRAST);
  const seen = [];
  for (let i = 0; i < (max || 120); i++) {
    await page.keyboard.press('Tab');
    const r = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      const cs = getComputedStyle(el);
      const ring = cs.outlineStyle !== 'none' ? parseFloat(cs.outlineWidth) : 0;
      const name = el.id || [el.getAttribute('data-act') || el.getAttribute('data-go'), el.getAttribute('data-s'),
        el.getAttribute('data-k'), el.getAttribute('data-d')].filter(Boolean).join(' ');
      const ratio = ring ? __ratio(__ground(el.parentElement), (m => [m[0], m[1], m[2]])(cs.outlineColor.match(/[\d.]+/g).map(Number))) : 0;
      return { name, ring, ratio: Math.round(ratio * 100) / 100, key: el.outerHTML.slice(0, 80) + el.getBoundingClientRect().top };
    });
    if (!r || (seen.length && r.key === seen[0].key)) break;
    seen.push(r);
  }
  return seen;
}

test('the keyboard\'s ring stands out by 3:1 or more on every control of every screen, white and blue alike', { concurrency: 3 }, t =>
  h.eachRow(t, SCREENS.concat([['the panel at 1920×1080', '', () => day(), null, { width: 1920, height: 1080 }]]), r => r[0],
    async ([name, hash, st, then, size]) => {
      const { ctx, page } = await open(hash, st(), size);
      if (then) await then(page);
      const walk = await tabWalk(page);
      assert.ok(walk.length >= (hash.startsWith('tablo') || then ? 2 : 10), name + ': ' + walk.length + ' controls');
      const weak = walk.filter(w => w.ring < 3 || w.ratio < 3).map(w => w.name + ' ' + w.ring + 'px ' + w.ratio);
      assert.deepEqual(weak, [], name);
      await ctx.close();
    }));

test('the Tab order reads the panel as it stands: tabs, pair card, clock, white, blue, foot, note', async () => {
  const { ctx, page } = await open('', day({ hold: null }));
  const names = (await tabWalk(page)).map(w => w.name);
  const side = s => ['sc ' + s + ' ip 1', 'sc ' + s + ' ip -1', 'sc ' + s + ' pen 1', 'sc ' + s + ' pen -1', 'sc ' + s + ' wa 1',
    'sc ' + s + ' wa -1', 'sc ' + s + ' yu 1', 'sc ' + s + ' yu -1', 'hold ' + s, 'clean ' + s, 'submit ' + s];
  assert.deepEqual(names, ['pult', 'nastroyki', 'protokol', 'openTablo', 'openTabloFar', 'full',
    'selCat', 'selA', 'selB', 'startBout', 'queueAdd', 'queueDel', 'queueUp', 'queueDel', 'secnote',
    't -10', 't -1', 'clockEdit', 't 1', 't 10', 'go'].concat(side('a'), side('b'), ['undo', 'manual', 'change', 'next', 'notePrint']));
  assert.deepEqual(await page.$$eval('[tabindex]', els => els.filter(el => el.tabIndex > 0).length), 0, 'no tabindex of its own order');
  await ctx.close();
});

// Under forced colours every background is the one system colour: what differs only by a
// background draws alike. Pictures of the same element in two states must differ.
async function shot(page, sel, clip) {
  const el = await page.$(sel);
  if (!clip) return el.screenshot();
  const b = await el.boundingBox();
  return page.screenshot({ clip: clip(b) });
}

async function forced(hash, st) {
  const { ctx, page } = await open(hash, st);
  await page.emulateMedia({ forcedColors: 'active' });
  assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
  const set = async b => {
    await page.evaluate(b => { S.bout = Object.assign(S.bout, b); render(); }, b);
    await page.evaluate(() => document.fonts.ready);
  };
  return { ctx, page, set };
}

const same = (x, y) => Buffer.compare(x, y) === 0;

test('high contrast: the board keeps Shido cards, the hold bar, the lead and win marks and the two bands apart', async () => {
  // two athletes of one name, so that only the band's colour tells them apart
  const st = day({ hold: null, sc: { a: {}, b: {} }, time: { dur: 120000, left: 90000, run: false, at: 0 } });
  st.ath[1].name = st.ath[0].name;
  st.ath[1].club = st.ath[0].club;
  const { ctx, page, set } = await forced('tablo', st);
  assert.ok(!same(await shot(page, '.trow.a'), await shot(page, '.trow.b')), 'white and blue bands alike');
  const cards = [];
  for (const n of [0, 1, 2, 3]) {
    await set({ sc: { a: { pen: n }, b: {} } });
    cards.push(await shot(page, '.trow.a .cards'));
  }
  for (let i = 0; i < 4; i++) for (let j = i + 1; j < 4; j++) assert.ok(!same(cards[i], cards[j]), 'Shido ' + i + ' and ' + j + ' alike');
  // the winner's frame: the same band leading and won, at its right edge, away from the tag
  const edge = b => ({ x: b.x + b.width - 40, y: b.y, width: 40, height: b.height });
  await set({ sc: { a: { wa: 1 }, b: {} }, win: null });
  const lead = await shot(page, '.trow.a', edge);
  const plain = await (async () => { await set({ sc: { a: {}, b: {} } }); return shot(page, '.trow.a', b => ({ x: b.x, y: b.y, width: 60, height: b.height })); })();
  await set({ sc: { a: { wa: 1 }, b: {} } });
  assert.ok(!same(plain, await shot(page, '.trow.a', b => ({ x: b.x, y: b.y, width: 60, height: b.height }))), 'the lead tag unseen');
  await set({ win: 'a', winWhy: 'Waza-ari' });
  assert.ok(!same(lead, await shot(page, '.trow.a', edge)), 'the winner\'s frame unseen');
  await h.screenshot(page, 'forced-tablo-won');
  // the hold bar: filled further as the hold goes on, for either side
  for (const s of ['a', 'b']) {
    await set({ win: null, sc: { a: {}, b: {} }, hold: s, holdFrom: Date.now() - 5000, time: { dur: 120000, left: 90000, run: true, at: Date.now() } });
    const five = await shot(page, '.osbar');
    await set({ holdFrom: Date.now() - 15000 });
    assert.ok(!same(five, await shot(page, '.osbar')), s + ': the hold bar unseen');
  }
  await h.screenshot(page, 'forced-tablo-hold');
  await ctx.close();
});

test('high contrast: the panel keeps the winner\'s frame and the two sides apart', async () => {
  const st = day({ hold: null, time: { dur: 120000, left: 90000, run: false, at: 0 } });
  st.ath[1].name = st.ath[0].name;
  st.ath[1].club = st.ath[0].club;
  st.bout.sc = { a: k.counts({ wa: 1 }), b: k.counts({ wa: 1 }) };
  const { ctx, page, set } = await forced('', st);
  assert.ok(!same(await shot(page, '.pside.a'), await shot(page, '.pside.b')), 'white and blue sides alike');
  const edge = b => ({ x: b.x + b.width - 12, y: b.y + 40, width: 12, height: b.height - 80 });
  const open = await shot(page, '.pside.a', edge);
  await set({ win: 'a', winWhy: 'Ippon' });
  assert.ok(!same(open, await shot(page, '.pside.a', edge)), 'the winner\'s frame unseen');
  await h.screenshot(page, 'forced-pult-won');
  await ctx.close();
});
