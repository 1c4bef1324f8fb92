// Osaekomi timing (placeholder until the hold-down unit lands).
const HOLD_ALL = [];
function applyHold() {}
function holdMax() { return 20; }
function holdSec() { return 0; }
function startHold(side) {}
function stopHold() {}
function holdTick() {}
