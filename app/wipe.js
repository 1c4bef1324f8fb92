// «Удалить все данные»: the one way to leave nothing of this station in the browser. The
// whole state goes back to its defaults (participants, protocol, queue, times, every
// setting, and fields added later too) and both sound keys are removed; the state keeps
// its place in the order of saves, so every open window adopts the empty one.
// A channel of its own: the state's channel would hand every state message to one more
// listener in every window.
import { KEY } from './sport.js';
import { confirmed } from './act.js';
import { toast, isTablo } from './screen.js';
import { num, isRec, stateDefaults, fillTime } from './record.js';
import { LIVE_KEY } from './stored.js';
import { S, setS, writeStored } from './state.js';
import { render, setCard, setBtn } from './render.js';
import { rebuildCats } from './roster.js';
import { newBout } from './rules.js';
import { applyHold } from './hold.js';
import { SND_KEY, SND_KEY2, sndRead, setSndOn } from './signals.js';
const WIPE_CHAN = KEY + '-wipe';
let wipeChan = null;
const WIPE_ASK = 'Удалить все данные: участников, протокол, очередь, время схваток, настройки и звук? Их не вернуть.';

function wipeCard() {
  return setCard('Удалить все данные', '<p class="muted sm" style="margin:0 0 8px">Всё, что программа хранит в этом ' +
    'браузере: участники, протокол, очередь, время схваток, настройки и звук. «Очистить всех» убирает только ' +
    'участников. Перед удалением программы нажмите эту кнопку, если данные не должны остаться на компьютере.</p>' +
    '<div class="mrow">' + setBtn('btn warn', 'wipeAll', 'Удалить все данные') + '</div>');
}

function wipeAll() {
  if (!confirmed(WIPE_ASK)) return;
  const seq = num(S.seq), acts = isRec(S.acts) ? Object.assign({}, S.acts) : {};
  setS(Object.assign(stateDefaults(), { acts: acts, seq: seq }));
  fillTime(S);
  newBout(S.bout);
  try {
    localStorage.removeItem(SND_KEY);
    localStorage.removeItem(SND_KEY2);
  } catch (e) { /* storage refused: nothing of it is kept here either */ }
  sndRead();
  applyHold();
  rebuildCats();
  // Once saved and drawn: the small record still holds the old bout, and goes once the
  // empty state is in storage.
  return () => {
    writeStored(true);
    try { localStorage.removeItem(LIVE_KEY); } catch (e) { /* storage refused */ }
    try { if (wipeChan) wipeChan.postMessage(1); } catch (e) { /* the storage event still tells */ }
    toast('Все данные удалены');
  };
}

// Told by the channel, the removal may not have reached this window's storage yet (under
// load it took the browser longer than the test's half minute): the switch is on, as a
// removed key reads.
function wipeHeard(told) {
  if (told === true) setSndOn(true);
  else sndRead();
  if (isTablo()) render();
}

// The sound switch is read once per window and stays that window's own; only its removal
// by another window's wipe (or storage cleared) reaches this one, by the channel or, late
// or without one, by the storage event.
function bindWipe() {
  if (typeof BroadcastChannel === 'function') {
    try {
      wipeChan = new BroadcastChannel(WIPE_CHAN);
      wipeChan.onmessage = () => wipeHeard(true);
    } catch (e) { wipeChan = null; }
  }
  window.addEventListener('storage', e => {
    if (e.key === null || (e.key === SND_KEY && e.newValue === null)) wipeHeard();
  });
}

export { wipeAll, bindWipe, wipeCard };
