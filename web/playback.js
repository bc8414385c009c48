// Part of the page's script (web/CMakeLists.txt bundles the parts in order):
// a shared link, rehearsed unseen, then played back.

let linkTexts = null;  // the texts of the link being played back
let skipping = false;
let skipNow = () => {};
let beats = 0;
let unplayable = '';  // why a link stopped short, if it did

// A moment for the watcher to follow; none once the player skips to the end,
// but a pause now and then for the page to draw and answer.
function beat(milliseconds) {
  beats += 1;
  if (skipping && beats % 64) return Promise.resolve();
  return new Promise((resolve) => {
    skipNow = resolve;
    setTimeout(resolve, skipping ? 0 : milliseconds);
  });
}

// Types the link's text for the wait now begun as a player would: at a pause
// its first whole key at once, then a character at a time. Once the game has
// what it waited for, the rest of the text goes at once: it was typed
// together with the key that ended the wait. Text a player could not have
// typed at this wait is not typed at all.
async function typeFromLink() {
  const { pause } = thisWait;
  let text = linkTexts[waitsSoFar - 1];
  if (text === '' && pause) text = '\r';
  if (text === undefined || !fitsWait(pause, text)) {
    stopPlayback();
    return;
  }
  await beat(pause ? 700 : 600);
  const keyLength = pause ? firstKeyLength(text) : 0;
  const units = [...(keyLength ? [text.slice(0, keyLength)] : []), ...text.slice(keyLength)];
  for (let at = 0; at < units.length && waiting; at += 1) {
    handOver(units[at], true);
    if (!waiting) {
      const rest = units.slice(at + 1).join('');
      if (rest) handOver(rest, true);
    } else if (at + 1 < units.length) {
      await beat(110);
    }
  }
  if (waiting) stopPlayback();  // the link ends while the game still waits
}

// Only a link made by hand stops short.
function stopPlayback() {
  unplayable = 'This link cannot be played to its end: it was changed.';
  interrupted = true;
  wake();
}

// A link is rehearsed before it is shown: the game plays it through at once,
// unseen and unheard, and only a link whose every wait's text fits its wait,
// and whose game ends by its own end with the very same link, is then played
// on screen. Nothing of any other link is typed where it shows.
async function rehearsed(texts, fragment) {
  linkTexts = texts;
  [playingBack, rehearsing, skipping] = [true, true, true];
  await runGame();
  const played = !interrupted && linkOf(spelled) === fragment;
  [playingBack, rehearsing, skipping] = [false, false, false];
  return played;
}

const playback = document.getElementById('playback');
document.getElementById('skip').addEventListener('click', () => {
  skipping = true;
  skipNow();
  terminal.focus();
});

// A link pasted into the address bar of an open page changes only its
// fragment: the page starts again with it.
window.addEventListener('hashchange', () => location.reload());
