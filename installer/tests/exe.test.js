// The built installer is a self-contained 32-bit console program that Windows
// runs as the user who started it, with its title in the file's properties.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { EXE, ROOT } = require('./wine');

// Windows' own libraries; a MinGW runtime DLL (libgcc, libstdc++, libwinpthread)
// would be missing on the user's computer.
const SYSTEM_DLLS = ['kernel32.dll', 'msvcrt.dll', 'user32.dll', 'advapi32.dll', 'shell32.dll'];
const RT_VERSION = 16;
const RT_MANIFEST = 24;
const SUPPORTED_OS = {
  'Windows 10 and 11': '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}',
  'Windows 8.1': '{1f676c76-80e1-4239-95bb-83d0f6d0da78}',
  'Windows 8': '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}',
  'Windows 7': '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}',
};

// The headers and the resource tree, read as the loader does.
function readPE(buf) {
  assert.equal(buf.toString('latin1', 0, 2), 'MZ');
  const pe = buf.readUInt32LE(0x3c);
  assert.equal(buf.toString('latin1', pe, pe + 4), 'PE\0\0');
  const coff = pe + 4;
  const opt = coff + 20;
  assert.equal(buf.readUInt16LE(opt), 0x10b, 'PE32 optional header');
  const sections = [];
  const table = opt + buf.readUInt16LE(coff + 16);
  for (let i = 0; i < buf.readUInt16LE(coff + 2); i++) {
    const s = table + i * 40;
    sections.push({
      name: buf.toString('latin1', s, s + 8).replace(/\0+$/, ''),
      rva: buf.readUInt32LE(s + 12), size: buf.readUInt32LE(s + 16), raw: buf.readUInt32LE(s + 20),
    });
  }
  const at = rva => {
    const s = sections.find(s => rva >= s.rva && rva < s.rva + s.size);
    assert.ok(s, 'RVA ' + rva.toString(16) + ' in no section');
    return s.raw + rva - s.rva;
  };
  const rsrcRva = buf.readUInt32LE(opt + 96 + 2 * 8); // data directory 2: resources
  assert.ok(rsrcRva, 'no resource directory');
  const rsrc = sections.find(s => s.rva === rsrcRva);
  assert.equal(rsrc && rsrc.name, '.rsrc');

  // Levels: type, name, language; offsets within the tree count from its start.
  const resources = [];
  const dirStamps = [];
  (function walk(off, ids) {
    const dir = rsrc.raw + off;
    dirStamps.push(buf.readUInt32LE(dir + 4));
    const count = buf.readUInt16LE(dir + 12) + buf.readUInt16LE(dir + 14);
    for (let i = 0; i < count; i++) {
      const entry = dir + 16 + i * 8;
      const id = buf.readUInt32LE(entry);
      const to = buf.readUInt32LE(entry + 4);
      if (to & 0x80000000) {
        walk(to & 0x7fffffff, [...ids, id]);
      } else {
        const leaf = rsrc.raw + to;
        const start = at(buf.readUInt32LE(leaf));
        const [type, name, lang] = [...ids, id];
        resources.push({ type, name, lang, data: buf.subarray(start, start + buf.readUInt32LE(leaf + 4)) });
      }
    }
  })(0, []);

  return {
    timeDateStamp: buf.readUInt32LE(coff + 4),
    checkSum: buf.readUInt32LE(opt + 64),
    dirStamps,
    resources,
  };
}

// One node of a VS_VERSIONINFO tree: length, value length, type (1: text),
// UTF-16 key, then value and children, each on a 4-byte boundary.
function versionNode(buf, off = 0) {
  const align = n => (n + 3) & ~3;
  const length = buf.readUInt16LE(off);
  const valueLength = buf.readUInt16LE(off + 2);
  const text = buf.readUInt16LE(off + 4) === 1;
  let end = off + 6;
  while (buf.readUInt16LE(end) !== 0) end += 2;
  const key = buf.toString('utf16le', off + 6, end);
  const valueAt = align(end + 2);
  const value = buf.subarray(valueAt, valueAt + (text ? valueLength * 2 : valueLength));
  assert.ok(valueAt + value.length <= off + length, key + ': value runs past its node');
  const children = [];
  for (let p = align(valueAt + value.length); p < off + length; ) {
    const child = versionNode(buf, p);
    children.push(child);
    p = align(p + child.length);
  }
  return { key, length, text, value, children };
}

function child(node, key) {
  const found = node.children.find(c => c.key.toLowerCase() === key.toLowerCase());
  assert.ok(found, node.key + ' has no ' + key);
  return found;
}

// The title as the build that made dist/ had its parameters.
function builtTitle() {
  const cache = fs.readFileSync(path.join(ROOT, 'build', 'win', 'CMakeCache.txt'), 'utf8');
  const param = name => cache.match(new RegExp('^' + name + ':STRING=(.*)$', 'm'))[1];
  return 'Вельтор ' + param('matName') + ' — ' + param('sportName');
}

const bytes = fs.readFileSync(EXE);
const pe = readPE(bytes);
const resource = (type, name) => {
  const found = pe.resources.filter(r => r.type === type);
  assert.equal(found.length, 1, 'resources of type ' + type);
  if (name !== undefined) assert.equal(found[0].name, name);
  return found[0];
};

test('PE32 console i386, small, importing only system DLLs', () => {
  assert.match(execFileSync('file', ['-b', EXE], { encoding: 'utf8' }),
    /^PE32 executable \(console\) Intel 80386\b/);
  assert.ok(fs.statSync(EXE).size < 1024 * 1024, 'larger than 1 MiB');
  const dump = execFileSync('i686-w64-mingw32-objdump', ['-p', EXE], { encoding: 'utf8' });
  const dlls = [...dump.matchAll(/DLL Name: (\S+)/g)].map(m => m[1].toLowerCase());
  assert.ok(dlls.includes('kernel32.dll'), dlls.join(' '));
  for (const dll of dlls) assert.ok(SYSTEM_DLLS.includes(dll), 'imports ' + dll);
});

test('the same bytes from every build: no time stamps, no build folder', () => {
  assert.equal(pe.timeDateStamp, 0, 'link time in the PE header');
  assert.deepEqual(pe.dirStamps.filter(t => t !== 0), [], 'time stamps in the resource tree');
  for (const encoding of ['utf8', 'utf16le']) {
    assert.ok(!bytes.includes(Buffer.from(ROOT, encoding)), 'the source folder, ' + encoding);
  }
});

test('manifest: run as the invoking user, written for Windows 7 to 11', () => {
  // The loader reads an exe's manifest from resource 1 only.
  const xml = new TextDecoder('utf-8', { fatal: true }).decode(resource(RT_MANIFEST, 1).data);
  assert.match(xml, /<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">/);
  assert.match(xml, /<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">/);
  assert.match(xml, /<requestedExecutionLevel level="asInvoker" uiAccess="false"\/>/);
  const ids = [...xml.matchAll(/<supportedOS Id="([^"]+)"\/>/g)].map(m => m[1]);
  assert.deepEqual(ids.sort(), Object.values(SUPPORTED_OS).sort());
  assert.doesNotMatch(xml, /activeCodePage/);
});

test('version block: the program title and version, in Russian Unicode', () => {
  const info = versionNode(resource(RT_VERSION, 1).data);
  assert.equal(info.key, 'VS_VERSION_INFO');
  const fixed = info.value;
  assert.equal(fixed.readUInt32LE(0), 0xfeef04bd, 'VS_FIXEDFILEINFO signature');
  const dotted = at => [fixed.readUInt16LE(at + 2), fixed.readUInt16LE(at),
    fixed.readUInt16LE(at + 6), fixed.readUInt16LE(at + 4)].join('.');

  const translation = child(child(info, 'VarFileInfo'), 'Translation').value;
  assert.deepEqual([translation.readUInt16LE(0), translation.readUInt16LE(2)], [0x0419, 1200]);

  const table = child(child(info, 'StringFileInfo'), '041904B0');
  const strings = Object.fromEntries(table.children.map(s => {
    assert.ok(s.text, s.key + ' is not text');
    const value = s.value.toString('utf16le');
    assert.ok(value.endsWith('\0'), s.key + ' ends without NUL');
    return [s.key, value.slice(0, -1)];
  }));
  const title = builtTitle();
  assert.equal(strings.ProductName, title);
  assert.equal(strings.FileDescription, 'Установка: ' + title);
  assert.equal(strings.OriginalFilename, path.basename(EXE));
  assert.equal(strings.FileVersion, dotted(8), 'string and fixed file version');
  assert.equal(strings.ProductVersion, dotted(16), 'string and fixed product version');
});
