// Running the real installer under Wine: one prefix per test file under
// build/, stand-in programs put first in the PATH that the installer sees.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const EXE = path.join(ROOT, 'dist', 'veltor-dzyudo-setup.exe');
// The payload tree exactly as the build embedded it.
const APP = path.join(ROOT, 'build', 'win', 'payload');
const CMD = 'C:\\windows\\system32\\cmd.exe';

// Wine's drive Z: is the Unix root.
function winPath(unix) {
  return 'Z:' + path.resolve(unix).replace(/\//g, '\\');
}

function sleep(ms) {
  return new Promise(r => setTimeout(r, ms));
}

// The desktop and the Start menu's programs folder that the shell reports in
// a test prefix follow these two variables (setupPrefix points the user's
// shell folders at them), so that each case has shortcut folders of its own
// and none of them is the Unix home that Wine links the desktop to. A
// program started without a case's folders gets the prefix's own.
function shellEnv(desktop, programs) {
  return { VELTOR_DESKTOP: winPath(desktop), VELTOR_PROGRAMS: winPath(programs) };
}

function baseEnv(prefix) {
  return {
    ...process.env,
    WINEPREFIX: prefix,
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=', // no Mono or Gecko installer dialogues
    DISPLAY: '',
    ...shellEnv(prefix + '-shell/Desktop', prefix + '-shell/Programs'),
  };
}

const SHELL_FOLDERS = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders';

// Makes (once) and starts the prefix build/wine-<name>; its wineserver stays
// up until shutdown(). Files of other suites use other names, so that one
// suite's shutdown never ends another's processes.
async function setupPrefix(name) {
  const prefix = path.join(ROOT, 'build', 'wine-' + name);
  const env = baseEnv(prefix);
  if (!fs.existsSync(path.join(prefix, 'system.reg'))) {
    fs.mkdirSync(prefix, { recursive: true });
    execFileSync('wineboot', ['-i'], { env, stdio: 'ignore' });
    execFileSync('wineserver', ['-w'], { env, stdio: 'ignore' }); // the registry is saved on exit
  }
  try {
    execFileSync('wineserver', ['-p'], { env, stdio: 'ignore' });
  } catch (e) {
    // one is running already
  }
  // The first program of a server session starts Wine's background services,
  // which would inherit (and hold open) a test's output pipes.
  execFileSync('wine', [CMD, '/c', 'exit'], { env, stdio: 'ignore' });
  for (const dir of ['Desktop', 'Programs']) fs.mkdirSync(prefix + '-shell/' + dir, { recursive: true });
  if (!fs.readFileSync(path.join(prefix, 'user.reg'), 'utf8').includes('%VELTOR_DESKTOP%')) {
    for (const [name, variable] of [['Desktop', 'VELTOR_DESKTOP'], ['Programs', 'VELTOR_PROGRAMS']]) {
      execFileSync('wine', ['reg', 'add', SHELL_FOLDERS, '/v', name, '/t', 'REG_EXPAND_SZ', '/d', `%${variable}%`,
        '/f'], { env, stdio: 'ignore' });
    }
  }
  return { prefix, env, driveC: path.join(prefix, 'drive_c') };
}

function shutdown(wine) {
  try {
    execFileSync('wineserver', ['-k'], { env: wine.env, stdio: 'ignore' });
  } catch (e) {
    // already gone
  }
}

// Compiles the C file `source` into `exe` (a 32-bit console program);
// `flags` go last on the compiler's command line (libraries such as -lshell32).
function buildExe(source, exe, flags = []) {
  fs.mkdirSync(path.dirname(exe), { recursive: true });
  execFileSync('i686-w64-mingw32-gcc', ['-Os', '-s', '-o', exe, source, ...flags]);
}

// The recording stand-in (standin.c) built as DIR/NAME.exe; returns DIR.
function buildStandin(dir, name) {
  buildExe(path.join(__dirname, 'standin.c'), path.join(dir, name + '.exe'));
  return dir;
}

// Runs `args` under Wine with `input` on standard input; resolves to
// { out (the UTF-8 text of standard output), err, status }.
// `pathFirst`: Unix folders put in front of the Windows PATH; `cwd`: the
// Unix folder that Wine starts the program in.
function runWine(wine, args, { input = '', pathFirst = [], env = {}, cwd } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn('wine', args, {
      cwd,
      // No WINEPATH at all without folders: an empty one puts an empty
      // element in front of the PATH, and Wine's cmd then runs no program
      // found through it (it gives level 1, and no message).
      env: { ...wine.env, WINEPATH: pathFirst.length ? pathFirst.map(winPath).join(';') : undefined, ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const out = [];
    const err = [];
    child.stdout.on('data', d => out.push(d));
    child.stderr.on('data', d => err.push(d));
    child.on('error', reject);
    // A program started by the one under test may keep the pipes open after
    // it ends: take what has arrived shortly after the exit.
    let done = false;
    const finish = status => {
      if (done) return;
      done = true;
      resolve({ out: Buffer.concat(out).toString('utf8'), err: Buffer.concat(err).toString('utf8'), status });
    };
    child.on('close', finish);
    child.on('exit', status => setTimeout(() => finish(status), 500));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

// Runs the installer with the home folder `home` (a Windows path, or null to
// leave USERPROFILE unset) and, if given, the temporary folder `temp`. Wine
// sets both itself, so the command processor changes them just for the installer.
function runInstaller(wine, { home, temp, ...opts }) {
  const set = [home === null ? 'set USERPROFILE=' : `set USERPROFILE=${home}`];
  if (temp) set.push(`set TMP=${temp}`, `set TEMP=${temp}`);
  return runWine(wine, [CMD, '/c', `${set.join('&& ')}&& ${winPath(EXE)}`], opts);
}

// Starts the stand-in standin-hold.c, built as `exe`, on the Unix file
// `file` and resolves once it holds the file open (shared for reading only);
// release() closes its input, and it lets go and exits.
function holdOpen(wine, exe, file) {
  return new Promise((resolve, reject) => {
    const child = spawn('wine', [winPath(exe), winPath(file)], { env: wine.env, stdio: ['pipe', 'pipe', 'ignore'] });
    const exited = new Promise(r => child.on('exit', r));
    let out = '';
    child.on('error', reject);
    child.stdout.on('data', d => {
      out += d;
      if (out.includes('held')) {
        resolve({ release: () => { child.stdin.end(); return exited; } });
      }
    });
    exited.then(status => reject(new Error(`the stand-in could not hold ${file} (exit ${status})`)));
  });
}

async function waitForFile(file, ms = 15000) {
  for (let waited = 0; waited < ms; waited += 50) {
    if (fs.existsSync(file)) return fs.readFileSync(file, 'utf8');
    await sleep(50);
  }
  return null;
}

// The kernel32 functions whose calls a run with WINEDEBUG=-all,+relay lists
// (on its standard error) in the prefix `wine`.
function relayInclude(wine, functions) {
  execFileSync('wine', ['reg', 'add', 'HKCU\\Software\\Wine\\Debug', '/v', 'RelayInclude', '/t', 'REG_SZ', '/d',
    functions.map(f => 'kernel32.' + f).join(';'), '/f'], { env: wine.env, stdio: 'ignore' });
}

// The calls to the kernel32 functions that Wine's relay trace (`err`, with
// RelayInclude set) lists, each with its thread, string arguments, other
// arguments and returned value.
function relayCalls(err) {
  const calls = [];
  const open = {};
  for (const line of err.split('\n')) {
    let m = /^([0-9a-f]+):Call KERNEL32\.(\w+)\((.*)\) ret=[0-9a-f]+$/.exec(line);
    if (m) {
      const strings = [...m[3].matchAll(/L"((?:[^"\\]|\\.)*)"/g)].map(s => s[1].replace(/\\(.)/g, '$1'));
      const rest = m[3].replace(/[0-9a-f]+ L"(?:[^"\\]|\\.)*"/g, '').split(',').filter(Boolean);
      const call = { tid: m[1], fn: m[2], strings, args: rest.map(a => parseInt(a, 16)) };
      (open[m[1]] = open[m[1]] || []).push(call);
      calls.push(call);
      continue;
    }
    m = /^([0-9a-f]+):Ret  KERNEL32\.(\w+)\(\) retval=([0-9a-f]+)/.exec(line);
    if (m && open[m[1]] && open[m[1]].length) open[m[1]].pop().ret = parseInt(m[3], 16);
  }
  return calls;
}

// One Wine suite's frame: its prefix build/wine-NAME, its cases' folders under
// build/wine-NAME-cases and its stand-ins under build/wine-NAME-standins.
// start() (in the suite's `before`) needs the built installer and gives the
// running prefix; stop() (in its `after`) ends it. Suites have names of their
// own, so that one suite's stop never ends another's processes.
function suite(name) {
  const cases = path.join(ROOT, 'build', `wine-${name}-cases`);
  let wine = null;
  return {
    cases,
    standins: path.join(ROOT, 'build', `wine-${name}-standins`),
    // A fresh folder for one case: a home folder, a temporary folder of its
    // own (the shortcut script has one fixed name, and cases run side by side
    // would write the same file at once), a folder for the stand-ins' log and
    // the shell's desktop and Start-menu folders (`shell`: the variables
    // that point a program there); where the stand-in cmd's record goes, and
    // the default install folder (Windows form) with its Unix path.
    caseDir(caseName) {
      const dir = path.join(cases, caseName);
      fs.rmSync(dir, { recursive: true, force: true });
      for (const sub of ['home', 'temp', 'log', 'shell/Desktop', 'shell/Programs']) {
        fs.mkdirSync(path.join(dir, sub), { recursive: true });
      }
      const home = path.join(dir, 'home');
      const desktop = path.join(dir, 'shell', 'Desktop');
      const programs = path.join(dir, 'shell', 'Programs');
      return { dir, home, temp: path.join(dir, 'temp'), log: path.join(dir, 'log'), desktop, programs,
        shell: shellEnv(desktop, programs), record: path.join(dir, 'cmd.txt'),
        defaultDir: winPath(home) + '\\Veltor-dzyudo', target: path.join(home, 'Veltor-dzyudo') };
    },
    async start() {
      assert.ok(fs.existsSync(EXE), 'build the installer first (bash tools/build.sh)');
      wine = await setupPrefix(name);
      return wine;
    },
    stop() {
      if (wine) shutdown(wine);
    },
  };
}

module.exports = {
  ROOT, EXE, APP, CMD, winPath, setupPrefix, shutdown, buildExe, buildStandin, runWine,
  runInstaller, holdOpen, waitForFile, sleep, suite, relayInclude, relayCalls,
};
