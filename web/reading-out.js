// Part of the page's script (web/CMakeLists.txt bundles the parts in order):
// what the game writes, read out to screen readers.

const spoken = document.getElementById('spoken');
const spokenLines = 60;  // the most the region holds: the latest screens
const decoder = new TextDecoder();
let unspoken = '';
let speaking = false;
// Adds what the game wrote since the last time, a paragraph a line, once the
// game waits for the player (and so has said all it has to say for now).
// Answers typed ahead are taken at once, in one go: only then is anything
// said, and only the latest lines.
function speak() {
  if (speaking || rehearsing) return;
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
