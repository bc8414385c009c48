// Part of the page's script (web/CMakeLists.txt bundles the parts in order):
// games one after another, the page's buttons and words, the first game, what
// the browser test may see, and the game's module settings.

// The keys under the terminal type into it as the keyboard does; once the
// game has ended, Enter starts a new one and the others do nothing.
for (const button of document.querySelectorAll('#keys button')) {
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  button.addEventListener('click', () => {
    if (playingBack) return;
    if (expecting !== 'nothing') {
      terminal.input(button.dataset.key, true);
    } else if (button.dataset.key === '\r' && !ended.hidden) {
      newGame();
    }
  });
}

// What need not come before the game's first words on screen, and so comes
// after them: the terminal fills its box, whatever changes the box's size; it
// takes the keyboard's focus; and the service worker (with it the icons)
// keeps the site for playing offline.
function settleIn() {
  new ResizeObserver(() => fit.fit()).observe(box);
  terminal.focus();
  navigator.serviceWorker?.register('sw.js').catch(() => {});
}
// Runs `then` in a task of its own after the first frame that shows
// anything the game wrote.
function afterFirstWords(then) {
  const drawn = terminal.onRender(() => {
    const { cursorX, cursorY } = terminal.buffer.active;
    if (cursorX === 0 && cursorY === 0) return;
    drawn.dispose();
    setTimeout(then, 0);
  });
}

const verdict = document.getElementById('verdict');
const copy = document.getElementById('copy');
const linkField = document.getElementById('link');
function endWith(words, withLink = false) {
  verdict.textContent = words;
  copy.hidden = !withLink;
  linkField.hidden = true;
  ended.hidden = false;
}

const addressWithout = () => location.href.split('#')[0];

// The address becomes the link to the game just ended, when it can.
function offerLink(playedBack) {
  const fragment = linkOf(spelled);
  const address = fragment && `${addressWithout()}#${fragment}`;
  if (playedBack && `#${fragment}` !== location.hash) {
    endWith('The link played back differently from the game it was made of: it was changed.');
  } else if (!address) {
    endWith('The game has ended. It is too long to share as a link.');
  } else if (address.length > longestLink) {
    endWith(`The game has ended. It is too long to share: its link would have ${address.length} characters, and a link may have ${longestLink}.`);
  } else {
    history.replaceState(null, '', `#${fragment}`);
    endWith(playedBack ? 'The shared game has ended.'
      : 'The game has ended. The address is now its link: whoever opens it watches this game.', true);
  }
}

copy.addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(location.href);
    say('Link copied.');
  } catch {
    // No clipboard for this page (one served over plain HTTP to another
    // machine has none): the link, selected, to copy by hand.
    linkField.value = location.href;
    linkField.hidden = false;
    linkField.select();
    say('Copy the link from the field.');
  }
});

// One game, on a line discipline of its own, to its end.
async function runGame() {
  interrupted = false;
  unplayable = '';
  spelled = '';
  thisWait = null;
  waitsSoFar = 0;
  newLineDiscipline();
  expecting = 'line';
  await Module.ccall('playOnPage', 'number', [], [], { async: true });
  expecting = 'nothing';
  endWait();
}

async function play() {
  ended.hidden = true;
  playback.hidden = !playingBack;
  await runGame();
  speak();
  const playedBack = playingBack;
  playingBack = false;
  playback.hidden = true;
  document.documentElement.dataset.games = String(Number(document.documentElement.dataset.games || 0) + 1);
  if (interrupted) endWith(unplayable || 'The game has ended.');
  else offerLink(playedBack);
  waitingForPlayer();
}

function newGame() {
  if (location.hash) history.replaceState(null, '', addressWithout());
  terminal.reset();
  terminal.write(reverseWraparound);
  terminal.focus();
  play();
}
document.getElementById('again').addEventListener('click', newGame);

// The texts of the link the page was opened at (null for none), or why it
// cannot be played. Nothing of an address longer than a link may be is read.
function linkOpened() {
  const fragment = location.hash.slice(1);
  if (!fragment) return null;
  if (location.href.length > longestLink) return 'it is longer than any link of this page';
  return gameOfLink(fragment);
}

// The first game: a link's, played back, or the player's own.
async function start() {
  let texts = linkOpened();
  if (Array.isArray(texts) && !(await rehearsed(texts, location.hash.slice(1)))) {
    texts = 'it was changed or cut short';
  }
  if (typeof texts === 'string') {
    endWith(`This link cannot be played: ${texts}. A new game of your own starts with the button or Enter.`);
    settleIn();
    return;
  }
  afterFirstWords(settleIn);
  linkTexts = texts;
  playingBack = texts !== null;
  play();
}

// --- For the browser test ---------------------------------------------------------

// The page says each time the game begins to wait for the player, and when a
// game ends (which counts as a wait), with an event on the document.
function waitingForPlayer() {
  document.dispatchEvent(new Event('vortanoxwait'));
}

// What the browser test may look at and do, all behind this one function,
// which nothing on the page calls.
window.vortanoxTest = () => ({
  // The terminal's whole text, scrollback included, up to the cursor, with
  // the blanks never written left out.
  screen() {
    const buffer = terminal.buffer.active;
    let text = '';
    for (let row = 0; row <= buffer.baseY + buffer.cursorY; row += 1) {
      const line = buffer.getLine(row);
      if (row > 0 && !line.isWrapped) text += '\n';
      text += line.translateToString(true);
    }
    return text;
  },
  columns: () => terminal.cols,
  terminal,
  // Bytes written to the terminal as the game writes them.
  write: (bytes) => slave.write(bytes),
  links: { linkOf, gameOfLink, spellWait },
  expecting: () => expecting,
});

// The game's script, loaded after this one, takes its settings from here.
window.Module = {
  vortanoxHost: pageHost,
  noInitialRun: true,
  onRuntimeInitialized: start,
  // Instantiated at once when compiled: a compiled module this small needs no
  // wait of its own. Opened from a file, the page runs its scripts but cannot
  // fetch the game: it says so, in the words for that. Served, a game that
  // cannot start (a file cut short, or files of two builds) says so too.
  instantiateWasm(imports, receive) {
    compiled.then((module) => receive(new WebAssembly.Instance(module, imports))).catch(cannotStart);
    return {};
  },
  onAbort: cannotStart,
};

function cannotStart() {
  if (location.protocol === 'file:') {
    document.documentElement.classList.remove('ready');
  } else {
    document.getElementById('failed').hidden = false;
  }
}
