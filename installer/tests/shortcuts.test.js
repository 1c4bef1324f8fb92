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
const { PAYLOAD, CLOSING } = t;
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
// parallel runs cannot meet. `pathOnly` replaces the Windows PATH entirely.
function install(wine, c, { input, psExit = 0, pathFirst = [], pathOnly = null }) {
  const set = [`set USERPROFILE=${w.winPath(c.home)}`, `set TMP=${w.winPath(c.temp)}`,
    `set TEMP=${w.winPath(c.temp)}`];
  if (pathOnly) set.push(`set PATH=${pathOnly.map(w.winPath).join(';')}`);
  return w.runWine(wine, [w.CMD, '/c', `${set.join('&& ')}&& ${w.winPath(w.EXE)}`], {
    input, pathFirst: pathOnly ? [] : pathFirst,
    env: { VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_EXIT: String(psExit) },
  });
}

// What the output says from the shortcut step up to the final question.
function shortcutPart(out) {
  const lines = out.split('\n');
  const at = lines.indexOf(STEP);
  assert.ok(at > 0, out);
  return lines.slice(at, at + 3 + CLOSING.length);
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
    const r = await install(wine, c, { input: '1\nн\n', pathFirst: [psDir] });
    assert.equal(r.status, 0);
    assert.deepEqual(shortcutPart(r.out).slice(0, 2),
      [STEP, '     Готово: на рабочем столе и в меню «Пуск»']);
    const scriptPath = w.winPath(c.temp) + '\\' + SCRIPT_NAME;
    assert.deepEqual(psCalls(c),
      [['-NoProfile', '-ExecutionPolicy', 'Bypass', '-File', scriptPath]]);
    const recorded = fs.readFileSync(path.join(c.log, 'script.ps1'));
    assert.ok(recorded.subarray(0, 3).equals(BOM));
    assert.equal(recorded.subarray(3).toString('utf8'), t.shortcutScript(w.winPath(c.target)));
    assert.deepEqual(fs.readdirSync(c.temp), []);
    assert.ok(fs.existsSync(path.join(c.target, 'udalit.bat')));
  });

  it('exit code 3 is reported with the page path; the run goes on to exit status 0', async () => {
    const c = caseDir('fail');
    const r = await install(wine, c, { input: '1\nн\n', psExit: 3, pathFirst: [psDir] });
    assert.equal(r.status, 0);
    assert.deepEqual(shortcutPart(r.out), [STEP, '     Создать не удалось: exit status 3',
      '     Программа открывается двойным щелчком по файлу ' + w.winPath(c.target) +
      '\\veltor-dzyudo.html', ...CLOSING]);
    assert.equal(psCalls(c).length, 1);
    assert.deepEqual(fs.readdirSync(c.temp), []);
    assert.equal(fs.readFileSync(path.join(c.target, 'udalit.bat'), 'utf8'),
      fs.readFileSync(path.join(FIXTURES, 'udalit-build.bat'), 'utf8'));
  });

  it('no powershell on the search path: the not-found error, and the run finishes', async () => {
    const c = caseDir('missing');
    const r = await install(wine, c, { input: '', pathOnly: [cmdDir] });
    assert.equal(r.status, 0);
    assert.deepEqual(shortcutPart(r.out), [STEP,
      '     Создать не удалось: exec: "powershell": executable file not found in %PATH%',
      '     Программа открывается двойным щелчком по файлу ' + w.winPath(c.target) +
      '\\veltor-dzyudo.html', ...CLOSING]);
    assert.deepEqual(fs.readdirSync(c.temp), []);
    assert.ok(fs.existsSync(path.join(c.target, 'udalit.bat')));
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
