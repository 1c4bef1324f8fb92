'use strict';
// The instruction file is opened by Notepad from a shortcut: it must be plain
// UTF-8 without a byte-order mark, LF line ends, and keep its sections.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..');
const FILE = path.join(ROOT, 'installer', 'assets', 'app', 'README.txt');
// The build writes the kept text into the payload with its date filled in.
const BUILT = path.join(ROOT, 'build', 'win', 'payload', 'README.txt');
const CACHE = path.join(ROOT, 'build', 'win', 'CMakeCache.txt');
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
  assert.equal(sections[0][1], 'Сборка от @buildDate@');
  const table = sections[2].slice(1);
  assert.deepEqual(table.map(l => l.match(/^  («[^»]+»)/)[1]),
    ['«Вельтор татами — дзюдо»', '«… — табло»', '«… — папка программы»', '«… — инструкция»']);
  const column = table.map(l => l.indexOf('»') + 1 + l.slice(l.indexOf('»') + 1).search(/\S/));
  assert.equal(new Set(column).size, 1, 'the second column is aligned');
  const steps = sections[3].slice(1);
  assert.deepEqual(steps.filter(l => /^\d/.test(l)).map(l => l.slice(0, 3)),
    ['1. ', '2. ', '3. ', '4. ', '5. ', '6. ']);
  for (const l of steps) assert.match(l, /^(\d\. |   \S)/);
  const bullets = sections[4].slice(1);
  assert.equal(bullets.filter(l => l.startsWith('  • ')).length, 4);
  for (const l of bullets) assert.match(l, /^(  • |    \S)/);
  assert.match(bullets.join(' '), /udalit\.bat/);
});

// It once said there were no protocols, and carried a date of its own.
test('README.txt tells of the protocol, its print, the backup file and Firefox', () => {
  const what = sections[1].join(' ');
  assert.ok(!/протокол\S* нет/i.test(what) && what.includes('протокол дня'), what);
  const steps = sections[3].join(' ');
  assert.match(steps, /На вкладке «Протокол».*«Печать».*«Скачать CSV»/);
  const bullets = sections[4].slice(1).join('\n').split('\n  • ').map(b => b.replace(/\s+/g, ' '));
  assert.match(bullets[1], /в другой браузер или на другой компьютер файлом резервной копии.*«Сохранить в файл».*«Загрузить из файла»/);
  assert.match(bullets[2], /В Firefox открывайте табло кнопкой «Табло в новом окне» на пульте или ярлыком «… — табло»/);
});

test('the payload\'s README.txt carries the build\'s date', () => {
  assert.ok(fs.existsSync(BUILT), 'build first (bash tools/build.sh)');
  const date = /^buildDate:STRING=(.*)$/m.exec(fs.readFileSync(CACHE, 'utf8'))[1];
  assert.equal(fs.readFileSync(BUILT, 'utf8'), text.replace('@buildDate@', date));
  assert.ok(!fs.readFileSync(BUILT, 'utf8').includes('@'), 'no placeholder left');
});
