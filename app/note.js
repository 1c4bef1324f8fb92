// Referee note (placeholder until the note unit lands).
function noteCard() { return ''; }
