// The bout clock. It keeps no counter of its own: every reading is worked out
// from the time record and the time of day, so all windows agree without messages.
const TICK_MS = 250;
const END_WHY = { ip: 'Ippon', wa: 'Waza-ari', yu: 'Yuko' };
// A larger gap between the time of day and this window's own count of it is a jump
// of the system time (a correction, a laptop waking up), not a slow timer.
const JUMP_MS = 1000;

let tickTimer = 0;
// The time of day as this window counts it: the system time at start-up carried on by
// performance.now(), which no change of the system time moves. Instants stay epoch
// milliseconds, the one frame that every window and the stored record share.
let monoBase = Date.now() - performance.now();

function now() {
  return Math.round(monoBase + performance.now());
}

// Run before anything reads or sets an instant: the tick, an operator's action, a state
// from another window. A jump of the time of day moves this window's count onto the new
// time, and the running instants of the bout with it, so the bout itself does not move;
// the re-based state is saved once, and the other windows adopt it. As a window checks
// before it adopts, it has moved its own count already when a re-based state comes in,
// and never moves that state a second time.
function clockCheck() {
  const j = Date.now() - now();
  if (Math.abs(j) <= JUMP_MS) return;
  monoBase += j;
  if (rebase(S.bout, j)) save();
}

// Moves every instant of the bout that a reading counts from: the running clock, the
// running hold, and running clocks kept in undo snapshots (undo brings them back).
function rebase(b, j) {
  let moved = false;
  if (b.time.run) { b.time.at += j; moved = true; }
  if (b.hold) { b.holdFrom = (Number(b.holdFrom) || 0) + j; moved = true; }
  b.undo = b.undo.map(x => {
    try {
      const snap = JSON.parse(x);
      if (!snap.time || !snap.time.run) return x;
      snap.time.at += j;
      moved = true;
      return JSON.stringify(snap);
    } catch (e) { return x; }
  });
  return moved;
}

function mmss(ms) {
  let s = Math.round(ms / 1000);
  if (!(s > 0)) s = 0;
  const r = s % 60;
  return Math.floor(s / 60) + ':' + (r < 10 ? '0' : '') + r;
}

function dgs(txt) {
  return String(txt).replace(/[0-9]/g, d => '<i class="dg">' + d + '</i>');
}

function left() {
  const b = S.bout, t = b.time;
  if (b.gsInf) return 0;
  if (t.run) return Math.max(0, t.left - Math.max(0, now() - t.at));
  return t.left;
}

function gsUp() {
  const t = S.bout.time;
  const v = (t.left || 0) + (t.run ? Math.max(0, now() - t.at) : 0);
  return Math.max(0, v);
}

function clockTxt() {
  return S.bout.gsInf ? '+' + mmss(gsUp()) : mmss(left());
}

// What the clock shows as a number: counted-up time in unlimited Golden
// Score, remaining time otherwise. Stops and corrections store this.
function clockReading() {
  return S.bout.gsInf ? gsUp() : left();
}

function elapsed() {
  const b = S.bout;
  if (b.gsInf) return (b.gsBase || S.dur * 1000) + gsUp();
  return Math.max(0, b.time.dur - left());
}

function toggleClock() {
  const b = S.bout, t = b.time;
  if (b.win) return;
  if (t.run) {
    // Stopped once the regular time is over (a hold running past the bell, or before
    // the tick got there): the end of the time is dealt with as the tick would.
    if (timeOver()) {
      if (b.hold) stopHold();
      if (t.run) timeUp();
      return;
    }
    t.left = clockReading();
    t.run = false;
    if (b.hold) stopHold();
  } else {
    if (!b.log.length) b.log.push({ e: 'hajime', at: 0 });
    if (!b.gsInf && t.left <= 0) t.left = t.dur || S.dur * 1000;
    t.at = now();
    t.run = true;
  }
  save();
  render();
}

function shiftClock(d) {
  const t = S.bout.time;
  t.left = Math.max(0, clockReading() + d * 1000);
  t.at = now();
  save();
  render();
}

function enterGs() {
  const b = S.bout;
  remember();
  b.gs = true;
  b.gsInf = true;
  b.gsBase = b.time.dur || S.dur * 1000;
  b.time = { dur: 0, left: 0, run: false, at: now() };
  b.log.push({ e: 'gs', at: elapsed() });
  save();
  render();
  toast('Golden Score: время идёт без ограничения, первая оценка решает схватку');
}

function endByTime() {
  const a = S.bout.sc.a, b = S.bout.sc.b;
  for (const k of ['ip', 'wa', 'yu']) {
    const x = a[k] || 0, y = b[k] || 0;
    if (x !== y) {
      finish(x > y ? 'a' : 'b', END_WHY[k]);
      return true;
    }
  }
  return false;
}

// The regular time has run out on a running clock that nothing has stopped yet.
function timeOver() {
  const b = S.bout;
  return b.time.run && !b.win && !b.gsInf && b.time.dur > 0 && left() <= 0;
}

function tick() {
  clockCheck();
  const b = S.bout;
  if (!b.time.run) return;
  clkShow($('.clk'));
  // An osaekomi running at the bell goes on: the clock stays at 0:00 while the hold
  // counts and scores by its steps; its end deals with the end of the time (stopHold).
  if (b.hold) holdTick();
  if (b.hold || !timeOver()) return;
  timeUp();
}

// The tick runs four times a second, the text it shows changes once: the element is
// rewritten only then, and of its digits only those that changed, so that the browser
// has the least to lay out and paint again.
function clkShow(clk) {
  if (!clk) return;
  const text = clockTxt();
  // A freshly drawn element shows what it was drawn with.
  const was = clk.__shown !== undefined ? clk.__shown : clk.textContent;
  if (was === text) return;
  clk.__shown = text;
  const digits = clk.children;
  if (typeof was !== 'string' || was.length !== text.length || digits.length !== text.replace(/[^0-9]/g, '').length ||
    was.replace(/[0-9]/g, '0') !== text.replace(/[0-9]/g, '0')) {
    clk.innerHTML = dgs(text);
  } else {
    let k = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] < '0' || text[i] > '9') continue;
      if (text[i] !== was[i]) digits[k].textContent = text[i];
      k++;
    }
  }
  patched(clk);
}

// The end of the regular time, found by every window on its own tick: the clock stops
// at 0:00 and the scores decide, or the bout is level.
function timeUp() {
  const b = S.bout;
  b.time.run = false;
  b.time.left = 0;
  if (!b.win) endByTime();
  save();
  render();
  if (isTablo()) return;
  if (b.win) {
    const ath = athOf(b[b.win]);
    toast('Время вышло. Победа: ' + (ath ? ath.name : (b.win === 'a' ? 'белый' : 'синий')));
  } else {
    toast('Время вышло, счёт равный — решение судей или добавьте время');
  }
}

function startTick() {
  if (!tickTimer) tickTimer = setInterval(tick, TICK_MS);
}
