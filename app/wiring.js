// What a module takes from one above it in the layering (one later in README's list of
// modules), handed in by name: the module above imports the one below, so the one below
// cannot import it back. Every call upward is here, and the action table; only the
// screens' drawers are handed to render.js by main.js, apart, as they draw and the Node
// tests run this without a screen. Run once, first thing at start-up (main.js), and by the
// Node tests that load the modules without it.
import { stateWith } from './state.js';
import { rulesWith } from './rules.js';
import { clockWith, clockReading, elapsed } from './clock.js';
import { holdTick, stopHold, holdSec } from './hold.js';
import { dispatchWith } from './dispatch.js';
import { syncWith, postState, linkTick } from './sync.js';
import { durSave } from './durable.js';
import { noteFlush } from './note.js';
import { signalsWith } from './signals.js';
import { linkShow, tbSndShow } from './tablo.js';
import { ACTS } from './input.js';

// Each is called through its name, as an import is: a function replaced later (a test
// build can) is the one called from below too.
function wireUp() {
  // A save posts the state message and writes the durable copy.
  stateWith({ postState: () => postState(), durSave: (text, small) => durSave(text, small) });
  // A score or a decision records the clock's reading.
  rulesWith({ clockReading: () => clockReading(), elapsed: () => elapsed() });
  // The clock's tick drives a running hold's, and its stop ends the hold; the tick is set
  // for the hold counter's next second. The board listens for its panel on the tick too.
  clockWith({ holdTick: () => holdTick(), stopHold: () => stopHold(), holdSec: () => holdSec(),
    linkTick: () => linkTick() });
  // Every action runs by the dispatcher, which reads from the table what each needs.
  dispatchWith(ACTS);
  // An adoption saves the waiting remarks first; the board says when no panel is heard.
  syncWith({ noteFlush: () => noteFlush(), linkShow: lost => linkShow(lost) });
  // The board's sound button follows the audio's state.
  signalsWith({ tbSndShow: () => tbSndShow() });
}

export { wireUp };
