'use strict';
// The protocol's CSV fields and its markup against the modules in Node: what a spreadsheet
// reads from each field, and that every value of a row reaches the tab as text.
const test = require('node:test');
const assert = require('node:assert/strict');
const k = require('./node-kit');

test('CSV fields: quoted where a separator, quote or line break stands; formulas written as text', async () => {
  const { protocol } = await k.load();
  const cases = [
    ['Иванов', 'Иванов'], ['', ''], [null, ''], [undefined, ''], [{}, ''], [7, '7'], [0, '0'],
    ['Ким; Ли', '"Ким; Ли"'], ['Клуб "Тигр"', '"Клуб ""Тигр"""'], ['a\nb', '"a\nb"'], ['a\rb', '"a\rb"'],
    ['=1+1', "'=1+1"], ['+7 999', "'+7 999"], ['-1', "'-1"], ['@x', "'@x"], ['\tТаб', "'\tТаб"],
    ['=A1;B1', '"\'=A1;B1"'], ['a-b', 'a-b'],
  ];
  for (const [v, want] of cases) assert.equal(protocol.csvField(v), want, JSON.stringify(v));
  const times = [[0, '0:00:00'], [61000, '0:01:01'], [59500, '0:01:00'], [3600000, '1:00:00'], [3725000, '1:02:05'], [-5, '0:00:00'], ['x', '0:00:00']];
  for (const [ms, want] of times) assert.equal(protocol.csvTime(ms), want, String(ms));
});

const row = over => Object.assign({ no: 1, cat: 'm42', title: 'Юноши 42 кг', win: 'a', why: 'Ippon', reg: 60000, gold: 0, gs: false,
  note: '', ended: 0, a: { name: 'Иванов', club: 'Самбо', sum: '1–0–0', pen: 0 }, b: { name: 'Петров', club: '', sum: '0–0–0', pen: 1 } }, over);

test('the CSV text: a byte-order mark, the head, one line per row in the order written, CRLF', async () => {
  const { protocol } = await k.load();
  k.fresh({ prot: [row({ no: 2, note: 'две\r\nстроки' }), 'not a row', row({ no: 3, win: 'b', gs: true, reg: 120000, gold: 5000 })] });
  const text = protocol.protCsvText();
  assert.ok(text.startsWith('\uFEFFКатегория;№;Белый;'));
  assert.ok(text.endsWith('\r\n'));
  const lines = text.slice(1).split(/\r\n(?=[^\n]*;)/);
  assert.equal(lines.length, 3, 'the head and two rows: what is no record is left out');
  assert.equal(lines[1], 'Юноши 42 кг;2;Иванов;Самбо;Петров;;Иванов;Ippon;1–0–0;0–0–0;0;1;0:01:00;нет;;;"две\r\nстроки"');
  assert.equal(lines[2].split(';').slice(6, 15).join(';'), 'Петров;Ippon;1–0–0;0–0–0;0;1;0:02:00;да;0:00:05');
});

// Every value of a stored row is the operator's or another window's text: markup in it is
// shown as it was typed, in every column and in the group's title.
test('the tab shows every value of a row as text, the clubs too', async () => {
  const { protocol } = await k.load();
  const mark = '<img src=x onerror=alert(1)>';
  k.fresh({ cats: [], prot: [row({ title: mark, why: mark, no: mark, a: { name: mark, club: mark, sum: mark }, b: { name: mark, club: mark, sum: mark } })] });
  const html = protocol.protGroups().map(protocol.protTable).join('');
  assert.ok(!html.includes('<img'), html);
  assert.equal(html.split('&lt;img src=x onerror=alert(1)&gt;').length - 1, 9, html);
});
