// Backup of the whole tournament: the state record as a JSON file, and its restore,
// which replaces the state through one operator action, so every window follows.
import { REDRAW, confirmed } from './act.js';
import { toast, toastFail } from './screen.js';
import { stateDefaults, isRec, wholeBout, num, freshCounts, durOk, fillTime } from './record.js';
import { parseRec } from './stored.js';
import { S, setS, saveStored } from './state.js';
import { setCard, setBtn } from './render.js';
import { rebuildCats, catDur } from './roster.js';
import { newBout } from './rules.js';
import { clockReading } from './clock.js';
import { applyHold } from './hold.js';
import { doAct } from './dispatch.js';
import { durLine } from './durable.js';
import { queuePrune } from './queue.js';
import { isoDay, fileOut } from './protocol.js';
const BACKUP_BAD = 'Это не файл резервной копии — ничего не изменилось';
const NOT_TAKEN = 'Файл не загружен: ';
const NOTHING = ' — ничего не изменилось';

function backupCard() {
  return setCard('Резервная копия', '<p class="muted sm">Участники, протокол, схватка и настройки одним файлом — ' +
    'чтобы перенести турнир на другой компьютер.</p><div class="mrow">' + setBtn('btn', 'backupSave', 'Сохранить в файл') + setBtn('btn', 'backupLoad', 'Загрузить из файла') +
    '</div>' + durLine());
}

// A running clock is written stopped at its reading: the file is read at another time.
function backupSave() {
  const rec = JSON.parse(JSON.stringify(S));
  const t = rec.bout.time;
  if (t.run) {
    t.left = clockReading();
    t.run = false;
    rec.bout.hold = null;
  }
  fileOut('veltor-dzyudo-' + isoDay() + '.json', JSON.stringify(rec), 'application/json');
}

// A JSON file input with this id, asked to open its dialog. It stands outside the screen:
// a redraw while the file dialog is open would otherwise replace it, and the chosen file
// would reach a detached element.
function jsonFileAsk(id) {
  let el = document.getElementById(id);
  if (!el) {
    el = document.createElement('input');
    el.type = 'file';
    el.id = id;
    el.accept = '.json,application/json';
    el.hidden = true;
    document.body.appendChild(el);
  }
  el.click();
}

// The change event of such an input: the file's text goes to `run` as the operator action
// `act`; a file that cannot be read says `bad`.
function jsonFileRead(el, act, run, bad) {
  const f = el.files && el.files[0];
  el.value = '';
  if (!f) return;
  f.text().then(text => doAct(act, () => run(text)), () => toastFail(bad));
}

function backupLoad() {
  jsonFileAsk('backupFile');
}

function backupChosen(el) {
  jsonFileRead(el, 'restore', restore, BACKUP_BAD);
}

// A state record of this page: its lists and a bout.
function backupRec(text) {
  const rec = parseRec(text);
  if (!rec || !Array.isArray(rec.ath) || !rec.ath.every(isRec) || !Array.isArray(rec.cats) || !isRec(rec.bout)) return null;
  return rec.prot === undefined || Array.isArray(rec.prot) ? rec : null;
}

// The state nests records and lists four deep (S.bout.sc.a); a file nested far deeper
// (20,000 levels once) could be read, but neither stored nor sent to the other window.
const BACKUP_DEPTH = 12;

function tooDeep(v, max) {
  let level = v !== null && typeof v === 'object' ? [v] : [];
  for (let d = 1; level.length; d++) {
    if (d > max) return true;
    const next = [];
    for (const o of level) for (const x of Array.isArray(o) ? o : Object.values(o)) if (x !== null && typeof x === 'object') next.push(x);
    level = next;
  }
  return false;
}

// The first field of the file whose kind the page cannot work with, or null. Kinds that have
// a sound default (the time record, the bout time, the decision, a list given as something
// else) are not named here: they are set right as at loading (stateFrom, wholeBout).
function backupFault(rec) {
  const b = rec.bout;
  const str = v => typeof v === 'string';
  const numb = v => typeof v === 'number' && isFinite(v);
  const bool = v => typeof v === 'boolean';
  const opt = f => v => v === undefined || f(v);
  const each = f => v => !Array.isArray(v) || v.every(f);
  const counts = v => !isRec(v) || Object.keys(freshCounts()).every(k => opt(numb)(v[k]));
  const ROWS = [
    ['ath', rec.ath, each(a => str(a.id) && str(a.name))],
    ['cats', rec.cats, each(c => isRec(c) && str(c.id))],
    ['prot', rec.prot, each(r => isRec(r) && opt(str)(r.mat))],
    ['mat', rec.mat, opt(str)],
    ['no', rec.no, opt(numb)],
    ['hs', rec.hs, opt(v => v === null || isRec(v))],
    ['bout.a', b.a, opt(v => v === null || str(v))],
    ['bout.b', b.b, opt(v => v === null || str(v))],
    ['bout.cat', b.cat, opt(str)],
    ['bout.note', b.note, opt(str)],
    ['bout.winWhy', b.winWhy, opt(str)],
    ['bout.hold', b.hold, opt(v => v === null || v === 'a' || v === 'b')],
    ['bout.gs', b.gs, opt(bool)],
    ['bout.gsInf', b.gsInf, opt(bool)],
    ['bout.gsBase', b.gsBase, opt(numb)],
    ['bout.holdFrom', b.holdFrom, opt(numb)],
    ['bout.no', b.no, opt(numb)],
    ['bout.sc', b.sc, v => !isRec(v) || (counts(v.a) && counts(v.b))],
    ['bout.log', b.log, each(e => isRec(e) && str(e.e))],
    ['bout.undo', b.undo, each(str)],
  ];
  const bad = ROWS.find(r => !r[2](r[1]));
  return bad ? bad[0] : null;
}

// A file this page takes (a restore, another mat's protocol): its state record, checked
// whole before anything changes, or null when refused, and the refusal said: `notBackup`
// for a text that is no backup at all, and the same words for both otherwise.
function backupChecked(text, notBackup) {
  const rec = backupRec(text);
  if (!rec) { toastFail(notBackup); return null; }
  if (tooDeep(rec, BACKUP_DEPTH)) { toastFail(NOT_TAKEN + 'данные в нём вложены глубже, чем бывает в копии' + NOTHING); return null; }
  const fault = backupFault(rec);
  if (fault) { toastFail(NOT_TAKEN + 'поле «' + fault + '» неверного вида' + NOTHING); return null; }
  return rec;
}

// The words for a file whose state storage refused (saveStored's error).
function storeRefusal(err) {
  const full = err.name === 'QuotaExceededError' || err.code === 22;
  return NOT_TAKEN + (full ? 'он не помещается в хранилище браузера' : 'хранилище браузера его не приняло') + NOTHING;
}

// Parsed again on every run: an action applied again on another window's state starts
// from the file, not from a record changed since. The file is taken only once its state is
// in storage: a refusal there leaves the old state in place, in storage and on screen.
function restore(text) {
  const rec = backupChecked(text, BACKUP_BAD);
  if (!rec) return;
  const what = 'участников — ' + rec.ath.length + ', схваток в протоколе — ' + (rec.prot ? rec.prot.length : 0);
  if (!confirmed('Заменить все данные копией из файла (' + what + ')?')) return;
  // The file's place in the order of saves and its record of the windows' actions belong
  // to the time it was made: the copy comes after every state the windows hold, and no
  // window applies again the actions that this window's state includes (adopt).
  const old = S;
  const seq = num(S.seq), acts = isRec(S.acts) ? Object.assign({}, S.acts) : {};
  setS(Object.assign(stateDefaults(), rec, { acts: acts, seq: seq }));
  if (!durOk(S.dur)) S.dur = stateDefaults().dur;
  delete S.from;
  delete S.auto;
  // A new bout id: no action on the bout this file was saved with applies to it again.
  const b = S.bout = wholeBout(S.bout);
  newBout(b);
  b.time.run = false;
  b.hold = null;
  fillTime(S, catDur(b.cat));
  rebuildCats();
  queuePrune(S.ath);
  applyHold();
  const err = saveStored();
  if (err) {
    setS(old);
    applyHold();
    toastFail(storeRefusal(err));
    return;
  }
  toast('Загружено из файла: ' + what);
  return REDRAW;
}

export { backupCard, backupSave, backupLoad, backupChosen, backupChecked, storeRefusal, jsonFileAsk, jsonFileRead };
