// Backup of the whole tournament: the state record as a JSON file, and its restore,
// which replaces the state through one operator action, so every window follows.
import { S, setS, stateDefaults, isRec, dropUnsafe, wholeBout, save, num } from './state.js';
import { doAct, confirmed } from './sync.js';
import { render, toast } from './render.js';
import { clockReading, fullTime } from './clock.js';
import { newBout } from './rules.js';
import { applyHold } from './hold.js';
import { rebuildCats } from './roster.js';
import { setBtn, setCard } from './settings.js';
import { isoDay, fileOut } from './protocol.js';
import { queuePrune } from './queue.js';
const BACKUP_BAD = 'Это не файл резервной копии — ничего не изменилось';

function backupCard() {
  return setCard('Резервная копия', '<p class="muted sm">Участники, протокол, схватка и настройки одним файлом — ' +
    'чтобы перенести турнир на другой компьютер.</p><div class="mrow">' + setBtn('btn', 'backupSave', 'Сохранить в файл') + setBtn('btn', 'backupLoad', 'Загрузить из файла') +
    '</div>');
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

// The file input stands outside the screen: a redraw while the file dialog is open would
// otherwise replace it, and the chosen file would reach a detached element.
function backupLoad() {
  let el = document.getElementById('backupFile');
  if (!el) {
    el = document.createElement('input');
    el.type = 'file';
    el.id = 'backupFile';
    el.accept = '.json,application/json';
    el.hidden = true;
    document.body.appendChild(el);
  }
  el.click();
}

// The change event of the file input.
function backupChosen(el) {
  const f = el.files && el.files[0];
  el.value = '';
  if (!f) return;
  f.text().then(text => doAct('restore', () => restore(text)), () => toast(BACKUP_BAD));
}

// A state record of this page: its lists and a bout.
function backupRec(text) {
  let rec = null;
  try { rec = dropUnsafe(JSON.parse(text)); } catch (e) { return null; }
  if (!isRec(rec) || !Array.isArray(rec.ath) || !rec.ath.every(isRec) || !Array.isArray(rec.cats) || !isRec(rec.bout)) return null;
  return rec.prot === undefined || Array.isArray(rec.prot) ? rec : null;
}

// Parsed again on every run: an action applied again on another window's state starts
// from the file, not from a record changed since.
function restore(text) {
  const rec = backupRec(text);
  if (!rec) { toast(BACKUP_BAD); return; }
  const what = 'участников — ' + rec.ath.length + ', схваток в протоколе — ' + (rec.prot ? rec.prot.length : 0);
  if (!confirmed('Заменить все данные копией из файла (' + what + ')?')) return;
  // The file's place in the order of saves and its record of the windows' actions belong
  // to the time it was made: the copy comes after every state the windows hold, and no
  // window applies again the actions that this window's state includes (adopt).
  const seq = num(S.seq), acts = isRec(S.acts) ? Object.assign({}, S.acts) : {};
  setS(Object.assign(stateDefaults(), rec, { acts: acts, seq: seq }));
  delete S.from;
  delete S.auto;
  // A new bout id: no action on the bout this file was saved with applies to it again.
  const b = wholeBout(S.bout);
  newBout(b);
  b.time.run = false;
  b.hold = null;
  if (!b.time.dur && !b.gsInf) b.time.dur = b.time.left = fullTime(b);
  rebuildCats();
  queuePrune(S.ath);
  applyHold();
  save();
  render();
  toast('Загружено из файла: ' + what);
}

export { backupCard, backupSave, backupLoad, backupChosen, backupRec };
