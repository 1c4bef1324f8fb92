// The installer's console texts and payload names as the Wine suites expect
// them, and the stand-in powershell's record, shared by those suites.
'use strict';
const fs = require('fs');
const path = require('path');

// The payload's files as installer/payload-files.txt lists them, the page
// under this build's name.
const PAGE = 'veltor-dzyudo.html';
const PAYLOAD = fs.readFileSync(path.join(__dirname, '..', 'payload-files.txt'), 'utf8').split('\n')
  .filter(l => l && !l.startsWith('#')).map(l => l.replace('@fileName@', PAGE));
const RULE = '  ' + '='.repeat(62);
const ASK = '  1 — установить сюда (Enter), 2 — выбрать другую папку, 0 — отмена: ';
const PATH_ASK = '  Введите путь к папке (например D:\\Sorevnovaniya): ';
const FINAL = '  Открыть пульт сейчас? (Enter — да, н — нет): ';
const PAUSE = 'Нажмите Enter, чтобы закрыть окно... ';
const TITLE = 'Вельтор татами — дзюдо';
// The closing lines after shortcuts that were made, and the lines that say
// how to open the page `page` (a Windows path) by hand.
const CLOSING = ['', RULE, '  Установка завершена.', '',
  '  На рабочем столе появился ярлык «Вельтор татами — дзюдо» — он открывает пульт,',
  '  и рядом «— табло»: его окно выносят на телевизор или второй экран.', ''];
function byHand(page) {
  return ['  Пульт открывается двойным щелчком по файлу программы:', '    ' + page,
    '  Табло — кнопкой «Табло в новом окне» на пульте.'];
}
// The shortcut step's lines up to the final question: made, or not with
// the error `failed`.
function shortcutLines(page, failed = null) {
  if (!failed) return ['  2. Ярлыки', '     Готово: на рабочем столе и в меню «Пуск»', ...CLOSING];
  return ['  2. Ярлыки', '     Создать не удалось: ' + failed, '', RULE, '  Установка завершена.', '',
    ...byHand(page), ''];
}

// The eight shortcut files that this build's script makes in the desktop
// folder `desktop` and the Start-menu folder `programs` (Unix paths).
function shortcutFiles(desktop, programs) {
  const names = ['.lnk', ' — табло.url', ' — папка программы.lnk', ' — инструкция.lnk'].map(n => TITLE + n);
  return [desktop, path.join(programs, TITLE)].flatMap(dir => names.map(n => path.join(dir, n)));
}

function header(defaultDir) {
  return ['', '  Вельтор татами — дзюдо', RULE, '  Сборка программы от 15.12.2026', '',
    '  Будут установлены:',
    '    1. Программа — один файл, открывается в браузере, работает без интернета',
    '    2. Ярлыки на рабочем столе и в меню «Пуск»: пульт, табло, папка, инструкция', '',
    '  Ничего больше не ставится: ни Python, ни сервер, ни порты в брандмауэре.', '',
    '  Программа будет установлена в папку:', '    ' + defaultDir, ''];
}

// The whole output of an installation that succeeds; `answered` is the
// dialogue's prompts (on one line), `open` whether the final answer was yes,
// `failed` the shortcut step's error, if it had one.
function installed(defaultDir, answered, folder, open, failed = null) {
  const page = folder + '\\' + PAGE;
  return [...header(defaultDir), answered, '  1. Файл программы', '     Записан: ' + page, '',
    ...shortcutLines(page, failed), ...(open ? [FINAL] : [FINAL, PAUSE])];
}

// The output of a run that ends in `stop`; a failure comes after the
// heading of the first installation step, a cancellation right after the
// dialogue (its answer's line end is the empty line that `stop` writes).
function stopped(defaultDir, answered, message, failed = true) {
  return [...header(defaultDir), answered, ...(failed ? ['  1. Файл программы', ''] : []),
    message, '', PAUSE];
}

// The scoreboard's file URL that the installer writes for the Windows path
// `page`, spelled as Firefox spells a path it opens: UTF-8 bytes outside
// A-Z a-z 0-9 ! $ & ' ( ) * + , - . / : = @ [ ] _ | ~ as %XX, ";" as "%3b"
// (installer/tests/paths_test.cpp pins the same rule).
function fileUrl(page) {
  const p = page.replace(/\\/g, '/');
  const rest = [...Buffer.from(p, 'utf8')].map(b => {
    const c = String.fromCharCode(b);
    if (/[A-Za-z0-9!$&'()*+,\-./:=@[\]_|~]/.test(c)) return c;
    return c === ';' ? '%3b' : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }).join('');
  return 'file:///' + rest;
}

// The shortcut script that this build writes for the install folder
// `installDir`: its template (installer/shortcuts.ps1.in, the text the build
// puts into the installer) with the values quoted for PowerShell, where each
// of the five quote characters that end a string is doubled.
function shortcutScript(installDir) {
  const quote = v => "'" + v.replace(/['\u2018-\u201b]/g, q => q + q) + "'";
  const title = 'Вельтор татами — дзюдо';
  const values = {
    title, dir: installDir, file: 'veltor-dzyudo.html', url: fileUrl(installDir + '\\veltor-dzyudo.html'),
    board: title + ' — табло', folder: title + ' — папка программы', guide: title + ' — инструкция',
  };
  const text = fs.readFileSync(path.join(__dirname, '..', 'shortcuts.ps1.in'), 'utf8');
  return text.replace(/\{\{(\w+)\}\}/g, (m, name) => quote(values[name]));
}

// The stand-in powershell's record in the folder `log`: one list of arguments per call.
function psCalls(log) {
  const file = path.join(log, 'powershell-calls.txt');
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('--\n').filter(Boolean)
    .map(call => call.replace(/\n$/, '').split('\n'));
}

module.exports = {
  PAYLOAD, PAGE, TITLE, RULE, ASK, PATH_ASK, FINAL, PAUSE, CLOSING, byHand, shortcutLines, shortcutFiles, header,
  installed, stopped, fileUrl, shortcutScript, psCalls,
};
