// The page frame: one state record, its storage under KEY, adoption of other
// windows' saves, the choice of screen by the fragment and small shared helpers.
const SPORT = 'judo';
const KEY = 'veltor-' + SPORT;
// At the top, over the header's tabs, which no message asks for: at the bottom it covered
// the tie line's and the foot row's buttons that the time-out messages point to. Clicks go
// through it to whatever it covers.
const TOAST_LOOK = 'position:fixed;top:8px;left:50%;transform:translateX(-50%);' +
  'background:#16233a;color:#fff;padding:11px 18px;border-radius:8px;' +
  'font-size:15px;font-family:var(--body);z-index:99;max-width:92vw;text-align:center;pointer-events:none';
// The text of a record whose last member is a whole-number "seq": only the record's own
// counter can stand right before its closing brace (a nested one would be followed by two).
const TAIL_SEQ = /"seq":(\d+)\}$/;
const U_MARKS = /[&<>"]/;
const U_ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

let S = stateDefaults();
let syncChan = null;
let toastTimer = 0;
let undoJson = new Map();
let writeDue = false;

function freshCounts() {
  return { p4: 0, p2: 0, p1: 0, ip: 0, wa: 0, yu: 0, act: 0, pen: 0, hold: 0, pain: 0 };
}

function blank() {
  return {
    cat: '', a: null, b: null, sc: { a: freshCounts(), b: freshCounts() },
    hold: null, holdFrom: 0, gs: false, gsInf: false, gsBase: 0,
    time: { dur: 0, left: 0, run: false, at: 0 },
    win: null, winWhy: '', note: '', log: [], undo: [], no: 1
  };
}

function stateDefaults() {
  return { dur: 120, ath: [], cats: [], bout: blank(), no: 1, seq: 0 };
}

// Shallow merge over the defaults; unknown top-level fields are kept so that
// they are written back with the next save. A stored value that is not a record
// ("5", "null", a list, a text) is corrupt and ignored whole.
function loadState() {
  S = stateDefaults();
  try {
    const text = localStorage.getItem(KEY);
    if (text) {
      const rec = JSON.parse(text);
      if (isRec(rec)) for (const k of Object.keys(rec)) S[k] = rec[k];
    }
  } catch (e) { /* storage refused or not JSON: keep what S holds */ }
  S.bout = wholeBout(S.bout);
}

function isRec(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// The page writes only whole bouts, but one from an older page or a damaged store
// may lack parts. Only what is missing is filled from blank(): a field that is
// absent, or a list or record given as something else; every counter of sc.a and
// sc.b and every field of the time record likewise. Present values stay as they are.
function wholeBout(b) {
  if (!isRec(b)) return blank();
  const d = blank();
  for (const k of Object.keys(d)) {
    const want = d[k];
    if (b[k] === undefined) b[k] = want;
    else if (Array.isArray(want) ? !Array.isArray(b[k]) : isRec(want) && !isRec(b[k])) b[k] = want;
  }
  for (const s of ['a', 'b']) {
    if (!isRec(b.sc[s])) b.sc[s] = d.sc[s];
    else fillMissing(b.sc[s], d.sc[s]);
  }
  fillMissing(b.time, d.time);
  return b;
}

function fillMissing(rec, defaults) {
  for (const k of Object.keys(defaults)) if (rec[k] === undefined) rec[k] = defaults[k];
}

// Writing a big state to storage (a tournament list and a long bout: a megabyte of text)
// takes longer than drawing the screen. A visible window therefore sends the state to the
// other windows at once and writes it in a task of its own, which the browser runs after
// drawing the new frame; saves made meanwhile share that one write. A hidden window has
// nothing to draw and writes at once, as does a window being hidden or closed with a
// write still to make. Adoption settles a waiting write first (syncOffer).
function save() {
  const seq = (S.seq || 0) + 1;
  // Kept the record's last member, where storage events look for it (TAIL_SEQ):
  // a field added later (the hold settings, say) would otherwise follow it.
  delete S.seq;
  S.seq = seq;
  const queued = writeDue;
  writeDue = true;
  if (document.hidden) writeStored();
  else if (!queued) afterPaint(writeStored);
  if (syncChan) {
    try { syncChan.postMessage({ seq: S.seq, S: S }); } catch (e) { /* closed channel */ }
  }
}

function writeStored() {
  if (!writeDue) return;
  writeDue = false;
  try { localStorage.setItem(KEY, storedText()); } catch (e) { /* quota or no storage */ }
}

// A task of its own: after an input the browser as a rule draws the new frame first.
function afterPaint(fn) {
  if (typeof scheduler === 'object' && scheduler && typeof scheduler.postTask === 'function') {
    scheduler.postTask(fn).catch(() => {});
  } else {
    setTimeout(fn, 0);
  }
}

// Exactly JSON.stringify(S). The undo snapshots are JSON texts inside it, and escaping
// sixty of them again on every save was most of the cost of a save in a long bout; a
// snapshot never changes once taken, so its escaped form is kept while it is in the list.
function storedText() {
  const b = S.bout;
  const list = b && Array.isArray(b.undo) ? b.undo : null;
  if (!list || !list.length || !list.every(x => typeof x === 'string')) return JSON.stringify(S);
  const known = new Map();
  const parts = list.map(x => {
    let j = known.get(x) || undoJson.get(x);
    if (j === undefined) j = JSON.stringify(x);
    known.set(x, j);
    return j;
  });
  undoJson = known;
  const mark = '\u0000undo' + Math.random();
  let text;
  b.undo = mark;
  try { text = JSON.stringify(S); } finally { b.undo = list; }
  const slot = JSON.stringify(mark);
  const at = text.indexOf(slot);
  if (at < 0 || text.indexOf(slot, at + 1) >= 0) return JSON.stringify(S);
  return text.slice(0, at) + '[' + parts.join(',') + ']' + text.slice(at + slot.length);
}

function adopt(rec) {
  S = rec;
  S.bout = wholeBout(S.bout);
  applyHold();
  render();
}

// Inequality, not "newer": a window that went back (undo in another tab,
// a reload from an older record) is followed too.
function syncOffer(seq, rec) {
  if (!isRec(rec)) return;
  const theirs = seq || 0, mine = S.seq || 0;
  if (theirs === mine) return;
  // This window's last save may still wait for its storage write. A state with a higher
  // counter was made after it, and the window that made it writes it: the older write
  // would only overwrite it there. A state with a lower one is older: the own save
  // goes to storage first, as it would have gone before that state came back.
  if (theirs > mine) writeDue = false;
  else writeStored();
  adopt(rec);
}

function bindSync() {
  if (typeof BroadcastChannel === 'function') {
    try {
      syncChan = new BroadcastChannel(KEY);
      syncChan.onmessage = e => {
        const m = e.data;
        if (m && m.S) syncOffer(m.seq, m.S);
      };
    } catch (e) { syncChan = null; }
  }
  window.addEventListener('pagehide', writeStored);
  document.addEventListener('visibilitychange', () => { if (document.hidden) writeStored(); });
  window.addEventListener('storage', e => {
    if (e.key !== KEY || e.newValue == null) return;
    // The storage copy of a save as a rule follows its channel message, adopted already:
    // the counter at the end of the text (where this page writes it) tells so without
    // parsing a megabyte of JSON only to drop it.
    const tail = TAIL_SEQ.exec(e.newValue.slice(-40));
    if (tail && Number(tail[1]) === (S.seq || 0)) return;
    let rec;
    try { rec = JSON.parse(e.newValue); } catch (err) { return; }
    if (isRec(rec)) syncOffer(rec.seq, rec);
  });
}

function render() {
  if (isTablo()) renderTablo();
  else renderPult();
}

function $(sel) {
  return document.querySelector(sel);
}

// Called for every cell of a 10,000-row list: most texts need no change at all.
function u(v) {
  if (v === null || v === undefined) return '';
  const s = String(v);
  return U_MARKS.test(s) ? s.replace(/[&<>"]/g, c => U_ENT[c]) : s;
}

function toast(msg, ms) {
  let el = document.getElementById('toast');
  if (!el) {
    el = document.createElement('div');
    el.id = 'toast';
    el.style.cssText = TOAST_LOOK;
    document.body.appendChild(el);
  }
  el.textContent = msg;
  el.style.display = 'block';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { el.style.display = 'none'; }, ms || 3800);
}

function frameHash() {
  return location.hash.replace(/^#/, '');
}

function isTablo() {
  return frameHash() === 'tablo';
}

function tabName() {
  return frameHash() || 'pult';
}
