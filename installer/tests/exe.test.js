// The built installer is a self-contained 32-bit console program.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const { execFileSync } = require('child_process');
const { EXE } = require('./wine');

// Windows' own libraries; a MinGW runtime DLL (libgcc, libstdc++, libwinpthread)
// would be missing on the user's computer.
const SYSTEM_DLLS = ['kernel32.dll', 'msvcrt.dll', 'user32.dll', 'advapi32.dll', 'shell32.dll'];

test('PE32 console i386, small, importing only system DLLs', () => {
  assert.match(execFileSync('file', ['-b', EXE], { encoding: 'utf8' }),
    /^PE32 executable \(console\) Intel 80386\b/);
  assert.ok(fs.statSync(EXE).size < 1024 * 1024, 'larger than 1 MiB');
  const dump = execFileSync('i686-w64-mingw32-objdump', ['-p', EXE], { encoding: 'utf8' });
  const dlls = [...dump.matchAll(/DLL Name: (\S+)/g)].map(m => m[1].toLowerCase());
  assert.ok(dlls.includes('kernel32.dll'), dlls.join(' '));
  for (const dll of dlls) assert.ok(SYSTEM_DLLS.includes(dll), 'imports ' + dll);
});
