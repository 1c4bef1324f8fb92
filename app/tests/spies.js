// Init scripts and page helpers shared by the scoreboard, signal and note tests.
'use strict';

// Records what the page schedules on the real Web Audio nodes: every oscillator,
// the gain it feeds, and each automation call with its value and time.
const AUDIO_SPY = `(() => {
  const w = window;
  w.__ctxMade = 0;
  w.__nodes = [];
  let next = 0;
  const tag = (n, kind) => { n.__id = ++next; n.__kind = kind; n.__ev = []; n.__to = []; w.__nodes.push(n); return n; };
  const C = BaseAudioContext.prototype;
  const osc = C.createOscillator, gain = C.createGain;
  C.createOscillator = function () { const n = tag(osc.apply(this, arguments), 'osc'); n.frequency.__owner = n; return n; };
  C.createGain = function () { const n = tag(gain.apply(this, arguments), 'gain'); n.gain.__owner = n; return n; };
  for (const m of ['setValueAtTime', 'linearRampToValueAtTime', 'exponentialRampToValueAtTime']) {
    const f = AudioParam.prototype[m];
    AudioParam.prototype[m] = function (v, t) { if (this.__owner) this.__owner.__ev.push([m, v, t]); return f.apply(this, arguments); };
  }
  const con = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dst) {
    if (this.__ev) this.__to.push(dst instanceof AudioDestinationNode ? 'out' : dst.__id);
    return con.apply(this, arguments);
  };
  const st = AudioScheduledSourceNode.prototype.start, sp = AudioScheduledSourceNode.prototype.stop;
  AudioScheduledSourceNode.prototype.start = function (t) { this.__start = t; this.__type = this.type; return st.apply(this, arguments); };
  AudioScheduledSourceNode.prototype.stop = function (t) { this.__stop = t; return sp.apply(this, arguments); };
  const Real = w.AudioContext;
  w.AudioContext = function () { w.__ctxMade++; return new Real(...arguments); };
  w.AudioContext.prototype = Real.prototype;
  // Every voice relative to its own start: type, start frequency, gain curve, stop.
  w.__voices = () => w.__nodes.filter(n => n.__kind === 'osc').map(o => {
    const g = w.__nodes.find(n => n.__id === o.__to[0]);
    const rel = ev => ev.map(([m, v, t]) => [m, +v.toFixed(6), +(t - o.__start).toFixed(6)]);
    return { type: o.__type, f: o.__ev[0] && o.__ev[0][1], fev: rel(o.__ev), gain: g ? rel(g.__ev) : null,
      out: g ? g.__to[0] : null, stop: +(o.__stop - o.__start).toFixed(6) };
  });
})();`;

// window.open replaced by a recorder. mode 'null' plays a blocked pop-up; 'fake' hands
// back a window object that keeps what is written into it and its print calls; 'throw'
// is the same with a print command that fails.
function openStub(mode) {
  return `(() => {
    window.__opened = [];
    window.open = function (url, name, features) {
      const rec = { url, name, features, html: '', closed: 0, prints: 0 };
      window.__opened.push(rec);
      if (${JSON.stringify(mode)} === 'null') return null;
      return {
        document: { write(s) { rec.html += s; }, close() { rec.closed++; } },
        print() { rec.prints++; if (${JSON.stringify(mode)} === 'throw') throw new Error('no printer'); },
      };
    };
  })();`;
}

// Puts a state into the page as if it had been adopted from the other window.
async function show(page, top, bout) {
  await page.evaluate(([t, b]) => {
    const base = { dur: 120, ath: [], cats: [], no: 1, seq: S.seq || 0 };
    S = Object.assign(base, t || {});
    const nb = blank();
    nb.time = { dur: S.dur * 1000, left: S.dur * 1000, run: false, at: Date.now() };
    S.bout = Object.assign(nb, b || {});
    render();
  }, [top, bout]);
}

function counts(o) {
  return Object.assign({ p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 }, o);
}

// A complete bout record as the page stores it, with fields laid over.
function bout(o) {
  return Object.assign({
    cat: '', a: null, b: null, sc: { a: counts({}), b: counts({}) }, hold: null, holdFrom: 0,
    gs: false, gsInf: false, gsBase: 0, time: { dur: 120000, left: 120000, run: false, at: 0 },
    win: null, winWhy: '', note: '', log: [], undo: [], no: 1,
  }, o);
}

function ath(id, name, club, cat, catTitle) {
  return { id, name, year: 2010, kg: 50, sex: 'М', club: club || '', cat: cat || '', catTitle: catTitle || '', sort: 0 };
}

module.exports = { AUDIO_SPY, openStub, show, counts, bout, ath };
