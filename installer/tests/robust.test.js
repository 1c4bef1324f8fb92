// The real installer under Wine with awkward folder names, disks that refuse
// writes and input that ends early. Stand-ins for powershell and cmd record
// what they were given; Wine's process trace lists every program started.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const w = require('./wine');
const t = require('./console-texts');
const harness = require('../../app/tests/harness');
const { PAYLOAD, ASK, PATH_ASK, header, installed, stopped } = t;
const psCalls = c => t.psCalls(c.log);

const S = w.suite('robust');
const caseDir = S.caseDir;
// This build's script; the cases compare theirs with it but for lines 6 and
// 25, which hold the folder and the URL.
const SCRIPT = t.shortcutScript('C:\\Users\\Trener\\Veltor-dzyudo').split('\n');
const MKDIR = '  Не удалось создать папку: ';
const WRITE = '  Не удалось записать файл программы: ';
// Every character that PowerShell takes for a single quote.
const PS_QUOTES = "'\u2018\u2019\u201a\u201b";

// The value of the PowerShell single-quoted string that opens at text[at], and
// where it ends; a pair of quote characters stands for the second of them.
function psString(text, at) {
  let value = '';
  for (let i = at + 1; i < text.length; i++) {
    if (!PS_QUOTES.includes(text[i])) {
      value += text[i];
    } else if (PS_QUOTES.includes(text[i + 1])) {
      value += text[++i];
    } else {
      return { value, end: i + 1 };
    }
  }
  return { value, end: -1 };
}

// What cmd reads as its own syntax: the characters outside double quotes.
function outsideQuotes(cmdline) {
  return cmdline.split('"').filter((_, i) => i % 2 === 0).join('');
}

// Programs created during the run, from Wine's process trace.
function started(err) {
  return [...err.matchAll(/CreateProcessInternalW app L"((?:[^"\\]|\\.)*)"/g)]
    .map(m => path.win32.normalize(m[1].replace(/\\(.)/g, '$1')));
}

// Folder names typed at "2"; each is made inside the case's own folder, and
// the third column is the name Windows gives the folder it creates.
const NAMES = [
  ['spaces', 'Moi  dokumenty 2026'],
  ['apostrophe', "Kubok'26"],
  ['typographic quotes', "Kubok ‘Yunost’ ‚26‛ o'’k"],
  ['ampersand without a space', 'Sbory&calc'],
  ['ampersand and spaces', 'Zal & 3'],
  ['parentheses and Cyrillic', 'Соревнования (татами 1)'],
  ['marks Firefox leaves as they are', "O'Brien!+,@"],
  ['a semicolon', 'Zal;3'],
  ['a variable between percent signs', '%PATH%'],
  ['a lone percent sign', 'Itog 100%'],
  ['an encoded percent', 'Skidka %25'],
  ['a number sign', 'Турнир #3'],
  ['caret', 'Kubok^2026'],
  ['Cyrillic', 'Соревнования 2026'],
  ['a Cyrillic account name', 'Иван'],
  ['a trailing dot', 'Kubok.', 'Kubok'],
  ['trailing dots and spaces', 'Kubok. .', 'Kubok'],
];

describe('installer under Wine in bad conditions', { concurrency: true, timeout: 180000 }, () => {
  let wine, standins, scripts, browser;

  before(async () => {
    wine = await S.start();
    standins = path.join(S.standins, 'bin');
    w.buildExe(path.join(__dirname, 'standin-powershell.c'), path.join(standins, 'powershell.exe'),
      ['-lshell32']);
    w.buildStandin(standins, 'cmd');
    // Batch files named like the programs, each leaving a mark when cmd runs it.
    scripts = path.join(S.standins, 'scripts');
    fs.mkdirSync(scripts, { recursive: true });
    for (const name of ['powershell.bat', 'powershell.cmd', 'cmd.bat', 'cmd.cmd']) {
      fs.writeFileSync(path.join(scripts, name), '@echo ran > "%~dp0ran-%~nx0.txt"\r\n');
    }
    browser = await harness.launch();
  });
  after(async () => {
    if (browser) await browser.close();
    S.stop();
  });

  async function install(c, input, cwd, pathFirst = [standins]) {
    const r = await w.runInstaller(wine, {
      home: w.winPath(c.home), temp: w.winPath(c.temp), input, cwd, pathFirst,
      env: { WINEDEBUG: '-all,+process', VELTOR_RECORD: w.winPath(c.record),
        VELTOR_STANDIN_LOG: w.winPath(c.log), VELTOR_PS_EXIT: '0', VELTOR_PS_MAKE: '1', ...c.shell },
    });
    return { ...r, lines: r.out.split('\n'), started: started(r.err) };
  }

  const exe = () => path.win32.normalize(w.winPath(w.EXE));
  const ps = () => w.winPath(path.join(standins, 'powershell.exe'));
  const cmd = () => w.winPath(path.join(standins, 'cmd.exe'));

  // A finished installation into `folder` (`target` on the Unix side): payload,
  // one script run with the folder and the scoreboard's URL safely quoted in
  // it, and (when `open`) one quoted launch of the page. Gives the URL.
  async function assertInstalled(c, r, { folder, target, open = true }) {
    assert.equal(r.status, 0);
    assert.deepEqual(r.started, open ? [exe(), ps(), cmd()] : [exe(), ps()]);
    for (const name of PAYLOAD) {
      assert.ok(fs.readFileSync(path.join(target, name)).equals(fs.readFileSync(path.join(w.APP, name))),
        name + ' differs from the payload');
    }
    assert.ok(fs.existsSync(path.join(target, 'udalit.bat')));

    assert.deepEqual(psCalls(c),
      [['-NoProfile', '-ExecutionPolicy', 'Bypass', '-File', w.winPath(c.temp) + '\\veltor-ps1.ps1']]);
    assert.deepEqual(fs.readdirSync(c.temp), []);
    const script = fs.readFileSync(path.join(c.log, 'script.ps1')).subarray(3).toString('utf8').split('\n');
    assert.ok(script[5].startsWith("$dir = '"), script[5]);
    assert.deepEqual(psString(script[5], 7), { value: folder, end: script[5].length });
    assert.ok(script[24].startsWith("$url = '"), script[24]);
    const url = psString(script[24], 7);
    assert.equal(url.end, script[24].length);
    assert.match(url.value, /^[\x21-\x7e]+$/, 'the shortcut file is written in ASCII');
    assert.equal(url.value, t.fileUrl(folder + '\\veltor-dzyudo.html'));
    const same = lines => lines.filter((_, i) => i !== 5 && i !== 24);
    assert.deepEqual(same(script), same(SCRIPT));

    if (!open) {
      assert.equal(fs.existsSync(c.record), false, 'the page was opened');
      return url.value;
    }
    const record = await w.waitForFile(c.record);
    assert.ok(record !== null, 'cmd left no record');
    const [cwd, cmdline] = record.split('\n');
    assert.equal(cwd.replace(/\\$/, ''), folder);
    assert.equal(cmdline, 'cmd /c start "" "veltor-dzyudo.html"');
    assert.doesNotMatch(outsideQuotes(cmdline), /[&|<>^]/);
    return url.value;
  }

  // Opens the scoreboard's URL (Wine's Z: is the Unix root) in Chromium, with
  // a page put in the place of the installed one that tells where it stands.
  async function assertOpensScoreboard(url, target) {
    fs.writeFileSync(path.join(target, 'veltor-dzyudo.html'), '<!doctype html><title>probe</title>');
    assert.ok(url.startsWith('file:///Z:/'), url);
    const ctx = await harness.newContext(browser);
    try {
      const page = await ctx.newPage();
      await page.goto(url.replace('file:///Z:/', 'file:///') + '#tablo');
      const seen = await page.evaluate(() => ({ title: document.title, hash: location.hash,
        file: decodeURIComponent(location.pathname) }));
      assert.deepEqual(seen, { title: 'probe', hash: '#tablo', file: path.join(target, 'veltor-dzyudo.html') });
    } finally {
      await ctx.close();
    }
  }

  // A run that stopped on `prefix` + the error's text: exit 1, nothing started.
  function assertStopped(c, r, answered, prefix) {
    const msg = r.lines[header(c.defaultDir).length + 3];
    assert.ok(msg.startsWith(prefix) && msg.length > prefix.length + 2, msg);
    assert.deepEqual(r.lines, stopped(c.defaultDir, answered, msg));
    assert.equal(r.status, 1);
    assert.deepEqual(r.started, [exe()]);
    assert.deepEqual(psCalls(c), []);
    assert.equal(fs.existsSync(path.join(c.temp, 'veltor-ps1.ps1')), false);
  }

  for (const [label, name, created = name] of NAMES) {
    it(`a folder name with ${label}: ${name}`, async () => {
      const c = caseDir(label.replace(/\W+/g, '-'));
      const target = path.join(c.dir, created, 'Veltor-dzyudo');
      const folder = w.winPath(target);
      const r = await install(c, `2\n${w.winPath(path.join(c.dir, name))}\n`);
      assert.deepEqual(r.lines, installed(c.defaultDir, ASK + PATH_ASK, folder, true));
      const url = await assertInstalled(c, r, { folder, target });
      assert.deepEqual(fs.readdirSync(c.dir).sort(), [created, 'cmd.txt', 'home', 'log', 'shell', 'temp'].sort());
      await assertOpensScoreboard(url, target);
    });
  }

  // The shortcuts and the page launch do not run in the installer's working
  // folder: the folder is printed, scripted and launched in full. (The folder
  // used to be printed and scripted as typed, which left shortcuts that
  // pointed nowhere.)
  for (const [label, typed, sub] of [['a relative folder', 'Zal 3\\Turnir', ['Zal 3', 'Turnir']],
    ['a drive-relative folder', 'Z:Zal 4', ['Zal 4']]]) {
    it(`${label} is printed, scripted and launched in full`, async () => {
      const c = caseDir(label.replace(/\W+/g, '-'));
      const target = path.join(c.dir, ...sub, 'Veltor-dzyudo');
      const folder = w.winPath(target);
      const r = await install(c, `2\n${typed}\n`, c.dir);
      assert.deepEqual(r.lines, installed(c.defaultDir, ASK + PATH_ASK, folder, true));
      await assertInstalled(c, r, { folder, target });
    });
  }

  // cmd would run a batch file and read its arguments again as its own syntax.
  it('batch files named powershell or cmd earlier on the search path are never started', async () => {
    const c = caseDir('batch-first');
    const r = await install(c, '\n', undefined, [scripts, standins]);
    const folder = w.winPath(path.join(c.home, 'Veltor-dzyudo'));
    assert.deepEqual(r.lines, installed(c.defaultDir, ASK, folder, true));
    await assertInstalled(c, r, { folder, target: path.join(c.home, 'Veltor-dzyudo') });
    assert.deepEqual(fs.readdirSync(scripts).filter(f => f.startsWith('ran-')), []);
  });

  it('a NUL character in the typed path stops the run at the folder and creates nothing', async () => {
    const c = caseDir('nul-character');
    const chosen = w.winPath(c.dir) + '\\Zal\0Kubok';
    const r = await install(c, `2\n${chosen}\n`);
    assertStopped(c, r, ASK + PATH_ASK, MKDIR + 'mkdir ' + chosen + '\\Veltor-dzyudo: ');
    assert.deepEqual(fs.readdirSync(c.dir).sort(), ['home', 'log', 'shell', 'temp']);
  });

  // Windows' own limits for a program that is not long-path aware: under 248
  // characters for a folder, under 260 for a file.
  it('a folder past the path limit is refused before anything is written', async () => {
    const c = caseDir('long-folder');
    const chosen = path.join(c.dir, 'Kubok oblasti po dzyudo sredi yunoshey', 'a'.repeat(100), 'b'.repeat(100));
    const folder = w.winPath(chosen) + '\\Veltor-dzyudo';
    assert.ok(folder.length > 260);
    const r = await install(c, `2\n${w.winPath(chosen)}\n`);
    assertStopped(c, r, ASK + PATH_ASK, MKDIR + 'mkdir ' + folder + ': ');
    assert.deepEqual(fs.readdirSync(c.dir).sort(), ['home', 'log', 'shell', 'temp']);
  });

  // Every path is checked before the first write, the uninstaller's too, and
  // the message names the first one too long; not even the folder is made.
  // (A page path of 255 to 259 characters used to get README.txt and the page
  // written, and then fail on the longer names of the icons.)
  const LONG = [
    ['the page path', 244, '\\veltor-dzyudo.html'],
    ['a page path of 255 characters but not the icons', 236, '\\znachok-instrukciya.ico'],
    ['a page path of 259 characters but not the icons', 240, '\\znachok-instrukciya.ico'],
  ];
  for (const [label, length, named] of LONG) {
    it(`a folder that fits but ${label} past the limit: the write message, nothing made`, async () => {
      const c = caseDir('long-' + length);
      const base = w.winPath(c.dir) + '\\';
      const sub = 'k'.repeat(length - base.length - '\\Veltor-dzyudo'.length);
      const chosen = path.join(c.dir, sub);
      const folder = w.winPath(chosen) + '\\Veltor-dzyudo';
      assert.equal(folder.length, length);
      const r = await install(c, `2\n${w.winPath(chosen)}\n`);
      assertStopped(c, r, ASK + PATH_ASK, WRITE + 'open ' + folder + named + ': ');
      assert.deepEqual(fs.readdirSync(c.dir).sort(), ['home', 'log', 'shell', 'temp']);
    });
  }

  it('characters that no folder name may hold stop the run at the folder', async () => {
    const c = caseDir('forbidden');
    const chosen = w.winPath(c.dir) + '\\a|b<c>d';
    const r = await install(c, `2\n${chosen}\n`);
    assertStopped(c, r, ASK + PATH_ASK, MKDIR + 'mkdir ' + chosen + ': ');
  });

  // (README.txt, before the page, used to be written first.)
  it('a folder where a payload file goes stops the run before any file is written', async () => {
    const c = caseDir('page-is-folder');
    const target = path.join(c.home, 'Veltor-dzyudo');
    fs.mkdirSync(path.join(target, 'veltor-dzyudo.html'), { recursive: true });
    const r = await install(c, '\n');
    assertStopped(c, r, ASK, WRITE + 'open ' + c.defaultDir + '\\veltor-dzyudo.html: ');
    assert.deepEqual(fs.readdirSync(target), ['veltor-dzyudo.html']);
    assert.deepEqual(fs.readdirSync(path.join(target, 'veltor-dzyudo.html')), []);
  });

  for (const [label, place] of [['the install folder', 'Veltor-dzyudo'], ['the chosen folder', '']]) {
    it(`a plain file in the place of ${label} cannot become a folder`, async () => {
      const c = caseDir('file-' + (place || 'chosen'));
      const chosen = path.join(c.dir, 'Turnir');
      if (place) fs.mkdirSync(chosen);
      const blocker = path.join(chosen, place);
      fs.writeFileSync(blocker, 'not a folder');
      const r = await install(c, `2\n${w.winPath(chosen)}\n`);
      assertStopped(c, r, ASK + PATH_ASK, MKDIR + 'mkdir ' + w.winPath(blocker).replace(/\\$/, '') + ': ');
      assert.equal(fs.readFileSync(blocker, 'utf8'), 'not a folder');
    });
  }

  // Input that ends mid-dialogue: every question after it reads an empty answer.
  const ENDS = [
    ['"2" and then nothing: the default folder', c => '2\n', ASK + PATH_ASK + ASK, null, true],
    ['"5" and then nothing: the default folder', c => '5\n', ASK + ASK, null, true],
    ['a path with no line end', c => `2\n${w.winPath(path.join(c.dir, 'Zal 3'))}`, ASK + PATH_ASK, 'Zal 3', true],
    ['"н" with no line end: the pause does not wait', c => '1\nн', ASK, null, false],
  ];
  for (const [label, input, answered, sub, open] of ENDS) {
    it(`input ends early, ${label}`, async () => {
      const c = caseDir('eof-' + label.replace(/\W+/g, '-').replace(/^-|-$/g, ''));
      const r = await install(c, input(c));
      const target = sub ? path.join(c.dir, sub, 'Veltor-dzyudo') : path.join(c.home, 'Veltor-dzyudo');
      const folder = w.winPath(target);
      assert.deepEqual(r.lines, installed(c.defaultDir, answered, folder, open));
      await assertInstalled(c, r, { folder, target, open });
    });
  }
});
