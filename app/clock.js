// The bout clock. It keeps no counter of its own: every reading is worked out
// from the time record and Date.now(), so all windows agree without messages.
const TICK_MS = 250;
const END_WHY = { ip: 'Ippon', wa: 'Waza-ari', yu: 'Yuko' };

let tickTimer = 0;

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
  if (t.run) return Math.max(0, t.left - (Date.now() - t.at));
  return t.left;
}

function gsUp() {
  const t = S.bout.time;
  const v = (t.left || 0) + (t.run ? Date.now() - t.at : 0);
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
    t.left = clockReading();
    t.run = false;
    if (b.hold) stopHold();
  } else {
    if (!b.log.length) b.log.push({ e: 'hajime', at: 0 });
    if (!b.gsInf && t.left <= 0) t.left = t.dur || S.dur * 1000;
    t.at = Date.now();
    t.run = true;
  }
  save();
  render();
}

function shiftClock(d) {
  const t = S.bout.time;
  t.left = Math.max(0, clockReading() + d * 1000);
  t.at = Date.now();
  save();
  render();
}

function enterGs() {
  const b = S.bout;
  remember();
  b.gs = true;
  b.gsInf = true;
  b.gsBase = b.time.dur || S.dur * 1000;
  b.time = { dur: 0, left: 0, run: false, at: Date.now() };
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

function tick() {
  const b = S.bout;
  if (!b.time.run) return;
  const rest = left();
  const clk = $('.clk');
  if (clk) clk.innerHTML = dgs(clockTxt());
  if (b.hold) holdTick();
  if (rest > 0 || b.win || b.gsInf) return;
  // The regular time is over. Every window finds this on its own tick.
  b.time.run = false;
  b.time.left = 0;
  if (b.hold) stopHold();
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
