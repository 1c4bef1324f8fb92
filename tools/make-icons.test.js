'use strict';
// Runs the icon tool and reads what it wrote with a decoder of its own: the icon
// directory, each PNG, and a few pixels that only the right drawing has.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const TOOL = path.join(__dirname, 'make-icons.js');
const SIZES = [16, 24, 32, 48, 64, 128, 256];
const NAMES = ['znachok-zapusk.ico', 'znachok-papka.ico', 'znachok-instrukciya.ico'];

const GREEN = [0x0f, 0x7a, 0x4a, 255];
const DARK = [0x0b, 0x5e, 0x39, 255];
const PANEL = [0xef, 0xf6, 0xf3, 255];
const WHITE = [255, 255, 255, 255];
const CLEAR = 'clear';

function run() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'icons-'));
  execFileSync(process.execPath, [TOOL, dir]);
  return dir;
}

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

function parseIco(buf) {
  const count = buf.readUInt16LE(4);
  const entries = [];
  for (let n = 0; n < count; n++) {
    const e = 6 + 16 * n;
    entries.push({
      w: buf[e], h: buf[e + 1], planes: buf.readUInt16LE(e + 4), bpp: buf.readUInt16LE(e + 6),
      len: buf.readUInt32LE(e + 8), off: buf.readUInt32LE(e + 12),
    });
  }
  return { reserved: buf.readUInt16LE(0), type: buf.readUInt16LE(2), count, entries };
}

function decodePng(png) {
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  for (let p = 8; p < png.length;) {
    const len = png.readUInt32BE(p);
    const type = png.toString('ascii', p + 4, p + 8);
    const body = png.subarray(p + 8, p + 8 + len);
    assert.equal(png.readUInt32BE(p + 8 + len), crc32(png.subarray(p + 4, p + 8 + len)),
      `CRC of ${type}`);
    chunks.push({ type, body });
    p += 12 + len;
  }
  assert.equal(chunks[0].type, 'IHDR');
  assert.equal(chunks[chunks.length - 1].type, 'IEND');
  const h = chunks[0].body;
  const ihdr = { w: h.readUInt32BE(0), h: h.readUInt32BE(4), depth: h[8], colour: h[9],
    interlace: h[12] };
  const data = zlib.inflateSync(Buffer.concat(chunks.filter(c => c.type === 'IDAT')
    .map(c => c.body)));
  const stride = ihdr.w * 4;
  assert.equal(data.length, (stride + 1) * ihdr.h);
  const px = Buffer.alloc(stride * ihdr.h);
  for (let y = 0; y < ihdr.h; y++) {
    const f = data[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = data[y * (stride + 1) + 1 + i];
      const a = i >= 4 ? px[y * stride + i - 4] : 0;
      const b = y ? px[(y - 1) * stride + i] : 0;
      const c = i >= 4 && y ? px[(y - 1) * stride + i - 4] : 0;
      let pr;
      if (f === 0) pr = 0;
      else if (f === 1) pr = a;
      else if (f === 2) pr = b;
      else if (f === 3) pr = (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        pr = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else assert.fail(`filter type ${f}`);
      px[y * stride + i] = (x + pr) & 0xff;
    }
  }
  return { ihdr, px, at: (x, y) => [...px.subarray((y * ihdr.w + x) * 4, (y * ihdr.w + x) * 4 + 4)] };
}

function images(file) {
  const buf = fs.readFileSync(file);
  const dir = parseIco(buf);
  return { buf, dir, png: dir.entries.map(e => decodePng(buf.subarray(e.off, e.off + e.len))) };
}

test('every icon file is a Windows icon of seven RGBA PNG images', () => {
  const dir = run();
  for (const name of NAMES) {
    const { buf, dir: ico, png } = images(path.join(dir, name));
    assert.equal(ico.reserved, 0, name);
    assert.equal(ico.type, 1, name);
    assert.equal(ico.count, 7, name);
    let end = 6 + 16 * 7;
    ico.entries.forEach((e, n) => {
      const size = SIZES[n];
      assert.equal(e.w, size === 256 ? 0 : size, `${name} ${size} width byte`);
      assert.equal(e.h, size === 256 ? 0 : size, `${name} ${size} height byte`);
      assert.equal(e.planes, 1);
      assert.equal(e.bpp, 32);
      assert.equal(e.off, end, `${name} ${size}: images follow each other`);
      end += e.len;
      assert.deepEqual(png[n].ihdr, { w: size, h: size, depth: 8, colour: 6, interlace: 0 });
    });
    assert.equal(end, buf.length, `${name}: the last image ends the file`);
  }
});

test('the same icons come out on every run', () => {
  const a = run(), b = run();
  for (const name of NAMES) {
    assert.ok(fs.readFileSync(path.join(a, name)).equals(fs.readFileSync(path.join(b, name))),
      name);
  }
});

// The build embeds the icons kept in the source tree, so that the installer's bytes
// do not depend on the compressor of the machine that builds it. They must still be
// exactly what this tool draws: compared pixel by pixel, not byte by byte.
test('the icons kept in the payload tree are the drawings of this tool', () => {
  const dir = run();
  for (const name of NAMES) {
    const kept = images(path.join(__dirname, '..', 'installer', 'assets', 'app', name));
    const drawn = images(path.join(dir, name));
    assert.equal(kept.png.length, drawn.png.length, name);
    kept.png.forEach((img, n) => {
      assert.ok(img.px.equals(drawn.png[n].px),
        `${name} ${SIZES[n]} px differs: run node tools/make-icons.js installer/assets/app`);
    });
  }
});

// [x, y, expected] at 256 px (and a few at 16 px)
const PIXELS = {
  'znachok-zapusk.ico': {
    256: [[0, 0, CLEAR], [24, 230, GREEN], [128, 128, GREEN], [128, 98, PANEL],
      [128, 77, GREEN], [128, 55, DARK], [60, 128, PANEL], [30, 128, GREEN]],
    16: [[0, 0, CLEAR], [1, 8, GREEN], [2, 8, DARK], [7, 7, GREEN], [4, 4, PANEL]],
  },
  'znachok-papka.ico': {
    256: [[0, 0, CLEAR], [24, 230, GREEN], [128, 140, WHITE], [128, 104, GREEN],
      [80, 72, WHITE], [180, 72, GREEN], [128, 92, WHITE]],
    16: [[0, 0, CLEAR], [1, 8, GREEN], [8, 9, WHITE]],
  },
  'znachok-instrukciya.ico': {
    256: [[0, 0, CLEAR], [24, 230, GREEN], [128, 128, WHITE], [150, 74, DARK],
      [180, 44, GREEN], [100, 108, GREEN], [150, 140, GREEN], [150, 172, WHITE],
      [100, 172, GREEN], [80, 200, WHITE]],
    16: [[0, 0, CLEAR], [1, 8, GREEN], [4, 12, WHITE]],
  },
};

test('the drawings: transparent corner, green square, the symbol in its colours', () => {
  const dir = run();
  for (const name of NAMES) {
    const { png } = images(path.join(dir, name));
    for (const [size, points] of Object.entries(PIXELS[name])) {
      const img = png[SIZES.indexOf(Number(size))];
      for (const [x, y, want] of points) {
        const got = img.at(x, y);
        const where = `${name} ${size}px at ${x},${y}: ${got}`;
        if (want === CLEAR) assert.equal(got[3], 0, where);
        else assert.deepEqual(got, want, where);
      }
    }
  }
});

test('edges are anti-aliased at full size', () => {
  const dir = run();
  const { png } = images(path.join(dir, 'znachok-zapusk.ico'));
  const img = png[SIZES.indexOf(256)];
  // Along the diagonal through the rounded corner the alpha must pass through
  // intermediate values instead of jumping from 0 to 255.
  const alphas = [];
  for (let d = 14; d < 30; d++) alphas.push(img.at(d, d)[3]);
  assert.ok(alphas.some(a => a > 0 && a < 255), `alphas ${alphas}`);
  assert.equal(alphas[0], 0);
  assert.equal(alphas[alphas.length - 1], 255);
});
