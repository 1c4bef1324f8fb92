// The page's own faces ready before the first layout. A face of the font rules, data URL
// and all, loads only once a layout asks for it and arrives a task later: the first screen
// was drawn and measured in the fallback fonts (the system's font look-ups first), then
// laid out again in the page's own. A face made from its bytes is ready at once; it takes
// the place of its rule, while the sheet's text stays as the print window copies it.
function fontsNow() {
  const el = document.getElementById('fonts');
  const sheet = el && el.sheet;
  if (!sheet || typeof FontFace !== 'function' || !document.fonts || !document.fonts.add) return;
  const made = [];
  try {
    for (const r of sheet.cssRules) {
      const st = r.style;
      const m = st && /base64,([^)"']+)/.exec(st.getPropertyValue('src'));
      if (!m) return;
      const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(m[1]) : bytesOf(atob(m[1]));
      const desc = {};
      for (const [k, p] of [['style', 'font-style'], ['weight', 'font-weight'], ['display', 'font-display'], ['unicodeRange', 'unicode-range']]) {
        if (st.getPropertyValue(p)) desc[k] = st.getPropertyValue(p);
      }
      const f = new FontFace(st.getPropertyValue('font-family').replace(/^["']|["']$/g, ''), bytes, desc);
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
