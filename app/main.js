// The page's entry, the only module whose top-level code touches the browser: start-up,
// once, in this order. First the calls upward are handed in (wiring.js), and the screens'
// drawers to render.js, which does not import them. Nothing here saves: the filled-in
// clock and the rebuilt categories reach storage with the next save. The screen is drawn
// from local storage at once, the pair card's lists whole once it is on the screen (pairs.js);
// the durable copy is read then too (its read and its check, some 5 ms with a day's lists,
// came before the first paint) and taken only when it is later (then the screen is drawn
// again), and the other windows are asked for a later state after it.
import { fillTime } from './record.js';
import { S, loadState } from './state.js';
import { drawScreensWith, render, noteLater } from './render.js';
import { rebuildCats, catDur } from './roster.js';
import { startTick, tickPlan } from './clock.js';
import { applyHold, holdSwitch } from './hold.js';
import { bindSync, askOthers } from './sync.js';
import { durStart } from './durable.js';
import { sndRead } from './signals.js';
import { renderTablo, bindTablo } from './tablo.js';
import { bindWake, wakeDrawn } from './wake.js';
import { bindWipe } from './wipe.js';
import { renderPult } from './pult.js';
import { bindInput } from './input.js';
import { wireUp } from './wiring.js';
import { fontsNow } from './fonts.js';
import { pickShort } from './pairs.js';

wireUp();
// After every redraw: the tick and the screen's wake lock follow what was drawn.
drawScreensWith({ pult: renderPult, tablo: renderTablo, kept: holdSwitch, drawn: () => { tickPlan(); wakeDrawn(); } });
// The page's faces first: nothing is laid out in other letters.
fontsNow();
loadState();
applyHold();
bindSync();
sndRead();
bindTablo();
bindInput();
startTick();
fillTime(S, catDur(S.bout.cat));
rebuildCats();
noteLater(() => {
  if (pickShort) render();
  durStart(askOthers);
});
render();
bindWake();
bindWipe();
