// Settings screen: bout time, end signal, hold-down steps, participants list; the cards of
// the modules that own them (backup, mats, wake lock, wipe) drawn in their place.
import { DRAW_WHY } from './sport.js';
import { CHANGED, asked } from './act.js';
import { $, headHtml, mainOpen, toast } from './screen.js';
import { txt } from './record.js';
import { S } from './state.js';
import { fieldsReset, sec, drawScreen, u, setCard, setField, setBtn } from './render.js';
import { keysHtml } from './keys.js';
import { AGES, catAge, ageOwn, catDur, fieldVal, ageDraw, ageGs, kgText } from './roster.js';
import { gsShido } from './rules.js';
import { mmss } from './clock.js';
import { HOLD_ALL, holdSet, holdName } from './hold.js';
import { SNDS, sndSet, sndName } from './signals.js';
import { backupCard } from './backup.js';
import { matCard } from './mats.js';
import { wakeCard } from './wake.js';
import { wipeCard } from './wipe.js';

const SET_VOLS = [[0.3, 'тихо'], [0.6, 'средне'], [0.8, 'громко'], [1, 'очень громко']];
const SET_LENS = [1, 1.5, 2, 2.5, 3, 4, 5];
const SET_MIN_MM = 1;
const SET_MAX_MM = 20;
// The list comes in bodies of this many rows, each laid out only near the window; a body
// off screen takes the height of its rows as drawn (SET_ROW_PX each until it was).
const SET_BLOCK = 200;
const SET_ROW_PX = 42;

// Stored numbers may be rounded differently from the options: near enough counts.
function setOpts(list, cur) {
  return list.map(([v, t]) => '<option value="' + v + '"' + (Math.abs(Number(cur) - v) < 0.05 ? ' selected' : '') +
    '>' + u(t) + '</option>').join('');
}

function setHelpCard() {
  return setCard('Как это работает', '<p class="muted" style="margin:0;font-size:14px">Поставьте время схватки и вставьте ' +
    'список участников — программа разложит их по весовым категориям по правилам вида. На пульте выберите категорию, ' +
    'в белом и синем появятся борцы этого веса; выбираете пару и начинаете схватку. Табло открывается кнопкой ' +
    'вверху — отдельным окном, его можно вынести на второй экран или телевизор. Под пультом — судейская записка со ' +
    'шкалой времени, её можно распечатать. Пробел — пуск и остановка времени.</p>' + keysHtml());
}

// Minutes as a Russian user writes them, with a decimal comma: 1,5. A number field
// would take the comma for nothing (Chromium read "1,5" as 15); the saved value is shown
// as saved, to a hundredth of a minute.
function mmText(dur) {
  const m = Math.max(1, Math.round((Number(dur) || 0) / 60 * 100) / 100);
  return String(m).replace('.', ',');
}

function mmRead(txt) {
  return Number(String(txt).trim().replace(',', '.'));
}

function setTimeCard() {
  return setCard('Время схватки', '<div class="mrow">' +
    setField('Минут', '<input id="mm" type="text" inputmode="decimal" value="' + u(mmText(S.dur)) + '">', '160px') +
    setBtn('btn pri', 'saveTime', 'Сохранить время') + '</div>' + setAgeRows() +
    '<p class="muted sm" style="margin:12px 0 0"><b>Golden Score.</b> Если схватка окончилась вничью, время идёт ' +
    'дальше без ограничения, пока не будет оценки: первая же оценка решает схватку. Отдельно задавать его не нужно. ' +
    'Возрастной группе можно ограничить Golden Score минутами: когда они вышли, схватку решают судьи или она ' +
    'кончается ничьей (Hikiwake).</p>');
}

// The age groups that have participants, each with its own minutes or none (the default).
function setAgeRows() {
  const cats = Array.isArray(S.cats) ? S.cats : [];
  const groups = AGES.filter(g => cats.some(c => c && catAge(c.id) === g));
  if (!groups.length) return '';
  const def = u(mmText(S.dur));
  return '<p class="muted sm" style="margin:12px 0 6px">По возрастным группам, минут; пустое поле — как в поле ' +
    '«Минут».</p>' + groups.map(g => '<div class="mrow agerow">' + setField(u(g.name), '<input id="mm_' + g.id +
    '" type="text" inputmode="decimal" placeholder="' + def + '" value="' + (ageOwn(g.id) ? u(mmText(ageOwn(g.id))) : '') +
    '">') + setAgeGs(g) + '</div>').join('');
}

// Beside a group's bout time: its Golden Score limit (empty: none) and what the limit brings.
function setAgeGs(g) {
  const draw = ageDraw(g.id);
  const field = (label, control) => setField(label, control, '', 'agegs');
  return field('Golden Score, минут', '<input id="gs_' + g.id + '" type="text" inputmode="decimal" ' +
    'placeholder="без ограничения" value="' + (ageGs(g.id) ? u(mmText(ageGs(g.id))) : '') + '">') +
    field('Когда оно вышло', '<select id="gsend_' + g.id + '"><option value="judges"' + (draw ? '' : ' selected') +
    '>Решение судей</option><option value="draw"' + (draw ? ' selected' : '') + '>' + u(DRAW_WHY) + '</option></select>');
}

function setSoundCard() {
  const cur = sndSet();
  const types = Object.keys(SNDS).map(id =>
    '<option value="' + u(id) + '"' + (id === cur.type ? ' selected' : '') + '>' + u(sndName(id)) + '</option>').join('');
  const lens = SET_LENS.map(v => [v, String(v).replace('.', ',') + ' с']);
  return setCard('Звук окончания схватки', '<p class="muted" style="font-size:13px;margin:0 0 8px">Звучит на табло, ' +
    'когда схватка закончилась. На самом табло есть кнопка 🔊 — включить или выключить звук в том окне.</p>' +
    '<div class="mrow">' +
    setField('Сигнал', '<select id="sndType">' + types + '</select>', '230px') +
    setField('Громкость', '<select id="sndVol">' + setOpts(SET_VOLS, cur.vol) + '</select>', '170px') +
    setField('Длительность', '<select id="sndLen">' + setOpts(lens, cur.len) + '</select>', '170px') +
    setBtn('btn', 'sndTry', '▶ Прослушать') + '</div>');
}

function setHoldCard() {
  if (HOLD_ALL.length < 2) return '';
  const hs = holdSet();
  const steps = HOLD_ALL.map((st, i) => {
    const n = holdName(st.p);
    const v = hs.sec[i];
    return {
      name: n.charAt(0).toUpperCase() + n.slice(1),
      sec: typeof v === 'number' && isFinite(v) && v !== 0 ? v : st.s,
      on: hs.off[i] !== true,
    };
  });
  const fields = steps.map((st, i) => setField(u(st.name) + ', сек', '<input id="h' + i +
    '" type="number" min="1" max="90" value="' + u(st.sec) + '"' + (st.on ? '' : ' disabled') + '>', '170px'));
  const checks = steps.map((st, i) => '<label class="mcheck"><input type="checkbox" id="h' + i + 'on" data-chk="hon" data-i="' +
    i + '"' + (st.on ? ' checked' : '') + '> Считать удержание до ' + u(st.name) + ' (' + u(st.sec) + ' сек)</label>');
  return setCard('Удержание', '<p class="muted" style="font-size:13px;margin:0 0 8px">Сколько секунд удержания даёт ' +
    'оценку. Как только набрано время верхней отмеченной ступени, удержание останавливается само и оценка ставится.</p>' +
    '<div class="mrow">' + fields.join('') + setBtn('btn pri', 'saveHold', 'Сохранить удержание') +
    setBtn('btn', 'holdDef', 'По правилам') + '</div>' + checks.join('') +
    '<p class="muted sm" style="margin:6px 0 0">Снимите галку — эта оценка за удержание ставиться не будет. Если снять ' +
    'верхние, удержание закончится на последней отмеченной ступени.</p>');
}

function setRulesCard() {
  return setCard('Правила', '<label class="mcheck"><input type="checkbox" id="gsShido"' + (gsShido() ? ' checked' : '') +
    '> Shido в Golden Score решает схватку</label>' +
    '<p class="muted sm" style="margin:6px 0 0">Без галки Shido в Golden Score только считается, а схватку решает ' +
    'третье Shido (Hansoku-make), как в международных правилах с 2018 года.</p>' +
    '<div class="mrow" style="margin-top:10px">' + setBtn('btn pri', 'saveRules', 'Сохранить правила') + '</div>');
}

function setLoadCard() {
  return setCard('Загрузка участников', '<p class="muted" style="font-size:13px;margin:0 0 8px">Каждый с новой строки, ' +
    'через запятую: <b>фамилия и имя, год рождения, пол, вес, клуб</b>. Пол и клуб можно не писать. Вместо веса можно ' +
    'сразу указать свою категорию — «до 40 кг».<br>Например: <code>Иванов Иван, 2014, М, 32, Самбо-70</code></p>' +
    '<textarea id="roster" aria-label="Список участников" placeholder="Иванов Иван, 2014, М, 32, Клуб&#10;Петров Пётр, 2014, М, 34, Клуб"></textarea>' +
    '<div class="mrow" style="margin-top:10px">' + setBtn('btn pri', 'load', 'Загрузить список') +
    setBtn('btn', 'loadAdd', 'Добавить к загруженным') + setBtn('btn', 'clearAll', 'Очистить всех') + '</div>');
}

function setOneCard() {
  return setCard('Добавить одного', '<div class="mrow">' +
    setField('Фамилия и имя', '<input id="one_n" type="text">') +
    setField('Год', '<input id="one_y" type="text" inputmode="numeric">', '110px') +
    setField('Пол', '<select id="one_s"><option value="М">М</option><option value="Ж">Ж</option></select>', '90px') +
    setField('Вес, кг', '<input id="one_k" type="text" inputmode="decimal">', '110px') +
    setField('Клуб', '<input id="one_c" type="text">') +
    setBtn('btn pri', 'addOne', 'Добавить') + '</div>');
}

function setListCard() {
  const ath = Array.isArray(S.ath) ? S.ath : [];
  if (!ath.length) {
    return setCard('Загружено: 0', '<p class="muted">Пока никого нет. Вставьте список выше или добавьте по одному.</p>');
  }
  const out = ['<div style="margin-bottom:10px">'];
  for (const c of Array.isArray(S.cats) ? S.cats : []) {
    if (!c) continue;
    const t = txt(c.title);
    out.push('<span class="mpill ' + (/,\s*Ж,/.test(t) ? 'f' : 'm') + '">' + u(t) + ' — ' + u(c.n) + '</span>');
  }
  out.push('</div><table class="mtbl"><thead><tr><th>Фамилия и имя</th><th>Год</th><th>Пол</th><th>Вес</th>' +
    '<th>Категория</th><th>Клуб</th><th aria-label="Убрать"></th></tr></thead>');
  const rows = [];
  for (const a of ath) {
    if (!a) continue;
    rows.push('<tr><td><b>' + u(a.name) + '</b></td><td>' + u(a.year) + '</td><td>' + u(a.sex) + '</td><td>' + u(kgText(a.kg)) +
      '</td><td>' + u(a.catTitle) + '</td><td>' + u(a.club) + '</td><td><button class="btn sm" data-act="del" data-id="' +
      u(a.id) + '">убрать</button></td></tr>');
  }
  for (let i = 0; i < rows.length; i += SET_BLOCK) {
    const part = rows.slice(i, i + SET_BLOCK);
    out.push('<tbody style="contain-intrinsic-block-size:auto ' + part.length * SET_ROW_PX + 'px">' + part.join('') + '</tbody>');
  }
  out.push('</table>');
  return setCard('Загружено: ' + ath.length, out.join(''));
}

// Card by card: a saved time or hold setting leaves a long list in place.
function renderSettings() {
  document.body.className = 'veltor';
  drawScreen($('#app'), [sec('head', headHtml('nastroyki')), mainOpen('mwrap', 'nastroyki'), sec('help', setHelpCard()),
    sec('time', setTimeCard()), sec('mat', matCard()), sec('snd', setSoundCard()), sec('wake', wakeCard()), sec('hold', setHoldCard()), sec('rules', setRulesCard()), sec('backup', backupCard()), sec('load', setLoadCard()),
    sec('one', setOneCard()), sec('list', setListCard()), sec('wipe', wipeCard()), '</main>']);
}

function saveTime() {
  let m = mmRead(fieldVal('#mm'));
  // All the age rows in one answer: applied again on another window's state, the same rows.
  const ages = asked(() => {
    const o = {};
    for (const el of document.querySelectorAll('input[id^="mm_"]')) o[el.id.slice(3)] = el.value;
    return o;
  }) || {};
  // The Golden Score fields of the same rows: limit and what it brings, by group.
  const gsRows = asked(() => {
    const o = {};
    for (const el of document.querySelectorAll('input[id^="gs_"]')) {
      const end = document.getElementById('gsend_' + el.id.slice(3));
      o[el.id.slice(3)] = [el.value, end ? end.value : 'judges'];
    }
    return o;
  }) || {};
  fieldsReset(['#mm'].concat(Object.keys(ages).map(id => '#mm_' + id),
    Object.keys(gsRows).flatMap(id => ['#gs_' + id, '#gsend_' + id])));
  if (!m) m = 2;
  S.dur = setMinutes(m) * 60;
  // Only the rows on the screen: a group without participants has no row, and no own time.
  const own = {};
  for (const g of AGES) {
    const v = mmRead(ages[g.id] == null ? '' : ages[g.id]);
    if (v) own[g.id] = setMinutes(v) * 60;
  }
  S.ageDur = own;
  const gsOwn = {}, draws = {};
  for (const g of AGES) {
    const row = Array.isArray(gsRows[g.id]) ? gsRows[g.id] : null;
    if (!row) continue;
    const v = mmRead(row[0] == null ? '' : row[0]);
    if (v) gsOwn[g.id] = setMinutes(v) * 60;
    if (row[1] === 'draw') draws[g.id] = true;
  }
  S.ageGs = gsOwn;
  S.ageDraw = draws;
  const b = S.bout;
  // A bout without a pair follows the new time at once, unless its clock holds something
  // that must stay: a decision's reading or the counted-up Golden Score time.
  if (!b.time.run && !b.a && !b.win && !b.gsInf) {
    b.time.dur = catDur(b.cat) * 1000;
    b.time.left = b.time.dur;
  }
  const limited = AGES.filter(g => gsOwn[g.id]);
  toast('Время схватки: ' + mmss(S.dur * 1000) +
    AGES.filter(g => own[g.id]).map(g => ', ' + g.name + ' — ' + mmss(own[g.id] * 1000)).join('') +
    (limited.length ? '. Golden Score: ' + limited.map(g => g.name + ' — до ' + mmss(gsOwn[g.id] * 1000) +
      (draws[g.id] ? ', затем ничья' : ', затем решение судей')).join('; ') : ''));
  return CHANGED;
}

function saveRules() {
  const on = asked(() => { const el = document.getElementById('gsShido'); return el ? el.checked : null; });
  fieldsReset(['#gsShido']);
  if (on === null) return;
  S.gsShido = !!on;
  toast(on ? 'Shido в Golden Score решает схватку' : 'Shido в Golden Score считается, решает третье (Hansoku-make)');
  return CHANGED;
}

function setMinutes(m) {
  return Math.min(SET_MAX_MM, Math.max(SET_MIN_MM, m));
}

export { renderSettings, saveTime, saveRules };
