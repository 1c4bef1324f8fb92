// Audience scoreboard: the same page in a second window with "#tablo".
// Drawn from S by sections; the tick patches the clock and the hold tag in place.
import { SPORT, RULES, DRAW } from './sport.js';
import { REDRAW } from './act.js';
import { $, isFarTablo, isTablo, TABLO_FAR, toast, toastFail } from './screen.js';
import { txt } from './record.js';
import { S } from './state.js';
import { sec, drawScreen, patched, u } from './render.js';
import { athOf, numText, catAge, tbCat } from './roster.js';
import { scoreLead } from './rules.js';
import { dgs, clockTxt } from './clock.js';
import { holdMax, holdSec } from './hold.js';
import { linkAwait } from './sync.js';
import { tbPrep } from './queue.js';
import { SND_KEY, sndOn, sndFreed, setSndOn, setSndFreed, audioCtx, playSnd, sndBlocked, sndPress, sndRelease,
  sndWatch } from './signals.js';
const TABLO_WIN = 'veltor-tablo-' + SPORT;
const TABLO_FAR_WIN = 'veltor-tablo-zerkalo-' + SPORT;
const FLO_MS = 3000;
// Lettering wider than its box is drawn smaller down to this share of its size; past it
// the styles' ellipsis cuts it. `prop` is the custom property the styles multiply by,
// written on `on` (the element itself by default); the words of one name share a size.
const FIT_FLOOR = 0.6;
const FITS = [
  { sel: '.trow .who h2 > span', prop: '--fit', group: el => el.parentNode },
  { sel: '.trow .who p', prop: '--fit' },
  { sel: '.winb b', prop: '--fit', two: true },
  { sel: '.winb span', prop: '--fit' },
  { sel: '.heads .cn', prop: '--k', on: el => el.parentNode },
];

// The sections of the scoreboard that hold fitted lettering.
const TB_FIT_IN = { head: '.heads', a: '.trow.a', b: '.trow.b', win: '.winb' };

let floTimer = 0;
// A line across the board under its head row while it hears no panel (sync.js tells when),
// clear of the floating buttons.
const NO_LINK = 'Нет связи с пультом. Откройте табло кнопкой «Табло в новом окне» на пульте, в том же браузере';
const NO_LINK_LOOK = 'position:fixed;top:12.5vh;left:0;right:0;z-index:4;background:#b3261e;color:#fff;' +
  'font-family:var(--body);font-size:max(16px,2.6vh);line-height:1.3;text-align:center;padding:0.6vh 2vw;' +
  'pointer-events:none';
const TABLO_OPENED = 'Табло открыто. Перетащите окно на телевизор и нажмите ⛶ — во весь экран';
const TABLO_DEAF = 'Окно табло открылось, но не отвечает пульту. Закройте его и нажмите «Табло в новом окне» ещё раз';

function tbName(s, ath) {
  return ath ? txt(ath.name) : (s === 'a' ? 'Белый' : 'Синий');
}

// Sex and weight class; on a day of several age groups the age group before them, which
// the fit shortens and then leaves out where the head row is short of room.
function tbCatHtml(title) {
  if (!title) return '';
  const p = title.split(/,\s*/);
  const sex = p.length >= 2 ? p[1] : '';
  const w = numText(p.length >= 3 ? p.slice(2).join(', ') : p[0]);
  const g = p.length >= 3 && tbMixed() ? catAge(S.bout.cat) : null;
  const dash = '<i class="cd">' + (g ? '·' : '-') + '</i>';
  return (g ? '<i class="cg" data-full="' + u(g.name) + '" data-short="' + u(g.short) + '">' + u(g.name) + '</i>' + dash : '')
    + (sex ? '<i class="ca">' + u(sex) + '</i>' + dash : '') + '<i class="cw">' + u(w) + '</i>';
}

// Categories of more than one age group are loaded.
function tbMixed() {
  const seen = new Set();
  for (const c of S.cats || []) {
    const g = c && catAge(c.id);
    if (g) seen.add(g.id);
  }
  return seen.size > 1;
}

// The age group in full, else short, else left out: the first that lets the category
// stand at its given size; only then is the rest made smaller.
function tbAgeFit(cn) {
  const g = cn.querySelector('.cg');
  if (!g) return;
  const over = () => cn.scrollWidth > cn.clientWidth;
  g.hidden = false;
  g.nextElementSibling.hidden = false;
  g.textContent = g.dataset.full;
  if (!over()) return;
  g.textContent = g.dataset.short;
  if (!over()) return;
  g.hidden = true;
  g.nextElementSibling.hidden = true;
}

function tbHead() {
  return '<div class="heads" style="--k:1"><span></span>'
    + '<span class="cn" style="--vsh:0px">' + tbCatHtml(tbCat()) + '</span>'
    + '<span class="hl"><b>I</b><b>W</b><b>Y</b></span><span class="sh">Shido</span></div>';
}

function tbBand(s, ath, lead) {
  const b = S.bout;
  const c = (b.sc && b.sc[s]) || {};
  const won = b.win === s;
  const tag = won || (!b.win && lead > 0);
  let h = '<section class="trow ' + s + (won ? ' won' : '') + (tag ? ' lead' : '') + '" style="--vsh:-20px">';
  if (tag) {
    h += '<i class="leadtag" role="img" aria-label="' + (won ? 'Победа' : 'Лидирует') + '">'
      + Array.from(won ? 'ПОБЕДА' : 'ЛИДИРУЕТ', ch => '<b>' + ch + '</b>').join('') + '</i>';
  }
  const words = tbName(s, ath).split(/\s+/).filter(Boolean).slice(0, 2);
  h += '<div class="who"><h2' + (!ath && won ? ' class="nmwin"' : '') + '>'
    + words.map(w => '<span>' + u(w) + '</span>').join('') + '</h2>';
  if (ath && ath.club) h += '<p>' + u(ath.club) + '</p>';
  h += '</div><div class="pts"><b>' + u(c.ip || 0) + '</b><b>' + u(c.wa || 0) + '</b><b>' + u(c.yu || 0) + '</b></div>';
  const n = Number(c.pen) || 0;
  h += '<div class="cards">' + (n >= RULES.penMax ? '<i class="card-r"></i>'
    : '<i class="card-y' + (n >= 1 ? ' on' : '') + '"></i><i class="card-y' + (n >= 2 ? ' on' : '') + '"></i>') + '</div>';
  return h + '</section>';
}

// The shown seconds never pass the top step, even before the tick stops the hold.
function tbHold() {
  const s = S.bout.hold;
  if (s !== 'a' && s !== 'b') return '';
  const top = holdMax();
  const sec = Math.min(top, holdSec());
  const pct = v => (v / top * 100).toFixed(1) + '%';
  const marks = (RULES.hold.steps || []).filter(st => st.s < top)
    .map(st => '<i style="left:' + pct(st.s) + '"></i>').join('');
  return '<div class="ost ' + s + '"><div class="medtag hold"><span>' + u(String(RULES.hold.t).toUpperCase()) + '</span>'
    + '<b>' + Math.floor(sec) + '</b><div class="osbar ' + s + '"><span style="width:' + pct(sec) + '"></span>' + marks + '</div></div></div>';
}

function tbFoot() {
  const b = S.bout;
  const run = !!(b.time && b.time.run);
  return '<footer class="tfoot"><div class="tclock' + (b.gs ? ' gs' : '') + (run ? '' : ' pause') + '">'
    + (b.gs ? '<small>Golden Score</small>' : '')
    + '<output class="clk tnum" style="--vsh:0px">' + dgs(clockTxt()) + '</output></div>'
    + '<div class="osbox" id="osbox"></div><div class="next hp">' + tbHold() + '</div>' + tbPrep() + '</footer>';
}

function tbWin(A, B) {
  const b = S.bout;
  if (b.win === DRAW) return '<div class="winb draw"><b>НИЧЬЯ</b><span>Hikiwake</span></div>';
  if (b.win !== 'a' && b.win !== 'b') return '';
  return '<div class="winb ' + b.win + '"><b>' + u(tbName(b.win, b.win === 'a' ? A : B)) + '</b><span>' + u(b.winWhy) + '</span></div>';
}

// While the browser holds the audio back the sound button stays in sight and says that
// one click in the window lets the end signal sound.
const SND_HOLD = ['Браузер не даёт звук, пока в окне табло не щёлкнули: один щелчок — и сигнал зазвучит',
  '🔈 Щёлкните в окне, чтобы включить звук'];

function tbSnd() {
  if (sndBlocked()) return ['fsbtn blk', SND_HOLD[0], SND_HOLD[1]];
  return sndOn ? ['fsbtn', 'Звук окончания схватки включён', '🔊'] : ['fsbtn', 'Звук окончания схватки выключен', '🔇'];
}

function tbFlo() {
  const [cls, title, sym] = tbSnd();
  return '<div class="flo' + (cls === 'fsbtn' ? '' : ' blk') + '"><button class="' + cls + '" data-act="snd" title="' + title + '"' +
    ' aria-label="' + title + '">' + sym + '</button><button class="fsbtn" data-act="full" title="Во весь экран"' +
    ' aria-label="Во весь экран">⛶</button></div>';
}

// The audio's state changes on its own (the first click lets it in): only the button follows
// (not while a press is held: signals.js shows it after the release).
function tbSndShow() {
  const btn = $('.flo [data-act="snd"]');
  if (!btn) return;
  const [cls, title, sym] = tbSnd();
  patched(btn);
  btn.className = cls;
  btn.title = title;
  btn.setAttribute('aria-label', title);
  btn.textContent = sym;
  btn.parentNode.classList.toggle('blk', cls !== 'fsbtn');
}

function renderTablo() {
  // also drops flo-on: a redraw hides the buttons until the next pointer or key event
  document.body.className = 'full';
  const b = S.bout;
  const A = athOf(b.a), B = athOf(b.b);
  const sc = b.sc || {};
  const lead = scoreLead(sc.a, sc.b).d;
  const bands = [sec('a', tbBand('a', A, lead)), sec('b', tbBand('b', B, -lead))];
  if (isFarTablo()) bands.reverse();
  const drew = drawScreen($('#app'), ['<main class="tb' + (isFarTablo() ? ' far' : '') + '"><h1 class="sr">Табло' +
    (isFarTablo() ? ' с другой стороны' : '') + '</h1>', sec('head', tbHead())]
    .concat(bands, sec('foot', tbFoot()), sec('win', tbWin(A, B)), sec('flo', tbFlo()), '</main>'));
  sndWatch();
  // Only the lettering drawn again needs fitting: the rest keeps its fit until a resize.
  if (drew === true) {
    fitKept.clear();
    fitBands($$('.trow'), () => tbFit());
  } else if (drew.length) {
    const within = drew.map(n => TB_FIT_IN[n]).filter(Boolean).map(sel => $(sel)).filter(el => !fitAgain(el));
    if (within.length) fitBands(within.filter(el => el && el.matches('.trow')), () => tbFit(within));
  }
}

// A score draws its band again with the same name and club: they take the sizes kept from
// the last fit of the same lettering in the same window instead of being measured again, a
// forced layout of the whole board (run in the panel's thread when the panel opened it).
const BAND_FIT = '.who h2 > span, .who p';
const fitKept = new Map();

function $$(sel) {
  return [...document.querySelectorAll(sel)];
}

function fitKey(band) {
  const who = band.querySelector('.who');
  if (!who) return null;
  const h2 = who.querySelector('h2');
  return [...who.querySelectorAll(BAND_FIT)].map(el => el.tagName + ':' + el.textContent).join('\n') + '|' +
    (h2 ? h2.className : '') + '|' + innerWidth + 'x' + innerHeight + '|' + (document.fonts ? document.fonts.status : '');
}

function fitBands(bands, fit) {
  const keys = bands.map(fitKey);
  fit();
  bands.forEach((band, i) => {
    if (keys[i]) fitKept.set(bandSide(band), { key: keys[i], k: [...band.querySelectorAll(BAND_FIT)].map(el => el.style.getPropertyValue('--fit')) });
  });
}

function bandSide(band) {
  return band.classList.contains('a') ? 'a' : 'b';
}

// True when the band's lettering took the kept sizes.
function fitAgain(el) {
  if (!el || !el.matches('.trow')) return false;
  const kept = fitKept.get(bandSide(el));
  if (!kept || kept.key !== fitKey(el)) return false;
  const els = el.querySelectorAll(BAND_FIT);
  if (els.length !== kept.k.length) return false;
  els.forEach((x, i) => { if (kept.k[i]) x.style.setProperty('--fit', kept.k[i]); });
  return true;
}

// Reads the drawn boxes, writes only the custom properties: text widths follow the font
// size closely but not exactly, so a box still overflowing gets a second, smaller try.
// The winner's name still too long at the floor takes two lines (the class `two`), fitted
// again from its full size; only past both is it cut.
// `within`: only the lettering inside these elements (the sections drawn again).
function tbFit(within) {
  const items = [];
  FITS.forEach(f => document.querySelectorAll(f.sel).forEach(el => {
    if (within && !within.some(w => w && w.contains(el))) return;
    items.push({ el, prop: f.prop, host: f.on ? f.on(el) : el, group: f.group ? f.group(el) : el, k: 1, two: !!f.two });
  }));
  items.forEach(x => { x.host.style.removeProperty(x.prop); if (x.two) x.el.classList.remove('two'); });
  items.forEach(x => { if (x.prop === '--k') tbAgeFit(x.el); });
  fitRounds(items);
  const two = items.filter(x => x.two && x.k <= FIT_FLOOR && fitOver(x.el));
  two.forEach(x => {
    x.el.classList.add('two');
    x.k = 1;
    x.host.style.removeProperty(x.prop);
  });
  if (two.length) fitRounds(two);
}

function fitOver(el) {
  return el.scrollWidth > el.clientWidth || lineOver(el);
}

// A third line past the two: the last line's letters reach a little below its line box
// (Chromium counts that too), so only half a line or more tells.
function lineOver(el) {
  return el.classList.contains('two') && el.scrollHeight - el.clientHeight > parseFloat(getComputedStyle(el).lineHeight) / 2;
}

function fitRounds(items) {
  for (let round = 0; round < 4; round++) {
    const over = items.filter(x => x.k > FIT_FLOOR && fitOver(x.el))
      .map(x => ({ x, ratio: fitRoom(x.el) }));
    if (!over.length) return;
    const want = new Map();
    over.forEach(({ x, ratio }) => {
      const k = Math.max(FIT_FLOOR, Math.floor(x.k * Math.min(ratio, 0.995) * 100) / 100);
      want.set(x.group, Math.min(k, want.has(x.group) ? want.get(x.group) : 1));
    });
    items.filter(x => want.has(x.group)).forEach(x => {
      x.k = Math.min(x.k, want.get(x.group));
      x.host.style.setProperty(x.prop, String(x.k));
    });
  }
}

// Room over need for the text alone: a plate's side padding does not scale with the text.
// Two lines too few for the text: the lines it needs, over two.
function fitRoom(el) {
  const cs = getComputedStyle(el);
  const pad = (parseFloat(cs.paddingLeft) || 0) + (parseFloat(cs.paddingRight) || 0);
  const need = el.scrollWidth - pad;
  let r = need > 0 ? Math.max(0, el.clientWidth - pad) / need : 1;
  if (lineOver(el)) r = Math.min(r, el.clientHeight / el.scrollHeight);
  return r;
}

// A window resized (a television's full screen) or fonts arriving change every width.
// Neither comes more than once a frame, so the fit runs at once.
function bindFit() {
  const again = () => {
    fitKept.clear();
    if (isTablo()) fitBands($$('.trow'), () => tbFit());
  };
  window.addEventListener('resize', again);
  if (document.fonts && document.fonts.addEventListener) document.fonts.addEventListener('loadingdone', again);
}

function floShow() {
  document.body.classList.add('flo-on');
  clearTimeout(floTimer);
  floTimer = setTimeout(() => document.body.classList.remove('flo-on'), FLO_MS);
}

function bindTablo() {
  const wake = () => { if (isTablo()) floShow(); };
  ['pointermove', 'pointerdown', 'keydown'].forEach(ev => document.addEventListener(ev, wake, { passive: true }));
  // a press lets the browser start audio before an end signal is due
  document.addEventListener('pointerdown', sndPress, { passive: true });
  for (const ev of ['pointerup', 'pointercancel']) document.addEventListener(ev, sndRelease, { passive: true });
  bindFit();
}

function openTablo(far) {
  let w = 0, h = 0;
  try { w = screen.availWidth; h = screen.availHeight; } catch (e) { /* defaults below */ }
  w = Math.max(640, w || 1280);
  h = Math.max(400, h || 720);
  let win = null;
  try {
    win = window.open(location.pathname + location.search + '#' + (far ? TABLO_FAR : 'tablo'), far ? TABLO_FAR_WIN : TABLO_WIN,
      'width=' + w + ',height=' + h + ',left=0,top=0,menubar=no,toolbar=no,location=no,status=no');
  } catch (e) { win = null; }
  if (!win) {
    toastFail('Браузер не дал открыть окно табло — разрешите всплывающие окна');
    return;
  }
  // Said once the board is heard, not when the window merely opened.
  linkAwait(ok => (ok === false ? toastFail(TABLO_DEAF) : toast(TABLO_OPENED)));
}

function linkShow(lost) {
  let el = document.getElementById('nolink');
  if (!lost) {
    if (el) el.remove();
    return;
  }
  if (el) return;
  el = document.createElement('div');
  el.id = 'nolink';
  el.setAttribute('role', 'alert');
  el.style.cssText = NO_LINK_LOOK;
  el.textContent = NO_LINK;
  document.body.appendChild(el);
}

function sndToggle() {
  // The press that let the held-back audio in turns the sound on, not off.
  if (sndFreed) {
    setSndFreed(false);
    playSnd();
    tbSndShow();
    return;
  }
  setSndOn(!sndOn);
  try { localStorage.setItem(SND_KEY, sndOn ? '1' : '0'); } catch (e) { /* applies to this window only */ }
  if (sndOn) { audioCtx(); playSnd(); }
  return REDRAW;
}

export { tbSndShow, renderTablo, bindTablo, openTablo, sndToggle, linkShow };
