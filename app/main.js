// The page's entry, the only module whose top-level code touches the browser: start-up,
// once, in this order. The screens' drawers are handed to render.js, which does not import
// them. Nothing here saves: the filled-in clock and the rebuilt categories reach storage
// with the next save.
import { S, loadState } from './state.js';
import { bindSync } from './sync.js';
import { drawScreensWith, render, noteLater } from './render.js';
import { fullTime, startTick } from './clock.js';
import { applyHold } from './hold.js';
import { rebuildCats } from './roster.js';
import { headHtml, renderPult } from './pult.js';
import { bindInput } from './input.js';
import { renderTablo, bindTablo } from './tablo.js';
import { sndRead } from './signals.js';
import { bindWake } from './wake.js';
import { bindWipe } from './wipe.js';

drawScreensWith({ pult: renderPult, tablo: renderTablo, head: headHtml });
loadState();
applyHold();
bindSync();
sndRead();
bindTablo();
bindInput();
startTick();
if (!S.bout.time.dur && !S.bout.gsInf) {
  S.bout.time.dur = fullTime(S.bout);
  S.bout.time.left = S.bout.time.dur;
}
rebuildCats();
noteLater();
render();
bindWake();
bindWipe();
