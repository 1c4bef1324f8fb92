// Participants and pair choice (placeholder until the roster unit lands).
function rebuildCats() { if (!Array.isArray(S.cats)) S.cats = []; }
function athOf(id) { return null; }
function pickCard() { return ''; }
