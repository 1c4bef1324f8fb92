#!/usr/bin/env node
// Benchmark of the page in headless Chromium: a control panel and a scoreboard in
// one browser context, as at the mat. Prints one figure a line, "name: value unit".
// Not part of the test suite: the figures depend on the machine.
'use strict';
const path = require('path');
const { pathToFileURL } = require('url');
const { writeFileSync, mkdirSync, readFileSync } = require('fs');
const { execFileSync } = require('child_process');
const { buildPage } = require('./build-page');

// The test kit needs the test dependencies; on a fresh clone main() installs them first.
let h = null;

const ACTIONS = Number(process.env.BENCH_ACTIONS) || 300;
// Pause after each measured action once the scoreboard has followed: an operator's presses
// are far apart, so each action starts from a quiet window, as at the mat. Back to back, an
// action would also pay for the storage write that the previous one left for after its frame.
const ACTION_GAP_MS = 40;
const POPUP_ACTIONS = Math.min(200, ACTIONS);
const DURABLE_ACTIONS = Math.min(100, ACTIONS);
// How long a hand holds the button down: the press's own work (focus, the pressed look) is
// then done before the release that makes the click.
const HOLD_MS = 80;
const COLD_RUNS = 15;
const ROSTER_LINES = 10000;
// The targets of state (b): "lt" below, "le" at most; a ratio is (b) over (a).
const TARGET = {
  script: { lt: 4 }, scriptRatio: { le: 2 }, act: { lt: 8 }, paint: { le: 33 }, sync: { lt: 16.7 },
  popup: { lt: 33 }, roster: { lt: 700 }, cold: { lt: 200 }, coldRatio: { le: 1.3 }, stored: { lt: 300000 },
  // As on an old club laptop (the CPU slowed 4×), with the lists of a long day.
  act20k: { lt: 16.7 }, cold20k: { lt: 400 },
  cold4: { lt: 400 }, prot1k: { lt: 100 }, prot1k4: { lt: 300 }, prot3k: { lt: 300 }, tick: { lt: 3 },
  // A click's latency on the slowed CPU, (b), as a ratio to the floor measured beside it in the
  // same run: absolute times at 4× move with the machine.
  floorRatio: { le: 1.3 },
  // Characters one click writes, all windows together, to local storage and to IndexedDB each.
  diskClick: { le: 4000 },
};
// The protocol rows that state (b) carries, and the larger day.
const PROT_ROWS = 1000;
const PROT_BIG = 3000;
const BIG_ATH = 20000;
// Measured clicks of each path, page and floor each, at each CPU rate; taken in blocks of
// FLOOR_BLOCK, the page's and the floor's in turn, each block after one click not counted
// (the first after the other's block wakes what the wait let go cold, in either).
const FLOOR_ACTIONS = Math.min(100, ACTIONS);
const FLOOR_BLOCK = 10;
const FLOOR_RATES = [1, 4, 6];
// The floor's windows speak on a channel of their own, and say which counter changed.
const FLOOR_CHAN = 'bench-floor';
// Clicks of the disk figure, each given this long for its writes in every window.
const DISK_CLICKS = 24;
const DISK_GAP_MS = 250;
const TICK_SECONDS = 5;
const BURST = 20;
// "--profile": also records CPU profiles of the (b) actions in both windows and of the
// roster load, and prints the functions with the most self time.
const PROFILE = process.argv.includes('--profile');
// "--page FILE": measures that built page instead of building dist/ from app/
// (for example an older build, to compare before and after a change).
const PAGE_ARG = process.argv.indexOf('--page');
let PAGE_URL = PAGE_ARG > 0 ? pathToFileURL(path.resolve(process.argv[PAGE_ARG + 1])).href : null;

// `rate`: the CPU slowed that many times from before the page loads (see throttle); `url`:
// another document than the page (a floor's).
async function openPage(ctx, hash, rate, url) {
  const page = await ctx.newPage();
  page.on('pageerror', err => { (page.errors = page.errors || []).push(err); });
  if (rate) await throttle(page, rate);
  await page.goto(url || PAGE_URL + (hash ? '#' + hash : ''));
  return page;
}

// Chromium's CPU throttling, as an old laptop: it lasts while the session stays attached,
// so the session is kept with the page.
async function throttle(page, rate) {
  if (!page.__cdp) page.__cdp = await page.context().newCDPSession(page);
  await page.__cdp.send('Emulation.setCPUThrottlingRate', { rate: rate });
}

// Reproducible pseudo-random numbers, so that two runs measure the same state.
function rng(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}

const FAM = ['Иванов', 'Петров', 'Сидоров', 'Кузнецов', 'Смирнов', 'Попов', 'Волков', 'Соколов', 'Лебедев', 'Козлов',
  'Новиков', 'Морозов', 'Егоров', 'Павлов', 'Семёнов', 'Голубев', 'Виноградов', 'Богданов', 'Воробьёв', 'Фёдоров'];
const GIV = ['Иван', 'Пётр', 'Олег', 'Артём', 'Максим', 'Никита', 'Даниил', 'Егор', 'Илья', 'Кирилл'];
const CLUBS = ['Самбо-70', 'СДЮШОР №1', 'Динамо', 'Локомотив', 'Спартак', 'Юность', ''];

// 40 categories: four age groups, both sexes, five weight classes each.
const GROUPS = [
  { year: 2014, m: [31, 34, 38, 42, 46], f: [27, 30, 33, 36, 40] },
  { year: 2012, m: [38, 42, 46, 50, 55], f: [33, 36, 40, 44, 48] },
  { year: 2010, m: [46, 50, 55, 60, 66], f: [40, 44, 48, 52, 57] },
  { year: 2007, m: [55, 60, 66, 73, 81], f: [44, 48, 52, 57, 63] },
];

function rosterText(n, seed) {
  const r = rng(seed);
  const lines = [];
  for (let i = 0; i < n; i++) {
    const g = GROUPS[i % 4];
    const f = (i >> 2) % 2 === 1;
    const kg = (f ? g.f : g.m)[(i >> 3) % 5];
    const fam = FAM[Math.floor(r() * FAM.length)] + (f ? 'а' : '');
    const giv = f ? 'Анна' : GIV[Math.floor(r() * GIV.length)];
    lines.push([fam + ' ' + giv, g.year, f ? 'Ж' : 'М', kg - 1, CLUBS[Math.floor(r() * CLUBS.length)]]
      .filter(v => v !== '').join(', '));
  }
  return lines.join('\n');
}

// Runs in the page: builds the big tournament state with the page's own roster
// reading, then a bout with a 200-event log and a full undo list, its snapshots taken by
// the page's own remember(), as that page stores them.
function bigState(arg) {
  const [text, protN] = Array.isArray(arg) ? arg : [arg, 0];
  S = stateDefaults();
  S.ath = parseRoster(text).ok;
  rebuildCats();
  const cat = S.cats[0].id;
  const pair = S.ath.filter(a => a.cat === cat);
  const b = blank();
  b.cat = cat;
  b.a = pair[0].id;
  b.b = pair[1].id;
  b.no = 17;
  b.time = { dur: 240000, left: 90000, run: false, at: Date.now() };
  b.log.push({ e: 'hajime', at: 0 });
  S.bout = b;
  let at = 0;
  while (b.log.length < 200) {
    at += 700;
    const side = b.log.length % 2 ? 'a' : 'b';
    if (b.log.length >= 140) remember();
    b.sc[side].yu++;
    b.log.push({ e: 'score', side: side, kind: 'yu', at: at });
  }
  b.note = 'Травма у белого на 1:40, вызов врача.';
  S.no = 17;
  S.seq = 1;
  const bare = JSON.stringify(S);
  // The day's protocol: rows as the page writes them, spread over the categories.
  const prot = [];
  const whys = ['Ippon', 'Waza-ari awasete ippon', 'Waza-ari', 'Yuko', 'Решение судей', 'Hansoku-make (3 shido)'];
  for (let i = 0; i < (protN || 0); i++) {
    const c = S.cats[i % S.cats.length];
    const two = S.ath.filter(a => a.cat === c.id);
    const x = two[i % two.length], y = two[(i + 1) % two.length];
    const side = a => ({ name: a.name, club: a.club, sum: (i % 2) + '–' + (i % 3) + '–' + (i % 4), pen: i % 3 });
    prot.push({ no: i + 1, cat: c.id, title: c.title, a: side(x), b: side(y), win: i % 2 ? 'b' : 'a', why: whys[i % whys.length],
      reg: 60000 + (i % 180) * 1000, gold: i % 7 ? 0 : 35000, gs: !(i % 7), note: i % 5 ? '' : 'Замечание тренеру',
      ended: Date.now() - (protN - i) * 300000 });
  }
  S.prot = prot;
  return { text: JSON.stringify(S), bareBytes: new TextEncoder().encode(bare).length, ath: S.ath.length,
    cats: S.cats.length, log: b.log.length, undo: b.undo.length, prot: prot.length };
}

// Runs in the scoreboard: every redraw posts the instant at which the new markup
// is in place, on a channel of the benchmark's own. A redraw may change only a part of
// the screen, or write a text in place, so the whole tree and its texts are watched.
function scoreboardProbe() {
  window.__ack = new BroadcastChannel('bench-ack');
  new MutationObserver(() => {
    if (typeof S === 'object' && S) window.__ack.postMessage({ seq: S.seq, t: performance.timeOrigin + performance.now() });
  }).observe(document.getElementById('app'), { childList: true, subtree: true, characterData: true });
}

// Runs in the control panel: n clicks on Yuko of white, "+" and "−" in turn, each
// dispatched as a real click event; the page renders synchronously, so the markup
// is in place when dispatchEvent returns. Waits for the scoreboard after each click.
async function actionLoop({ n, withSync, gap, noLayout }) {
  const ack = new BroadcastChannel('bench-ack');
  const seen = new Map();
  let wake = null;
  ack.onmessage = e => {
    if (!seen.has(e.data.seq)) seen.set(e.data.seq, e.data.t);
    if (wake) wake();
  };
  const act = [], lay = [], sync = [];
  for (let i = 0; i < n; i++) {
    const d = i % 2 ? '-1' : '1';
    const btn = document.querySelector('[data-act="sc"][data-s="a"][data-k="yu"][data-d="' + d + '"]');
    const want = (S.seq || 0) + 1;
    const ev = new MouseEvent('click', { bubbles: true, cancelable: true });
    const t0 = performance.now();
    const abs0 = performance.timeOrigin + t0;
    btn.dispatchEvent(ev);
    const t1 = performance.now();
    if (!noLayout) void document.body.offsetHeight;
    const t2 = performance.now();
    act.push(t1 - t0);
    lay.push(t2 - t0);
    if (S.seq !== want) throw new Error('the click did not save');
    if (withSync) {
      const t0w = Date.now();
      while (!seen.has(want)) {
        await new Promise(res => { wake = res; setTimeout(res, 50); });
        if (Date.now() - t0w > 5000) throw new Error('the scoreboard did not follow seq ' + want);
      }
      sync.push(seen.get(want) - abs0);
    }
    if (gap) await new Promise(res => setTimeout(res, gap));
  }
  ack.close();
  return { act, lay, sync };
}

// Real mouse clicks (input events through the browser, as an operator's) on Yuko "+" and
// "−" of white in turn, one after the scoreboard has followed the one before; `hold` ms
// between press and release (0: back to back, as a script clicks). The panel notes,
// after its own click handler, the input's time stamp and the moment the new markup is in
// place; the scoreboard probe notes when it shows the state; the browser's event timing gives
// the next paint after the handlers (see paintOf). After an input the browser schedules its
// frame before other tasks, which a click event dispatched from a script does not show.
async function clickLoop(panel, n, withPaint, hold) {
  await panel.bringToFront();
  await panel.evaluate(withPaint => {
    window.__clicks = [];
    window.__seen = new Map();
    window.__paint = [];
    // Set once per page: the loops that follow share them.
    if (!window.__watching) {
      window.__watching = true;
      const ack = new BroadcastChannel('bench-ack');
      ack.onmessage = e => { if (!window.__seen.has(e.data.seq)) window.__seen.set(e.data.seq, e.data.t); };
      // On the window, so it runs after the page's own document listener has drawn the screen.
      window.addEventListener('click', e => {
        window.__clicks.push({ seq: S.seq, at: e.timeStamp, t0: performance.timeOrigin + e.timeStamp,
          t1: performance.timeOrigin + performance.now() });
      });
    }
    if (withPaint && !window.__painting) {
      window.__painting = true;
      new PerformanceObserver(list => {
        for (const e of list.getEntries()) if (e.name === 'click') window.__paint.push({ at: e.startTime, ms: e.duration });
      }).observe({ type: 'event', durationThreshold: 16 });
    }
  }, withPaint);
  const boxes = [];
  for (const d of ['1', '-1']) {
    const box = await panel.locator('[data-act="sc"][data-s="a"][data-k="yu"][data-d="' + d + '"]').boundingBox();
    boxes.push([box.x + box.width / 2, box.y + box.height / 2]);
  }
  for (let i = 0; i < n; i++) {
    const want = await panel.evaluate(() => (S.seq || 0) + 1);
    if (hold) {
      await panel.mouse.move(boxes[i % 2][0], boxes[i % 2][1]);
      await panel.mouse.down();
      await new Promise(res => setTimeout(res, hold));
      await panel.mouse.up();
    } else {
      await panel.mouse.click(boxes[i % 2][0], boxes[i % 2][1]);
    }
    await panel.waitForFunction(want => window.__seen.has(want), want, { timeout: 5000 });
    await new Promise(res => setTimeout(res, ACTION_GAP_MS));
  }
  // The last click's entry comes after its frame is shown, in a task of its own.
  if (withPaint) await panel.evaluate(() => new Promise(res => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(res, 50)))));
  const r = await panel.evaluate(() => ({ clicks: window.__clicks, seen: [...window.__seen], paint: window.__paint }));
  const seen = new Map(r.seen);
  if (r.clicks.length !== n) throw new Error('clicks seen by the page: ' + r.clicks.length + ' of ' + n);
  return {
    act: r.clicks.map(c => c.t1 - c.t0),
    sync: r.clicks.map(c => seen.get(c.seq) - c.t0),
    paint: paintOf(r.clicks.map(c => c.at), r.paint),
  };
}

// The next paint of each click: the duration of the browser's event entry that starts at the
// click's time stamp. The browser reports it in steps of 8 ms and not at all under 16 ms: a
// click without one counts as 16.
function paintOf(stamps, entries) {
  return stamps.map(at => {
    const e = entries.find(x => Math.abs(x.at - at) < 0.5);
    return e ? e.ms : 16;
  });
}

// Real clicks on Yuko "+" and "−" of white in turn, each after the durable copy has the one
// before: the time from the click's input to the completion of the IndexedDB write that
// holds its save (the browser reports it done once it is on disk).
async function durableLoop(panel, n) {
  await panel.bringToFront();
  await panel.evaluate(() => {
    window.__durClicks = [];
    if (window.__durWatch) return;
    window.__durWatch = true;
    window.addEventListener('click', e => { window.__durClicks.push({ seq: S.seq, t0: performance.timeOrigin + e.timeStamp }); });
  });
  const boxes = [];
  for (const d of ['1', '-1']) {
    const box = await panel.locator('[data-act="sc"][data-s="a"][data-k="yu"][data-d="' + d + '"]').boundingBox();
    boxes.push([box.x + box.width / 2, box.y + box.height / 2]);
  }
  const out = [];
  for (let i = 0; i < n; i++) {
    await panel.mouse.click(boxes[i % 2][0], boxes[i % 2][1]);
    const want = await panel.evaluate(() => window.__durClicks[window.__durClicks.length - 1].seq);
    await panel.waitForFunction(w => durDone && durDone.seq >= w, want, { timeout: 10000 });
    out.push(await panel.evaluate(() => durDone.t - window.__durClicks[window.__durClicks.length - 1].t0));
    await new Promise(res => setTimeout(res, ACTION_GAP_MS));
  }
  return out;
}

function q(list, p) {
  const s = list.slice().sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
}

const f2 = v => v.toFixed(2);
const out = [];
function line(name, value, unit, target) {
  let tail = '';
  if (target) {
    const ok = target.lt !== undefined ? value < target.lt : value <= target.le;
    tail = '   [target ' + (target.lt !== undefined ? '< ' + target.lt : '≤ ' + target.le) + ' ' + unit + (ok ? ' met]' : ' MISSED]');
  }
  const text = name + ': ' + (typeof value === 'number' ? (unit === 'bytes' || unit === 'writes' || unit === 'chars' ? String(value) : f2(value)) : value) + ' ' + unit + tail;
  out.push(text);
  console.log(text);
}

async function heapMB(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const u = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return u.usedSize / 1048576;
}

// Self time per function of a CDP CPU profile, the largest first.
function topSelf(profile, n) {
  const self = new Map();
  const byId = new Map(profile.nodes.map(nd => [nd.id, nd]));
  const dt = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const cf = byId.get(id).callFrame;
    const name = (cf.functionName || '(anonymous)') + (cf.lineNumber >= 0 ? ':' + (cf.lineNumber + 1) : '');
    self.set(name, (self.get(name) || 0) + (dt[i] || 0) / 1000);
  });
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  return [...self.entries()].filter(([k]) => k !== '(idle):0' && !k.startsWith('(idle)'))
    .sort((a, b) => b[1] - a[1]).slice(0, n)
    .map(([k, v]) => '#   ' + v.toFixed(1).padStart(8) + ' ms  ' + (100 * v / total).toFixed(1).padStart(5) + '%  ' + k);
}

async function profiled(pages, label, fn) {
  if (!PROFILE) return fn();
  const sessions = [];
  for (const p of pages) {
    const cdp = await p.context().newCDPSession(p);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    sessions.push(cdp);
  }
  const r = await fn();
  for (let i = 0; i < sessions.length; i++) {
    const { profile } = await sessions[i].send('Profiler.stop');
    const name = 'bench-' + label + '-' + i;
    mkdirSync(h.ARTIFACTS, { recursive: true });
    writeFileSync(path.join(h.ARTIFACTS, name + '.cpuprofile'), JSON.stringify(profile));
    console.log('# profile ' + name + ' (window ' + i + '), most self time:');
    for (const s of topSelf(profile, 14)) console.log(s);
    await sessions[i].detach();
  }
  return r;
}

// `popup`: the scoreboard is opened by the panel's own button, as at the mat; the browser then
// runs both windows in one process, so the scoreboard waits for the panel's redraw and frame.
// `urls` ({ pult, tablo }): the two windows of a floor instead of the page.
async function openPair(browser, storedText, popup, init, urls) {
  const ctx = await h.newContext(browser);
  if (init) await ctx.addInitScript(init);
  if (storedText) {
    await ctx.addInitScript(t => {
      try { if (!localStorage.getItem('veltor-judo')) localStorage.setItem('veltor-judo', t); } catch (e) { /* none */ }
    }, storedText);
  }
  const panel = await openPage(ctx, '', 0, urls && urls.pult);
  await panel.waitForSelector('.clk');
  let tablo;
  if (popup) {
    [tablo] = await Promise.all([panel.waitForEvent('popup'), panel.click('[data-act="openTablo"]')]);
    tablo.on('pageerror', err => { (tablo.errors = tablo.errors || []).push(err); });
  } else {
    tablo = await openPage(ctx, 'tablo', 0, urls && urls.tablo);
  }
  await tablo.waitForSelector('.tb');
  await tablo.evaluate(scoreboardProbe);
  return { ctx, panel, tablo };
}

// The figures of one state; `base` holds those of state (a), for the ratios of state (b).
async function measureState(browser, label, storedText, base) {
  const targets = !!base;
  const T = k => (targets ? TARGET[k] : undefined);
  const { ctx, panel, tablo } = await openPair(browser, storedText);
  // A few rounds first, so that the figures are of warm code as in a long session.
  await panel.evaluate(actionLoop, { n: 20, withSync: true });
  const quick = await clickLoop(panel, ACTIONS, true, 0);
  line('action latency ' + label + ', real click (press and release back to back) to panel markup, median', q(quick.act, 0.5), 'ms');
  line('action latency ' + label + ', real click (press and release back to back) to panel markup, p95', q(quick.act, 0.95), 'ms');
  line('action latency ' + label + ', real click (press and release back to back) to next paint, p95', q(quick.paint, 0.95), 'ms');
  const r = await profiled(targets ? [panel, tablo] : [], 'actions', () => clickLoop(panel, ACTIONS, true, HOLD_MS));
  const held = 'real click (press held ' + HOLD_MS + ' ms)';
  line('action latency ' + label + ', ' + held + ' to panel markup, median', q(r.act, 0.5), 'ms');
  line('action latency ' + label + ', ' + held + ' to panel markup, p95', q(r.act, 0.95), 'ms', T('act'));
  line('action latency ' + label + ', ' + held + ' to next paint, median', q(r.paint, 0.5), 'ms');
  line('action latency ' + label + ', ' + held + ' to next paint, p95', q(r.paint, 0.95), 'ms', T('paint'));
  line('sync latency ' + label + ', two pages, ' + held + ' to scoreboard markup, median', q(r.sync, 0.5), 'ms');
  line('sync latency ' + label + ', two pages, ' + held + ' to scoreboard markup, p95', q(r.sync, 0.95), 'ms', T('sync'));
  if (targets) {
    const dur = await durableLoop(panel, DURABLE_ACTIONS);
    line('durable copy ' + label + ', real click to IndexedDB write complete (strict), median', q(dur, 0.5), 'ms');
    line('durable copy ' + label + ', real click to IndexedDB write complete (strict), p95', q(dur, 0.95), 'ms');
  }
  // The page's own share: a click event dispatched from a script, markup and forced layout.
  const own = await panel.evaluate(actionLoop, { n: 200, withSync: true, gap: ACTION_GAP_MS });
  const script = q(own.act, 0.95);
  line('action latency ' + label + ', script-dispatched click to panel markup, p95', script, 'ms', T('script'));
  if (base) line('action latency, script-dispatched click to panel markup, p95, (b) over (a)', script / base.script, '×', T('scriptRatio'));
  line('action latency ' + label + ', script-dispatched click to panel markup and layout, p95', q(own.lay, 0.95), 'ms');
  await panel.waitForFunction(() => typeof writeDue === 'undefined' || !writeDue);
  const size = await panel.evaluate(() => localStorage.getItem('veltor-judo'));
  const live = await panel.evaluate(() => localStorage.getItem('veltor-judo-live'));
  // What a reload reads: the whole record, with the small one laid over it (a page that has it).
  const readBack = await panel.evaluate(() => typeof pairRec === 'function' ? JSON.stringify(pairRec(
    localStorage.getItem('veltor-judo'), localStorage.getItem('veltor-judo-live')).rec) : localStorage.getItem('veltor-judo'));
  if (readBack !== await panel.evaluate(() => JSON.stringify(S))) throw new Error('storage does not hold the last save');
  const errs = (panel.errors || []).concat(tablo.errors || []);
  if (errs.length) throw new Error('page errors: ' + errs.join('; '));
  const same = await Promise.all([panel, tablo].map(p => p.evaluate(() => JSON.stringify(S))));
  if (same[0] !== same[1]) throw new Error('the scoreboard ended in another state than the panel');
  const heap = await heapMB(panel);
  line('JS heap of the panel ' + label + ' after ' + (2 * ACTIONS + 220) + ' actions', heap, 'MB');
  await ctx.close();
  await measurePopupSync(browser, label, storedText, T('popup'));
  return { script: script, bytes: Buffer.byteLength(size, 'utf8'), live: live === null ? null : Buffer.byteLength(live, 'utf8') };
}

// Sync with the scoreboard opened from the panel by real clicks: the browser itself decides
// whether the panel's frame or the scoreboard's redraw comes first.
async function measurePopupSync(browser, label, storedText, target) {
  const { ctx, panel, tablo } = await openPair(browser, storedText, true);
  await panel.evaluate(actionLoop, { n: 20, withSync: true, noLayout: true });
  const name = 'sync latency ' + label + ', scoreboard opened by the panel (one renderer thread), ';
  const quick = await clickLoop(panel, POPUP_ACTIONS, false, 0);
  line(name + 'real click (press and release back to back) to scoreboard markup, p95', q(quick.sync, 0.95), 'ms');
  const r = await clickLoop(panel, POPUP_ACTIONS, false, HOLD_MS);
  line(name + 'real click (press held ' + HOLD_MS + ' ms) to scoreboard markup, median', q(r.sync, 0.5), 'ms');
  line(name + 'real click (press held ' + HOLD_MS + ' ms) to scoreboard markup, p95', q(r.sync, 0.95), 'ms', target);
  const errs = (panel.errors || []).concat(tablo.errors || []);
  if (errs.length) throw new Error('page errors: ' + errs.join('; '));
  await ctx.close();
}

async function measureRoster(browser) {
  const ctx = await h.newContext(browser);
  const page = await openPage(ctx, 'nastroyki');
  await page.waitForSelector('#roster');
  const text = rosterText(ROSTER_LINES, 7);
  const r = await profiled([page], 'roster', () => page.evaluate(async t => {
    document.getElementById('roster').value = t;
    const btn = document.querySelector('[data-act="load"]');
    const t0 = performance.now();
    btn.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    const t1 = performance.now();
    void document.body.offsetHeight;
    const t2 = performance.now();
    await new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
    const t3 = performance.now();
    // The same screen drawn again from the loaded state, as after a tab change.
    const t4 = performance.now();
    render();
    void document.body.offsetHeight;
    const t5 = performance.now();
    return { load: t1 - t0, layout: t2 - t0, frame: t3 - t0, redraw: t5 - t4,
      n: S.ath.length, rows: document.querySelectorAll('.mtbl tbody tr').length };
  }, text));
  if (r.n !== ROSTER_LINES || r.rows !== ROSTER_LINES) throw new Error('roster not loaded whole: ' + r.n + ' / ' + r.rows);
  line('roster of ' + ROSTER_LINES + ' lines: load action to settings markup', r.load, 'ms');
  line('roster of ' + ROSTER_LINES + ' lines: load action to settings laid out', r.layout, 'ms');
  line('roster of ' + ROSTER_LINES + ' lines: load action to next frame', r.frame, 'ms', TARGET.roster);
  line('settings screen with ' + ROSTER_LINES + ' participants: redraw and layout', r.redraw, 'ms');
  await ctx.close();
}

// The window's first contentful paint, from navigation; waited for up to half a second
// after its screen is there.
function firstPaint(page) {
  return page.evaluate(async () => {
    const paint = () => performance.getEntriesByName('first-contentful-paint')[0];
    for (let k = 0; k < 50 && !paint(); k++) await new Promise(res => setTimeout(res, 10));
    return paint() ? paint().startTime : NaN;
  });
}

// Cold start with the state stored (nothing for (a)): a new window opening the page (as from
// the desktop shortcut), and for comparison a reload, which also unloads the screen before it.
// `o`: `rate` of CPU throttling, `n` participants expected, `runs`, `target` of the new
// window's first contentful paint.
async function measureCold(browser, label, storedText, base, o) {
  o = o || {};
  const runs = o.runs || COLD_RUNS;
  const want = o.n !== undefined ? o.n : storedText ? 1000 : 0;
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(() => {
    window.__drawn = 0;
    new MutationObserver((m, obs) => {
      const app = document.getElementById('app');
      if (app && app.firstElementChild && !window.__drawn) { window.__drawn = performance.now(); obs.disconnect(); }
    }).observe(document, { childList: true, subtree: true });
  });
  const first = await openPage(ctx, '');
  await first.waitForSelector('.clk');
  if (storedText) await first.evaluate(t => localStorage.setItem('veltor-judo', t), storedText);
  const reading = async page => {
    const fcp = await firstPaint(page);
    return Object.assign(await page.evaluate(() => ({ drawn: window.__drawn, n: S.ath.length })), { fcp });
  };
  const fresh = { drawn: [], fcp: [] }, again = { drawn: [], fcp: [] };
  if (o.rate) await throttle(first, o.rate);
  for (let i = 0; i < runs; i++) {
    const page = await openPage(ctx, '', o.rate);
    await page.waitForSelector('.clk');
    const r = await reading(page);
    if (r.n !== want) throw new Error('the stored state was not loaded');
    fresh.drawn.push(r.drawn);
    fresh.fcp.push(r.fcp);
    await page.close();
  }
  for (let i = 0; i < runs; i++) {
    await first.reload({ waitUntil: 'load' });
    await first.waitForSelector('.clk');
    const r = await reading(first);
    again.drawn.push(r.drawn);
    again.fcp.push(r.fcp);
  }
  const fcp = q(fresh.fcp, 0.5);
  line('cold start ' + label + ', new window: navigation to drawn screen markup, median', q(fresh.drawn, 0.5), 'ms');
  line('cold start ' + label + ', new window: navigation to first contentful paint, median', fcp, 'ms', o.target || (base && TARGET.cold));
  if (base) line('cold start, new window, first contentful paint, median, (b) over (a)', fcp / base.fcp, '×', TARGET.coldRatio);
  line('cold start ' + label + ', new window: navigation to first contentful paint, worst of ' + runs, Math.max(...fresh.fcp), 'ms');
  line('cold start ' + label + ', reload: navigation to drawn screen markup, median', q(again.drawn, 0.5), 'ms');
  line('cold start ' + label + ', reload: navigation to first contentful paint, median', q(again.fcp, 0.5), 'ms');
  await ctx.close();
  return { fcp: fcp };
}


// The panel's click with a large list: a real click held as a hand does.
async function measureListClicks(browser, label, storedText) {
  const { ctx, panel, tablo } = await openPair(browser, storedText);
  await panel.evaluate(actionLoop, { n: 20, withSync: true });
  const r = await clickLoop(panel, Math.min(150, ACTIONS), true, HOLD_MS);
  const held = 'real click (press held ' + HOLD_MS + ' ms)';
  line('action latency ' + label + ', ' + held + ' to panel markup, p95', q(r.act, 0.95), 'ms', TARGET.act20k);
  line('action latency ' + label + ', ' + held + ' to next paint, p95', q(r.paint, 0.95), 'ms');
  line('sync latency ' + label + ', two pages, ' + held + ' to scoreboard markup, p95', q(r.sync, 0.95), 'ms');
  const errs = (panel.errors || []).concat(tablo.errors || []);
  if (errs.length) throw new Error('page errors: ' + errs.join('; '));
  await ctx.close();
}

// Counts every storage write in each window, with its time: to any key (the whole record,
// the small one laid over it, anything else), and removals too.
function writeCounter() {
  window.__writes = [];
  for (const name of ['setItem', 'removeItem']) {
    const real = Storage.prototype[name];
    Storage.prototype[name] = function () {
      const t0 = performance.now();
      try { return real.apply(this, arguments); } finally { window.__writes.push(performance.now() - t0); }
    };
  }
}

// A burst of clicks 40 ms apart (faster than the scoreboard and the storage writes keep up
// with): how many times the windows together write the record, against the saves made.
async function measureWrites(browser, label, storedText) {
  const { ctx, panel, tablo } = await openPair(browser, storedText, false, writeCounter);
  await panel.evaluate(actionLoop, { n: 4, withSync: true });
  await new Promise(res => setTimeout(res, 500));
  for (const p of [panel, tablo]) await p.evaluate(() => { window.__writes = []; });
  const saves = await panel.evaluate(async n => {
    const seq0 = S.seq;
    for (let i = 0; i < n; i++) {
      const d = i % 2 ? '-1' : '1';
      document.querySelector('[data-act="sc"][data-s="a"][data-k="yu"][data-d="' + d + '"]')
        .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
      await new Promise(res => setTimeout(res, 40));
    }
    return S.seq - seq0;
  }, BURST);
  await new Promise(res => setTimeout(res, 2500));
  const w = await Promise.all([panel, tablo].map(p => p.evaluate(() => window.__writes)));
  const same = await Promise.all([panel, tablo].map(p => p.evaluate(() => S.seq)));
  if (same[0] !== same[1]) throw new Error('the scoreboard did not follow the burst');
  const all = w[0].concat(w[1]);
  line('storage writes ' + label + ', ' + BURST + ' clicks 40 ms apart, all windows (panel ' + w[0].length +
    ', scoreboard ' + w[1].length + '; saves ' + saves + ')', all.length, 'writes', { le: saves });
  if (all.length) line('storage writes ' + label + ', time of one write, median', q(all, 0.5), 'ms');
  if (all.length) line('storage writes ' + label + ', time of one write, longest', q(all, 1), 'ms');
  await ctx.close();
}

// The «Протокол» tab, from the panel: click to the next frame after the visit's hashchange,
// so a second drawing on that event is counted in; median of a few visits, and the first.
async function measureProtocol(browser, label, storedText, rows, rate, target) {
  const ctx = await h.newContext(browser);
  await ctx.addInitScript(t => {
    try { if (!localStorage.getItem('veltor-judo')) localStorage.setItem('veltor-judo', t); } catch (e) { /* none */ }
  }, storedText);
  const page = await openPage(ctx, '');
  await page.waitForSelector('.clk');
  if (rate) await throttle(page, rate);
  const times = [];
  for (let i = 0; i < (rate ? 3 : 5); i++) {
    const r = await page.evaluate(async () => {
      const frame = () => new Promise(res => requestAnimationFrame(() => setTimeout(res, 0)));
      const go = async tab => {
        const hashed = new Promise(res => window.addEventListener('hashchange', res, { once: true }));
        const t0 = performance.now();
        document.querySelector('[data-go="' + tab + '"]').dispatchEvent(new MouseEvent('click', { bubbles: true }));
        await hashed;
        await frame();
        return performance.now() - t0;
      };
      await go('pult');
      await new Promise(res => setTimeout(res, 100));
      const ms = await go('protokol');
      return { ms: ms, rows: document.querySelectorAll('.ptbl tbody tr:not(.pnote)').length };
    });
    if (r.rows !== rows) throw new Error('protocol rows drawn: ' + r.rows + ' of ' + rows);
    times.push(r.ms);
  }
  const name = '«Протокол» tab ' + label + ', ' + rows + ' rows' + (rate ? ', CPU ' + rate + '×' : '') + ': click to next frame, ';
  line(name + 'median', q(times, 0.5), 'ms', target);
  // The later visits take back the tables the first one drew (nothing changed in between).
  line(name + 'first visit, every table drawn', times[0], 'ms');
  if (page.errors) throw new Error('page errors: ' + page.errors.join('; '));
  await ctx.close();
}

// Main-thread time of a window per second over TICK_SECONDS, after a second to settle:
// the tasks' wall time, their script, and the thread's CPU time.
async function perSecond(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await new Promise(res => setTimeout(res, 1000));
  const read = async () => {
    const m = {};
    for (const x of (await cdp.send('Performance.getMetrics')).metrics) m[x.name] = x.value;
    return m;
  };
  const a = await read();
  await new Promise(res => setTimeout(res, TICK_SECONDS * 1000));
  const b = await read();
  await cdp.detach();
  const s = b.Timestamp - a.Timestamp;
  return { task: (b.TaskDuration - a.TaskDuration) * 1000 / s, script: (b.ScriptDuration - a.ScriptDuration) * 1000 / s,
    cpu: (b.ThreadTime - a.ThreadTime) * 1000 / s };
}

// Main-thread time of one window with the clock running and nothing else happening, per
// second: the scoreboard first (the panel only starts the clock), then the panel alone.
// With `hold` an osaekomi runs as well, its seconds apart from the clock's: the panel starts
// one for the board and then one on the other side for itself, which counts from 0 again,
// so that neither reaches its top step while measured.
async function measureTick(browser, label, storedText, hold) {
  const ctx = await h.newContext(browser);
  if (storedText) {
    await ctx.addInitScript(t => {
      try { if (!localStorage.getItem('veltor-judo')) localStorage.setItem('veltor-judo', t); } catch (e) { /* none */ }
    }, storedText);
  }
  const panel = await openPage(ctx, '');
  await panel.waitForSelector('.clk');
  await panel.click('[data-act="go"]');
  await panel.waitForFunction(() => S.bout.time.run && !writeDue);
  if (hold) {
    await panel.click('.pside.a .os');
    await panel.waitForFunction(() => S.bout.hold && !writeDue);
  }
  const tablo = await openPage(ctx, 'tablo');
  await tablo.waitForSelector('.tb');
  await panel.close();
  await tablo.waitForFunction(() => S.bout.time.run);
  const t = await perSecond(tablo);
  const p = await openPage(ctx, '');
  await p.waitForSelector('.clk');
  await tablo.close();
  if (hold) await p.click('.pside.b .os');
  const c = await perSecond(p);
  const run = await p.evaluate(() => [S.bout.time.run, S.bout.hold]);
  if (!run[0]) throw new Error('the clock stopped');
  if (hold && run[1] !== 'b') throw new Error('the hold ended');
  const what = hold ? 'clock and a hold running ' : 'clock running ';
  for (const [who, r] of [['scoreboard', t], ['control panel', c]]) {
    // A hold's second is a second wake-up and frame each second: no target of its own.
    line(what + label + ', ' + who + ' alone: main-thread time per second', r.task, 'ms', hold ? undefined : TARGET.tick);
    line(what + label + ', ' + who + ' alone: script time per second', r.script, 'ms');
    // The thread's CPU time leaves out the waits for a core that a loaded machine adds to
    // the tasks' wall time: the steadier figure to compare two pages by.
    line(what + label + ', ' + who + ' alone: main-thread CPU time per second', r.cpu, 'ms');
  }
  await ctx.close();
}

// The page's faces made from their bytes by fonts.js's own code, as the page makes them, as
// a script to run first in a static copy of its screen.
function facesScript() {
  const src = readFileSync(path.join(__dirname, '..', 'app', 'fonts.js'), 'utf8');
  if (!/^export \{ fontsNow \};$/m.test(src)) throw new Error('fonts.js: no export of fontsNow to run inline');
  return '<script>' + src.replace(/^export \{ fontsNow \};$/m, 'fontsNow();') + '</script>';
}

// Runs in the page: the screen as drawn, without the page's scripts and without `drop` (a
// selector, or '').
function staticCopy(drop) {
  const doc = document.documentElement.cloneNode(true);
  for (const el of doc.querySelectorAll('script' + (drop ? ', ' + drop : ''))) el.remove();
  return '<!doctype html>' + doc.outerHTML;
}

// A static copy with the faces' script first in its body and `script` last.
function floorHtml(html, faces, script) {
  if (!/<body[^>]*>/.test(html) || !/<\/body>/.test(html)) throw new Error('a static copy without its body');
  return html.replace(/<body[^>]*>/, m => m + faces).replace(/<\/body>(?![\s\S]*<\/body>)/, () => script + '</body>');
}

// The floor's panel (run in its static copy): a score click changes its counter's one text
// and posts one message; the button «Табло в новом окне» opens the floor's board as the page
// opens its own. `S.seq` counts the clicks, as the page's saves, for the benchmark's probes.
function floorPanel(boardUrl, chanName) {
  window.S = { seq: 0 };
  const chan = new BroadcastChannel(chanName);
  // The page draws each counter between two comments that name it ("ayu" … "/ayu").
  const text = {};
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_COMMENT);
  while (walk.nextNode()) {
    const c = walk.currentNode;
    if (c.nextSibling && c.nextSibling.nodeType === Node.TEXT_NODE) text[c.data] = c.nextSibling;
  }
  if (!text.ayu) throw new Error('floor: no counter of white\'s Yuko in the panel');
  document.addEventListener('click', e => {
    const btn = e.target.closest('button[data-act]');
    if (!btn) return;
    if (btn.dataset.act === 'openTablo') {
      const w = Math.max(640, screen.availWidth || 1280), h = Math.max(400, screen.availHeight || 720);
      window.open(boardUrl, 'bench-floor-tablo', 'width=' + w + ',height=' + h + ',left=0,top=0,menubar=no,toolbar=no,location=no,status=no');
      return;
    }
    const t = text[btn.dataset.s + btn.dataset.k];
    if (btn.dataset.act !== 'sc' || !t) return;
    const v = Math.max(0, Number(t.data) + Number(btn.dataset.d));
    t.data = String(v);
    S.seq++;
    chan.postMessage({ seq: S.seq, s: btn.dataset.s, k: btn.dataset.k, v: v });
  });
}

// The floor's board: each message changes one text, the counter it names.
function floorBoard(chanName) {
  window.S = { seq: 0 };
  const text = {};
  for (const s of ['a', 'b']) {
    const b = document.querySelectorAll('.trow.' + s + ' .pts b');
    ['ip', 'wa', 'yu'].forEach((k, i) => { if (b[i] && b[i].firstChild) text[s + k] = b[i].firstChild; });
  }
  if (!text.ayu) throw new Error('floor: no counter of white\'s Yuko on the board');
  new BroadcastChannel(chanName).onmessage = e => {
    const t = text[e.data.s + e.data.k];
    S.seq = e.data.seq;
    if (t) t.data = String(e.data.v);
  };
}

// The floor of a state, built from the page itself: its panel and its board as drawn with that
// state, saved as static pages with the page's faces and the floor's minimal scripts. Returns
// the two addresses.
async function buildFloor(browser, label, storedText) {
  const dir = path.dirname(h.PAGE_FILE);
  const { ctx, panel, tablo } = await openPair(browser, storedText);
  const settled = () => document.documentElement.classList.contains('cold') === false &&
    (typeof durReady === 'undefined' || durReady) && document.fonts.status === 'loaded';
  for (const p of [panel, tablo]) {
    await p.waitForFunction(settled);
    await p.evaluate(() => new Promise(res => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(res, 200)))));
  }
  const name = 'floor-' + label.replace(/[^a-z0-9]+/gi, '');
  const file = w => path.join(dir, name + '-' + w + '.html');
  const url = w => pathToFileURL(file(w)).href;
  const faces = facesScript();
  const run = (fn, args) => '<script>(' + fn + ')(' + args.map(a => JSON.stringify(a)).join(', ') + ');</script>';
  writeFileSync(file('pult'), floorHtml(await panel.evaluate(staticCopy, ''), faces, run(floorPanel, [url('tablo'), FLOOR_CHAN])));
  writeFileSync(file('tablo'), floorHtml(await tablo.evaluate(staticCopy, ''), faces, run(floorBoard, [FLOOR_CHAN])));
  await ctx.close();
  return { pult: url('pult'), tablo: url('tablo') };
}

// Page and floor side by side: both pairs open, each throttled to `rate`, and their clicks
// taken in blocks in turn (A/B/A/B), so that what the machine does meanwhile falls on both.
// `popup`: the board opened by the panel. Returns each side's clickLoop figures, concatenated.
async function besidePairs(browser, storedText, floor, rate, popup) {
  const sides = [await openPair(browser, storedText, popup), await openPair(browser, null, popup, null, floor)];
  const got = sides.map(() => ({ act: [], paint: [], sync: [] }));
  try {
    for (const x of sides) {
      if (rate > 1) {
        await throttle(x.panel, rate);
        await throttle(x.tablo, rate);
      }
      await x.panel.evaluate(actionLoop, { n: 10, withSync: true, noLayout: popup });
    }
    for (let done = 0; done < FLOOR_ACTIONS; done += FLOOR_BLOCK) {
      const n = Math.min(FLOOR_BLOCK, FLOOR_ACTIONS - done);
      for (let k = 0; k < sides.length; k++) {
        await clickLoop(sides[k].panel, 1, false, HOLD_MS);
        const r = await clickLoop(sides[k].panel, n, !popup, HOLD_MS);
        for (const f of ['act', 'paint', 'sync']) got[k][f].push(...r[f]);
      }
    }
    const errs = [].concat(...sides.map(x => (x.panel.errors || []).concat(x.tablo.errors || [])));
    if (errs.length) throw new Error('page errors: ' + errs.join('; '));
  } finally {
    for (const x of sides) await x.ctx.close();
  }
  return got;
}

// Each click path's p95 at `rate`, the page's, the floor's and their ratio; the ratios of
// state (b) at 4× and 6× against their target.
async function measureBeside(browser, label, storedText, floor, rate) {
  const two = await besidePairs(browser, storedText, floor, rate, false);
  const one = await besidePairs(browser, storedText, floor, rate, true);
  const held = 'real click (press held ' + HOLD_MS + ' ms)';
  const target = label === '(b)' && rate > 1 ? TARGET.floorRatio : undefined;
  const paths = [[held + ' to panel markup', two, 'act'], [held + ' to next paint', two, 'paint'],
    [held + ' to a scoreboard in its own page', two, 'sync'],
    [held + ' to the scoreboard opened by the panel (one renderer thread)', one, 'sync']];
  for (const [what, got, f] of paths) {
    const name = 'beside the floor ' + label + ', CPU ' + rate + '×, ' + what + ', p95';
    const page = q(got[0][f], 0.95), base = q(got[1][f], 0.95);
    line(name + ', page', page, 'ms');
    line(name + ', floor', base, 'ms');
    line(name + ', page/floor', page / base, '×', target);
  }
}

// Characters one click writes, all windows together (the panel and a board in its own page):
// every local storage write's value, to any key, and every value put into IndexedDB. Each
// click is given DISK_GAP_MS for its writes, a few clicks first not counted.
function diskCounter() {
  window.__disk = { ls: 0, idb: 0 };
  const size = v => (typeof v === 'string' ? v.length : v === undefined ? 0 : JSON.stringify(v).length);
  const real = Storage.prototype.setItem;
  Storage.prototype.setItem = function (k, v) {
    window.__disk.ls += String(v).length;
    return real.apply(this, arguments);
  };
  if (typeof IDBObjectStore === 'function') {
    for (const name of ['put', 'add']) {
      const was = IDBObjectStore.prototype[name];
      IDBObjectStore.prototype[name] = function (v) {
        window.__disk.idb += size(v);
        return was.apply(this, arguments);
      };
    }
  }
}

async function measureDisk(browser, label, storedText) {
  const { ctx, panel, tablo } = await openPair(browser, storedText, false, diskCounter);
  await panel.evaluate(actionLoop, { n: 4, withSync: true, gap: DISK_GAP_MS });
  await new Promise(res => setTimeout(res, 1000));
  const take = () => Promise.all([panel, tablo].map(p => p.evaluate(() => {
    const d = window.__disk;
    window.__disk = { ls: 0, idb: 0 };
    return d;
  })));
  await take();
  // Per click, [panel, scoreboard] each.
  const ls = [], idb = [];
  for (let i = 0; i < DISK_CLICKS; i++) {
    await panel.evaluate(actionLoop, { n: 1, withSync: true });
    await new Promise(res => setTimeout(res, DISK_GAP_MS));
    const d = await take();
    ls.push([d[0].ls, d[1].ls]);
    idb.push([d[0].idb, d[1].idb]);
  }
  const errs = (panel.errors || []).concat(tablo.errors || []);
  if (errs.length) throw new Error('page errors: ' + errs.join('; '));
  await ctx.close();
  for (const [where, list] of [['local storage', ls], ['IndexedDB', idb]]) {
    const all = list.map(x => x[0] + x[1]);
    const name = 'disk ' + label + ', characters a click writes to ' + where + ', all windows (median: panel ' +
      q(list.map(x => x[0]), 0.5) + ', scoreboard ' + q(list.map(x => x[1]), 0.5) + '), ';
    line(name + 'largest of ' + DISK_CLICKS + ' clicks', Math.max(...all), 'chars', TARGET.diskClick);
    line(name + 'median', q(all, 0.5), 'chars');
  }
}

// What this browser spends on the panel (b) with no script of the page at all, beside the
// page itself in the same runs: not targets, the floor the cold start's and the tick's
// figures stand on. The panel as drawn, saved as a static page, its faces made from bytes by
// fonts.js's own code as the page makes them; once more without the note card, which a cold
// start draws a frame after its first paint; and for the tick the static panel with a timer
// that changes the clock's last digit each second.
async function measureFloor(browser, storedText) {
  const dir = path.dirname(h.PAGE_FILE);
  const faces = facesScript();
  const ctx = await h.newContext(browser);
  const first = await openPage(ctx, '');
  await first.waitForSelector('.clk');
  await first.evaluate(t => localStorage.setItem('veltor-judo', t), storedText);
  await first.reload();
  await first.waitForFunction(() => document.querySelector('.secnote .tm') && !document.documentElement.classList.contains('cold'));
  const [whole, bare] = [await first.evaluate(staticCopy, ''), await first.evaluate(staticCopy, '.secnote')];
  const withFaces = html => floorHtml(html, faces, '');
  const pages = [['the page itself', PAGE_URL], ['static markup', 'floor-b.html', withFaces(whole)],
    ['static markup without the note card', 'floor-b-bare.html', withFaces(bare)]];
  for (const x of pages) if (x[2]) { writeFileSync(path.join(dir, x[1]), x[2]); x[1] = pathToFileURL(path.join(dir, x[1])).href; }
  await throttle(first, 4);
  const fcp = pages.map(() => []);
  for (let i = 0; i < 7; i++) {
    for (let k = 0; k < pages.length; k++) {
      const page = await ctx.newPage();
      await throttle(page, 4);
      await page.goto(pages[k][1]);
      await page.waitForSelector('.clk');
      fcp[k].push(await firstPaint(page));
      await page.close();
    }
  }
  pages.forEach(([what], k) => line('floor (b), CPU 4×, new window, ' + what + ': navigation to first contentful paint, median', q(fcp[k], 0.5), 'ms'));
  const still = await ctx.newPage();
  await still.goto(pages[1][1]);
  await still.waitForSelector('.clk');
  await still.evaluate(() => {
    const walk = document.createTreeWalker(document.querySelector('.clk'), NodeFilter.SHOW_TEXT);
    let last = null;
    while (walk.nextNode()) last = walk.currentNode;
    let n = 0;
    setInterval(() => { n = (n + 1) % 10; last.data = String(n); }, 1000);
  });
  const r = await perSecond(still);
  line('floor (b), static markup, the clock\'s last digit changed each second: main-thread time per second', r.task, 'ms');
  line('floor (b), static markup, the clock\'s last digit changed each second: main-thread CPU time per second', r.cpu, 'ms');
  await ctx.close();
}

// BENCH_PARTS (comma-separated, of PART_NAMES) runs only those.
const PART_NAMES = ['base', 'roster', 'beside', 'list', 'prot', 'tick', 'writes', 'disk', 'cold', 'floor'];
const PARTS = process.env.BENCH_PARTS ? process.env.BENCH_PARTS.split(',').map(x => x.trim()).filter(Boolean) : null;
const part = n => !PARTS || PARTS.includes(n);

async function main() {
  const unknown = (PARTS || []).filter(x => !PART_NAMES.includes(x));
  if (unknown.length) throw new Error('BENCH_PARTS: no part ' + unknown.join(', ') + ' (parts: ' + PART_NAMES.join(', ') + ')');
  // What the tests need (Chromium, the npm packages) is what this needs: the same set-up.
  execFileSync('bash', [path.join(__dirname, 'setup.sh')], { stdio: 'inherit' });
  h = require('../app/tests/harness');
  if (!PAGE_URL) PAGE_URL = h.PAGE_URL;
  // The test build: the shipped page's code, with the names the measurements read on window.
  mkdirSync(path.dirname(h.PAGE_FILE), { recursive: true });
  if (PAGE_ARG < 0) writeFileSync(h.PAGE_FILE, await buildPage({ test: true }));
  const browser = await h.launch({ full: true });
  console.log('# page ' + PAGE_URL);
  try {
    const ctx = await h.newContext(browser);
    const page = await openPage(ctx, '');
    await page.waitForSelector('.clk');
    const big = await page.evaluate(bigState, [rosterText(1000, 1), PROT_ROWS]);
    const day = await page.evaluate(bigState, [rosterText(1000, 1), PROT_BIG]);
    const huge = await page.evaluate(bigState, [rosterText(BIG_ATH, 3), PROT_ROWS]);
    await ctx.close();
    console.log('# (a) fresh state; (b) ' + big.ath + ' participants in ' + big.cats + ' categories, ' +
      big.undo + ' undo snapshots, ' + big.log + '-event log, ' + big.prot + ' protocol rows; ' + ACTIONS +
      ' measured actions each, ' + ACTION_GAP_MS + ' ms apart; (20k) (b) with ' + huge.ath + ' participants in ' +
      huge.cats + ' categories');
    const L20 = '(20k)';
    if (part('base')) {
      const a = await measureState(browser, '(a)', null, null);
      const b = await measureState(browser, '(b)', big.text, a);
      line('stored state (b) without its protocol rows', big.bareBytes, 'bytes', TARGET.stored);
      line('stored state (b)', b.bytes, 'bytes');
      if (b.live !== null) line('stored state (b), the small record a click writes', b.live, 'bytes');
    }
    if (part('base') || part('roster')) await measureRoster(browser);
    if (part('beside')) {
      const floors = [['(a)', null], ['(b)', big.text]];
      for (const x of floors) x.push(await buildFloor(browser, x[0], x[1]));
      for (const rate of FLOOR_RATES) for (const [label, text, floor] of floors) await measureBeside(browser, label, text, floor, rate);
    }
    if (part('list')) await measureListClicks(browser, L20, huge.text);
    if (part('prot')) {
      await measureProtocol(browser, '(b)', big.text, PROT_ROWS, 0, TARGET.prot1k);
      await measureProtocol(browser, '(b)', big.text, PROT_ROWS, 4, TARGET.prot1k4);
      await measureProtocol(browser, '(b)', day.text, PROT_BIG, 0, TARGET.prot3k);
      await measureProtocol(browser, '(b)', day.text, PROT_BIG, 4);
    }
    if (part('tick')) {
      await measureTick(browser, '(a)', null);
      await measureTick(browser, '(b)', big.text);
      await measureTick(browser, L20, huge.text);
      await measureTick(browser, '(b)', big.text, true);
    }
    if (part('writes')) {
      await measureWrites(browser, '(b)', big.text);
      await measureWrites(browser, L20, huge.text);
    }
    if (part('disk')) await measureDisk(browser, '(b)', big.text);
    if (part('cold')) {
      const coldA = await measureCold(browser, '(a)', null, null);
      await measureCold(browser, '(b)', big.text, coldA);
      await measureCold(browser, '(b), CPU 4×', big.text, null, { rate: 4, runs: 7, target: TARGET.cold4 });
      await measureCold(browser, L20, huge.text, null, { n: BIG_ATH, runs: 7, target: TARGET.cold20k });
    }
    if (part('floor')) await measureFloor(browser, big.text);
  } finally {
    await browser.close();
  }
  const missed = out.filter(s => s.includes('MISSED'));
  console.log(missed.length ? '# targets missed: ' + missed.length : '# all targets met');
}

if (require.main === module) main().catch(e => { console.error(e); process.exit(1); });
module.exports = { rosterText, bigState, actionLoop, scoreboardProbe, q, paintOf, floorHtml };
