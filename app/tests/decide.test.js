// Sequences of keys, buttons and time on the real panel, with the scoreboard open in a
// second window, and the decision both windows end on: scores at the bell, who leads,
// undo beside the clock, a limited Golden Score per age group, Shido in Golden Score.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const test = h.together(4, 'decide');
const k = require('./core-kit');
const rows = require('./rows');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

const CAT = 'u11-М-30';
const GS_OUT = 'Время Golden Score вышло — решение судей';
const TIE = /^Счёт равный — Golden Score/;
const btn = (s, key, d) => `[data-act="sc"][data-s="${s}"][data-k="${key}"][data-d="${d || 1}"]`;

// Two ten-year-olds (До 11 лет) paired; `top` carries the rules, `over` the bout.
function youth(top, over) {
  const cat = { cat: CAT, catTitle: 'До 11 лет, М, до 30 кг' };
  return Object.assign({
    dur: 120, seq: 5, no: 1, ath: [k.athlete('a1', 'Иванов Иван', cat), k.athlete('a2', 'Петров Пётр', cat)],
    cats: [{ id: CAT, title: 'До 11 лет, М, до 30 кг', n: 2 }],
    bout: k.boutRec(Object.assign({ cat: CAT, a: 'a1', b: 'a2' }, over)),
  }, top);
}

// A second of regular time left on a stopped clock, the scores as given.
const nearBell = sc => ({ sc, time: { dur: 120000, left: 1000, run: false, at: 0 }, log: [{ e: 'hajime', at: 0 }] });
const midBout = sc => ({ sc, time: { dur: 60000, left: 60000, run: false, at: 0 }, log: [{ e: 'hajime', at: 0 }] });
// Hajime, the bell, Golden Score from the tie line (G), Hajime.
const INTO_GS = ['Space', 1250, 'KeyG', 'Space'];
// Golden Score run up to its one-minute limit.
const TO_LIMIT = INTO_GS.concat(['ff58000', 2250]);

// The judges' keys by what they type, as the keyboard gives them.
const JUDGE_CODES = { 'б': 'Comma', 'с': 'KeyC', 'н': 'KeyY' };

// A number runs the clock that long; "ff…" jumps it; a selector clicks; anything else is
// a key. {answer} answers the judges' dialog, open by then, by its key (null: Escape); what
// it offered is kept in page.asked.
async function run(page, steps) {
  for (const s of steps) {
    if (typeof s === 'number') await page.clock.runFor(s);
    else if (typeof s === 'object') await answer(page, s.answer);
    else if (s.startsWith('ff')) await page.clock.fastForward(Number(s.slice(2)));
    else if (s.startsWith('[')) await page.click(s);
    else await page.keyboard.press(s);
  }
}

async function answer(page, ch) {
  const offer = await k.judgesOffer(page);
  assert.ok(offer, 'the judges\' dialog is open');
  page.asked.push(offer.join(', '));
  const cdp = page.cdp || (page.cdp = await page.context().newCDPSession(page));
  const code = ch == null ? 'Escape' : JUDGE_CODES[ch];
  const key = ch == null ? 'Escape' : ch;
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: ch || undefined, windowsVirtualKeyCode: ch == null ? 27 : 0 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key });
}

// A panel and a scoreboard in one context, opened again on each row's state in windows
// a finished row gave back (emptied), or in new ones.
const sets = rows.pool();

async function windows(stored) {
  const set = await sets.take(async () => {
    // two windows on the blank page: the row's page opens in them as in kept ones (the
    // clock's jump is for one window alone, so nothing of openPage's is missed)
    const ctx = await h.newContext(browser);
    const [panel, tablo] = [await ctx.newPage(), await ctx.newPage()];
    for (const page of [panel, tablo]) {
      await h.toBlank(page);
      page.on('pageerror', err => { (page.errors = page.errors || []).push(err); });
    }
    return { ctx, panel, tablo, pages: [panel, tablo] };
  }, async s => {
    await rows.seedAndOpen(s.panel, '', stored, k.T0);
    await rows.open(s.tablo, 'tablo');
  });
  set.panel.asked = [];
  await set.tablo.waitForFunction(() => S.bout.a === 'a1');
  return set;
}

// What the panel shows and what the scoreboard shows once it holds the panel's bout.
async function outcome(panel, tablo) {
  const p = await panel.evaluate(() => ({
    win: S.bout.win, why: S.bout.winWhy, run: S.bout.time.run, clock: document.querySelector('.clk').textContent,
    lines: [...document.querySelectorAll('.winline')].map(e => e.textContent), elapsed: elapsed(),
    sc: ['a', 'b'].map(s => ['ip', 'wa', 'yu', 'pen'].map(x => S.bout.sc[s][x]).join('')).join(' '), gs: S.bout.gs,
    bout: JSON.stringify([S.bout.win, S.bout.sc, S.bout.time]),
  }));
  await tablo.waitForFunction(w => JSON.stringify([S.bout.win, S.bout.sc, S.bout.time]) === w, p.bout);
  const t = await tablo.evaluate(() => {
    const tag = s => { const e = document.querySelector('.trow.' + s + ' .leadtag'); return e ? e.getAttribute('aria-label') : null; };
    const w = document.querySelector('.tb > .winb');
    return { tags: [tag('a'), tag('b')], banner: w ? [w.className, w.querySelector('b').textContent, w.querySelector('span').textContent] : null,
      clock: document.querySelector('.clk').textContent };
  });
  return { p, t };
}

function check(name, { p, t }, want) {
  for (const key of Object.keys(want)) {
    if (['lead', 'prot'].includes(key)) continue;
    if (key === 'lines') assert.ok(want.lines.length === p.lines.length && want.lines.every((re, i) =>
      re instanceof RegExp ? re.test(p.lines[i]) : re === p.lines[i]), name + ': lines ' + JSON.stringify(p.lines));
    else assert.deepEqual(p[key], want[key], name + ': ' + key);
  }
  const side = p.win === 'a' || p.win === 'b';
  assert.deepEqual(t.tags, side ? [p.win === 'a' ? 'Победа' : null, p.win === 'b' ? 'Победа' : null]
    : [want.lead === 'a' ? 'Лидирует' : null, want.lead === 'b' ? 'Лидирует' : null], name + ': scoreboard tags');
  const names = { a: 'Иванов Иван', b: 'Петров Пётр' };
  assert.deepEqual(t.banner, side ? ['winb ' + p.win, names[p.win], p.why] : p.win === 'draw' ? DRAW_BANNER : null, name + ': banner');
  assert.equal(t.clock, p.clock, name + ': the scoreboard\'s clock');
}

// [name, the bout as stored, steps, what both windows end on]
const BELL_LEAD_UNDO = [
  // a score at the bell (the tie line shown): it decides by the scores, as the bell would
  ['Waza-ari at the bell: white wins, no Golden Score after it', nearBell({}), ['Space', 1250, 'KeyW', 'KeyG', 'KeyI'],
    { win: 'a', why: 'Waza-ari', gs: false, sc: '0100 0000', clock: '0:00', prot: ['a', 'Waza-ari'] }],
  ['Yuko by its button at the bell over level Waza-ari', nearBell({ a: { wa: 1 }, b: { wa: 1 } }), ['Space', 1250, btn('b', 'yu')],
    { win: 'b', why: 'Yuko', sc: '0100 0110' }],
  ['Ippon at the bell', nearBell({}), ['Space', 1250, 'KeyP'], { win: 'b', why: 'Ippon' }],
  ['a second Waza-ari at the bell', nearBell({ a: { wa: 1 }, b: { wa: 1 } }), ['Space', 1250, 'KeyW'],
    { win: 'a', why: 'Waza-ari awasete ippon' }],
  ['Shido at the bell decides nothing: the tie line stays', nearBell({ a: { yu: 1 }, b: { yu: 1 } }), ['Space', 1250, 'KeyR'],
    { win: null, sc: '0011 0010', lines: [TIE] }],
  ['a third Shido at the bell is Hansoku-make', nearBell({ a: { pen: 2 } }), ['Space', 1250, 'KeyR'],
    { win: 'b', why: 'Hansoku-make (3 shido)' }],
  ['a Yuko taken back at the bell leaves blue ahead', nearBell({ a: { yu: 1 }, b: { yu: 1 } }), ['Space', 1250, 'Shift+KeyE'],
    { win: 'b', why: 'Yuko', sc: '0000 0010' }],
  ['undo of the score at the bell brings the tie line back', nearBell({}), ['Space', 1250, 'KeyW', 'Backspace'],
    { win: null, sc: '0000 0000', lines: [TIE], clock: '0:00' }],
  // who leads: Ippon, then Waza-ari, then Yuko, on the scoreboard and at the bell alike
  ['10 Yuko against one Waza-ari: blue leads', midBout({ a: { yu: 10 } }), ['KeyO'], { win: null, lead: 'b' }],
  ['11 Yuko against one Waza-ari: blue leads and wins at the bell', nearBell({ a: { yu: 11 } }), ['KeyO', 'Space', 1250],
    { win: 'b', why: 'Waza-ari' }],
  ['level Waza-ari, then the Yuko: blue leads', midBout({ a: { wa: 1 } }), ['KeyO', 'KeyI'], { win: null, lead: 'b', sc: '0100 0110' }],
  // undo restores the clock only while nothing touched it since the snapshot
  ['score, Стоп, undo 8 s later: the clock stays stopped where it stopped', midBout({}),
    ['Space', 5000, 'KeyW', 2000, 'Space', 8000, 'Backspace', 3000],
    { win: null, sc: '0000 0000', run: false, clock: '0:53', elapsed: 7000 }],
  ['a decision by mistake, undone: the clock runs on as if it never stopped', midBout({}),
    ['Space', 5000, 'Shift+KeyZ', 4000, 'Backspace', 1000], { win: null, run: true, clock: '0:50', elapsed: 10000 }],
  ['a correction after the score stays', midBout({}), ['Space', 5000, 'KeyW', 1000, '[data-act="t"][data-d="10"]', 'Backspace', 1000],
    { win: null, sc: '0000 0000', run: true, clock: '1:03' }],
  ['stopped and started after the score: undo keeps it running', midBout({}),
    ['Space', 5000, 'KeyW', 'Space', 4000, 'Space', 2000, 'Backspace', 1000], { win: null, run: true, clock: '0:52', elapsed: 8000 }],
  ['Ippon, +1 on the decided bout, undo: stopped at the decision\'s reading and the second', midBout({}),
    ['Space', 5000, 'KeyQ', '[data-act="t"][data-d="1"]', 'Backspace', 3000], { win: null, run: false, clock: '0:56' }],
  ['Waza-ari, a correction, the bell, undo: the clock stays out and the Yuko before decides',
    Object.assign(midBout({ a: { yu: 1 } }), { time: { dur: 60000, left: 3000, run: false, at: 0 } }),
    ['Space', 1000, 'KeyO', '[data-act="t"][data-d="-1"]', 1250, 'Backspace'],
    { win: 'a', why: 'Yuko', run: false, clock: '0:00', sc: '0010 0000' }],
  ['a snapshot stored without the count brings its time back, as before', Object.assign(midBout({ a: { wa: 1 } }), {
    time: { dur: 120000, left: 50000, run: false, at: 0 },
    undo: [JSON.stringify({ sc: { a: k.counts(), b: k.counts() }, win: null, winWhy: '', hold: null, logLen: 1,
      time: { dur: 120000, left: 55000, run: true, at: k.T0 - 5000 } })] }), ['Backspace', 1000],
    { win: null, run: true, clock: '0:49', sc: '0000 0000' }],
];

test('sequences at the bell, the lead and undo, on the panel with the scoreboard open', { concurrency: 4 }, t =>
  h.eachRow(t, BELL_LEAD_UNDO, r => r[0], async ([name, over, steps, want]) => {
    const set = await windows(youth({}, over)), { panel, tablo } = set;
    await run(panel, steps);
    check(name, await outcome(panel, tablo), want);
    if (want.prot) {
      await panel.click('[data-act="next"]');
      const r = (await panel.evaluate(() => S.prot))[0];
      assert.deepEqual([r.win, r.why], want.prot, name + ': protocol row');
    }
    assert.deepEqual([panel.errors, tablo.errors], [undefined, undefined], name);
    sets.give(set);
  }));

const DRAW_WHY = 'Ничья (Hikiwake)';
const DRAW_BANNER = ['winb draw', 'НИЧЬЯ', 'Hikiwake'];
const LIMIT = { ageGs: { u11: 60 } };
const DRAWS = { ageGs: { u11: 60 }, ageDraw: { u11: true } };
const ASK = 'a Иванов Иван, b Петров Пётр';
const ASK_DRAW = ASK + ', draw Hikiwake';

// [name, the rules (top-level fields), the bout as stored, steps, what both windows end on,
// what the judges' dialog offered, each time it was answered]
const YOUTH = [
  ['the limit with a draw: НИЧЬЯ on both', DRAWS, nearBell({}), TO_LIMIT,
    { win: 'draw', why: DRAW_WHY, run: false, clock: '+1:00', lines: [DRAW_WHY + '. Нажмите «Следующая схватка».'],
      elapsed: 180000, prot: ['draw', DRAW_WHY, 120000, 60000] }, []],
  // undo brings the bout back to the limit undecided: the judges are asked again, and
  // Hajime there asks them instead of starting the clock
  ['a draw undone: the clock stands at the limit, Hajime asks the judges', DRAWS, nearBell({}),
    TO_LIMIT.concat(['Backspace', { answer: null }, 'Space', { answer: null }, 1000]),
    { win: null, run: false, clock: '+1:00', lines: [GS_OUT + 'Решение судей'] }, [ASK_DRAW, ASK_DRAW]],
  ['a draw undone, then the judges\' draw by its key', DRAWS, nearBell({}), TO_LIMIT.concat(['Backspace', { answer: 'н' }]),
    { win: 'draw', why: DRAW_WHY }, [ASK_DRAW]],
  ['the limit with the judges: asked at once, blue named', LIMIT, nearBell({}), TO_LIMIT.concat([{ answer: 'с' }]),
    { win: 'b', why: 'Решение судей', clock: '+1:00' }, [ASK]],
  ['the judges\' dialog takes no draw where the group has none', LIMIT, nearBell({}), TO_LIMIT.concat([{ answer: 'н' }]),
    { win: null, run: false, lines: [GS_OUT + 'Решение судей'] }, [ASK]],
  ['the judges\' dialog sent away: the bout waits at the limit', LIMIT, nearBell({}), TO_LIMIT.concat([{ answer: null }, 1000]),
    { win: null, run: false, clock: '+1:00' }, [ASK]],
  // once it did not come back: asked again when a correction brings the clock back to the
  // limit, and when Hajime is pressed there
  ['the judges\' dialog sent away comes back while the decision is due, and decides', LIMIT, nearBell({}),
    TO_LIMIT.concat([{ answer: null }, '[data-act="t"][data-d="-1"]', '[data-act="t"][data-d="1"]', { answer: null },
      'Space', { answer: 'б' }]), { win: 'a', why: 'Решение судей', clock: '+1:00' }, [ASK, ASK, ASK]],
  ['a Yuko before the limit decides as ever', DRAWS, nearBell({}), INTO_GS.concat(['ff50000', 'KeyE']),
    { win: 'a', why: 'Yuko — Golden Score', clock: '+0:50' }, []],
  ['no limit for the group: Golden Score runs on', { ageGs: { u15: 60 }, ageDraw: { u15: true } }, nearBell({}),
    TO_LIMIT.concat(['ff100000', 250]), { win: null, run: true, clock: '+2:41' }, []],
  // Shido in Golden Score: a state without the setting, the setting on, and off
  ['Shido in Golden Score, no setting stored: the other side wins', {}, nearBell({}), INTO_GS.concat([1000, 'KeyR']),
    { win: 'b', why: 'Shido — Golden Score' }, []],
  ['Shido in Golden Score, the setting on', { gsShido: true }, nearBell({}), INTO_GS.concat([1000, 'KeyU']),
    { win: 'a', why: 'Shido — Golden Score' }, []],
  ['Shido in Golden Score, the setting off: counted only', { gsShido: false }, nearBell({ b: { pen: 1 } }), INTO_GS.concat([1000, 'KeyR', 'KeyU']),
    { win: null, run: true, sc: '0001 0002' }, []],
  ['the setting off: the third Shido is Hansoku-make', { gsShido: false }, nearBell({ a: { pen: 2 } }), INTO_GS.concat([1000, 'KeyR']),
    { win: 'b', why: 'Hansoku-make (3 shido)' }, []],
  ['the setting off and a limit with a draw: Shido does not stop the draw', Object.assign({ gsShido: false }, DRAWS),
    nearBell({}), INTO_GS.concat(['KeyR', 'ff58000', 2250]), { win: 'draw', why: DRAW_WHY, sc: '0001 0000' }, []],
];

test('a limited Golden Score per age group and Shido in Golden Score, in each setting', { concurrency: 4 }, t =>
  h.eachRow(t, YOUTH, r => r[0], async ([name, top, over, steps, want, asked]) => {
    const set = await windows(youth(top, over)), { panel, tablo } = set;
    await run(panel, steps);
    check(name, await outcome(panel, tablo), want);
    assert.deepEqual(panel.asked, asked, name + ': the judges asked');
    if (want.prot) {
      await panel.click('[data-act="next"]');
      const r = (await panel.evaluate(() => S.prot))[0];
      assert.deepEqual([r.win, r.why, r.reg, r.gold], want.prot, name + ': protocol row');
    }
    assert.deepEqual([panel.errors, tablo.errors], [undefined, undefined], name);
    sets.give(set);
  }));

// A draw button, and its key (н, or y: one key), only where the age group has draws.
test('the judges\' dialog offers a draw by the age group\'s rule', async () => {
  for (const [top, draw] of [[DRAWS, true], [LIMIT, false], [{}, false]]) {
    const { ctx, page } = await k.fresh(browser, '', youth(top, midBout({})));
    page.asked = [];
    for (const ch of ['н', 'б', 'с']) {
      await k.press(page, 'manual');
      await answer(page, ch);
      const side = ch === 'б' ? 'a' : ch === 'с' ? 'b' : draw ? 'draw' : null;
      const b = await k.bout(page);
      assert.deepEqual([b.win, b.winWhy], [side, side === 'draw' ? DRAW_WHY : side ? 'Решение судей' : ''], ch + (draw ? ' with draws' : ' without'));
      if (side) await k.press(page, 'undo');
      else await answer(page, null);
    }
    assert.deepEqual(page.asked, Array(draw ? 3 : 4).fill(draw ? ASK_DRAW : ASK));
    await ctx.close();
  }
});
