// The page's entry, the only module whose top-level code touches the browser: start-up,
// once, in this order. The screens' drawers are handed to render.js, which does not import
// them. Nothing here saves: the filled-in clock and the rebuilt categories reach storage
// with the next save. The screen is drawn from local storage at once; the durable copy is
// read meanwhile and taken only when it is later (then the screen is drawn again), and the
// other windows are asked for a later state after it.
import { S, loadState, fillTime } from './state.js';
import { bindSync, askOthers } from './sync.js';
import { durStart } from './durable.js';
import { drawScreensWith, render, noteLater } from './render.js';
import { startTick, tickPlan } from './clock.js';
import { applyHold } from './hold.js';
import { rebuildCats } from './roster.js';
import { headHtml, renderPult } from './pult.js';
import { bindInput } from './input.js';
import { renderTablo, bindTablo } from './tablo.js';
import { sndRead } from './signals.js';
import { bindWake, wakeDrawn } from './wake.js';
import { bindWipe } from './wipe.js';

// After every redraw: the tick and the screen's wake lock follow what was drawn.
drawScreensWith({ pult: renderPult, tablo: renderTablo, head: headHtml, drawn: () => { tickPlan(); wakeDrawn(); } });
loadState();
applyHold();
bindSync();
sndRead();
bindTablo();
bindInput();
startTick();
fillTime(S);
rebuildCats();
noteLater();
render();
bindWake();
bindWipe();
durStart(askOthers);
