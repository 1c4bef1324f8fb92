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
const PROMPT = 'Удалить программу? 1 - да, 0 - нет: ';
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
  let wine, psDir, choiceDir, cmdDir, holdExe, emptyDir;

  before(async () => {
    wine = await S.start();
    psDir = standin('standin-powershell.c', 'powershell');
    choiceDir = standin('standin-choice.c', 'choice');
    cmdDir = w.buildStandin(path.join(S.standins, 'cmd'), 'cmd');
    holdExe = path.join(standin('standin-hold.c', 'hold'), 'hold.exe');
    emptyDir = path.join(S.standins, 'empty');
    fs.mkdirSync(emptyDir, { recursive: true });
    w.relayInclude(wine, ['SetCurrentDirectoryW', 'RemoveDirectoryW', 'DeleteFileW']);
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

  // An installation whose udalit.bat calls the stand-in choice (Wine's cmd
  // answers "choice", even "choice.exe", with a built-in of its own, which
  // does not take "/c 10 /n /m" and sets level 0 at once); every other byte
  // of the file is the installer's. Gives the file's text and a runner:
  // run(input, { pathOnly, ps }) starts it through Wine's cmd, with the
  // stand-in powershell first on the path (`ps`) or PATH replaced by the
  // folders `pathOnly`, and Wine's relay trace of the calls below.
  async function uninstaller(c) {
    const r = await install(wine, c, { input: '1\nн\n', pathFirst: [psDir], make: true });
    assert.equal(r.status, 0);
    const file = path.join(c.target, 'udalit.bat');
    const text = fs.readFileSync(file, 'utf8');
    assert.equal(text, fs.readFileSync(path.join(FIXTURES, 'udalit-build.bat'), 'utf8'));
    const choice = w.winPath(path.join(choiceDir, 'choice.exe'));
    fs.writeFileSync(file, text.replace('\r\nchoice /c 10 ', `\r\n${choice} /c 10 `));
    const run = async (input, { pathOnly = null, ps = true } = {}) => {
      const bat = w.winPath(file);
      const line = pathOnly ? `set PATH=${pathOnly.map(w.winPath).join(';')}&& ${bat}` : bat;
      // VELTOR_PS_OEM: the stand-in undoes the OEM decoding of Wine's cmd, so
      // the recorded command is compared with the file's own UTF-8 text.
      const o = await w.runWine(wine, [w.CMD, '/c', line], { input, pathFirst: ps && !pathOnly ? [psDir] : [],
        env: { VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_EXIT: '0', VELTOR_PS_OEM: '1', ...c.shell,
          WINEDEBUG: '-all,+relay' } });
      return { ...o, lines: o.out.split('\r\n'), calls: w.relayCalls(o.err) };
    };
    return { text, run };
  }

  // Wine's cmd prints the batch file's Cyrillic lines garbled (it reads them
  // in the OEM code page), so the lines are told by their count and their
  // Latin parts. Before the question: the heading and the note on the data in
  // the browser, which ends with "udalit.bat снова.".
  function assertAskedAfterTheNote(text, r) {
    const at = r.lines.indexOf(PROMPT);
    assert.ok(at > 0, r.out);
    const head = text.split('\r\n');
    const echoed = head.slice(head.findIndex(l => l.startsWith('title ')) + 1,
      head.findIndex(l => l.startsWith('choice '))).filter(l => /^echo[ .]/.test(l));
    assert.equal(at, echoed.length, r.out);
    assert.match(r.lines[at - 2], /^udalit\.bat /);
  }

  // The last line leaves the folder, deletes the file and removes the folder;
  // Wine's cmd holds the running file open until it ends, so the folder stays
  // (empty) here, where Windows' cmd, which opens it for each line, removes it.
  function assertLeftItsFolder(c, r) {
    const folder = w.winPath(c.target);
    const dirs = r.calls.filter(k => /^(SetCurrentDirectoryW|RemoveDirectoryW|DeleteFileW)$/.test(k.fn))
      .map(k => [k.fn, k.strings[0].replace(/\\$/, '')]).slice(-3);
    assert.deepEqual(dirs, [['SetCurrentDirectoryW', path.win32.dirname(folder)],
      ['DeleteFileW', folder + '\\udalit.bat'], ['RemoveDirectoryW', folder]]);
  }

  it('udalit.bat: the note on the data comes first; "0" keeps everything', async () => {
    const c = caseDir('uninstall-no');
    const u = await uninstaller(c);
    const all = fs.readdirSync(c.target).sort();
    assert.deepEqual(all, [...PAYLOAD, 'udalit.bat'].sort());
    const r = await u.run('0\n');
    assertAskedAfterTheNote(u.text, r);
    assert.deepEqual(r.lines.slice(r.lines.indexOf(PROMPT) + 1), ['']);
    assert.deepEqual(fs.readdirSync(c.target).sort(), all);
    assert.equal(psCalls(c).length, 1, 'powershell started after "0"');
  });

  it('udalit.bat: "1" removes the shortcuts and the files it knows, and leaves a file of the user\'s', async () => {
    const c = caseDir('uninstall-yes');
    const u = await uninstaller(c);
    fs.writeFileSync(path.join(c.target, 'moi-zametki.txt'), 'mine');
    const r = await u.run('1\n\n');
    assertAskedAfterTheNote(u.text, r);
    const calls = psCalls(c);
    assert.equal(calls.length, 2);
    const line = u.text.split('\r\n').find(l => l.startsWith('powershell '));
    const command = line.slice(line.indexOf('"') + 1, line.lastIndexOf('" 2>nul'));
    assert.match(command, /^\$t='Вельтор татами — дзюдо'; /);
    assert.deepEqual(calls[1], ['-NoProfile', '-ExecutionPolicy', 'Bypass', '-Command', command]);
    // After the question: an empty line, «Программа удалена.», the pause.
    assert.equal(r.lines.slice(r.lines.indexOf(PROMPT) + 1).length, 3, r.out);
    assert.doesNotMatch(r.out, /PowerShell/);
    assert.deepEqual(fs.readdirSync(c.target), ['moi-zametki.txt']);
    assertLeftItsFolder(c, r);
  });

  // Without PowerShell the shortcuts stay, and the uninstaller says so; with
  // Wine's own, which does nothing and ends with 0, it cannot know. Either
  // way the files go, and the folder is left empty.
  for (const [label, how, warns] of [['no powershell on the search path', () => ({ pathOnly: [emptyDir] }), true],
    ["Wine's own powershell", () => ({ ps: false }), false]]) {
    it(`udalit.bat with ${label}`, async () => {
      const c = caseDir('uninstall-' + label.replace(/\W+/g, '-'));
      const u = await uninstaller(c);
      const r = await u.run('1\n\n', how());
      assertAskedAfterTheNote(u.text, r);
      const after = r.lines.slice(r.lines.indexOf(PROMPT) + 1);
      assert.equal(after.length, warns ? 5 : 3, r.out);
      assert.equal(/Windows PowerShell/.test(after[0]), warns, r.out);
      assert.equal(psCalls(c).length, 1);
      assert.deepEqual(fs.readdirSync(c.target), []);
      assertLeftItsFolder(c, r);
    });
  }

  // A file that cannot be deleted (here the page, held open without sharing)
  // is named, and the uninstaller stays to be run again; no «Программа
  // удалена».
  it('udalit.bat: a file it cannot delete is named, and the uninstaller stays', async () => {
    const c = caseDir('uninstall-held');
    const u = await uninstaller(c);
    const holder = await w.holdOpen(wine, holdExe, path.join(c.target, 'veltor-dzyudo.html'));
    let r;
    try {
      r = await u.run('1\n\n');
    } finally {
      await holder.release();
    }
    assertAskedAfterTheNote(u.text, r);
    const after = r.lines.slice(r.lines.indexOf(PROMPT) + 1);
    // An empty line, the file's line, two lines of advice, the pause.
    assert.equal(after.length, 5, r.out);
    assert.match(after[1], / veltor-dzyudo\.html$/);
    assert.deepEqual(fs.readdirSync(c.target).sort(), ['udalit.bat', 'veltor-dzyudo.html']);
    assert.equal(r.calls.filter(k => k.fn === 'RemoveDirectoryW').length, 0);
  });
});
