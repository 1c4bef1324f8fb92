'use strict';
// The instruction file is opened by Notepad from a shortcut: it must be plain
// UTF-8 without a byte-order mark, LF line ends, and keep its sections.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const FILE = path.join(__dirname, '..', 'assets', 'app', 'README.txt');
const HEADINGS = ['ВЕЛЬТОР ТАТАМИ — ДЗЮДО', 'ЧТО ЭТО', 'ЯРЛЫКИ НА РАБОЧЕМ СТОЛЕ', 'КАК СУДИТЬ',
  'ЕСЛИ ЧТО-ТО НЕ ТАК'];

const bytes = fs.readFileSync(FILE);
const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
const sections = text.slice(0, -1).split('\n\n').map(s => s.split('\n'));

test('README.txt: UTF-8 without BOM, LF only, one final LF', () => {
  assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.ok(!bytes.includes(0x0d), 'no CR');
  assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'), 'ends with exactly one LF');
  assert.ok(!text.includes('\n\n\n'), 'one empty line between sections');
  for (const line of text.split('\n')) assert.ok(line.length < 90, line);
});

test('README.txt: the sections in order, each headed by a capitals line', () => {
  assert.deepEqual(sections.map(s => s[0]), HEADINGS);
  assert.equal(sections[0][1], 'Сборка от 13.12.2026');
  const table = sections[2].slice(1);
  assert.deepEqual(table.map(l => l.match(/^  («[^»]+»)/)[1]),
    ['«Вельтор татами — дзюдо»', '«… — табло»', '«… — папка программы»', '«… — инструкция»']);
  const column = table.map(l => l.indexOf('»') + 1 + l.slice(l.indexOf('»') + 1).search(/\S/));
  assert.equal(new Set(column).size, 1, 'the second column is aligned');
  const steps = sections[3].slice(1);
  assert.deepEqual(steps.filter(l => /^\d/.test(l)).map(l => l.slice(0, 3)),
    ['1. ', '2. ', '3. ', '4. ', '5. ']);
  for (const l of steps) assert.match(l, /^(\d\. |   \S)/);
  const bullets = sections[4].slice(1);
  assert.equal(bullets.filter(l => l.startsWith('  • ')).length, 3);
  for (const l of bullets) assert.match(l, /^(  • |    \S)/);
  assert.match(bullets.join(' '), /udalit\.bat/);
});
