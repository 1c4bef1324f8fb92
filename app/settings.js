// Settings screen (placeholder until the settings unit lands).
function renderSettings() { $('#app').innerHTML = headHtml('nastroyki'); }
