// The page's input: the table of every operator action of every screen, the click,
// change, input and key listeners that dispatch to it, and the panel's key dispatch
// made from the key table (keys.js). Every action runs through the dispatcher (dispatch.js),
// which takes what it needs to know of each from this table.
import { isTablo, $ } from './screen.js';
import { render, onHash, setPressed } from './render.js';
import { KEYS } from './keys.js';
import { add, cleanWin, submitWin, undo, judgesWin } from './rules.js';
import { toggleClock, shiftClock, typedClock, enterGs } from './clock.js';
import { startHold, saveHold, holdDef, holdSwitch } from './hold.js';
import { doAct } from './dispatch.js';
import { queueAdd, queueDel, queueUp } from './queue.js';
import { noteInput, notePrint } from './note.js';
import { protPrint, protCsv, protClear } from './protocol.js';
import { changePair, nextBout, startBout, load, loadAdd, clearAll, addOne, del, selCatChange } from './pairs.js';
import { sndTypeChange, sndVolChange, sndLenChange, sndTry } from './signals.js';
import { openTablo, sndToggle } from './tablo.js';
import { backupSave, backupLoad, backupChosen } from './backup.js';
import { protAdd, protDelMat, saveMat, protFileChosen } from './mats.js';
import { wakeSet } from './wake.js';
import { wipeAll } from './wipe.js';
import { saveTime, saveRules } from './settings.js';
import { toggleFull } from './pult.js';
import { judgesOpen, judgesWait, clockOpen } from './dialogs.js';

let inputBound = false;

// A bout action's entry in the table: it works on the bout on the mat, and is applied again
// on another window's state only while that state has the same bout; `stands`: what a
// toggle toggles, which must stand as it did too (dispatch.js reads both).
function onBout(run, stands) {
  run.bout = true;
  if (stands) run.stands = stands;
  return run;
}

// One table for every operator action of every screen, each run with the element that
// names it (data-act), its side and its step; names outside it do nothing.
const ACTS = {
  // at a Golden Score limit that waits for the judges, the clock's key asks them
  go: onBout(() => (judgesWait() ? judgesOpen(true) : toggleClock()), b => b.time.run),
  t: onBout((el, s, d) => shiftClock(d)),
  // the clock's digits open its field; the field's button sets the time typed
  clockEdit: () => clockOpen(),
  clockSet: onBout(() => typedClock()),
  gs: onBout(() => enterGs(), b => b.gsInf),
  sc: onBout((el, s, d) => add(s, el.getAttribute('data-k'), d)),
  clean: onBout((el, s) => cleanWin(s)),
  submit: onBout((el, s) => submitWin(s)),
  undo: onBout(() => undo(), b => b.undo.length + '|' + b.undo[b.undo.length - 1]),
  // «Завершить вручную» asks the judges; their dialog's buttons decide
  manual: () => judgesOpen(false),
  judges: onBout((el, s) => judgesWin(s)),
  change: onBout(() => changePair()),
  next: onBout(() => nextBout()),
  hold: onBout((el, s) => startHold(s), b => b.hold),
  startBout: onBout(() => startBout()),
  queueAdd: () => queueAdd(),
  queueDel: el => queueDel(el.getAttribute('data-id')),
  queueUp: el => queueUp(el.getAttribute('data-id')),
  notePrint: () => notePrint(),
  openTablo: () => openTablo(),
  openTabloFar: () => openTablo(true),
  full: () => toggleFull(),
  snd: () => sndToggle(),
  saveTime: () => saveTime(),
  sndTry: () => sndTry(),
  saveHold: () => saveHold(),
  saveRules: () => saveRules(),
  holdDef: () => holdDef(),
  load: () => load(),
  loadAdd: () => loadAdd(),
  clearAll: () => clearAll(),
  addOne: () => addOne(),
  del: el => del(el.getAttribute('data-id')),
  protPrint: () => protPrint(),
  protCsv: () => protCsv(),
  protClear: () => protClear(),
  protAdd: () => protAdd(),
  protDelMat: el => protDelMat(el.getAttribute('data-id')),
  saveMat: () => saveMat(),
  wipeAll: () => wipeAll(),
  backupSave: () => backupSave(),
  backupLoad: () => backupLoad(),
  // Started by an event of their own: the category list's choice and the screen switch
  // (onChange), with the value chosen; the remarks' pause (note.js, noteFlush), which
  // saves the text typed under this name. A chosen file's restore and merge (backup.js,
  // mats.js) work on no bout and need no entry, nor does the list's category, which picks
  // the next pair and leaves the bout alone.
  selCat: v => selCatChange(v),
  wakeOn: v => wakeSet(v),
  note: onBout(() => {})
};

function onClick(e) {
  const el = e.target && e.target.closest ? e.target.closest('[data-act],[data-go]') : null;
  if (el) actOn(el);
}

// A panel's pressed button takes no focus while no other element holds it: the redraw would
// take it away again, and that blur forced the style of the whole panel inside the click.
// The board's buttons keep theirs: they stay in sight while one has it.
function onPress(e) {
  if (!isTablo() && document.activeElement === document.body && e.target.closest('button[data-act]')) e.preventDefault();
}

// A click and a key (keys.js) run an element's action the same way.
function actOn(el) {
  setPressed(el);
  try { actRun(el); } finally { setPressed(null); }
}

function actRun(el) {
  if (el.hasAttribute('data-go')) {
    location.hash = el.getAttribute('data-go');
    render();
    return;
  }
  const name = el.getAttribute('data-act');
  if (!Object.prototype.hasOwnProperty.call(ACTS, name)) return;
  const dv = el.getAttribute('data-d');
  const side = el.getAttribute('data-s'), d = dv === null || dv === '' ? 1 : Number(dv);
  doAct(name, () => ACTS[name](el, side, d));
}

function onChange(e) {
  const el = e.target;
  if (!el || !el.matches) return;
  if (el.id === 'sndType') sndTypeChange(el.value);
  else if (el.id === 'sndVol') sndVolChange(el.value);
  else if (el.id === 'sndLen') sndLenChange(el.value);
  else if (el.matches('input[data-chk="hon"]')) holdSwitch(el);
  else if (el.id === 'selCat') { const v = el.value; doAct('selCat', () => ACTS.selCat(v)); }
  else if (el.id === 'backupFile') backupChosen(el);
  else if (el.id === 'protFile') protFileChosen(el);
  else if (el.id === 'wakeOn') { const v = el.checked; doAct('wakeOn', () => ACTS.wakeOn(v)); }
}

function onInput(e) {
  const el = e.target;
  if (el && el.id === 'secnote') noteInput(el.value);
}

function bindInput() {
  if (inputBound) return;
  inputBound = true;
  document.addEventListener('click', onClick);
  document.addEventListener('change', onChange);
  document.addEventListener('input', onInput);
  document.addEventListener('keydown', keyDown);
  document.addEventListener('mousedown', onPress);
  window.addEventListener('hashchange', onHash);
}

// Fields, lists and dialogs keep their keys; a focused button or link takes Space and Enter
// as a press, the browser's own.
const KEY_OWN = 'input,textarea,select,dialog';
const KEY_PRESS = 'button,a[href],summary,[tabindex]';

// The key with its modifiers, as the table writes it, → the button's selector. A key that
// acts only with Shift does nothing without it, and is kept from the browser all the same:
// Firefox opens its quick find on "/", which would then take every key that follows.
const KEY_SEL = (() => {
  const m = new Map();
  for (const [sel, , a, b, back] of KEYS) {
    for (const [key, s] of b ? [[a, 'a'], [b, 'b']] : [[a, '']]) {
      const at = sel + (s ? '[data-s="' + s + '"]' : '');
      m.set(key, back ? at + '[data-d="1"]' : at);
      if (back) m.set('Shift+' + key, at + '[data-d="-1"]');
    }
  }
  for (const key of [...m.keys()]) if (!m.has(key.replace('Shift+', ''))) m.set(key.replace('Shift+', ''), '');
  return m;
})();

function keyName(e) {
  return (e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + (e.metaKey ? 'Meta+' : '') +
    (e.shiftKey ? 'Shift+' : '') + e.code;
}

function keyDown(e) {
  if (isTablo()) return;
  const t = e.target;
  if (t && t.closest && (t.closest(KEY_OWN) || t.isContentEditable)) {
    // Escape leaves a text field or list, so that Space and the letter keys act again;
    // an open list or dialog closes on it by itself.
    const f = e.code === 'Escape' && !t.closest('dialog') && t.closest('input,textarea,select');
    if (f) f.blur();
    return;
  }
  const press = t && t.closest && t !== document.body ? t.closest(KEY_PRESS) : null;
  // A button takes Space here, once per press: Firefox under load now and then let the
  // press go by on its release.
  if (press && press.matches('button') && e.code === 'Space') {
    e.preventDefault();
    if (!e.repeat) press.click();
    return;
  }
  if (press && (e.code === 'Space' || e.code === 'Enter' || e.code === 'NumpadEnter')) return;
  // Escape gives the keys back from a focused button too; the next Tab goes on from it.
  if (press && e.code === 'Escape') {
    press.blur();
    return;
  }
  // A held key repeats: one press, one action. The repeats are still kept from the
  // browser (Space would scroll the page).
  if (e.code === 'Space') {
    e.preventDefault();
    if (!e.repeat) doAct('go', () => ACTS.go());
    return;
  }
  const sel = KEY_SEL.get(keyName(e));
  if (sel === undefined) return;
  e.preventDefault();
  if (e.repeat || !sel) return;
  const el = $('#app ' + sel);
  if (el) actOn(el);
}

export { ACTS, bindInput };
