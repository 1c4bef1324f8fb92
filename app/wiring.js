// The calls a module makes to one above it in the layering, handed in by name, all here:
// the module above imports the one below, so the one below cannot import it back. Run once,
// first thing at start-up (main.js), and by the Node tests that load the modules without it.
import { stateWith } from './state.js';
import { rulesWith } from './rules.js';
import { clockWith, clockReading, elapsed, endByTime } from './clock.js';
import { holdTick, stopHold, holdSec } from './hold.js';
import { syncWith, postState, linkTick } from './sync.js';
import { durSave } from './durable.js';
import { noteFlush } from './note.js';
import { signalsWith } from './signals.js';
import { linkShow, tbSndShow } from './tablo.js';

// Each is called through its name, as an import is: a function replaced later (a test
// build can) is the one called from below too.
function wireUp() {
  // A save posts the state message and writes the durable copy.
  stateWith({ postState: () => postState(), durSave: (text, small) => durSave(text, small) });
  // A score or a decision records the clock's reading; at the bell the scores decide.
  rulesWith({ clockReading: () => clockReading(), elapsed: () => elapsed(), endByTime: () => endByTime() });
  // The clock's tick drives a running hold's, and its stop ends the hold; the tick is set
  // for the hold counter's next second. The board listens for its panel on the tick too.
  clockWith({ holdTick: () => holdTick(), stopHold: () => stopHold(), holdSec: () => holdSec(),
    linkTick: () => linkTick() });
  // An adoption saves the waiting remarks first; the board says when no panel is heard.
  syncWith({ noteFlush: () => noteFlush(), linkShow: lost => linkShow(lost) });
  // The board's sound button follows the audio's state.
  signalsWith({ tbSndShow: () => tbSndShow() });
}

export { wireUp };
