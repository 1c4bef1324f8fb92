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
// The text of a record whose last members are the saving window, whether a tick made the
// save, and a whole-number "seq": only the record's own counter can stand right before its
// closing brace (a nested one would be followed by two). TAIL_SEQ reads an older page's text.
const TAIL_KEY = /"from":"([0-9a-z]*)","auto":(true|false),"seq":(\d+)\}$/;
const TAIL_SEQ = /"seq":(\d+)\}$/;
const U_MARKS = /[&<>"]/;
const U_ENT = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
// This window among the others: breaks ties between saves made from one counter.
const WIN_ID = 'w' + Math.random().toString(36).slice(2, 10);
const MINE_MAX = 50;
const ACTS_KEEP = 16;
const STORE_FAIL = 'Не удалось сохранить данные в браузере — при закрытии окна они пропадут';
const STORE_FAIL_MS = 10000;
// Any local page shares the file:// origin, so stored text and channel messages can be
// crafted: these keys would reach an object's prototype where a record is copied field
// by field, and are dropped from every record that is loaded or adopted.
const UNSAFE_KEYS = ['__proto__', 'constructor', 'prototype'];
const DAMAGED = 'Сохранённые в браузере данные повреждены — экран не удалось нарисовать. ' +
  'Они не будут перезаписаны, пока вы ничего не сделаете';

let S = stateDefaults();
let syncChan = null;
let toastTimer = 0;
let undoJson = new Map();
let writeDue = false;
let storeFailed = false;
// This window's operator actions: their count, the action running now, and those that
// no other window's state has shown to include yet (applied again when one comes without).
let actN = 0;
let curAct = null;
let mine = [];
let drawHeld = false;
let keptOver = false;
// A screen that could not be drawn from the state: until the operator acts, nothing is
// saved over the stored text (a tick's time-out would otherwise write the damage back).
let damaged = false;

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
      const rec = dropUnsafe(JSON.parse(text));
      if (isRec(rec)) for (const k of Object.keys(rec)) S[k] = rec[k];
    }
  } catch (e) { /* storage refused or not JSON: keep what S holds */ }
  S.bout = wholeBout(S.bout);
}

function isRec(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Removes UNSAFE_KEYS from the record and every record and list inside it.
function dropUnsafe(v) {
  const todo = v !== null && typeof v === 'object' ? [v] : [];
  while (todo.length) {
    const o = todo.pop();
    const keys = Array.isArray(o) ? null : Object.keys(o);
    if (keys) for (const k of UNSAFE_KEYS) if (Object.prototype.hasOwnProperty.call(o, k)) delete o[k];
    for (const x of keys ? keys.map(k => o[k]) : o) if (x !== null && typeof x === 'object') todo.push(x);
  }
  return v;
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
  if (damaged) return;
  const seq = num(S.seq) + 1;
  if (curAct) {
    curAct.saved = true;
    S.acts = actsWith(S.acts, curAct.n);
  }
  // Kept the record's last members, where storage events look for them (TAIL_KEY):
  // a field added later (the hold settings, say) would otherwise follow them.
  delete S.from;
  delete S.auto;
  delete S.seq;
  S.from = WIN_ID;
  S.auto = !curAct && !keptOver;
  S.seq = seq;
  const queued = writeDue;
  writeDue = true;
  if (document.hidden) writeStored();
  else if (!queued) afterPaint(writeStored);
  if (syncChan) {
    try { syncChan.postMessage({ seq: S.seq, S: S }); } catch (e) { /* closed channel */ }
  }
}

// Per window, the count of its last action that this state includes; a few windows only,
// the latest last (a window reloaded gets a new id).
function actsWith(acts, n) {
  const o = isRec(acts) ? acts : {};
  delete o[WIN_ID];
  o[WIN_ID] = n;
  const ids = Object.keys(o);
  for (let i = 0; i < ids.length - ACTS_KEEP; i++) delete o[ids[i]];
  return o;
}

// A refused write (the list too big for the browser's storage, storage switched off) is
// told once, after the action's own message, which would otherwise cover it; every later
// save tries again, and a write that goes through ends the refusal.
function writeStored() {
  if (!writeDue) return;
  writeDue = false;
  try {
    localStorage.setItem(KEY, storedText());
    storeFailed = false;
  } catch (e) {
    if (storeFailed) return;
    storeFailed = true;
    queueMicrotask(() => toast(STORE_FAIL, STORE_FAIL_MS));
  }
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

// The order of saves, the same in every window: the counter first; from one counter an
// operator's save before a tick's (any window's tick finds the end of the time or of a
// hold again, an operator's click is made once); then the saving window's id.
function saveKey(rec) {
  return [num(rec.seq), rec.auto === true ? 0 : 1, txt(rec.from)];
}

function keyAfter(x, y) {
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

// Adoption: a state from another window replaces this one only when it comes later in
// that order, so a late copy never takes a window back and all windows end on the same
// state. This window's own actions that the new state does not include (two saves made
// from one counter, or saves the storage event skipped) are applied to it again through
// the same action path, when they still apply; refusals stay refusals. A tick's save
// that lacks them (the other window's time-out, say, made in two saves) does not win:
// an action applied after it could be refused (a decided bout takes no score), while the
// tick's event is found again by every window's tick on this state, saved past it.
function syncOffer(rec) {
  if (!isRec(rec)) return;
  // Remarks still waiting for their save go first, as an action of their own.
  noteFlush();
  clockCheck();
  if (!keyAfter(saveKey(rec), saveKey(S))) return;
  if (rec.auto === true && ownLost(rec).length) {
    S.seq = num(rec.seq);
    keptOver = true;
    try { save(); } finally { keptOver = false; }
    return;
  }
  // This window's last save may still wait for its storage write; the window that made
  // the later state writes that one, and the older write would only land over it.
  writeDue = false;
  adopt(rec);
}

function ownLost(rec) {
  const have = isRec(rec.acts) ? num(rec.acts[WIN_ID]) : 0;
  return mine.filter(a => a.n > have);
}

// Drawn once, when the own actions are in again: the fields are then drawn from what this
// window had typed, not from the other window's state.
function adopt(rec) {
  const lost = ownLost(dropUnsafe(rec));
  S = rec;
  S.bout = wholeBout(S.bout);
  applyHold();
  mine = [];
  drawHeld = true;
  try {
    for (const a of lost) {
      if (a.key !== actKey(a.name)) continue;
      runAct(a, true);
      if (a.saved) mine.push(a);
    }
  } finally { drawHeld = false; }
  render();
}

// Every operator action (a click, Space, a changed list, remarks) runs here: what it reads
// from the screen or asks is kept with it (asked), and an action that saved is kept until
// another window's state shows it included.
function doAct(name, fn) {
  // The operator acts: from here on the state is saved again, damaged or not.
  damaged = false;
  clockCheck();
  const a = { n: ++actN, name: name, fn: fn, key: actKey(name), tape: [], pos: 0, replay: false, saved: false };
  runAct(a, false);
  if (!a.saved) return;
  mine.push(a);
  if (mine.length > MINE_MAX) mine.shift();
}

function runAct(a, replay) {
  a.replay = replay;
  a.pos = 0;
  a.saved = false;
  const outer = curAct;
  curAct = a;
  try { a.fn(); } finally { curAct = outer; }
}

// An answer the running action takes from the screen or the operator: recorded the first
// time, read back when the action is applied again (nothing recorded reads as no answer).
function asked(fn) {
  const a = curAct;
  if (!a) return fn();
  if (!a.replay) {
    const v = fn();
    a.tape.push(v);
    return v;
  }
  return a.pos < a.tape.length ? a.tape[a.pos++] : null;
}

function confirmed(q) {
  return !!asked(() => {
    try { return window.confirm(q); } catch (e) { return false; }
  });
}

// The fields whose text an action has taken are drawn again from the state, not kept
// as typed (render keeps typed text).
function fieldsReset(sels) {
  if (curAct && curAct.replay) return;
  for (const sel of sels) {
    const el = $(sel);
    if (!el) continue;
    if (el.type === 'checkbox') el.checked = el.defaultChecked;
    else if (el.tagName === 'SELECT') el.selectedIndex = Math.max(0, [...el.options].findIndex(o => o.defaultSelected));
    else el.value = el.defaultValue;
  }
}

function bindSync() {
  if (typeof BroadcastChannel === 'function') {
    try {
      syncChan = new BroadcastChannel(KEY);
      syncChan.onmessage = e => {
        const m = e.data;
        if (m && m.S) syncOffer(m.S);
      };
    } catch (e) { syncChan = null; }
  }
  const leave = () => { noteFlush(); writeStored(); };
  window.addEventListener('pagehide', leave);
  document.addEventListener('visibilitychange', () => { if (document.hidden) leave(); });
  window.addEventListener('storage', e => {
    if (e.key !== KEY || e.newValue == null) return;
    // The storage copy of a save as a rule follows its channel message, adopted already:
    // the save's place in the order, at the end of the text, tells so without parsing a
    // megabyte of JSON only to drop it.
    const end = e.newValue.slice(-80);
    const tail = tailKey(end);
    if (tail && !keyAfter(tail, saveKey(S))) {
      if (keyAfter(saveKey(S), tail)) storeMend();
      return;
    }
    const old = tail ? null : TAIL_SEQ.exec(end);
    if (old && Number(old[1]) < num(S.seq)) return;
    let rec;
    try { rec = JSON.parse(e.newValue); } catch (err) { return; }
    if (isRec(rec)) syncOffer(rec);
  });
}

function tailKey(text) {
  const t = TAIL_KEY.exec(text);
  return t ? [Number(t[3]), t[2] === 'true' ? 0 : 1, t[1]] : null;
}

// Another window wrote a state older than this one's: two saves from one counter write in
// either order, and the one the order puts first may land last. When storage still holds
// it, this window writes its own again, so a reload reads what the windows show.
function storeMend() {
  let held = null;
  try { held = tailKey((localStorage.getItem(KEY) || '').slice(-80)); } catch (e) { return; }
  if (held && !keyAfter(saveKey(S), held)) return;
  const queued = writeDue;
  writeDue = true;
  if (document.hidden) writeStored();
  else if (!queued) afterPaint(writeStored);
}

// A redraw replaces every element of the screen. The field that had the keyboard gets it
// back with its caret, selection and scroll (else the next space typed would reach the
// clock), and text typed into any field and not yet saved stays, while what the field
// was drawn from has not changed.
function render() {
  if (drawHeld) return;
  const back = fieldsKept();
  try {
    if (isTablo()) renderTablo();
    else renderPult();
  } catch (e) {
    drawDamaged();
    return;
  }
  back();
}

// A state the screens cannot be drawn from (crafted or damaged): the window says so
// instead of staying blank, keeps the header's tabs, and saves nothing until an action.
function drawDamaged() {
  const app = $('#app');
  if (app) {
    app.innerHTML = (isTablo() ? '' : headHtml(tabName())) + '<div class="mwrap"><div class="mcard"><p>' +
      u(DAMAGED) + '.</p></div></div>';
  }
  if (!damaged) toast(DAMAGED, STORE_FAIL_MS);
  damaged = true;
}

function fieldsKept() {
  const app = $('#app');
  if (!app) return () => {};
  const typed = [];
  for (const el of app.querySelectorAll('input[id], textarea[id], select[id]')) {
    const f = fieldNow(el);
    if (f.v !== f.base) typed.push({ id: el.id, v: f.v, base: f.base });
  }
  const act = document.activeElement;
  let focus = null;
  if (act && act.id && act !== app && app.contains(act)) {
    focus = { id: act.id, top: act.scrollTop, left: act.scrollLeft, sel: null };
    try {
      if (typeof act.selectionStart === 'number') focus.sel = [act.selectionStart, act.selectionEnd, act.selectionDirection];
    } catch (e) { /* a field without a caret */ }
  }
  if (!typed.length && !focus) return () => {};
  return () => {
    for (const t of typed) {
      const el = document.getElementById(t.id);
      if (!el || !app.contains(el) || fieldNow(el).base !== t.base) continue;
      if (el.type === 'checkbox') {
        el.checked = t.v;
        if (el.matches('[data-chk="hon"]')) holdSwitch(el);
      } else {
        el.value = t.v;
      }
    }
    const el = focus && document.getElementById(focus.id);
    if (!el || !app.contains(el)) return;
    if (document.activeElement !== el) el.focus({ preventScroll: true });
    if (focus.sel) {
      try { el.setSelectionRange(focus.sel[0], focus.sel[1], focus.sel[2]); } catch (e) { /* no caret here */ }
    }
    el.scrollTop = focus.top;
    el.scrollLeft = focus.left;
  };
}

// What a field holds now and what it was drawn with.
function fieldNow(el) {
  if (el.type === 'checkbox') return { v: el.checked, base: el.defaultChecked };
  if (el.tagName === 'SELECT') {
    const o = [...el.options];
    const d = o.find(x => x.defaultSelected) || o[0];
    return { v: el.value, base: d ? d.value : '' };
  }
  return { v: el.value, base: el.defaultValue };
}

function $(sel) {
  return document.querySelector(sel);
}

// Called for every cell of a 10,000-row list: most texts need no change at all.
function u(v) {
  const s = txt(v);
  return U_MARKS.test(s) ? s.replace(/[&<>"]/g, c => U_ENT[c]) : s;
}

// A value of the state as text, never throwing: a text as it is, a number in its text
// form, anything else (null, a record, a list) empty.
function txt(v) {
  return typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
}

// A counter of the state as a number: a number or a text of digits, anything else 0.
function num(v) {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : 0;
  return isFinite(n) ? n : 0;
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
