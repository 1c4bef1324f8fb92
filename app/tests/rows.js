// Windows kept from one table row, or one test, to the next. A new context and window cost
// the browser about twice what a page load in a window it has already set up costs, and
// that load is most of a row: so a row takes the windows a finished row gave back, empties
// them (each navigated to the blank page of the origin, the local and session storage, the
// durable copy and the window's name cleared, and proved empty, the pointer moved off) and
// opens the page in them on its own stored state, as a user opens it. Only for rows that
// share nothing but the windows: each row's clock is set again, its errors are its own.
'use strict';
const h = require('./harness');

// Everything the windows of a context keep, wiped once all of them stand on the blank page
// of the origin (no page left to hold the durable copy open); what is left after, a window
// by window.
async function empty(pages) {
  for (const page of pages) {
    await h.toBlank(page);
    // The pointer leaves the window, as in a new one: else the next page opens hovered
    // where the last test left it.
    await page.mouse.move(-1, -1);
  }
  const left = [];
  for (const page of pages) {
    // The page's timers are the paused clock's: a deletion held up by a document that kept
    // the copy open is told from here.
    let late;
    const stuck = new Promise((_, reject) => { late = setTimeout(() => reject(new Error('the durable copy of the last test is still held open')), 15000); });
    left.push(await Promise.race([stuck, page.evaluate(async () => {
      localStorage.clear();
      sessionStorage.clear();
      window.name = '';
      for (const { name } of await indexedDB.databases()) {
        await new Promise((resolve, reject) => {
          const req = indexedDB.deleteDatabase(name);
          req.onsuccess = resolve;
          req.onerror = () => reject(req.error);
        });
      }
      return { local: localStorage.length, session: sessionStorage.length, name: window.name,
        dbs: (await indexedDB.databases()).map(d => d.name) };
    })]).finally(() => clearTimeout(late)));
  }
  return left;
}

const EMPTY = JSON.stringify({ local: 0, session: 0, name: '', dbs: [] });

// A pool of window sets. `take(make, reopen)` takes a set a finished row gave back, or
// `make()` opens a new one ({ pages: [...], ... }, the page in each window on no stored
// state: a seed script of openPage's would seed every load after); the set is emptied and
// `reopen(set)` opens this row's page in it, unless make() has ({ opened }). `give(set)`
// returns it after a row that passed (a failed row's windows are not kept).
function pool() {
  const free = [];
  return {
    async take(make, reopen) {
      let set = free.pop();
      if (!set) {
        set = await make();
        // a new window on no stored state can open the row's page at once
        if (set.opened) { delete set.opened; return set; }
      }
      for (const left of await empty(set.pages)) {
        if (JSON.stringify(left) !== EMPTY) throw new Error('a window kept more than it was cleared of: ' + JSON.stringify(left));
      }
      for (const page of set.pages) page.errors = undefined;
      await reopen(set);
      return set;
    },
    give(set) { free.push(set); },
  };
}

// Stores `state` (an object, a raw string, or undefined for none) as the page's record, in
// an emptied window on the blank page, then sets the context's clock paused at `time` (as
// openPage does, installed a little earlier) and opens the page at `hash`.
async function seedAndOpen(page, hash, state, time) {
  if (state !== undefined) {
    const text = typeof state === 'string' ? state : JSON.stringify(state);
    await page.evaluate(t => localStorage.setItem('veltor-judo', t), text);
  }
  if (time !== undefined) await h.pauseClock(page, time);
  await open(page, hash);
}

// The page opened again at `hash` in an emptied window (no state of its own).
async function open(page, hash) {
  await page.goto(h.PAGE_URL + (hash ? '#' + hash : ''));
  await h.drawnWait(page);
}

// The events a test listens to on its window or its context; a window given back with a
// listener more than it had when made (a dialog's answer, a popup's catch) is closed, not
// kept, so that no row answers for the next. So is one a test has opened a second window
// beside; one whose media it emulates is given back by close(), never by give().
const EVENTS = ['dialog', 'popup', 'console', 'pageerror', 'request', 'response', 'download', 'filechooser',
  'frameattached', 'framenavigated', 'load', 'domcontentloaded', 'close', 'crash', 'worker', 'websocket'];
const listeners = page => EVENTS.concat('page', 'requestfailed', 'requestfinished', 'weberror')
  .map(e => page.listenerCount(e) + ':' + page.context().listenerCount(e)).join(',');

// Single windows kept for rows that each open one, in place of core-kit's fresh():
// `open(hash, stored, viewport)` gives { ctx, page, give } with the page opened at `hash` on
// `stored` (none when undefined), the clock paused at `time`, in a window of that size (a
// window of another size resized while blank). The row calls give() once it has passed.
function windows(browser, time, viewport) {
  const p = pool();
  return async (hash, stored, size) => {
    const vp = size || viewport || { width: 1280, height: 900 };
    const set = await p.take(async () => {
      const ctx = await h.newContext(browser(), { viewport: vp });
      const page = await h.openPage(ctx, stored === undefined ? hash : '', { time });
      if (stored === undefined) await h.drawnWait(page);
      return { ctx, page, pages: [page], mark: listeners(page), opened: stored === undefined };
    }, async s => {
      const cur = s.page.viewportSize();
      if (cur.width !== vp.width || cur.height !== vp.height) await s.page.setViewportSize(vp);
      await seedAndOpen(s.page, hash, stored, time);
    });
    return { ctx: set.ctx, page: set.page, give: async () => {
      if (listeners(set.page) === set.mark && set.ctx.pages().length === 1) p.give(set);
      else await set.ctx.close();
    } };
  };
}

module.exports = { pool, windows, empty, seedAndOpen, open };
