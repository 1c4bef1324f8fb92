// Start-up, once, in this order. Nothing here saves: the filled-in clock and
// the rebuilt categories reach storage with the next save.
loadState();
applyHold();
bindSync();
sndRead();
bindTablo();
bindInput();
startTick();
if (!S.bout.time.dur && !S.bout.gsInf) {
  S.bout.time.dur = S.dur * 1000;
  S.bout.time.left = S.dur * 1000;
}
rebuildCats();
noteLater();
render();
bindWake();
bindWipe();
