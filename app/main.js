// Start-up, once, in this order. Nothing here saves: the filled-in clock and
// the rebuilt categories reach storage with the next save. The screen is drawn from local
// storage at once; the durable copy is read meanwhile and taken only when it is later (then
// the screen is drawn again), and the other windows are asked for a later state after it.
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
