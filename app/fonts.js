// The page's own faces ready before the first layout. A face of the font rules, data URL
// and all, loads only once a layout asks for it and arrives a task later: the first screen
// was drawn and measured in the fallback fonts (the system's font look-ups first), then
// laid out again in the page's own. A face made from its bytes is ready at once; it takes
// the place of its rule, while the sheet's text stays as the print window copies it.
// The rules are read from that text, as the build writes them: the style object serializes
// a data URL anew on each read, and that was most of this at a cold start.
const RX_FACE = /@font-face\{font-family:"([^"]+)";font-style:(\w+);font-weight:([\d ]+);font-display:(\w+);src:url\(data:font\/woff2;base64,([^)]+)\)[^;]*;unicode-range:([^}]+)/g;

function fontsNow() {
  const el = document.getElementById('fonts');
  const sheet = el && el.sheet;
  if (!sheet || typeof FontFace !== 'function' || !document.fonts || !document.fonts.add) return;
  const made = [];
  try {
    const rules = [...el.textContent.matchAll(RX_FACE)];
    if (rules.length !== sheet.cssRules.length) return;
    for (const [, family, style, weight, display, b64, unicodeRange] of rules) {
      const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(b64) : bytesOf(atob(b64));
      const f = new FontFace(family, bytes, { style, weight, display, unicodeRange });
      if (f.status === 'error') return;
      made.push(f);
    }
  } catch (e) { return; }
  // All or none: the rules stay until every face is made.
  while (sheet.cssRules.length) sheet.deleteRule(0);
  for (const f of made) document.fonts.add(f);
}

function bytesOf(bin) {
  const b = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) b[i] = bin.charCodeAt(i);
  return b;
}

export { fontsNow };
