// Scoreboard screen (placeholder until the scoreboard unit lands).
function renderTablo() { document.body.className = 'full'; $('#app').innerHTML = '<main class="tb"></main>'; }
function bindTablo() {}
