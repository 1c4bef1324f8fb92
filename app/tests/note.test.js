// The referee note in real Chromium: its time scale, the packing of marks into rows,
// labels, sums and results, the remarks field, and the printed page.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'note');
const { openStub, show, counts, bout, ath } = require('./spies');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

function readNote(page) {
  return page.evaluate(() => {
    const card = document.querySelector('.secnote');
    if (!card) return null;
    const row = s => {
      const tr = card.querySelector('tr.' + s);
      const tl = tr.querySelector('td.hod > .tl');
      return {
        tl: tl.className,
        // the place drawn: the instant as a percentage of the scale's width, and the top
        marks: [...tl.querySelectorAll('.tm')].map(m => [m.className, m.getAttribute('style'), m.querySelector('b').innerHTML, m.querySelector('small').textContent,
          ((r, t) => [Number(((r.left - t.left) / t.width * 100).toFixed(1)), r.top - t.top])(m.getBoundingClientRect(), tl.getBoundingClientRect())]),
        nm: tr.querySelector('td.nm').innerHTML,
        sum: tr.querySelector('td.sum').textContent,
        res: tr.querySelector('td.res').innerHTML,
        grid: tr.querySelector('td.hod').getAttribute('style'),
      };
    };
    return {
      title: card.querySelector('h3').textContent,
      ruler: [...card.querySelectorAll('th.hodh .tl.ruler span')].map(s => s.textContent + ' ' + s.getAttribute('style')),
      heads: [...card.querySelectorAll('thead th')].map(th => th.firstChild ? th.firstChild.textContent : ''),
      a: row('a'), b: row('b'),
      legend: card.querySelector('p.leg').textContent,
      // beside the pair card when there is one, in the card without
      note: document.querySelector('textarea#secnote').value,
    };
  });
}

async function panel(init) {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '', { time: T0, init });
  return { ctx, page };
}

const score = (side, kind, at, extra) => Object.assign({ e: 'score', side, kind, at }, extra);
const HAJIME = { e: 'hajime', at: 0 };

test('no card for a fresh bout without pair; Hajime brings it, with empty names', async () => {
  const { ctx, page } = await panel();
  assert.equal(await readNote(page), null);
  await page.click('button.mainbtn');
  const n = await readNote(page);
  assert.equal(n.title, 'Судейская записка , схватка №1');
  assert.deepEqual([n.a.nm, n.b.nm, n.a.sum, n.a.res], ['<b></b>', '<b></b>', '0–0–0', '']);
  assert.deepEqual(n.heads, ['', 'Фамилия, имя', 'Ход схватки', 'Сумма (I–W–Y)', 'Результат']);
  assert.equal(n.legend, 'Б — белый, С — синий. I — ippon, W — waza-ari, Y — yuko; оценка за удержание — в кружке; '
    + 'оценки стоят на шкале времени схватки, под оценкой — время; SH1, SH2, SH3 — shido. Сумма: ippon–waza-ari–yuko (I–W–Y).');
  // one athlete alone is enough for the card, with the category in the subtitle
  await show(page, { ath: [ath('a1', 'Орлов Ян', 'Самбо-70')], cats: [{ id: 'c1', title: 'Юноши, М, до 50 кг', n: 1 }] },
    { b: 'a1', cat: 'c1', no: 7 });
  const m = await readNote(page);
  assert.equal(m.title, 'Судейская записка Юноши, М, до 50 кг, схватка №7');
  assert.deepEqual([m.a.nm, m.b.nm], ['<b></b>', '<b>Орлов Ян</b><br><small class="muted">Самбо-70</small>']);
  await ctx.close();
});

test('the time scale grows in 30 s steps past the bout time; the ruler and grid follow it', async () => {
  const { ctx, page } = await panel();
  const labels = (len, step) => {
    const out = [];
    for (let s = 0; s <= len; s += step) out.push(`${Math.floor(s / 60000)}:${String(s / 1000 % 60).padStart(2, '0')} left:${(s / len * 100).toFixed(1)}%`);
    return out;
  };
  const cases = [
    ['2:00 before the start', 120, { dur: 120000, left: 120000, run: false, at: T0 }, {}, 120000, 30000],
    ['2:00 at 1:59', 120, { dur: 120000, left: 1000, run: false, at: T0 }, {}, 120000, 30000],
    ['2:00 after full time', 120, { dur: 120000, left: 0, run: false, at: T0 }, {}, 150000, 30000],
    ['4:00 before the start', 240, { dur: 240000, left: 240000, run: false, at: T0 }, {}, 240000, 30000],
    ['4:00 after full time', 240, { dur: 240000, left: 0, run: false, at: T0 }, {}, 270000, 60000],
    // the bout time setting changed since: Golden Score still counts from the bout's own 2:00
    ['Golden Score 0:40 after 2:00', 240, { dur: 0, left: 40000, run: false, at: T0 }, { gs: true, gsInf: true, gsBase: 120000 }, 180000, 30000],
    ['running clock counts too', 120, { dur: 120000, left: 120000, run: true, at: T0 - 119600 }, {}, 150000, 30000],
  ];
  for (const [name, dur, time, extra, len, step] of cases) {
    await show(page, { dur }, Object.assign({ time, log: [HAJIME] }, extra));
    const n = await readNote(page);
    assert.equal(await page.evaluate(() => noteLimit()), len, name);
    assert.deepEqual(n.ruler, labels(len, step), name);
    assert.equal(n.a.grid, 'background-size:' + (step / len * 100).toFixed(3) + '% 100%', name);
    assert.equal(n.b.grid, n.a.grid);
  }
  // a late event stretches the scale even on a stopped clock
  await show(page, { dur: 120 }, { log: [HAJIME, score('a', 'yu', 125000)] });
  assert.equal(await page.evaluate(() => noteLimit()), 150000);
  await ctx.close();
});

test('marks are clamped to 1–98 % and packed into the lowest row with 9 points of room', async () => {
  const { ctx, page } = await panel();
  const at = pct => pct * 1000;                  // a 100 s bout: 1 % per second
  const cases = [
    [[10, 18], ['r0', 'r1'], 'rows2'],
    [[10, 19], ['r0', 'r0'], 'rows1'],
    [[10, 12, 14], ['r0', 'r1', 'r2'], 'rows3'],
    [[10, 18, 20], ['r0', 'r1', 'r0'], 'rows2'],
    [[10, 11, 12, 13, 14, 15], ['r0', 'r1', 'r2', 'r3', 'r4', 'r5'], 'rows6'],
    [[], [], 'rows1'],
  ];
  for (const [pcts, rows, tl] of cases) {
    await show(page, { dur: 100 }, { log: [HAJIME].concat(pcts.map(p => score('b', 'yu', at(p)))) });
    const n = await readNote(page);
    assert.deepEqual(n.b.marks.map(m => m[0]), rows.map(r => 'tm ' + r), String(pcts));
    // Moved by a margin, not positioned: marks placed by `left` would be layers of their own.
    assert.deepEqual(n.b.marks.map(m => m[1]), pcts.map(p => `margin-left:${p.toFixed(1)}%`));
    // centred on its instant, on its row's 32 px pitch
    assert.deepEqual(n.b.marks.map(m => m[4]), pcts.map((p, i) => [p, 3 + 32 * Number(rows[i].slice(1))]));
    assert.equal(n.b.tl, 'tl ' + tl);
    assert.equal(n.a.tl, 'tl rows1');
  }
  // more marks than rows the styles can place: the container never names more than twelve
  await show(page, { dur: 100 }, { log: Array.from({ length: 14 }, () => score('a', 'yu', 30000)) });
  const crowd = await readNote(page);
  assert.equal(crowd.a.tl, 'tl rows12');
  assert.deepEqual(crowd.a.marks.slice(11).map(m => m[0]), ['tm r11', 'tm r0', 'tm r0']);
  assert.deepEqual(crowd.a.marks.slice(10).map(m => m[4][1]), [323, 355, 3, 3]);

  await show(page, { dur: 120 }, { log: [score('a', 'wa', 0), score('a', 'yu', 118999)] });
  const edge = await readNote(page);
  assert.deepEqual(edge.a.marks.map(m => [m[1], m[3], m[4][0]]), [['margin-left:1.0%', '0:00', 1], ['margin-left:98.0%', '1:59', 98]]);
  await ctx.close();
});

test('labels: circled hold scores, numbered Shido; sums count scores only; marks in time order', async () => {
  const { ctx, page } = await panel();
  await show(page, { dur: 120 }, {
    sc: { a: counts({ yu: 2, pen: 3 }), b: counts({ ip: 1, wa: 1 }) }, win: 'b', winWhy: 'Ippon',
    log: [HAJIME, score('a', 'pen', 40000, { n: 1 }), score('a', 'yu', 10000), score('b', 'wa', 20000),
      score('a', 'hold', 30000, { hold: true, p: 'yu', sec: 6 }), score('a', 'pen', 60000, { n: 2 }),
      score('a', 'pen', 90000, { n: 3 }), score('b', 'hold', 95000, { hold: true, p: 'ip', sec: 20 }),
      score('b', 'pen', 50000), { e: 'end', side: 'b', why: 'Ippon', at: 95000 }, score('a', 'wa', 60000)],
  });
  const n = await readNote(page);
  // equal times keep their log order
  assert.deepEqual(n.a.marks.map(m => m[2]), ['Y', '<span class="cir">Y</span>', '<span class="spen">SH1</span>',
    '<span class="spen">SH2</span>', 'W', '<span class="spen">SH3</span>']);
  assert.deepEqual(n.b.marks.map(m => m[2]), ['W', '<span class="spen">SH1</span>', '<span class="cir">I</span>']);
  assert.deepEqual(n.a.marks.map(m => m[3]), ['0:10', '0:30', '0:40', '1:00', '1:00', '1:30']);
  assert.deepEqual([n.a.sum, n.b.sum], ['0–0–2', '1–1–0']);
  assert.deepEqual([n.a.res, n.b.res], ['Поражение', '<b>Победа</b><br><small class="muted">Ippon</small>']);
  assert.deepEqual(await page.evaluate(() => [markText({ kind: 'ip' }), markText({ kind: 'gs' }), markText({ kind: 'hold', p: 'wa' })]),
    ['I', '', '<span class="cir">W</span>']);
  await show(page, {}, { win: 'a', winWhy: '', log: [HAJIME] });
  assert.deepEqual([(await readNote(page)).a.res, (await readNote(page)).b.res], ['<b>Победа</b>', 'Поражение']);
  await ctx.close();
});

test('remarks go into the bout at once and are saved 500 ms after the last key, without a redraw', async () => {
  const { ctx, page } = await panel();
  await page.click('button.mainbtn');
  await page.click('button.mainbtn');
  const stored = async () => (await h.stored(page)).bout.note;
  // The clicks' own write first: under load it came after the typing and took the remarks along.
  assert.equal(await stored(), '');
  await page.evaluate(() => { document.getElementById('secnote').__same = true; });
  await page.type('#secnote', 'ab');
  await page.clock.runFor(300);
  await page.type('#secnote', 'c');
  assert.equal(await page.evaluate(() => S.bout.note), 'abc');
  await page.clock.runFor(450);
  assert.equal(await stored(), '');
  await page.clock.runFor(100);
  assert.equal(await stored(), 'abc');
  assert.equal(await page.evaluate(() => document.getElementById('secnote').__same === true && document.activeElement.id), 'secnote');

  // a redraw rebuilds the field from the bout, a leading line break included
  await page.evaluate(() => { S.bout.note = '\nвторая <строка>'; render(); });
  assert.equal((await readNote(page)).note, '\nвторая <строка>');
  await ctx.close();
});

// ---------- printing ----------

async function printed(seedTop, seedBout, mode) {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '', { time: T0, init: openStub(mode || 'fake') });
  await show(page, seedTop, seedBout);
  await page.click('button[data-act="notePrint"]');
  return { ctx, page, rec: async () => (await page.evaluate(() => window.__opened))[0] };
}

async function asDocument(ctx, html) {
  const doc = await ctx.newPage();
  await doc.setContent(html);
  return doc;
}

test('"Печать" writes the note into the named print window and prints 400 ms later', async () => {
  const { ctx, page, rec } = await printed({}, { log: [HAJIME] });
  let r = await rec();
  assert.deepEqual([r.url, r.name, r.features, r.closed, r.prints], ['', 'veltor-print-judo', 'width=1100,height=800', 1, 0]);
  assert.match(r.html, /^<!doctype html><html lang="ru" data-sport="judo"><head><meta charset="utf-8"><title>Судейская записка<\/title><style>/);
  await page.clock.runFor(399);
  assert.equal((await rec()).prints, 0);
  await page.clock.runFor(1);
  assert.equal((await rec()).prints, 1);
  await ctx.close();

  // a failing print command is ignored
  const t = await printed({}, { log: [HAJIME] }, 'throw');
  await t.page.clock.runFor(400);
  assert.equal((await t.rec()).prints, 1);
  assert.equal(t.page.errors, undefined);
  await t.ctx.close();

  const blocked = await printed({}, { log: [HAJIME] }, 'null');
  assert.equal(await blocked.page.textContent('#toast'), 'Браузер не дал открыть окно печати');
  await blocked.page.clock.runFor(1000);
  assert.equal(blocked.page.errors, undefined);
  await blocked.ctx.close();
});

test('the printed page: heading line, remarks line by line, four signature lines', async () => {
  const top = { ath: [ath('a1', 'Волков Артём'), ath('a2', 'Зайцев Лев', 'Юность')], cats: [{ id: 'c1', title: 'Кадеты, М, до 60 кг', n: 2 }] };
  const { ctx, rec } = await printed(top, {
    a: 'a1', b: 'a2', cat: 'c1', no: 12, note: 'травма 1 < 2\nвызов врача', win: 'a', winWhy: 'Waza-ari awasete ippon',
    sc: { a: counts({ wa: 2 }), b: counts({}) }, log: [HAJIME, score('a', 'wa', 15000), score('a', 'wa', 61000)],
    time: { dur: 120000, left: 59000, run: false, at: T0 },
  });
  const doc = await asDocument(ctx, (await rec()).html);
  const p = await doc.evaluate(() => ({
    title: document.title, h1: document.querySelector('h1').textContent, h: document.querySelector('div.h').textContent,
    lang: document.documentElement.lang, sport: document.documentElement.dataset.sport,
    styles: document.querySelectorAll('style, link').length,
    table: !!document.querySelector('table.tbl.secn tr.a.w td.hod .tl .tm.r0'),
    leg: document.querySelector('p.leg').textContent.slice(0, 20),
    remarks: [...document.querySelectorAll('body > p:not(.leg)')].map(x => [x.innerHTML, x.innerText]),
    sig: [...document.querySelectorAll('div.sig > span')].map(s => s.textContent),
  }));
  assert.deepEqual([p.title, p.h1, p.lang, p.sport, p.styles, p.table], ['Судейская записка', 'Судейская записка', 'ru', 'judo', 1, true]);
  assert.equal(p.h, 'Кадеты, М, до 60 кг · Татами · схватка №12 · время схватки 2:00');
  assert.equal(p.leg, 'Б — белый, С — синий');
  assert.deepEqual(p.remarks, [['<b>Заметки:</b> травма 1 &lt; 2<br>вызов врача', 'Заметки: травма 1 < 2\nвызов врача']]);
  assert.deepEqual(p.sig, ['Рефери ________________', 'Руководитель татами ________________',
    'Боковой судья ________________', 'Секретарь ________________']);
  await ctx.close();
});

test('printed heading without a category and in Golden Score; no remarks, no paragraph', async () => {
  const { ctx, rec } = await printed({ dur: 180 }, {
    gs: true, gsInf: true, gsBase: 120000, no: 3, log: [HAJIME, { e: 'gs', at: 120000 }],
    time: { dur: 0, left: 40000, run: false, at: T0 },
  });
  const doc = await asDocument(ctx, (await rec()).html);
  assert.equal(await doc.textContent('div.h'), ' · Татами · схватка №3 · время схватки 2:00 + Golden Score 0:40');
  assert.equal(await doc.evaluate(() => document.querySelectorAll('body > p').length), 1, 'only the legend');
  assert.equal(await doc.evaluate(() => document.querySelectorAll('thead .ruler span').length), 7, '0:00 to 3:00');
  await ctx.close();
});

// Marks in rows past the fourth get rows of their own in print as well.
test('a crowded note prints on one A4 landscape page with no mark over another', async () => {
  const many = side => Array.from({ length: 6 }, (_, i) => score(side, i % 2 ? 'yu' : 'pen', 40000 + i * 1000, { n: i + 1 }));
  const { ctx, rec } = await printed({ ath: [ath('a1', 'Длинная Фамилия Участника', 'Клуб')] }, {
    a: 'a1', note: 'строка\n'.repeat(4) + 'конец', log: [HAJIME].concat(many('a'), many('b')),
  });
  const doc = await asDocument(ctx, (await rec()).html);
  const geo = await doc.evaluate(() => [...document.querySelectorAll('td.hod .tl')].map(tl => {
    const box = tl.getBoundingClientRect();
    const marks = [...tl.querySelectorAll('.tm')].map(m => m.getBoundingClientRect());
    let overlaps = 0;
    marks.forEach((r, i) => marks.slice(i + 1).forEach(q => {
      if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom) overlaps++;
    }));
    return { cls: tl.className, overlaps, inside: marks.every(r => r.bottom <= box.bottom + 0.5 && r.top >= box.top) };
  }));
  assert.deepEqual(geo, [{ cls: 'tl rows6', overlaps: 0, inside: true }, { cls: 'tl rows6', overlaps: 0, inside: true }]);

  const pdf = (await doc.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1');
  assert.equal((pdf.match(/\/Type\s*\/Page\b/g) || []).length, 1, 'one page');
  const box = pdf.match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/);
  assert.ok(box, 'a media box');
  assert.deepEqual([Math.round(box[1]), Math.round(box[2])], [842, 595], 'A4 landscape in points');
  await ctx.close();
});

test('hostile text stays text in the note card and on the printed page', async () => {
  const evil = '<img src=x onerror="window.__pwn=1">';
  const top = { ath: [ath('a1', evil, '<b>клуб</b>'), ath('a2', '"Q" & <i>', '')], cats: [{ id: 'c1', title: '<s>кат</s>, Ж, "до"', n: 2 }] };
  const b = { a: 'a1', b: 'a2', cat: 'c1', win: 'b', winWhy: '<script>window.__pwn=2</script>', note: '</textarea><img src=y onerror="window.__pwn=3">',
    log: [HAJIME, score('a', 'pen', 1000, { n: '<u>9</u>' })] };
  const { ctx, page, rec } = await printed(top, b);
  const n = await readNote(page);
  assert.equal(n.title, 'Судейская записка <s>кат</s>, Ж, "до", схватка №1');
  assert.equal(n.note, b.note);
  assert.equal(n.a.nm, '<b>&lt;img src=x onerror="window.__pwn=1"&gt;</b><br><small class="muted">&lt;b&gt;клуб&lt;/b&gt;</small>');
  assert.equal(n.a.marks[0][2], '<span class="spen">SH&lt;u&gt;9&lt;/u&gt;</span>');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.secnote img, .secnote script, .secnote s, .secnote u, .secnote i').length), 0);

  const doc = await asDocument(ctx, (await rec()).html);
  const p = await doc.evaluate(() => ({
    bad: document.querySelectorAll('img, script, s, u, i, textarea').length,
    h: document.querySelector('div.h').textContent,
    names: [...document.querySelectorAll('td.nm')].map(td => td.textContent),
    res: document.querySelector('tr.b td.res').textContent,
    note: document.querySelector('body > p:not(.leg)').textContent,
  }));
  assert.deepEqual(p, {
    bad: 0, h: '<s>кат</s>, Ж, "до" · Татами · схватка №1 · время схватки 2:00',
    names: [evil + '<b>клуб</b>', '"Q" & <i>'], res: 'Победа<script>window.__pwn=2</script>', note: 'Заметки: ' + b.note,
  });
  assert.equal(await page.evaluate(() => window.__pwn), undefined);
  assert.equal(await doc.evaluate(() => window.__pwn), undefined);
  await ctx.close();
});

// ---------- redraws while the operator types ----------

// Every redraw once rebuilt the remarks field without the keyboard focus: the next space
// went to the document and toggled the clock (type «Травма», the time runs out, type
// « руки»: a new regular time started and «руки» was lost).
test('a redraw keeps the remarks field focused, with caret, selection and scroll; the next space is typed', async () => {
  const running = left => ({ dur: 120000, left, run: true, at: T0 });
  const CAUSES = [
    ['the end of the time', { time: running(3000) }, page => page.clock.runFor(3250)],
    ['a hold\'s top step', { time: running(90000), hold: 'a', holdFrom: T0 - 19000 }, page => page.clock.runFor(1250)],
    ['the other window\'s save', { time: running(90000) }, async (page, other) => {
      await other.click('.pside.b [data-act="sc"][data-k="pen"][data-d="1"]');
      await page.waitForFunction(() => S.bout.sc.b.pen === 1);
    }],
  ];
  const LINES = 'строка 1\nстрока 2\nстрока 3\nстрока 4\nстрока 5\nТравма';
  for (const [cause, over, redraw] of CAUSES) {
    const ctx = await h.newContext(browser);
    const seed = h.storedState({ dur: 120, seq: 1, ath: [], cats: [], no: 1, bout: bout(Object.assign({ log: [HAJIME] }, over)) });
    const page = await h.openPage(ctx, '', Object.assign({ time: T0 }, seed));
    const other = await h.openPage(ctx, 'pult');
    await other.waitForSelector('.mainbtn');
    await page.click('#secnote');
    await page.keyboard.type(LINES);
    await page.$eval('#secnote', el => { el.setSelectionRange(9, 17, 'backward'); el.scrollTop = 20; });
    const before = await page.$eval('#secnote', el => [el.selectionStart, el.selectionEnd, el.selectionDirection, el.scrollTop]);
    assert.ok(before[3] > 0, 'the remarks field scrolls');
    await page.evaluate(() => { document.querySelector('#secnote').__old = true; });
    await redraw(page, other);
    const after = await page.evaluate(() => {
      const el = document.activeElement;
      return [el.id, !!el.__old, el.value, el.selectionStart, el.selectionEnd, el.selectionDirection, el.scrollTop];
    });
    assert.deepEqual(after, ['secnote', false, LINES].concat(before), cause + ': a new field, focused as the old one was');
    const clock = await page.evaluate(() => [S.bout.time.run, S.bout.time.left, S.bout.log.length]);
    await page.$eval('#secnote', el => el.setSelectionRange(el.value.length, el.value.length));
    await page.keyboard.type(' руки');
    assert.deepEqual(await page.evaluate(() => [S.bout.time.run, S.bout.time.left, S.bout.log.length]), clock, cause + ': the clock is left alone');
    await page.clock.runFor(600);
    assert.equal((await h.stored(page)).bout.note, LINES + ' руки', cause);
    await other.waitForFunction(n => S.bout.note === n, LINES + ' руки');
    assert.deepEqual([page.errors, other.errors], [undefined, undefined]);
    await ctx.close();
  }
});

// The last half-second of remarks was lost on a reload: the save waited for its pause.
test('remarks still waiting for their save are saved when the window is closed or hidden, or another state comes in', async () => {
  const seed = h.storedState({ dur: 120, seq: 1, ath: [], cats: [], no: 1, bout: bout({ log: [HAJIME] }) });
  for (const how of ['reload', 'hidden', 'another window\'s save']) {
    const ctx = await h.newContext(browser);
    const page = await h.openPage(ctx, '', Object.assign({ time: T0 }, seed));
    const other = await h.openPage(ctx, 'pult');
    await other.waitForSelector('.mainbtn');
    await page.click('#secnote');
    await page.keyboard.type('вызов врача');
    if (how === 'reload') {
      await page.reload();
      await page.waitForSelector('#secnote');
      // Under load the closing window's write can reach the reloaded one a moment late (by a
      // storage event, or from the other window at start); it must arrive all the same.
      await page.waitForFunction(() => document.querySelector('#secnote').value === 'вызов врача', null, { timeout: 5000 })
        .catch(() => {});
      assert.equal(await page.inputValue('#secnote'), 'вызов врача', how);
    } else if (how === 'hidden') {
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('veltor-judo')).bout.note), 'вызов врача', how);
    } else {
      await other.click('.pside.a [data-act="sc"][data-k="yu"][data-d="1"]');
      for (const p of [page, other]) await p.waitForFunction(() => S.bout.sc.a.yu === 1 && S.bout.note === 'вызов врача');
      assert.equal(await page.inputValue('#secnote'), 'вызов врача', how);
    }
    await other.waitForFunction(() => S.bout.note === 'вызов врача');
    await ctx.close();
  }
});
