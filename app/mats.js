// A day on several mats: each station names its own mat (S.mat; the build's word for all
// of them, MATN, when none is set), and the protocol tab adds the rows of another
// station's backup file, each row marked with that station's mat (field `mat`; a row of
// this station has none). Participants and the bout stay as they are. The rows' mats are
// read in protocol.js, which draws them.
import { MATN } from './sport.js';
import { CHANGED, REDRAW, asked, confirmed } from './act.js';
import { toast, toastFail } from './screen.js';
import { txt, num, isRec } from './record.js';
import { S, saveStored } from './state.js';
import { u, fieldsReset, setCard, setField, setBtn } from './render.js';
import { fieldVal } from './roster.js';
import { protRows, protSide, protList, matName, protMats, rowMat } from './protocol.js';
import { backupChecked, storeRefusal, jsonFileAsk, jsonFileRead } from './backup.js';
const MAT_MAX = 40;
const MAT_BAD = 'Это не файл резервной копии — ничего не добавлено';

// What identifies a bout whichever station's file brings it: everything but the mat.
// The decision's time of day alone all but settles it.
function rowKey(r) {
  const a = protSide(r, 'a'), b = protSide(r, 'b');
  return JSON.stringify([num(r.ended), num(r.no), txt(r.cat), txt(r.title), txt(a.name), txt(b.name), txt(a.sum),
    txt(b.sum), num(a.pen), num(b.pen), txt(r.win), txt(r.why), num(r.reg), num(r.gold)]);
}

function matCard() {
  return setCard('Татами этой станции', '<p class="muted sm" style="margin:0 0 8px">Когда схватки идут на нескольких ' +
    'татами, у каждого свой компьютер. Дайте каждому своё название: под ним схватки этого татами попадут в общий ' +
    'протокол дня, который собирают на вкладке «Протокол».</p><div class="mrow">' +
    setField('Название', '<input id="matName" type="text" maxlength="' + MAT_MAX + '" value="' + u(matName()) + '">', '260px') +
    setBtn('btn', 'saveMat', 'Сохранить название') + '</div>');
}

function saveMat() {
  const v = matCut(fieldVal('#matName'));
  fieldsReset(['#matName']);
  const name = v || MATN;
  if (name !== matName() && protRows().some(r => txt(r.mat) === name)) {
    toastFail('«' + name + '» — уже название другого татами в протоколе');
    return;
  }
  S.mat = name;
  toast('Татами этой станции: ' + name);
  return CHANGED;
}

function protAdd() {
  jsonFileAsk('protFile');
}

function protFileChosen(el) {
  jsonFileRead(el, 'protMerge', protMerge, MAT_BAD);
}

// A mat's name as a station keeps it: spaces closed up, at most MAT_MAX characters; "" for
// none or for a value that is no text.
function matCut(v) {
  return txt(v).trim().replace(/\s+/g, ' ').slice(0, MAT_MAX);
}

// The file is checked as a restored one is (backupChecked), and its rows are added only
// once the protocol with them is in storage: a refusal there (more rows than the browser's
// storage holds) leaves the protocol as it was. Each row keeps the mat it was marked with
// on the station that made the file, cut as this station cuts its own name; the others
// take the file's mat. A mat of the file named as this station is named would make those
// rows this station's own: they are added under a name the operator gives.
function protMerge(text) {
  const rec = backupChecked(text, MAT_BAD);
  if (!rec) return;
  const rows = rec.prot || [];
  if (!rows.length) { toastFail('В файле нет схваток протокола — ничего не добавлено'); return; }
  const have = new Set(protRows().map(rowKey));
  // Each row's key made once: a file can hold many thousands of rows.
  const fresh = [], keys = [];
  for (const r of rows) {
    const k = rowKey(r);
    if (!have.has(k)) { fresh.push(r); keys.push(k); }
  }
  if (!fresh.length) { toastFail('Все схватки из файла уже есть в протоколе — ничего не добавлено'); return; }
  const fileMat = matCut(rec.mat) || MATN;
  const own = matName();
  let renamed = own;
  if (fresh.some(r => (matCut(r.mat) || fileMat) === own)) {
    let n = 2;
    while (protMats().includes(MATN + ' ' + n)) n++;
    const got = asked(() => {
      try {
        return prompt('У татами из файла то же название, что у этой станции: «' + own + '». Под каким названием ' +
          'добавить его схватки? (Название станции задаётся на вкладке «Участники и время».)', MATN + ' ' + n);
      } catch (e) { return null; }
    });
    renamed = matCut(got);
    if (!renamed) return;
    if (renamed === own) { toastFail('Нужно другое название, не «' + renamed + '» — ничего не добавлено'); return; }
  }
  const add = [];
  const mats = [];
  for (let i = 0; i < fresh.length; i++) {
    const r = fresh[i], k = keys[i];
    if (have.has(k)) continue;
    have.add(k);
    let mat = matCut(r.mat) || fileMat;
    if (mat === own) mat = renamed;
    if (!mats.includes(mat)) mats.push(mat);
    add.push(Object.assign({}, r, { mat: mat }));
  }
  const was = S.prot;
  S.prot = protList().concat(add);
  const err = saveStored();
  if (err) {
    S.prot = was;
    toastFail(storeRefusal(err));
    return;
  }
  const skip = rows.length - add.length;
  toast('Добавлено схваток: ' + add.length + ' (' + mats.join(', ') + ')' + (skip ? ', уже были в протоколе: ' + skip : ''));
  return REDRAW;
}

function protDelMat(mat) {
  const n = protRows().filter(r => rowMat(r) === mat).length;
  if (!n) return;
  if (!confirmed('Убрать из протокола схватки татами «' + mat + '» (' + n + ')? Их не вернуть.')) return;
  S.prot = protList().filter(r => !isRec(r) || rowMat(r) !== mat);
  toast('Убрано схваток: ' + n + ' (' + mat + ')');
  return CHANGED;
}

export { protAdd, protDelMat, saveMat, protFileChosen, matCard };
