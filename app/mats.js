// A day on several mats: each station names its own mat (S.mat; the build's word for all
// of them, MATN, when none is set), and the protocol tab adds the rows of another
// station's backup file, each row marked with that station's mat (field `mat`; a row of
// this station has none). Participants and the bout stay as they are. The rows' mats are
// read in protocol.js, which draws them.
import { MATN } from './sport.js';
import { CHANGED, asked, confirmed } from './act.js';
import { toast, toastFail } from './screen.js';
import { txt, num, isRec } from './record.js';
import { S } from './state.js';
import { u, fieldsReset, setCard, setField, setBtn } from './render.js';
import { fieldVal } from './roster.js';
import { protRows, protSide, protList, matName, protMats, rowMat } from './protocol.js';
import { backupRec, jsonFileAsk, jsonFileRead } from './backup.js';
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
  const v = fieldVal('#matName').trim().replace(/\s+/g, ' ').slice(0, MAT_MAX);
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

function protMerge(text) {
  const rec = backupRec(text);
  if (!rec) { toastFail(MAT_BAD); return; }
  const rows = (rec.prot || []).filter(isRec);
  if (!rows.length) { toastFail('В файле нет схваток протокола — ничего не добавлено'); return; }
  const have = new Set(protRows().map(rowKey));
  const fresh = rows.filter(r => !have.has(rowKey(r)));
  if (!fresh.length) { toastFail('Все схватки из файла уже есть в протоколе — ничего не добавлено'); return; }
  let mat = (txt(rec.mat).trim() || MATN).slice(0, MAT_MAX);
  // Two stations left with the same name: the rows need a name of their own here.
  if (mat === matName()) {
    let n = 2;
    while (protMats().includes(MATN + ' ' + n)) n++;
    const got = asked(() => {
      try {
        return prompt('У татами из файла то же название, что у этой станции: «' + mat + '». Под каким названием ' +
          'добавить его схватки? (Название станции задаётся на вкладке «Участники и время».)', MATN + ' ' + n);
      } catch (e) { return null; }
    });
    mat = got == null ? '' : String(got).trim().replace(/\s+/g, ' ').slice(0, MAT_MAX);
    if (!mat) return;
    if (mat === matName()) { toastFail('Нужно другое название, не «' + mat + '» — ничего не добавлено'); return; }
  }
  const add = [];
  for (const r of fresh) {
    const k = rowKey(r);
    if (have.has(k)) continue;
    have.add(k);
    add.push(Object.assign({}, r, { mat: txt(r.mat) || mat }));
  }
  S.prot = protList().concat(add);
  const skip = rows.length - add.length;
  toast('Добавлено схваток: ' + add.length + ' (' + mat + ')' + (skip ? ', уже были в протоколе: ' + skip : ''));
  return CHANGED;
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
