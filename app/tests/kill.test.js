// A power cut, as near as a test gets to one: a real browser on a profile of its own, killed
// outright (SIGKILL to the browser's own process) at moments drawn from a fixed seed, then
// started again on the same profile. Every action made more than a second before the kill
// must be there: the roster, scores, remarks, a decided bout's protocol row, a setting.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('playwright-core');
const h = require('./harness');
const k = require('./core-kit');

// The two runs below share nothing but the seed, each its own browser and profile.
const test = h.together(2, 'kill');

const SEED = 2126;
// From the browser's start: the roster is loaded at 2 s in the first life (a kill 3 s
// later once lost it); each life ends at a drawn moment, the last one after a longer run.
const LIVES = [[4500, 6000], [2000, 8000], [2000, 8000], [30000, 45000]];
const SAFE_MS = 1000;
const ROSTER = Array.from({ length: 30 }, (_, i) => 'Участник' + String.fromCharCode(1072 + (i % 26)) + i +
  ' Иван, 2012, М, 41, Клуб ' + (i % 5)).join('\n');

// KILL_DEBUG=1 tells each step of a life.
const dbg = (...a) => { if (process.env.KILL_DEBUG) console.error(...a); };

// The browser binary itself, not Debian's wrapper script: its PID is the browser's.
function binary() {
  const real = '/usr/lib/chromium/chromium';
  return !process.env.CHROMIUM && fs.existsSync(real) ? real : h.chromiumPath();
}

async function start(profile) {
  const args = ['--headless', '--no-sandbox', '--user-data-dir=' + profile, '--remote-debugging-port=0',
    '--password-store=basic', '--no-default-browser-check', ...h.FLAGS, 'about:blank'];
  const proc = spawn(binary(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  proc.profile = profile;
  alive.add(proc);
  proc.once('exit', () => alive.delete(proc));
  const t0 = Date.now();
  const ws = await new Promise((res, rej) => {
    let err = '';
    proc.stderr.on('data', d => {
      err += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
      if (m) res(m[1]);
    });
    proc.on('exit', c => rej(new Error('browser exited ' + c + ': ' + err.slice(-500))));
  });
  proc.stderr.resume();
  dbg('listening');
  const browser = await chromium.connectOverCDP(ws, { timeout: 30000 });
  dbg('connected');
  const ctx = browser.contexts()[0];
  await ctx.route(/^(https?|wss?):/, r => r.abort());
  // The tab the browser opened with: a new one is not asked for (under load its attach once never came).
  const page = ctx.pages()[0] || await ctx.waitForEvent('page', { timeout: 30000 });
  // A loaded machine (the whole suite beside this test) takes seconds for a step.
  page.setDefaultTimeout(30000);
  page.on('dialog', d => d.accept());
  dbg('page');
  await page.goto(h.PAGE_URL + '#nastroyki');
  dbg('loaded');
  await page.waitForSelector('#app > *');
  await page.waitForFunction(() => durReady);
  return { proc, browser, page, t0 };
}

// Browsers of this test still running: a step that fails must not leave one behind, which
// would keep this test file from ever ending (it once looked like a hang of the suite).
const alive = new Set();

// The processes of this profile (the browser's helpers end once it is gone): a new browser
// on the profile waits for them, as a restarted computer would have none.
function profileProcs(profile) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter(x => /^\d+$/.test(x))) {
    try { if (fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8').includes(profile)) out.push(pid); } catch (e) { /* gone */ }
  }
  return out;
}

async function kill(life, profile) {
  dbg('kill');
  const gone = new Promise(res => life.proc.once('exit', res));
  process.kill(life.proc.pid, 'SIGKILL');
  await gone;
  for (let i = 0; i < 100 && profileProcs(profile).length; i++) await new Promise(r => setTimeout(r, 50));
  dbg('killed', profileProcs(profile));
  life.browser.close().catch(() => {});
}

// What the actions change, as one text.
const print = page => page.evaluate(() => JSON.stringify({
  ath: S.ath.length, dur: S.dur, no: S.no, prot: (S.prot || []).map(r => [r.no, r.win, r.why]),
  bout: [S.bout.cat, S.bout.a, S.bout.b, S.bout.no, S.bout.sc.a, S.bout.sc.b, S.bout.note, S.bout.win],
}));

const click = (page, sel) => page.evaluate(q => { const el = document.querySelector(q); if (el) el.click(); return !!el; }, sel);
const go = (page, hash) => page.evaluate(x => { location.hash = x; render(); }, hash);

// One action drawn from `rand`, made as the operator makes it.
async function act(page, rand, n) {
  const pick = list => list[Math.floor(rand() * list.length)];
  const on = await page.evaluate(() => ({ hash: location.hash, pick: ($('#selCat') || {}).value, a: S.bout.a, win: S.bout.win }));
  if (on.hash !== '') return go(page, '');
  if (!on.a) {
    // A pair: the category, both athletes, «Начать схватку».
    const cat = await page.evaluate(() => S.cats[0].id);
    if (on.pick !== cat) return page.selectOption('#selCat', cat);
    const ids = await page.evaluate(c => S.ath.filter(a => a.cat === c).map(a => a.id), cat);
    const i = Math.floor(rand() * (ids.length - 1));
    await page.selectOption('#selA', ids[i]);
    await page.selectOption('#selB', ids[i + 1]);
    return click(page, '[data-act="startBout"]');
  }
  if (on.win) return click(page, '[data-act="next"]');
  const x = rand();
  if (x < 0.55) {
    const s = pick(['a', 'b']);
    return click(page, `[data-act="sc"][data-s="${s}"][data-k="${pick(['yu', 'yu', 'wa', 'pen'])}"][data-d="1"]`);
  }
  if (x < 0.7) return page.fill('#secnote', 'Заметка ' + n + ': ' + pick(['травма', 'вызов врача', 'протест тренера']));
  if (x < 0.8) return click(page, `[data-act="sc"][data-s="${pick(['a', 'b'])}"][data-k="ip"][data-d="1"]`);
  if (x < 0.9) return click(page, '[data-act="go"]');
  await go(page, 'nastroyki');
  await page.fill('#mm', pick(['2', '3', '4']));
  return click(page, '[data-act="saveTime"]');
}

// The lives of one browser on one profile, killed at `moments` (from its start), then started
// once more for the last look: every restart finds the state of the last action made a
// second before the kill, or of one after it, and local storage brought up to it. The
// roster is loaded at 2 s into the first life, as an operator loads it at the start.
async function lives(t, moments, last) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'veltor-kill-'));
  const rand = k.seeded(SEED + 1);
  const figures = [];
  let before = null;
  const restored = async (page, n) => {
    assert.ok(before.after.includes(await print(page)),
      `life ${n}: the state after the restart is one made at or after the last action ${SAFE_MS} ms before the kill\n` +
      `restored: ${await print(page)}\nexpected one of: ${before.after.join('\n')}`);
    // Nothing stored yet when the kill came before the first save had a second. What
    // a reload reads counts: the whole record with a small one laid over it.
    assert.equal(await page.evaluate(() => {
      const at = storedKey();
      return at === null ? !S.seq : sameKey(at, saveKey(S));
    }), true, `life ${n}: local storage brought up to the state taken`);
  };
  try {
    for (let n = 0; n < moments.length; n++) {
      const life = await start(profile);
      const { page } = life;
      if (before !== null) await restored(page, n);
      let killAt = life.t0 + moments[n];
      const done = [[Date.now(), await print(page)]];
      let i = 0;
      if (n === 0) {
        await new Promise(r => setTimeout(r, Math.max(0, life.t0 + 2000 - Date.now())));
        await page.fill('#roster', ROSTER);
        await click(page, '[data-act="load"]');
        done.push([Date.now(), await print(page)]);
        // The moment is drawn from the browser's start, and on a loaded machine the page
        // takes most of this life to open: the roster, which every later life builds on and
        // the end checks, then came within the last second and could be lost by right.
        killAt = Math.max(killAt, Date.now() + 2 * SAFE_MS);
      }
      while (Date.now() < killAt - 150) {
        try {
          await act(page, rand, i++);
          done.push([Date.now(), await print(page)]);
        } catch (e) { break; }
        const gap = 100 + Math.floor(rand() * 500);
        await new Promise(r => setTimeout(r, Math.max(0, Math.min(gap, killAt - Date.now()))));
      }
      await new Promise(r => setTimeout(r, Math.max(0, killAt - Date.now())));
      const t = Date.now();
      await kill(life, profile);
      // The last state made before the safe margin, and every state after it.
      let from = 0;
      done.forEach(([at], j) => { if (at < t - SAFE_MS) from = j; });
      before = { after: done.slice(from).map(d => d[1]) };
      figures.push(`${t - life.t0} ms after start, ${done.length - 1} actions`);
    }
    const end = await start(profile);
    await restored(end.page, moments.length);
    const s = await end.page.evaluate(() => S);
    assert.equal(s.ath.length, 30, 'the roster');
    if (last) await last(s);
    // A browser connected to is only let go by close(); this one is ended as a user ends it.
    await end.browser.close();
    const gone = new Promise(r => end.proc.exitCode !== null ? r() : end.proc.once('exit', r));
    process.kill(end.proc.pid, 'SIGTERM');
    await gone;
    t.diagnostic('seed ' + SEED + '; kills: ' + figures.join('; '));
  } finally {
    for (const proc of alive) {
      if (proc.profile === profile) { try { proc.kill('SIGKILL'); } catch (e) { /* gone already */ } }
    }
    for (const pid of profileProcs(profile)) { try { process.kill(Number(pid), 'SIGKILL'); } catch (e) { /* gone */ } }
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The moments from the seed alone; the actions from a generator of their own, one per
// profile. The short lives and the long one share nothing but the seed, so they run side
// by side on profiles of their own: the long one loads the roster itself, at its 2 s.
const when = k.seeded(SEED);
const MOMENTS = LIVES.map(([lo, hi]) => lo + Math.floor(when() * (hi - lo)));

test('a browser killed outright keeps every action made a second before the kill: three short lives', { timeout: 240000 }, t =>
  lives(t, MOMENTS.slice(0, 3)));

test('a browser killed outright keeps every action made a second before the kill: a long life', { timeout: 240000 }, t =>
  lives(t, MOMENTS.slice(3), async s => {
    assert.ok(s.prot && s.prot.length >= 1, 'a decided bout\'s row');
  }));
