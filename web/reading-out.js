// What the game writes, read out to screen readers through a live region.

const spoken = document.getElementById('spoken');
const spokenLines = 60;  // the most the region holds: the latest screens
let unspoken = '';
let speaking = false;

// Keeps what the game wrote, to be said at the next wait.
export function hear(text) {
  unspoken += text;
  if (unspoken.length > 1 << 16) unspoken = unspoken.slice(-(1 << 15));  // only the latest is said
}

// Adds what the game wrote since the last time, a paragraph a line, once the
// game waits for the player (and so has said all it has to say for now).
// Answers typed ahead are taken at once, in one go: only then is anything
// said, and only the latest lines.
export function speak() {
  if (speaking) return;
  speaking = true;
  setTimeout(() => {
    speaking = false;
    const lines = unspoken.split('\n').map((line) => line.trim()).filter(Boolean).slice(-spokenLines);
    unspoken = '';
    for (const line of lines) {
      const paragraph = document.createElement('p');
      paragraph.textContent = line;
      spoken.append(paragraph);
    }
    while (spoken.childElementCount > spokenLines) spoken.firstElementChild.remove();
  }, 0);
}
