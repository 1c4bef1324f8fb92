// The operator action running now (sync.js's doAct runs every one), and the answers it
// takes from the screen or the operator, recorded so that the action applies again the same
// way on another window's state. Below the state record: a save stamps the action it is part of.
// The action running now, and a save that stands for this window's own actions though none
// runs (sync.js keeps them over another window's tick).
let curAct = null;
let keptOver = false;

function setKeptOver(v) {
  keptOver = v;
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

export { curAct, keptOver, setKeptOver, runAct, asked, confirmed };
