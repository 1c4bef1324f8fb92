// The sport this page is built for, its rule tables and its words (the mat, the sides, a
// draw): what the other files read while they load, so it imports nothing.
const SPORT = 'judo';
// The stored state's key; the wipe's channel is named after it while its module loads.
const KEY = 'veltor-' + SPORT;
const RULES_BY_SPORT = {
  judo: {
    keys: [{ k: 'ip', t: 'Ippon' }, { k: 'wa', t: 'Waza-ari' }, { k: 'yu', t: 'Yuko' }],
    pen: { k: 'pen', t: 'Shido' },
    hold: { t: 'Osaekomi', steps: [{ s: 5, p: 'yu' }, { s: 10, p: 'wa' }, { s: 20, p: 'ip' }] },
    clean: 'Ippon — победа',
    submit: 'Hansoku-make',
    vals: [{ k: 'ip', t: 'Ippon' }, { k: 'wa', t: 'Waza-ari' }, { k: 'yu', t: 'Yuko' }, { k: 'pen', t: 'Shido' }],
    go: 'Hajime',
    penMax: 3
  }
};
const RULES = RULES_BY_SPORT[SPORT];
// The scores by their keys: what a hold scores and why a bout ends at the bell.
const SCORE_NAMES = Object.freeze(Object.fromEntries(RULES.keys.map(x => [x.k, x.t])));

// A draw is a decision with no winner: `win` holds this instead of a side, so every test
// of a decided bout (`win` set) holds for it as for a win.
const DRAW = 'draw';
const DRAW_WHY = 'Ничья (Hikiwake)';
// The mat in the build's words (a station's own name for it: S.mat), and the sides'.
const MATR = 'татами';
const MATN = 'Татами';
const SIDE_WORD = { a: 'Белый', b: 'Синий' };

export { SPORT, KEY, RULES, SCORE_NAMES, DRAW, DRAW_WHY, MATR, MATN, SIDE_WORD };
