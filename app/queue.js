// The queue of next pairs (S.queue, a top-level list): filled from the pair card, shown
// under it and in the scoreboard's foot, taken from by "next" and by "start" with nothing
// chosen. A state without the list has an empty queue. The list is always replaced by a
// new one, never changed in place: the bout-only message tells a changed field so.
// Lining up a pair never touches a bout that has begun or been decided; a mat that waits
// for its pair, with none lined up before, takes it as the bout that comes next.
import { CHANGED } from './act.js';
import { toast, toastFail } from './screen.js';
import { isRec, txt } from './record.js';
import { S } from './state.js';
import { u, fieldsReset } from './render.js';
import { athOf, fieldVal } from './roster.js';
import { freshBout, newBout, boutBegun } from './rules.js';

function queueList() {
  return Array.isArray(S.queue) ? S.queue.filter(isRec) : [];
}

// An entry both of whose athletes are still in the list.
function queueOk(q) {
  return !!(athOf(q.a) && athOf(q.b)) && q.a !== q.b;
}

function queueNames(q, short) {
  const n = id => {
    const a = athOf(id);
    const t = a ? txt(a.name) : '';
    return short ? t.split(/\s+/)[0] : t;
  };
  return n(q.a) + ' — ' + n(q.b);
}

function queueHtml() {
  const list = queueList();
  const items = list.map((q, i) => {
    const cat = (Array.isArray(S.cats) ? S.cats : []).find(c => c && c.id === q.cat);
    return '<li><span class="qn">' + u(queueNames(q)) + (cat ? '<small>' + u(cat.title) + '</small>' : '') + '</span>' +
      '<span class="qb">' + (i ? '<button class="btn sm" data-act="queueUp" data-id="' + u(q.id) +
      '" title="Выше" aria-label="Выше">↑</button>' : '') + '<button class="btn sm" data-act="queueDel" data-id="' + u(q.id) +
      '" title="Убрать из очереди" aria-label="Убрать из очереди">✕</button></span></li>';
  });
  return '<div class="qbox"><h3>Очередь' + (list.length ? ' <small class="muted">' + list.length + '</small>' : '') + '</h3>' +
    (items.length ? '<ol class="qlist">' + items.join('') + '</ol>'
      : '<p class="muted sm">Пусто. Выберите пару и нажмите «В очередь» — «Следующая схватка» возьмёт первую.</p>') +
    '</div>';
}

function queueAdd() {
  const a = fieldVal('#selA');
  const b = fieldVal('#selB');
  const cat = fieldVal('#selCat');
  if (!a || !b) { toastFail('Выберите обоих участников'); return; }
  if (a === b) { toastFail('Это один и тот же участник'); return; }
  const list = queueList();
  if (list.some(q => (q.a === a && q.b === b) || (q.a === b && q.b === a))) { toastFail('Эта пара уже в очереди'); return; }
  const q = { id: 'q' + Math.random().toString(36).slice(2, 9), cat: cat, a: a, b: b };
  fieldsReset(['#selA', '#selB']);
  if (matWaits() && !list.some(queueOk)) {
    newBout(freshBout(cat, S.no || 1, a, b));
    toast('На татами выходят: ' + queueNames(q));
    return CHANGED;
  }
  S.queue = list.concat(q);
  toast('В очереди: ' + queueNames(q));
  return CHANGED;
}

// Nobody is on the mat, nothing has begun there and nothing is decided.
function matWaits() {
  const b = S.bout;
  return !b.win && !b.a && !b.b && !boutBegun(b);
}

// A pair is on the mat and its bout has not begun.
function pairWaits() {
  const b = S.bout;
  return !b.win && !!b.a && !!b.b && !boutBegun(b);
}

function queueDel(id) {
  const list = queueList();
  if (!list.some(q => q.id === id)) return;
  S.queue = list.filter(q => q.id !== id);
  return CHANGED;
}

function queueUp(id) {
  const list = queueList();
  const i = list.findIndex(q => q.id === id);
  if (i < 1) return;
  const out = list.slice();
  out.splice(i - 1, 2, list[i], list[i - 1]);
  S.queue = out;
  return CHANGED;
}

// The first pair that can still fight, as a new bout with the given number; it and any
// broken pairs before it leave the queue. Null for an empty queue.
function queueTake(no) {
  const list = queueList();
  const i = list.findIndex(queueOk);
  if (i < 0) return null;
  const q = list[i];
  S.queue = list.slice(i + 1);
  return freshBout(txt(q.cat) || txt(athOf(q.a).cat), no, q.a, q.b);
}

// After the participants list changed: pairs with an athlete no longer in it leave the
// queue. `had` is the list before the change, for the names in the message. Returns the
// message, empty when nothing left.
function queuePrune(had) {
  const list = queueList();
  const gone = list.filter(q => !queueOk(q));
  if (!gone.length) return '';
  S.queue = list.filter(queueOk);
  if (gone.length > 1) return 'Из очереди убрано пар: ' + gone.length + ' — их участников нет в списке';
  const name = id => { const a = (had || []).find(x => x && x.id === id); return a ? txt(a.name) : '?'; };
  return 'Из очереди убрана пара ' + name(gone[0].a) + ' — ' + name(gone[0].b) + ': участника нет в списке';
}

// Between bouts (none begun, or the last one decided) large, during a bout small.
function tbPrep() {
  const q = queueList().find(queueOk);
  if (!q) return '';
  const b = S.bout, t = b.time || {};
  const idle = !!b.win || !((b.log && b.log.length) || t.run || t.left < t.dur);
  const held = b.hold === 'a' || b.hold === 'b';
  return '<div class="prep' + (idle ? ' big' : held ? ' mid' : '') + '"><span>Готовятся:</span> ' + u(queueNames(q, true)) + '</div>';
}

export { queuePrune, queueAdd, queueDel, queueUp, queueList, queueOk, queueHtml, queueTake, tbPrep, pairWaits, queueNames };
