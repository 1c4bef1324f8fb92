#!/usr/bin/env node
// Draws the three shortcut icons and writes them as Windows icon files:
//   node tools/make-icons.js DIR
// Each file holds seven PNG images (8-bit RGBA), 16 to 256 px. The drawing is
// done here, from a few shapes given as signed distance functions, so the icons
// need no image tools. The drawn files are kept in installer/assets/app and the
// build embeds those: the compressed bytes would follow the zlib of whatever
// machine builds. After changing a drawing, run it with that folder as DIR.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const SIZES = [16, 24, 32, 48, 64, 128, 256];
const GREEN = [0x0f, 0x7a, 0x4a];
const DARK = [0x0b, 0x5e, 0x39];
const PANEL = [0xef, 0xf6, 0xf3];
const WHITE = [0xff, 0xff, 0xff];

// ---- shapes: signed distance in pixels, negative inside ----

function box(x0, y0, x1, y1, r = 0) {
  const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  return (x, y) => {
    const qx = Math.abs(x - cx) - hx, qy = Math.abs(y - cy) - hy;
    const out = Math.hypot(Math.max(qx, 0), Math.max(qy, 0));
    return out + Math.min(Math.max(qx, qy), 0) - r;
  };
}

function circle(cx, cy, r) {
  return (x, y) => Math.hypot(x - cx, y - cy) - r;
}

function ring(cx, cy, rOut, w) {
  const mid = rOut - w / 2;
  return (x, y) => Math.abs(Math.hypot(x - cx, y - cy) - mid) - w / 2;
}

// Inside where a*x + b*y <= c.
function half(a, b, c) {
  const n = Math.hypot(a, b);
  return (x, y) => (a * x + b * y - c) / n;
}

const union = (...fs) => (x, y) => Math.min(...fs.map(f => f(x, y)));
const inter = (...fs) => (x, y) => Math.max(...fs.map(f => f(x, y)));

// ---- canvas ----

function canvas(size) {
  return { size, px: new Float64Array(size * size * 4) }; // premultiplied, 0..1
}

// Paints a colour through a shape, coverage taken from the distance at the pixel
// centre (one pixel of soft edge: straight edges on pixel lines stay crisp).
function paint(cv, shape, rgb) {
  const { size, px } = cv;
  const [r, g, b] = rgb.map(v => v / 255);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const a = Math.min(1, Math.max(0, 0.5 - shape(x + 0.5, y + 0.5)));
      if (a === 0) continue;
      const i = (y * size + x) * 4, k = 1 - a;
      px[i] = r * a + px[i] * k;
      px[i + 1] = g * a + px[i + 1] * k;
      px[i + 2] = b * a + px[i + 2] * k;
      px[i + 3] = a + px[i + 3] * k;
    }
  }
}

function rgba(cv) {
  const { size, px } = cv;
  const out = Buffer.alloc(size * size * 4);
  for (let i = 0; i < px.length; i += 4) {
    const a = px[i + 3];
    if (a <= 0) continue;
    for (let c = 0; c < 3; c++) out[i + c] = Math.round(Math.min(1, px[i + c] / a) * 255);
    out[i + 3] = Math.round(a * 255);
  }
  return out;
}

// ---- geometry ----

// Coordinates are written for a 256 px canvas. Up to 64 px edges are snapped to
// whole pixels and strokes kept at least one pixel wide, so the small images
// stay sharp instead of turning into a green blur.
function grid(size) {
  const k = size / 256, snap = size <= 64;
  const c = size / 2;
  const e = v => (snap ? Math.round(v * k) : v * k);
  return {
    size, k, snap, c,
    e,
    // half-width around the centre, so that both edges land on pixel lines
    hw: v => (snap ? Math.max(1, Math.round(v * k)) : v * k),
    w: (v, min = 1) => (snap ? Math.max(min, Math.round(v * k)) : Math.max(v * k, min)),
    // a band of width t centred on v
    band: (v, t) => {
      if (!snap) return [(v - t / 2) * k, (v + t / 2) * k];
      const tw = Math.max(1, Math.round(t * k));
      const a = Math.round(v * k - tw / 2);
      return [a, a + tw];
    },
  };
}

function square(cv, g) {
  const h = g.hw(114);
  const r = Math.max(28 * g.k, 1.5);
  paint(cv, box(g.c - h, g.c - h, g.c + h, g.c + h, r), GREEN);
}

// The control panel / scoreboard: a framed panel with a ring and a dot.
function drawZapusk(cv, g) {
  // At 16 px the panel is made square and the ring set on whole pixels, or it
  // blurs into a blob.
  const tiny = g.size <= 16;
  const hx = tiny ? 6 : g.hw(86), hy = tiny ? hx : g.hw(76);
  const fw = g.w(8);
  const r = Math.max(18 * g.k, 1);
  paint(cv, box(g.c - hx, g.c - hy, g.c + hx, g.c + hy, r), DARK);
  paint(cv, box(g.c - hx + fw, g.c - hy + fw, g.c + hx - fw, g.c + hy - fw, Math.max(r - fw, 0.5)),
    PANEL);
  const inner = hy - fw;
  let rOut = 57 * g.k, sw = 11.4 * g.k, rDot = 16.3 * g.k;
  if (tiny) {
    rOut = 4; sw = 1; rDot = 1.25;
  } else if (g.snap) {
    rOut = Math.min(rOut, inner - 0.75); // keep a gap to the frame
    sw = Math.max(1.1, sw);
    rDot = Math.max(1.1, rDot);
  }
  paint(cv, ring(g.c, g.c, rOut, sw), GREEN);
  paint(cv, circle(g.c, g.c, rDot), GREEN);
}

// A folder with its tab at the upper left and a green line above the front flap.
function drawPapka(cv, g) {
  const hx = g.hw(84);
  const x0 = g.c - hx, x1 = g.c + hx;
  const top = g.e(84), bottom = g.e(196);
  const tabTop = g.e(64), tabRight = g.e(116);
  const r = Math.max(12 * g.k, 0.5);
  paint(cv, union(
    box(x0, top, x1, bottom, r),
    box(x0, tabTop, tabRight, top + Math.max(r * 2, 1), r),
  ), WHITE);
  const [l0, l1] = g.band(104, 8);
  paint(cv, box(x0 - 1, l0, x1 + 1, l1), GREEN);
}

// A sheet with its upper right corner folded over and three lines of text.
function drawInstrukciya(cv, g) {
  const hx = g.hw(56), hy = g.hw(88);
  const x0 = g.c - hx, x1 = g.c + hx, y0 = g.c - hy, y1 = g.c + hy;
  const f = g.w(40, 2);
  const r = Math.max(6 * g.k, 0.5);
  // Corner cut along the line from (x1 - f, y0) to (x1, y0 + f).
  const cut = half(1, -1, x1 - f - y0);
  paint(cv, inter(box(x0, y0, x1, y1, r), cut), WHITE);
  paint(cv, inter(half(-1, 0, -(x1 - f)), half(0, 1, y0 + f), half(1, -1, x1 - f - y0)),
    DARK);
  const lx0 = g.e(92), lx1 = g.e(164), lxShort = g.e(136);
  const t = 12;
  for (const [yc, end] of [[108, lx1], [140, lx1], [172, lxShort]]) {
    const [a, b] = g.band(yc, t);
    paint(cv, box(lx0, a, end, b, g.snap ? 0 : (b - a) / 2), GREEN);
  }
}

const ICONS = {
  'znachok-zapusk.ico': drawZapusk,
  'znachok-papka.ico': drawPapka,
  'znachok-instrukciya.ico': drawInstrukciya,
};

// RGBA bytes, rows top to bottom.
function drawIcon(name, size) {
  const cv = canvas(size);
  const g = grid(size);
  square(cv, g);
  ICONS[name](cv, g);
  return rgba(cv);
}

// ---- PNG and ICO ----

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Each row gets the filter with the smallest sum of absolute differences, the
// usual heuristic; it keeps the large images small.
function filterRows(raw, width, height) {
  const stride = width * 4;
  const out = Buffer.alloc((stride + 1) * height);
  const cand = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const row = raw.subarray(y * stride, (y + 1) * stride);
    const prev = y ? raw.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    let best = -1, bestSum = Infinity;
    for (let f = 0; f < 5; f++) {
      let sum = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
        const p = [0, a, b, (a + b) >> 1, paeth(a, b, c)][f];
        const v = (row[i] - p) & 0xff;
        cand[i] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < bestSum) {
        bestSum = sum;
        best = f;
        out[y * (stride + 1)] = f;
        cand.copy(out, y * (stride + 1) + 1);
      }
    }
  }
  return out;
}

function encodePng(raw, width, height = width) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // colour type: RGBA
  const idat = zlib.deflateSync(filterRows(raw, width, height), { level: 9 });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', idat), chunk('IEND', Buffer.alloc(0)),
  ]);
}

function makeIco(images) {
  const head = Buffer.alloc(6 + 16 * images.length);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2); // icon
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach(({ size, png }, n) => {
    const e = 6 + 16 * n;
    head[e] = size >= 256 ? 0 : size;
    head[e + 1] = size >= 256 ? 0 : size;
    head.writeUInt16LE(1, e + 4); // planes
    head.writeUInt16LE(32, e + 6); // bits per pixel
    head.writeUInt32LE(png.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([head, ...images.map(i => i.png)]);
}

function iconFile(name) {
  return makeIco(SIZES.map(size => ({ size, png: encodePng(drawIcon(name, size), size) })));
}

function main() {
  const dir = process.argv[2];
  if (!dir) {
    process.stderr.write('usage: node tools/make-icons.js DIR\n');
    process.exit(2);
  }
  fs.mkdirSync(dir, { recursive: true });
  for (const name of Object.keys(ICONS)) fs.writeFileSync(path.join(dir, name), iconFile(name));
}

if (require.main === module) main();
module.exports = { SIZES, ICONS, drawIcon, encodePng, makeIco, iconFile };
