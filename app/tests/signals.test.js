// End-of-bout signals in real Chromium: the stored settings, the Web Audio voices
// each signal schedules (observed on the real nodes), and when the scoreboard sounds.
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const { test, before, after } = h.together(4, 'signals');
const { AUDIO_SPY, bout, counts } = require('./spies');
const { judgesOffer } = require('./core-kit');

const T0 = Date.UTC(2026, 11, 15, 9, 0, 0);
let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser.close(); });

const voices = page => page.evaluate(() => window.__voices());

test('stored settings read back normalised; bad entries give the defaults', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '');
  const D = { type: 'gudok', vol: 0.8, len: 2.5 };
  const cases = [
    [null, D],
    ['{"type":"svistok","vol":0,"len":0.5}', { type: 'gudok', vol: 0.8, len: 1 }],
    ['{"type":"gong","vol":0.05}', { type: 'gong', vol: 0.1, len: 2.5 }],
    ['{"type":"hokkey","vol":3,"len":9}', { type: 'hokkey', vol: 1, len: 5 }],
    ['{"vol":"0.3","len":"abc"}', { type: 'gudok', vol: 0.3, len: 2.5 }],
    ['{"type":"toString","vol":null,"len":"4"}', { type: 'gudok', vol: 0.8, len: 4 }],
    ['not json', D], ['null', D], ['7', D],
  ];
  for (const [text, want] of cases) {
    const got = await page.evaluate(t => {
      if (t === null) localStorage.removeItem(SND_KEY2); else localStorage.setItem(SND_KEY2, t);
      return sndSet();
    }, text);
    assert.deepEqual(got, want, String(text));
  }
  // a save lays the part over what is read, stores it unchanged and hands it back
  const saved = await page.evaluate(() => {
    localStorage.setItem(SND_KEY2, '{"type":"gong","vol":0.05,"len":3}');
    const r = sndSave({ len: 9 });
    return [r, localStorage.getItem('veltor-snd2-judo')];
  });
  assert.deepEqual(saved, [{ type: 'gong', vol: 0.1, len: 9 }, '{"type":"gong","vol":0.1,"len":9}']);
  assert.deepEqual(await page.evaluate(() => [sndSet().len, sndName('hokkey'), sndName('svistok')]), [5, 'Хоккейный гудок', 'svistok']);
  await ctx.close();
});

test('the switch is read once at load: only a stored "0" silences the window', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo');
  for (const [stored, on] of [['0', false], ['1', true], ['off', true], [null, true], ['', true]]) {
    await page.evaluate(v => { if (v === null) localStorage.removeItem('veltor-snd-judo'); else localStorage.setItem('veltor-snd-judo', v); }, stored);
    await page.reload();
    assert.equal(await page.evaluate(() => sndOn), on, String(stored));
    // No click since the reload: a window whose signal is on shows that the browser holds it back.
    assert.equal(await page.textContent('button[data-act="snd"]'), on ? '🔈 Щёлкните в окне, чтобы включить звук' : '🔇');
  }
  await ctx.close();
});

// Gain curve of one tone voice: 0.0001 → peak over 20 ms, held, down to 0.0001 at its length.
function env(peak, len) {
  return [['setValueAtTime', 0.0001, 0], ['linearRampToValueAtTime', +peak.toFixed(6), 0.02],
    ['setValueAtTime', +peak.toFixed(6), +Math.max(0.03, len - 0.08).toFixed(6)], ['linearRampToValueAtTime', 0.0001, len]];
}
const toneVoice = (type, f, peak, len) => ({ type, f, fev: [['setValueAtTime', f, 0]], gain: env(peak, len), out: 'out', stop: +(len + 0.05).toFixed(6) });

test('each signal schedules its own voices, peaks and lengths', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, '', { init: AUDIO_SPY });
  const play = settings => page.evaluate(s => {
    window.__nodes.length = 0;
    sndSave(s);
    playSnd();
    return window.__voices();
  }, settings);

  assert.deepEqual(await play({ type: 'gudok', vol: 0.5, len: 2 }), [
    toneVoice('sawtooth', 196, 0.085, 2), toneVoice('sawtooth', 294, 0.055, 2)]);
  assert.deepEqual(await play({ type: 'hokkey', vol: 1, len: 3 }), [
    toneVoice('square', 165, 0.16, 3), toneVoice('square', 167, 0.12, 3), toneVoice('sawtooth', 330, 0.08, 3)]);
  // the gong rings 1.5 s past its length: 4 s at 2.5 s
  const gong = await play({ type: 'gong', vol: 1, len: 2.5 });
  assert.deepEqual(gong, [196, 392, 523].map((f, i) => ({
    type: 'sine', f, fev: [['setValueAtTime', f, 0]], out: 'out', stop: 4,
    gain: [['setValueAtTime', +(0.45 / (i + 1)).toFixed(6), 0], ['exponentialRampToValueAtTime', 0.001, 4]],
  })));
  // an override counts for one play only
  const once = await page.evaluate(() => { window.__nodes.length = 0; playSnd({ type: 'gudok', len: 1 }); return [window.__voices().length, sndSet().type]; });
  assert.deepEqual(once, [2, 'gong']);

  // a short tone still rises before it holds; a given end frequency is glided to
  const short = await page.evaluate(() => {
    window.__nodes.length = 0;
    const ctx = audioCtx();
    const o = tone(ctx, 'square', 440, ctx.currentTime, 0.1, 0.5, 880);
    return [o instanceof OscillatorNode, window.__voices()[0]];
  });
  assert.equal(short[0], true);
  assert.deepEqual(short[1].fev, [['setValueAtTime', 440, 0], ['linearRampToValueAtTime', 880, 0.1]]);
  assert.deepEqual(short[1].gain, [['setValueAtTime', 0.0001, 0], ['linearRampToValueAtTime', 0.5, 0.02],
    ['setValueAtTime', 0.5, 0.03], ['linearRampToValueAtTime', 0.0001, 0.1]]);
  assert.equal(await page.evaluate(() => window.__ctxMade), 1, 'one audio context per window');
  await ctx.close();
});

test('without Web Audio nothing plays and nothing breaks; the prefixed constructor is used', async () => {
  const ctx = await h.newContext(browser);
  let page = await h.openPage(ctx, '', { init: 'delete window.AudioContext; delete window.webkitAudioContext;' });
  assert.deepEqual(await page.evaluate(() => { playSnd(); sndTry(); return [audioCtx(), AC]; }), [null, null]);
  assert.equal(page.errors, undefined);
  await page.close();
  page = await h.openPage(ctx, '', { init: 'window.webkitAudioContext = window.AudioContext; delete window.AudioContext;' });
  assert.equal(await page.evaluate(() => audioCtx() instanceof webkitAudioContext && audioCtx() === AC), true);
  await ctx.close();
});

// Plays heard in a window: the default signal has two voices per play.
const plays = async page => (await voices(page)).length / 2;

test('the scoreboard sounds once per end: after a decision, again after undo, again after Golden Score', async () => {
  const ctx = await h.newContext(browser);
  const seed = h.storedState({ dur: 120, seq: 1, ath: [], cats: [], no: 1,
    bout: bout({ time: { dur: 5000, left: 5000, run: false, at: 0 } }) });
  const pult = await h.openPage(ctx, '', { time: T0, init: AUDIO_SPY + seed.init });
  const tablo = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + seed.init });
  const seen = fn => tablo.waitForFunction(fn, null, { timeout: 5000 });
  const click = sel => pult.click(sel);

  await click('button.mainbtn');
  await pult.clock.runFor(6000);                          // regular time out, scores level
  await seen(() => document.querySelector('.tclock.pause'));
  assert.equal(await plays(tablo), 1, 'a level end of time sounds');
  await click('button[data-act="gs"]');                   // Golden Score: no duration, no winner
  await seen(() => document.querySelector('.tclock.gs'));
  assert.equal(await plays(tablo), 1);
  await click('button.mainbtn');
  await pult.clock.runFor(3000);
  await click('.pside.b button[data-act="sc"][data-k="wa"][data-d="1"]');
  await seen(() => document.querySelector('.winb'));
  assert.equal(await plays(tablo), 2, 'the Golden Score decision sounds again');

  await click('button[data-act="t"][data-d="1"]');        // a save of the decided bout redraws it
  await seen(() => document.querySelector('.clk').textContent === '+0:04');
  assert.equal(await plays(tablo), 2, 'no second signal for the same end');
  await click('button[data-act="undo"]');
  await seen(() => !document.querySelector('.winb'));
  await click('.pside.a button[data-act="clean"]');
  await seen(() => document.querySelector('.winb.a'));
  assert.equal(await plays(tablo), 3, 'deciding again after undo sounds again');

  // even asked directly, the panel window keeps quiet about a decided bout
  assert.equal(await pult.evaluate(() => { sndWatch(); return [!!S.bout.win, sndEnded]; }).then(r => r.join()), 'true,true');
  assert.equal((await voices(pult)).length, 0, 'the control panel never sounds the end');
  await ctx.close();
});

test('with the switch stored off the scoreboard stays silent, while previews still play', async () => {
  const ctx = await h.newContext(browser);
  const off = "localStorage.setItem('veltor-snd-judo', '0');";
  const settings = await h.openPage(ctx, 'nastroyki', { init: AUDIO_SPY + off });
  const tablo = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + off });

  await settings.selectOption('#sndType', 'gong');
  assert.equal(await settings.textContent('#toast'), 'Сигнал: Гонг');
  let v = await voices(settings);
  assert.deepEqual(v.map(x => x.type + x.f), ['sine196', 'sine392', 'sine523']);
  await settings.selectOption('#sndLen', '4');
  await settings.selectOption('#sndVol', '0.3');
  assert.equal(await settings.textContent('#toast'), 'Сигнал: Гонг', 'volume and length changes give no toast');
  await settings.click('button[data-act="sndTry"]');
  v = await voices(settings);
  assert.equal(v.length, 12);
  assert.deepEqual(v.slice(9).map(x => [x.stop, x.gain[0][1]]), [[5.5, 0.135], [5.5, 0.0675], [5.5, 0.045]]);
  assert.equal(await settings.evaluate(() => localStorage.getItem(SND_KEY2)), '{"type":"gong","vol":0.3,"len":4}');

  await tablo.evaluate(() => { S.bout.win = 'a'; render(); });
  assert.equal(await tablo.evaluate(() => sndEnded), true);
  assert.equal((await voices(tablo)).length, 0);
  await ctx.close();
});

test('a bout whose duration is 0 ends only by a winner, whatever the clock shows', async () => {
  const ctx = await h.newContext(browser);
  const page = await h.openPage(ctx, 'tablo', { time: T0, init: AUDIO_SPY });
  const ended = b => page.evaluate(x => {
    S.bout = Object.assign(blank(), x);
    render();
    return sndEnded;
  }, b);
  assert.equal(await ended({ gsInf: true, time: { dur: 0, left: 0, run: false, at: T0 } }), false);
  assert.equal(await ended({ time: { dur: 0, left: -5, run: true, at: T0 - 9000 } }), false);
  assert.equal(await ended({ time: { dur: 120000, left: 120000, run: true, at: T0 - 121000 } }), true);
  assert.equal(await plays(page), 1);
  assert.equal(await ended({ sc: { a: counts({ ip: 1 }), b: counts({}) }, win: 'a', time: { dur: 120000, left: 30000, run: false, at: T0 } }), true);
  assert.equal(await plays(page), 1, 'still the same end: no new signal');
  await ctx.close();
});

// With a hold running at the bell the bout is not over yet: the signal once sounded at 0:00
// (counted as the end by time), while the hold was still scoring.
test('a hold running past the bell: the end signal sounds once, when the hold ends the bout', async () => {
  for (const end of ['top step', 'release']) {
    const ctx = await h.newContext(browser);
    const seed = h.storedState({ dur: 120, seq: 1, ath: [], cats: [], no: 1,
      bout: bout({ time: { dur: 5000, left: 5000, run: false, at: 0 } }) });
    const pult = await h.openPage(ctx, '', { time: T0, init: seed.init });
    const tablo = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + seed.init });
    await pult.click('button.mainbtn');
    await pult.clock.runFor(3000);
    await pult.click('.pside.b button[data-act="hold"]');
    await pult.clock.runFor(2500);                        // the bell: 0:00, the hold at 2 s
    await pult.click('.pside.a button[data-act="sc"][data-k="pen"][data-d="1"]');
    await tablo.waitForFunction(() => S.bout.sc.a.pen === 1);
    await pult.clock.runFor(6000);
    assert.deepEqual(await tablo.evaluate(() => [S.bout.hold, S.bout.win, document.querySelector('.clk').textContent]), ['b', null, '0:00'], end);
    assert.equal(await plays(tablo), 0, end + ': no signal while the hold goes on');
    if (end === 'release') await pult.click('.pside.b button[data-act="hold"]');
    else await pult.clock.runFor(12000);
    await tablo.waitForFunction(() => S.bout.win === 'b');
    assert.equal(await tablo.textContent('.winb span'), end === 'release' ? 'Yuko' : 'Ippon');
    await pult.click('button[data-act="t"][data-d="1"]');  // a later redraw of the decided bout
    await tablo.waitForFunction(() => document.querySelector('.clk').textContent === '0:01');
    assert.equal(await plays(tablo), 1, end + ': one signal, at the end');
    await ctx.close();
  }
});

// A Golden Score limited for the age group ends at its limit: the scoreboard sounds once,
// whether the limit is a draw or the bout waits there for the judges.
test('a limited Golden Score sounds once at its limit, as a draw and waiting for the judges', async () => {
  for (const draw of [true, false]) {
    const ctx = await h.newContext(browser);
    const seed = h.storedState({ dur: 120, seq: 1, ath: [], cats: [], no: 1, ageGs: { u11: 60 }, ageDraw: draw ? { u11: true } : {},
      bout: bout({ cat: 'u11-М-30', gs: true, gsInf: true, gsBase: 120000, time: { dur: 0, left: 0, run: false, at: 0 } }) });
    const pult = await h.openPage(ctx, '', { time: T0, init: AUDIO_SPY + seed.init });
    const tablo = await h.openPage(ctx, 'tablo', { init: AUDIO_SPY + seed.init });
    await pult.click('button.mainbtn');
    await tablo.waitForFunction(() => S.bout.time.run);
    await pult.clock.fastForward(58000);
    await pult.clock.runFor(2500);
    await tablo.waitForFunction(() => document.querySelector('.tclock.pause'), null, { timeout: 5000 });
    await pult.clock.runFor(2000);
    const end = await tablo.evaluate(() => [S.bout.win, document.querySelector('.clk').textContent]);
    assert.deepEqual(end, [draw ? 'draw' : null, '+1:00'], 'draw ' + draw);
    assert.equal(await plays(tablo), 1, 'draw ' + draw + ': one signal');
    assert.deepEqual(await judgesOffer(pult), draw ? null : ['a ', 'b '], 'draw ' + draw + ': the judges asked on the panel');
    await ctx.close();
  }
});
