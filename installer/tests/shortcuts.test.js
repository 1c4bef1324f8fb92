// The real installer under Wine with a stand-in powershell.exe that records its
// arguments and the script it was given; then the uninstaller it left, run by
// Wine's cmd with a stand-in choice.exe.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const w = require('./wine');
const t = require('./console-texts');
const { PAYLOAD } = t;
const page = c => w.winPath(c.target) + '\\' + t.PAGE;
const psCalls = c => t.psCalls(c.log);

const S = w.suite('shortcuts');
const caseDir = S.caseDir;
const FIXTURES = path.join(__dirname, 'fixtures');
const BOM = Buffer.from([0xef, 0xbb, 0xbf]);
const SCRIPT_NAME = 'veltor-ps1.ps1';
const STEP = '  2. Ярлыки';
// A stand-in built from `source` as NAME.exe in a folder of its own; gives the folder.
function standin(source, name) {
  const dir = path.join(S.standins, name);
  w.buildExe(path.join(__dirname, source), path.join(dir, name + '.exe'), ['-lshell32']);
  return dir;
}

// Each case gets its own temporary folder, so that the fixed script name of
// parallel runs cannot meet, and shell folders of its own, where the stand-in
// powershell makes the shortcuts when `make` is set. `pathOnly` replaces the
// Windows PATH entirely.
function install(wine, c, { input, psExit = 0, make = false, pathFirst = [], pathOnly = null }) {
  const set = [`set USERPROFILE=${w.winPath(c.home)}`, `set TMP=${w.winPath(c.temp)}`,
    `set TEMP=${w.winPath(c.temp)}`];
  if (pathOnly) set.push(`set PATH=${pathOnly.map(w.winPath).join(';')}`);
  return w.runWine(wine, [w.CMD, '/c', `${set.join('&& ')}&& ${w.winPath(w.EXE)}`], {
    input, pathFirst: pathOnly ? [] : pathFirst,
    env: { VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_EXIT: String(psExit), ...c.shell,
      ...(make ? { VELTOR_PS_MAKE: '1' } : {}) },
  });
}

// What the output says from the shortcut step to its end.
function shortcutPart(out) {
  const lines = out.split('\n');
  const at = lines.indexOf(STEP);
  assert.ok(at > 0, out);
  return lines.slice(at);
}

describe('shortcuts and uninstaller under Wine', { concurrency: true }, () => {
  let wine, psDir, choiceDir, cmdDir;

  before(async () => {
    wine = await S.start();
    psDir = standin('standin-powershell.c', 'powershell');
    choiceDir = standin('standin-choice.c', 'choice');
    cmdDir = w.buildStandin(path.join(S.standins, 'cmd'), 'cmd');
  });
  after(() => S.stop());

  it('exit code 0: the script ran from a BOM file that is gone afterwards', async () => {
    const c = caseDir('ok');
    const r = await install(wine, c, { input: '1\nн\n', pathFirst: [psDir], make: true });
    assert.equal(r.status, 0);
    assert.deepEqual(shortcutPart(r.out), [...t.shortcutLines(page(c)), t.FINAL, t.PAUSE]);
    const scriptPath = w.winPath(c.temp) + '\\' + SCRIPT_NAME;
    assert.deepEqual(psCalls(c),
      [['-NoProfile', '-ExecutionPolicy', 'Bypass', '-File', scriptPath]]);
    const recorded = fs.readFileSync(path.join(c.log, 'script.ps1'));
    assert.ok(recorded.subarray(0, 3).equals(BOM));
    assert.equal(recorded.subarray(3).toString('utf8'), t.shortcutScript(w.winPath(c.target)));
    assert.deepEqual(fs.readdirSync(c.temp), []);
    assert.ok(fs.existsSync(path.join(c.target, 'udalit.bat')));
    for (const f of t.shortcutFiles(c.desktop, c.programs)) assert.ok(fs.existsSync(f), f);
  });

  // Shortcuts that were not made: the step says why, nothing claims them, and
  // the closing lines say how to open the page by hand; the run ends with 0
  // and the uninstaller is there. Wine's own powershell does nothing and
  // ends with 0: the shortcuts that it did not write count as not made.
  const NOT_MADE = [
    ['the script host ends with exit code 3', () => ({ psExit: 3, pathFirst: [psDir] }), () => 'exit status 3'],
    ['no powershell on the search path', () => ({ pathOnly: [cmdDir] }),
      () => 'exec: "powershell": executable file not found in %PATH%'],
    ["Wine's own powershell", () => ({}), c => 'нет ярлыка ' + w.winPath(t.shortcutFiles(c.desktop, c.programs)[0])],
    ["Wine's own powershell over shortcuts of an earlier run", () => ({}),
      c => 'ярлык не обновился: ' + w.winPath(t.shortcutFiles(c.desktop, c.programs)[0]), true],
  ];
  for (const [label, how, error, older = false] of NOT_MADE) {
    it(`shortcuts not made: ${label}`, async () => {
      const c = caseDir('not-made-' + label.replace(/\W+/g, '-'));
      const files = t.shortcutFiles(c.desktop, c.programs);
      if (older) {
        fs.mkdirSync(path.dirname(files[7]), { recursive: true });
        for (const f of files) fs.writeFileSync(f, 'older');
      }
      const r = await install(wine, c, { input: '1\nн\n', ...how() });
      assert.equal(r.status, 0);
      assert.deepEqual(shortcutPart(r.out), [...t.shortcutLines(page(c), error(c)), t.FINAL, t.PAUSE]);
      assert.deepEqual(fs.readdirSync(c.temp), []);
      assert.equal(fs.readFileSync(path.join(c.target, 'udalit.bat'), 'utf8'),
        fs.readFileSync(path.join(FIXTURES, 'udalit-build.bat'), 'utf8'));
      for (const f of files) assert.equal(fs.existsSync(f) && fs.readFileSync(f, 'utf8'), older && 'older', f);
    });
  }

  // Nothing on the search path: no shortcuts, and the page cannot be opened
  // either; the window stays open with the reason.
  it('neither powershell nor cmd: both reported, and the window waits', async () => {
    const c = caseDir('nothing');
    const empty = path.join(c.dir, 'empty');
    fs.mkdirSync(empty);
    const r = await install(wine, c, { input: '1\n\n', pathOnly: [empty] });
    assert.equal(r.status, 0);
    assert.deepEqual(shortcutPart(r.out), [
      ...t.shortcutLines(page(c), 'exec: "powershell": executable file not found in %PATH%'),
      t.FINAL, '     Открыть не удалось: exec: "cmd": executable file not found in %PATH%', '', t.PAUSE]);
  });

  // Wine's cmd answers "choice" (even "choice.exe") with a built-in of its own,
  // which does not take "/c 10 /n /m" and sets level 0 at once, so nothing
  // would ever be kept. The run calls the stand-in by its full path instead;
  // every other byte of the file is the installer's.
  it('udalit.bat: "0" keeps everything, "1" removes the shortcuts and the files it knows', async () => {
    const c = caseDir('uninstall');
    const r = await install(wine, c, { input: '1\nн\n', pathFirst: [psDir] });
    assert.equal(r.status, 0);
    const batFile = path.join(c.target, 'udalit.bat');
    const text = fs.readFileSync(batFile, 'utf8');
    assert.equal(text, fs.readFileSync(path.join(FIXTURES, 'udalit-build.bat'), 'utf8'));
    const choice = w.winPath(path.join(choiceDir, 'choice.exe'));
    fs.writeFileSync(batFile, text.replace('\r\nchoice /c 10 ', `\r\n${choice} /c 10 `));
    fs.writeFileSync(path.join(c.target, 'moi-zametki.txt'), 'mine');
    const all = [...PAYLOAD, 'moi-zametki.txt', 'udalit.bat'].sort();
    assert.deepEqual(fs.readdirSync(c.target).sort(), all);
    const bat = w.winPath(batFile);
    // VELTOR_PS_OEM: the stand-in undoes the OEM decoding of Wine's cmd, so the
    // recorded command is compared with the file's own UTF-8 text.
    const opts = input => ({ input, pathFirst: [psDir],
      env: { VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_EXIT: '0', VELTOR_PS_OEM: '1' } });

    const no = await w.runWine(wine, [w.CMD, '/c', bat], opts('0\n'));
    assert.match(no.out, /Удалить программу\? 1 - да, 0 - нет: /);
    assert.deepEqual(fs.readdirSync(c.target).sort(), all);
    assert.equal(psCalls(c).length, 1, 'powershell started after "0"');

    const yes = await w.runWine(wine, [w.CMD, '/c', bat], opts('1\n\n'));
    assert.match(yes.out, /Удалить программу\? 1 - да, 0 - нет: /);
    const calls = psCalls(c);
    assert.equal(calls.length, 2);
    const line10 = text.split('\r\n')[9];
    const command = line10.slice(line10.indexOf('"') + 1, -1);
    assert.match(command, /^\$t='Вельтор татами — дзюдо'; /);
    assert.deepEqual(calls[1], ['-NoProfile', '-ExecutionPolicy', 'Bypass', '-Command', command]);
    assert.deepEqual(fs.readdirSync(c.target), ['moi-zametki.txt']);
  });
});
