// Moving on: the pair card (a category, a pair, the start of their bout), a changed pair and
// the next bout, and the participants list's own actions (load, add one, delete, clear).
// Each new bout first puts the decided one into the protocol. The pair card's lists pick the
// next pair: their category is S.pick, and they never change the bout on the mat, which
// only «Начать схватку» replaces (asking first when it has begun), or a pair lined up while
// the mat waits for one (queue.js).
import { CHANGED, confirmed } from './act.js';
import { toast, toastFail } from './screen.js';
import { isRec } from './record.js';
import { S } from './state.js';
import { u, fieldsReset, coldFirst } from './render.js';
import { catLabel, athIn, optAth, fieldVal, parseRoster, rebuildCats } from './roster.js';
import { boutKept, newBout, freshBout } from './rules.js';
import { queueList, queueOk, queueHtml, queueTake, queuePrune, pairWaits, queueNames } from './queue.js';
import { protKeep } from './protocol.js';

// A cold start's first frame has each list with its chosen entry only, as it shows closed
// (the athletes' lists, none chosen, with their first line alone): a day's 40 categories and
// the names laid out before the first paint cost it a tenth at CPU 4×. The next redraw,
// right after that paint (main.js), draws the lists whole.
let pickShort = false;

// The lists' category: the one chosen in them, none once it has left the list; a state
// stored before the lists had one of their own shows the bout's.
function pickCat() {
  const p = typeof S.pick === 'string' ? S.pick : S.bout.cat;
  return p && (Array.isArray(S.cats) ? S.cats : []).some(c => isRec(c) && c.id === p) ? p : '';
}

// The lists begin with nobody chosen: the bout on the mat is the desk's, and what is chosen
// here is the next pair.
function pickCard() {
  const cat = pickCat();
  pickShort = coldFirst;
  const out = ['<aside class="card queue pickcard"><h2>Схватка</h2>',
    '<label class="mf" for="selCat">Весовая категория</label><select id="selCat"><option value="">— выберите —</option>'];
  for (const c of Array.isArray(S.cats) ? S.cats : []) {
    if (!c || coldFirst && c.id !== cat) continue;
    out.push('<option value="' + u(c.id) + '"' + (cat && c.id === cat ? ' selected' : '') + '>' +
      u(catLabel(c)) + ' (' + u(c.n) + ')</option>');
  }
  out.push('</select>');
  if (cat) {
    const list = coldFirst ? [] : athIn(cat);
    out.push('<label class="mf red" for="selA">Белый</label><select id="selA">', optAth(list, null, null), '</select>',
      '<label class="mf blue" for="selB">Синий</label><select id="selB">', optAth(list, null, null), '</select>',
      '<div style="margin-top:10px"><button class="btn pri" data-act="startBout" style="width:100%">Начать схватку</button></div>',
      '<div style="margin-top:6px"><button class="btn" data-act="queueAdd" style="width:100%">В очередь</button></div>');
  } else {
    out.push('<p class="muted" style="font-size:13px;margin:10px 0 0">Выберите категорию — в белом и синем появятся участники этого веса.</p>');
    // With nothing chosen the start takes the queue's first pair.
    if (queueList().some(queueOk)) {
      out.push('<div style="margin-top:10px"><button class="btn pri" data-act="startBout" style="width:100%">Начать схватку</button></div>');
    }
  }
  out.push(queueHtml(), '</aside>');
  return out.join('');
}

function selCatChange(value) {
  S.pick = value || '';
  return CHANGED;
}

function startBout() {
  const a = fieldVal('#selA');
  const b = fieldVal('#selB');
  if (!a && !b && queueList().some(queueOk)) {
    // The pair lined up onto the mat stays there: it is the next bout, not the queue's first.
    if (pairWaits()) { toast('На татами уже пара: ' + queueNames(S.bout)); return; }
    if (boutKept('Начать новую')) return;
    protKeep();
    newBout(queueTake(S.no || 1));
    return CHANGED;
  }
  if (!a || !b) { toastFail('Выберите обоих участников'); return; }
  if (a === b) { toastFail('Это один и тот же участник'); return; }
  if (boutKept('Начать новую')) return;
  protKeep();
  newBout(freshBout(fieldVal('#selCat'), S.no || 1, a, b));
  // Free again for the next pair, as after «В очередь».
  fieldsReset(['#selA', '#selB']);
  return CHANGED;
}

function loadList(append) {
  const r = parseRoster(fieldVal('#roster'));
  if (!r.ok.length) { toastFail('Ничего не разобрал — проверьте строки'); return; }
  const had = Array.isArray(S.ath) ? S.ath : [];
  if (!append && had.length && !confirmed('Заменить загруженных участников (' + had.length + ') новым списком?')) return;
  S.ath = (append ? had : []).concat(r.ok);
  fieldsReset(['#roster']);
  rebuildCats();
  const gone = queuePrune(had);
  toast('Загружено: ' + r.ok.length + (r.bad.length ? ', пропущено: ' + r.bad.length : '') + (gone ? '. ' + gone : ''));
  return CHANGED;
}

function load() { return loadList(false); }

function loadAdd() { return loadList(true); }

function addOne() {
  const name = fieldVal('#one_n').trim();
  if (!name) { toastFail('Напишите фамилию'); return; }
  const line = [name, fieldVal('#one_y').trim(), fieldVal('#one_s'), fieldVal('#one_k').trim(),
    fieldVal('#one_c').trim()].filter(Boolean).join(', ');
  const r = parseRoster(line);
  if (!r.ok.length) { toastFail('Ничего не разобрал — проверьте строки'); return; }
  S.ath = (Array.isArray(S.ath) ? S.ath : []).concat(r.ok[0]);
  fieldsReset(['#one_n', '#one_y', '#one_s', '#one_k', '#one_c']);
  rebuildCats();
  toast('Добавлен: ' + name);
  return CHANGED;
}

function del(id) {
  const had = Array.isArray(S.ath) ? S.ath : [];
  S.ath = had.filter(a => !a || a.id !== id);
  rebuildCats();
  const gone = queuePrune(had);
  if (gone) toast(gone);
  return CHANGED;
}

function clearAll() {
  if (!confirmed('Убрать всех участников?')) return;
  protKeep();
  const had = Array.isArray(S.ath) ? S.ath : [];
  S.ath = [];
  S.cats = [];
  const gone = queuePrune(had);
  newBout(freshBout('', 1));
  if (gone) toast(gone);
  return CHANGED;
}

function nextBoutRecord(no) {
  return freshBout(S.bout.cat, no);
}

function changePair() {
  if (boutKept('Сменить пару')) return;
  protKeep();
  newBout(nextBoutRecord(S.no || 1));
  return CHANGED;
}

function nextBout() {
  if (boutKept('Перейти к следующей')) return;
  protKeep();
  S.no = (S.no || 1) + 1;
  newBout(queueTake(S.no) || nextBoutRecord(S.no));
  return CHANGED;
}

export { pickShort, changePair, nextBout, startBout, load, loadAdd, clearAll, addOne, del, selCatChange, pickCard };
