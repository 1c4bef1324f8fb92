// Whole days at the mat as model-based tests: fast-check plays random days of operator
// actions on the real page (the control panel with both boards opened from its header, one
// browser context, the page's clock paused and run by the test), driven as a person drives
// it: clicks, keys, the lists and the file dialog. After every action the panel, both
// boards and the stored state must agree with the reference model (days-model.js), which is
// written from the rules, not from the page's code; at the end of each day every protocol row
// must match the model's bouts, in the protocol tab and in the downloaded CSV.
// Seeded (DAYS_SEED), a failure is shrunk to the shortest failing day and printed with its
// seed and path; DAYS_SEED with DAYS_PATH and DAYS_REPLAY, as printed, plays that day again.
// DAYS_COMMANDS sets how many operator actions the days hold in all (a few hundred by
// default; CI, .ci/run, plays ten times as many).
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const fc = require('fast-check');
const h = require('./harness');
const M = require('./days-model');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
const COMMANDS = Number(process.env.DAYS_COMMANDS) || 400;
const SEED = process.env.DAYS_SEED ? Number(process.env.DAYS_SEED) : 20261215;
const PATH = process.env.DAYS_PATH || null;
// The shrunk day's actions, as fast-check writes their replay path.
const REPLAY = process.env.DAYS_REPLAY || null;
// Days run side by side in lanes, a browser context each; a day holds up to DAY_MAX actions.
const LANES = PATH ? 1 : 4;
const DAY_MAX = 120;
// Of a day's drawn actions (60 on average) some 35 find the bout in a state they are meant for.
const DAYS = PATH ? 1 : Math.max(1, Math.round(COMMANDS / LANES / 35));
// Shrinking a failed day plays it again many times: it stops after this long with the
// shortest day found so far.
const SHRINK_MS = Number(process.env.DAYS_SHRINK_MS) || 150000;
const test = h.together(LANES, 'days');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// Every toast the panel shows, counted as it is set (two equal texts in a row count twice).
const TOASTS = `(() => {
  const seen = window.__toasts = [];
  new MutationObserver(list => {
    for (const x of list) {
      const el = x.target.nodeType === 1 ? x.target : x.target.parentNode;
      if (el && el.id === 'toast') { seen.push(el.textContent); return; }
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
})()`;

// ---- the windows -------------------------------------------------------------------------

async function openDay() {
  const ctx = await h.newContext(browser, { viewport: { width: 1366, height: 768 }, timezoneId: 'UTC', acceptDownloads: true });
  await ctx.addInitScript(TOASTS);
  const panel = await h.openPage(ctx, '', { time: T0 });
  await h.drawnWait(panel);
  const [near] = await Promise.all([panel.waitForEvent('popup'), h.mouseClick(panel, '[data-act=openTablo]')]);
  const [far] = await Promise.all([panel.waitForEvent('popup'), h.mouseClick(panel, '[data-act=openTabloFar]')]);
  for (const p of [near, far]) {
    p.on('pageerror', err => { (p.errors = p.errors || []).push(err); });
    await p.waitForFunction(() => document.querySelector('main.tb') && durReady);
  }
  const r = { ctx, panel, near, far, wins: [panel, near, far], pending: [], odd: [], trail: [] };
  panel.on('dialog', d => answer(r, d));
  // The judges' dialog is the page's own: the driver answers it as it opens (judgesNow).
  panel.judges = [];
  panel.odd = r.odd;
  return r;
}

// What the model says the page asks: the browser's questions, answered as they come, and
// the judges' dialog of the page.
function expect(r, dialogs) {
  for (const d of dialogs || []) (d.type === 'judges' ? r.panel.judges : r.pending).push(d);
}

// The judges' dialog as it stands: what it offers (a button a side, the name under it), or
// null while it is closed.
const judgesShown = page => page.evaluate(() => {
  const d = document.getElementById('judges');
  return d && d.open ? [...d.querySelectorAll('[data-act="judges"]')].map(b => b.getAttribute('data-s') + ' ' +
    b.querySelector('span').textContent) : null;
});
// The answers by their keys, as the Latin layout types them; '' is «Отмена», null Escape.
const JUDGE_KEYS = { 'б': 'Comma', 'с': 'KeyC', 'н': 'KeyY', x: 'KeyX' };

// The judges the model has asked by now, answered in the page's dialog as they said, once
// the page's own step that asks them is done (the action's, or the clock's run); an answer
// that decides nothing leaves it open, and Escape sends it away.
async function judgesNow(page) {
  while (page.judges.length) {
    const want = page.judges.shift();
    let offer = await judgesShown(page);
    for (const t0 = Date.now(); !offer && Date.now() - t0 < 2000; offer = await judgesShown(page)) await sleep(10);
    if (!offer || offer.join('|') !== want.offer.join('|')) {
      page.odd.push({ asked: ['judges', offer], expected: ['judges', want.offer] });
      if (offer) await page.keyboard.press('Escape');
      continue;
    }
    if (want.answer === '') await h.mouseClick(page, '#judges [data-close]', 3000);
    else await page.keyboard.press(want.answer == null ? 'Escape' : JUDGE_KEYS[want.answer]);
    if (await judgesShown(page)) await page.keyboard.press('Escape');
  }
}

// The page's clock run on, and the judges answered if the time brought them.
async function runFor(page, ms) {
  await page.clock.runFor(ms);
  await judgesNow(page);
}

// A dialog of the page answered as the model said it would be asked.
function answer(r, d) {
  const want = r.pending.shift();
  const msg = d.message();
  const fits = want && want.type === d.type() && (want.prefix ? msg.startsWith(want.msg) : msg === want.msg);
  if (!fits) {
    r.odd.push({ asked: [d.type(), msg], expected: want ? [want.type, want.msg] : null });
    return d.dismiss().catch(() => {});
  }
  if (d.type() === 'confirm') return (want.answer ? d.accept() : d.dismiss()).catch(() => {});
  return (want.answer == null ? d.dismiss() : d.accept(String(want.answer))).catch(() => {});
}

async function click(page, sel) {
  try {
    await h.mouseClick(page, sel, 3000);
  } catch (e) {
    throw new Error('the panel has no ' + sel + ' to press, as the model has it');
  }
}

const sleep = ms => new Promise(res => setTimeout(res, ms));

// A key as a person presses it: a list or a field in focus is left first (Escape), since
// there the key would be the field's; a button left with the focus (an action that drew
// nothing) is clicked away from, since the key would press it as well.
async function key(page, name) {
  const inField = await page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return false;
    if (el.closest('input,textarea,select')) return true;
    el.blur();
    return false;
  });
  if (inField) await page.keyboard.press('Escape');
  await page.keyboard.press(name);
}

async function toTab(m, r, tab) {
  if (m.tab === tab) return;
  await click(r.panel, '[data-go="' + tab + '"]');
  m.tab = tab;
}

// ---- the operator's actions: the model's step first (what the page must do and ask),
// then the same action on the page --------------------------------------------------------

const SCORE_KEYS = { ip: ['KeyQ', 'KeyP'], wa: ['KeyW', 'KeyO'], yu: ['KeyE', 'KeyI'], pen: ['KeyR', 'KeyU'] };

const ACTS = {
  async roster(m, r, a) {
    const plan = M.roster(m, a.picks, a.mode, a.ok);
    await toTab(m, r, 'nastroyki');
    await r.panel.fill('#roster', plan.text);
    expect(r, plan.dialogs);
    await click(r.panel, '[data-act="' + (a.mode === 'load' ? 'load' : 'loadAdd') + '"]');
  },
  async times(m, r, a) {
    const plan = M.times(m, a.mm, a.rows);
    await toTab(m, r, 'nastroyki');
    await r.panel.fill('#mm', a.mm);
    for (const f of plan.fields) {
      await r.panel.fill('#mm_' + f.id, f.dur);
      await r.panel.fill('#gs_' + f.id, f.gs);
      await r.panel.selectOption('#gsend_' + f.id, f.end);
    }
    await click(r.panel, '[data-act=saveTime]');
  },
  // A category, white and blue in the pair card's lists, then «Начать схватку» or «В очередь».
  async pair(m, r, a) {
    if (!M.cats(m).length) return;
    await toTab(m, r, 'pult');
    const { cat, A, B } = M.choose(m, a.cat, a.a, a.b, a.none);
    if (M.panelView(m).pick !== cat) {
      await r.panel.selectOption('#selCat', cat);
      M.setPick(m, cat);
      await settle(r);
    }
    await r.panel.selectOption('#selA', A ? { label: M.optLabel(A) } : '');
    await r.panel.selectOption('#selB', B ? { label: M.optLabel(B) } : '');
    const plan = a.then === 'start' ? M.startBout(m, A, B, a.ok) : M.queueAdd(m, A, B);
    expect(r, plan.dialogs);
    await click(r.panel, '[data-act="' + (a.then === 'start' ? 'startBout' : 'queueAdd') + '"]');
  },
  // «Начать схватку» with nothing chosen: the queue's first pair, where the button stands.
  async startQueued(m, r, a) {
    const v = M.panelView(m);
    if (!v.start) return;
    await toTab(m, r, 'pult');
    if (v.lists) {
      await r.panel.selectOption('#selA', '');
      await r.panel.selectOption('#selB', '');
    }
    const plan = M.startBout(m, null, null, a.ok);
    expect(r, plan.dialogs);
    await click(r.panel, '[data-act=startBout]');
  },
  async queueMove(m, r, a) {
    if (!m.queue.length || !M.cats(m).length) return;
    const i = a.i % m.queue.length;
    if (a.up && i === 0) return;
    await toTab(m, r, 'pult');
    if (a.up) M.queueUp(m, i);
    else M.queueDel(m, i);
    await click(r.panel, '.qlist li:nth-child(' + (i + 1) + ') [data-act="' + (a.up ? 'queueUp' : 'queueDel') + '"]');
  },
  async go(m, r, a) {
    const dialogs = [];
    M.toggle(m, a.ans, dialogs);
    expect(r, dialogs);
    if (a.key) {
      await key(r.panel, 'Space');
    } else {
      await toTab(m, r, 'pult');
      await click(r.panel, '.mainbtn');
    }
  },
  async score(m, r, a) {
    await toTab(m, r, 'pult');
    M.score(m, a.side, a.k, a.d);
    if (a.key) await key(r.panel, (a.d < 0 ? 'Shift+' : '') + SCORE_KEYS[a.k][a.side === 'a' ? 0 : 1]);
    else await click(r.panel, '.pside.' + a.side + ' [data-act=sc][data-k=' + a.k + '][data-d="' + a.d + '"]');
  },
  async hold(m, r, a) {
    await toTab(m, r, 'pult');
    const dialogs = [];
    M.hold(m, a.side, a.ans, dialogs);
    expect(r, dialogs);
    if (a.key) await key(r.panel, a.side === 'a' ? 'KeyF' : 'KeyJ');
    else await click(r.panel, '.pside.' + a.side + ' [data-act=hold]');
  },
  // Osaekomi held for a while and ended: by its button, its key or by stopping the clock.
  async osaekomi(m, r, a) {
    await toTab(m, r, 'pult');
    const dialogs = [];
    M.hold(m, a.side, a.ans, dialogs);
    expect(r, dialogs);
    await click(r.panel, '.pside.' + a.side + ' [data-act=hold]');
    expect(r, M.advance(m, a.sec, a.ans).dialogs);
    await runFor(r.panel, a.sec);
    await settle(r);
    const end = [];
    if (a.end === 'clock') M.toggle(m, a.ans, end);
    else M.hold(m, a.side, a.ans, end);
    expect(r, end);
    if (a.end === 'clock') await click(r.panel, '.mainbtn');
    else if (a.end === 'key') await key(r.panel, a.side === 'a' ? 'KeyF' : 'KeyJ');
    else await click(r.panel, '.pside.' + a.side + ' [data-act=hold]');
  },
  async shift(m, r, a) {
    await toTab(m, r, 'pult');
    M.shift(m, a.d);
    await click(r.panel, '[data-act=t][data-d="' + a.d + '"]');
  },
  async wait(m, r, a) {
    const plan = M.advance(m, a.ms, a.ans);
    expect(r, plan.dialogs);
    await runFor(r.panel, a.ms);
  },
  // Time runs to the clock's next event (the bell, a Golden Score limit, a hold's top step)
  // and a little past it.
  async toEvent(m, r, a) {
    const to = M.toEvent(m);
    const ms = (to === null ? 1000 : to) + a.extra;
    const plan = M.advance(m, ms, a.ans);
    expect(r, plan.dialogs);
    await runFor(r.panel, ms);
  },
  async gs(m, r, a) {
    await toTab(m, r, 'pult');
    const tie = M.panelView(m).lines.some(l => l.startsWith('Счёт равный'));
    if (tie) M.enterGs(m);
    if (a.key) await key(r.panel, 'KeyG');
    else if (tie) await click(r.panel, '[data-act=gs]');
  },
  async clean(m, r, a) {
    await toTab(m, r, 'pult');
    M.clean(m, a.side);
    if (a.key) await key(r.panel, a.side === 'a' ? 'Shift+KeyZ' : 'Shift+Slash');
    else await click(r.panel, '.pside.' + a.side + ' [data-act=clean]');
  },
  async submit(m, r, a) {
    await toTab(m, r, 'pult');
    M.submit(m, a.side);
    if (a.key) await key(r.panel, a.side === 'a' ? 'Shift+KeyX' : 'Shift+Period');
    else await click(r.panel, '.pside.' + a.side + ' [data-act=submit]');
  },
  // «Завершить вручную»: the judges' answer in their dialog.
  async manual(m, r, a) {
    await toTab(m, r, 'pult');
    const dialogs = [];
    M.judges(m, a.ans, dialogs);
    expect(r, dialogs);
    await click(r.panel, '.foot [data-act=manual]');
  },
  async undo(m, r, a) {
    await toTab(m, r, 'pult');
    M.undo(m);
    if (a.key) await key(r.panel, 'Backspace');
    else await click(r.panel, '[data-act=undo]');
  },
  async next(m, r, a) {
    await toTab(m, r, 'pult');
    expect(r, M.next(m, a.ok).dialogs);
    await click(r.panel, '[data-act=next]');
  },
  async change(m, r, a) {
    const plan = M.change(m, a.ok);
    if (plan.absent) return;
    await toTab(m, r, 'pult');
    expect(r, plan.dialogs);
    await click(r.panel, '[data-act=change]');
  },
  async reload(m, r) {
    M.reload(m);
    await r.panel.reload();
    await h.drawnWait(r.panel);
  },
  // The clock's time typed into its field, opened by a click on its digits or by T: set as a
  // correction, or refused in the field, which Escape then closes.
  async typed(m, r, a) {
    await toTab(m, r, 'pult');
    const refused = M.typed(m, a.text);
    if (a.key) await key(r.panel, 'KeyT');
    else await click(r.panel, '.clkset');
    await r.panel.fill('#clockIn', a.text);
    await r.panel.keyboard.press('Enter');
    const open = await r.panel.evaluate(() => !!document.querySelector('#clockSet[open]'));
    same(open, refused, 'the clock\'s field left open (refused)', r);
    if (open) await r.panel.keyboard.press('Escape');
  },
  // «Добавить протокол другого татами» and another station's backup file in the file dialog.
  async merge(m, r, a) {
    await toTab(m, r, 'protokol');
    const plan = M.merge(m, a.f, a.name);
    expect(r, plan.dialogs);
    const toasts = await r.panel.evaluate(() => window.__toasts.length);
    const [chooser] = await Promise.all([r.panel.waitForEvent('filechooser'), click(r.panel, '[data-act=protAdd]')]);
    await chooser.setFiles({ name: 'veltor-dzyudo-drugoy.json', mimeType: 'application/json', buffer: Buffer.from(M.fileText(a.f)) });
    // Read in its own time: done once it has said so, or the question of a name was answered.
    const asked = plan.dialogs.length > 0;
    const t0 = Date.now();
    while (!(await r.panel.evaluate(n => window.__toasts.length > n, toasts)) && !(asked && !r.pending.length)) {
      if (Date.now() - t0 > 5000) throw new Error('the file was not taken in');
      await sleep(10);
    }
  },
};

const LIVE = new Set(['go', 'score', 'hold', 'osaekomi', 'shift', 'typed', 'gs', 'clean', 'submit', 'toEvent']);
// A bout under way is mostly left to run: now and then it is stopped, or replaced (asked).
const going = (m, a) => !M.begun(m) || a.late;
// The regular time is out on a level score: mostly the bout goes into Golden Score.
const tie = m => M.panelView(m).lines.some(l => l.startsWith('Счёт равный'));
const CHECKS = {
  // Time run to an event the clock has coming.
  toEvent: m => m.bout.time.run,
  osaekomi: (m, a) => (m.bout.time.run && !m.bout.hold) || a.late,
  go: (m, a) => !m.bout.time.run && (!tie(m) || a.late),
  score: (m, a) => !tie(m) || a.late,
  next: going,
  change: going,
  startQueued: going,
  pair: (m, a) => a.then === 'queue' || going(m, a),
  // «Продолжить» where the tie line offers it; its key now and then where it does not.
  gs: (m, a) => a.late || tie(m),
};

// An action as fast-check's model-based commands take it: whether it applies to the model's
// day, and its run, the model's part first, then the page's; then what the clock owes at
// that moment (an end of the time on a running clock) happens in both before anything is
// compared.
function act(kind, a) {
  return {
    kind, a,
    // Most of a day's actions go to a bout of a pair that can take them; now and then one
    // that it must refuse (a score on a decided bout, a start after the decision), or one on
    // the clock alone, with nobody on the mat.
    check(m) {
      const b = m.bout;
      if (CHECKS[kind] && !CHECKS[kind](m, a)) return false;
      return a.late || !(LIVE.has(kind) && (b.win || !b.a));
    },
    async run(m, r) {
      r.trail.push(this.toString());
      await ACTS[kind](m, r, a);
      // the judges the action asked, answered before the time owed now
      await judgesNow(r.panel);
      const dialogs = [];
      M.settle(m, a.ans === undefined ? null : a.ans, dialogs);
      expect(r, dialogs);
      await runFor(r.panel, 0);
      await agree(m, r);
    },
    toString() {
      return kind + (Object.keys(a).length ? ' ' + JSON.stringify(a) : '');
    },
  };
}

// ---- agreement: the windows, the stored state and the model --------------------------------

// Every window on one save, and that save in storage, as a reload would read it.
async function settle(r) {
  const t0 = Date.now();
  for (;;) {
    const keys = await Promise.all(r.wins.map(w => w.evaluate(() => JSON.stringify([saveKey(S), writeDue]))));
    const held = await r.panel.evaluate(() => JSON.stringify(storedKey()));
    const k = keys.map(x => JSON.parse(x));
    const one = JSON.stringify(k[0][0]);
    if (k.every(x => JSON.stringify(x[0]) === one && !x[1]) && held === one) return;
    if (Date.now() - t0 > 10000) throw new Error('the windows did not come to one state: ' + keys.join(' ') + ' stored ' + held);
    await sleep(5);
  }
}

const PANEL_VIEW = () => {
  const q = s => document.querySelector(s);
  const t = e => (e ? e.textContent : null);
  if (!q('.desk')) return null;
  return {
    head: t(q('.ophead')),
    names: [...document.querySelectorAll('.pside h2')].map(t),
    vals: [...document.querySelectorAll('.pside .vals')].map(v => [...v.querySelectorAll('b')].map(t).join(' ')),
    clock: t(q('.desk .clk')),
    main: t(q('.mainbtn')),
    lines: [...document.querySelectorAll('.winline')].map(t),
    pick: q('#selCat') ? q('#selCat').value : null,
    lists: !!q('#selA'),
    start: !!q('[data-act=startBout]'),
    queue: q('.qbox') ? [...document.querySelectorAll('.qlist li .qn')].map(e => e.firstChild.textContent) : null,
  };
};

const BOARD_VIEW = () => {
  const q = s => document.querySelector(s);
  const t = e => (e ? e.textContent : '');
  const tc = q('.tclock');
  const prep = q('.tfoot .prep');
  return {
    bands: [...document.querySelectorAll('.trow')].map(e => [e.classList.contains('a') ? 'a' : 'b',
      [...e.querySelectorAll('.who h2 span')].map(t).join(' '), t(e.querySelector('.who p')),
      [...e.querySelectorAll('.pts b')].map(t).join(''),
      e.querySelector('.card-r') ? 'r' : 'y' + e.querySelectorAll('.card-y.on').length,
      e.querySelector('.leadtag') ? e.querySelector('.leadtag').getAttribute('aria-label') : '']),
    clock: t(q('.tclock .clk')), gs: tc.classList.contains('gs'), pause: tc.classList.contains('pause'),
    win: q('.winb') ? t(q('.winb')) : null,
    cat: [q('.heads .cg') ? q('.heads .cg').dataset.full : '', t(q('.heads .ca')), t(q('.heads .cw'))],
    prep: prep ? [prep.className, t(prep)] : null,
  };
};

// The stored state in the model's terms: the athletes by name, the clock by its reading now.
function storedOf(S, now) {
  const name = id => { const x = (S.ath || []).find(a => a && a.id === id); return x ? x.name : id ? '?' : null; };
  const b = S.bout;
  const q = Array.isArray(S.queue) ? S.queue : [];
  return {
    no: S.no,
    bout: { cat: b.cat, a: name(b.a), b: name(b.b), no: b.no, sc: ['a', 'b'].map(s => [b.sc[s].ip, b.sc[s].wa, b.sc[s].yu, b.sc[s].pen]),
      hold: b.hold, gs: b.gs, gsInf: b.gsInf, gsBase: b.gsBase, dur: b.time.dur, run: b.time.run,
      reading: M.reading({ now, bout: b, ageGs: S.ageGs || {} }), win: b.win, why: b.winWhy },
    queue: q.map(x => [name(x.a), name(x.b), x.cat]),
    prot: (S.prot || []).map(M.protView),
  };
}

function same(got, want, what, r) {
  assert.deepEqual(got, want, what + ' differs from the model after: ' + r.trail.slice(-6).join(' | '));
}

async function agree(m, r) {
  await settle(r);
  same(r.odd, [], 'the dialogs the page asked', r);
  same(r.pending.map(d => [d.type, d.msg]), [], 'the dialogs the model expected and the page did not ask', r);
  same(await judgesShown(r.panel), null, 'the judges\' dialog, open where the model has it answered', r);
  const texts = await Promise.all(r.wins.map(w => w.evaluate(() => JSON.stringify(S))));
  same(texts[1], texts[0], 'the board\'s state', r);
  same(texts[2], texts[0], 'the far-side board\'s state', r);
  const S = JSON.parse(texts[0]);
  same(await h.stored(r.panel), S, 'the stored state', r);
  same(storedOf(S, m.now), M.storedView(m), 'the state', r);
  if (m.tab === 'pult') same(await r.panel.evaluate(PANEL_VIEW), M.panelView(m), 'the panel', r);
  same(await r.near.evaluate(BOARD_VIEW), M.boardView(m, false), 'the board', r);
  same(await r.far.evaluate(BOARD_VIEW), M.boardView(m, true), 'the far-side board', r);
  for (const w of r.wins) same((w.errors || []).map(String), [], 'the page errors', r);
}

// The day's protocol as the tab shows it and as its CSV file holds it.
async function endOfDay(m, r) {
  await toTab(m, r, 'protokol');
  const rows = await r.panel.evaluate(() => [...document.querySelectorAll('.pg')].flatMap(g => {
    const title = g.querySelector('h3').firstChild.textContent.trim();
    return [...g.querySelectorAll('tbody tr:not(.pnote)')].map(tr => [title, ...[...tr.children].map(td => td.textContent)]);
  }));
  const sorted = l => l.map(x => JSON.stringify(x)).sort();
  same(sorted(rows), sorted(M.tabRows(m)), 'the protocol tab', r);
  if (!m.prot.length) return;
  const [file] = await Promise.all([r.panel.waitForEvent('download'), click(r.panel, '[data-act=protCsv]')]);
  const text = fs.readFileSync(await file.path(), 'utf8');
  assert.ok(text.startsWith('\uFEFF'), 'the CSV begins with a byte-order mark');
  same(text.slice(1).split('\r\n'), M.csvLines(m).concat(''), 'the protocol CSV', r);
}

// ---- the day's actions as fast-check draws them ---------------------------------------------

const side = fc.constantFrom('a', 'b');
const yes = fc.boolean();
// The operator mostly means it when asked to replace a bout under way.
const sure = fc.constantFrom(true, true, false);
// An action the bout must refuse, taken now and then.
const late = fc.constantFrom(false, false, false, false, true);
// What the judges say, by a key of their dialog: white, blue, a draw, a key of none of them,
// «Отмена» (''), or Escape (null).
const said = fc.constantFrom('б', 'с', 'н', 'б', 'с', 'x', '', null);
const person = fc.record({ t: fc.nat(M.KINDS.length - 1), w: fc.nat(1), club: yes });
const ageRow = fc.record({ dur: fc.constantFrom('', '1,5', '3', '4'), gs: fc.constantFrom('', '1', '1', '2'), draw: yes });
const times = fc.record({ mm: fc.constantFrom('2', '2', '3'), rows: fc.array(ageRow, { minLength: 4, maxLength: 4 }) });
const drawn = (kind, rec) => fc.record(rec).map(a => act(kind, a));
const ACT = fc.oneof(
  { weight: 1, arbitrary: drawn('roster', { picks: fc.array(person, { minLength: 1, maxLength: 4 }), mode: fc.constantFrom('add', 'add', 'load'), ok: yes }) },
  { weight: 1, arbitrary: times.map(a => act('times', a)) },
  { weight: 6, arbitrary: drawn('pair', { late, cat: fc.nat(9), a: fc.nat(4), b: fc.nat(4), none: fc.constantFrom(null, null, null, null, 'a', 'b'), then: fc.constantFrom('start', 'start', 'queue', 'queue', 'queue'), ok: sure }) },
  { weight: 2, arbitrary: drawn('startQueued', { late, ok: sure }) },
  { weight: 2, arbitrary: drawn('queueMove', { i: fc.nat(4), up: yes }) },
  { weight: 8, arbitrary: drawn('go', { late, key: yes, ans: said }) },
  { weight: 5, arbitrary: drawn('score', { late, side, k: fc.constantFrom('ip', 'wa', 'wa', 'yu', 'yu', 'yu', 'yu', 'pen', 'pen', 'pen'), d: fc.constantFrom(1, 1, 1, -1), key: yes }) },
  { weight: 2, arbitrary: drawn('hold', { late, side, key: yes, ans: said }) },
  { weight: 3, arbitrary: drawn('osaekomi', { late, side, sec: fc.constantFrom(3000, 6000, 12000, 25000), end: fc.constantFrom('button', 'key', 'clock'), ans: said }) },
  { weight: 2, arbitrary: drawn('shift', { late, d: fc.constantFrom(-10, -1, 1, 10), ans: said }) },
  { weight: 2, arbitrary: drawn('typed', { late, text: fc.constantFrom('0:45', '45', '1:30', '130', '0:03', '1:00', '5:00', '+0:20', '1:5', 'x'),
    key: yes, ans: said }) },
  { weight: 8, arbitrary: drawn('wait', { ms: fc.constantFrom(250, 1000, 3000, 7000, 12000, 21000, 45000), ans: said }) },
  { weight: 18, arbitrary: drawn('toEvent', { late, extra: fc.constantFrom(0, 400, 1500), ans: said }) },
  { weight: 14, arbitrary: drawn('gs', { late, key: yes }) },
  { weight: 1, arbitrary: drawn('clean', { late, side, key: yes }) },
  { weight: 1, arbitrary: drawn('submit', { late, side, key: yes }) },
  { weight: 1, arbitrary: drawn('manual', { ans: said }) },
  { weight: 2, arbitrary: drawn('undo', { key: yes, ans: said }) },
  { weight: 6, arbitrary: drawn('next', { late, ok: sure }) },
  { weight: 1, arbitrary: drawn('change', { late, ok: sure }) },
  { weight: 1, arbitrary: drawn('reload', {}) },
  { weight: 1, arbitrary: drawn('merge', { f: fc.nat(M.FILES.length - 1), name: fc.constantFrom('Татами 5', null, 'Татами') }) },
);
// A day begins with its list (of mixed age groups) loaded and the age groups' times set.
// Drawn without fast-check's bias to the ends of each range (the weights above stand as set).
const START = fc.record({ picks: fc.array(person, { minLength: 6, maxLength: 10 }), times });

let played = 0;
const seen = {};

async function day(start, acts) {
  const r = await openDay();
  const m = M.newDay(T0);
  try {
    await act('roster', { picks: start.picks, mode: 'load', ok: true }).run(m, r);
    await act('times', start.times).run(m, r);
    await fc.asyncModelRun(() => ({ model: m, real: r }), acts);
    await endOfDay(m, r);
  } finally {
    played += r.trail.length;
    for (const [k, n] of Object.entries(m.seen)) seen[k] = (seen[k] || 0) + n;
    await r.ctx.close();
  }
}

for (let lane = 0; lane < LANES; lane++) {
  const seed = SEED + lane;
  test('day ' + (lane + 1) + ' of ' + LANES + ': panel, both boards, storage and protocol follow the rules (seed ' + seed + ')', async t => {
    const prop = fc.asyncProperty(fc.noBias(START), fc.commands([fc.noBias(ACT)], { maxCommands: DAY_MAX, size: 'max', replayPath: REPLAY || undefined }), day);
    const out = await fc.check(prop, { seed, numRuns: DAYS, path: PATH || undefined, endOnFailure: false,
      interruptAfterTimeLimit: SHRINK_MS + DAYS * 60000 });
    t.diagnostic('seed ' + seed + ': ' + out.numRuns + ' day(s); in this file so far ' + played + ' actions, ' + JSON.stringify(seen));
    if (out.failed) {
      const acts = /replayPath="([^"]*)"/.exec(fc.stringify(out.counterexample));
      const replay = 'DAYS_SEED=' + out.seed + ' DAYS_PATH="' + out.counterexamplePath + '"' + (acts ? " DAYS_REPLAY='" + acts[1] + "'" : '');
      throw new Error('a day failed (seed ' + out.seed + '; replay: ' + replay + ' bash tools/test.sh days)\n' +
        fc.defaultReportMessage(out) + '\n' + (out.errorInstance && out.errorInstance.message));
    }
  });
}
