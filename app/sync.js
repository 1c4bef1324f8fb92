// Sync between windows: the order of saves, the state message each save posts on the
// channel, adoption of a later state from the channel or a storage event, and the action
// path that applies this window's own actions again on an adopted state.
// The text of a record whose last members are the saving window, whether a tick made the
// save, and a whole-number "seq": only the record's own counter can stand right before its
// closing brace (a nested one would be followed by two). TAIL_SEQ reads an older page's text.
const TAIL_KEY = /"from":"([0-9a-z]*)","auto":(true|false),"seq":(\d+)\}$/;
const TAIL_SEQ = /"seq":(\d+)\}$/;
// This window among the others: breaks ties between saves made from one counter.
const WIN_ID = 'w' + Math.random().toString(36).slice(2, 10);
const MINE_MAX = 50;
const ACTS_KEEP = 16;

let syncChan = null;
// This window's operator actions: their count, the action running now, and those that
// no other window's state has shown to include yet (applied again when one comes without).
let actN = 0;
let curAct = null;
let mine = [];
let drawHeld = false;
let keptOver = false;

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
