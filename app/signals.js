// End-of-bout signals (placeholder until the signals unit lands).
let sndOn = true;
function sndRead() {}
function sndWatch() {}
