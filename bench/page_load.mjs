// How fast the web page comes up, next to the terminal it shows.
//
//   node bench/page_load.mjs <site folder> <node_modules> [loads] [engine...]
//
// Serves the site and a floor page: the same xterm.js (from the page's
// packages: the site bundles it into its one script) and style sheet, with
// a terminal of the same options that writes the game's first two lines at
// once, and nothing else. In each engine named (chromium, firefox, webkit;
// Chromium alone unless any is named; WebKit needs an X display: run under
// xvfb-run), loads the two alternately, `loads` times each (10 by default),
// each in a fresh browser context, and prints min / median / max of the time
// from navigation to the title on screen, and the ratio of the medians. Then,
// in Chromium, on the page: the main thread's work in 10 s with nothing
// happening and the terminal focused, and how long 20 KB of answers arriving
// as input events take (its DevTools measure them). The game's words are
// those the tests look for, from the build folder beside the site
// (tests/game_texts.json).
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { launchEngine } from '../tests/browser_engines.mjs';
import { serve } from '../tests/site_server.mjs';

const [site, modules, loadsArgument, ...engineNames] = process.argv.slice(2).map((a, i) => (i < 2 ? resolve(a) : a));
const loads = Number(loadsArgument || 10);
const { title, pausePrompt, answerPrompt } = JSON.parse(readFileSync(join(site, '..', 'tests', 'game_texts.json'), 'utf8'));
// The floor: what any page showing this terminal must do, and no more.
const floor = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>floor</title>
<link rel="stylesheet" href="../game/xterm.css">
<style>html, body { height: 100%; margin: 0; background: #000; } #terminal { height: 100%; }</style>
<script defer src="../xterm/xterm.js"></script>
<script defer src="floor.js"></script>
</head><body><div id="terminal"></div></body></html>`;
const floorScript = `
const terminal = new Terminal({ cursorBlink: false, fontSize: 15, scrollback: 5000, theme: { background: '#000000' } });
terminal.open(document.getElementById('terminal'));
terminal.write(${JSON.stringify(`${title}\r\n${pausePrompt}`)});
window.vortanoxTest = () => ({ screen() {
  const buffer = terminal.buffer.active;
  let text = '';
  for (let row = 0; row <= buffer.baseY + buffer.cursorY; row += 1) text += buffer.getLine(row).translateToString(true) + '\\n';
  return text;
} });`;

// A frame-by-frame look for the title, put first into every page served (so
// it starts before any of the page's scripts, and neither the load event nor
// the driver's polling counts): the milliseconds from navigation to the first
// frame that shows the title, as window.titleShown.
const look = `(() => {
  const look = () => {
    if (window.vortanoxTest?.().screen().includes(${JSON.stringify(title)})) window.titleShown = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();`;

// The site at /game/, the floor page beside it.
const hosted = {
  folders: new Map([['/game/', site], ['/xterm/', join(modules, '@xterm', 'xterm', 'lib')]]),
  pages: new Map([
    ['/floor/', { type: 'text/html; charset=utf-8', body: floor }],
    ['/floor/floor.js', { type: 'text/javascript', body: floorScript }],
  ]),
  probe: look,
};
const origin = await serve(hosted);

async function toTitle(engine, path) {
  const page = await engine.newPage({ viewport: { width: 900, height: 700 } });
  try {
    await page.goto(origin + path);
    return await page.waitForFunction(() => window.titleShown);
  } finally {
    await page.context().close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const summary = (values) => `min ${Math.min(...values).toFixed(0)} / median ${median(values).toFixed(0)} / max ${Math.max(...values).toFixed(0)} ms`;

// The page's main-thread work when idle, and 20 KB of answers as input
// events, by Chromium's DevTools.
async function idleAndInserted(engine) {
  const page = await engine.newPage({ viewport: { width: 900, height: 700 } });
  await page.goto(`${origin}/game/`);
  await page.waitForFunction(() => window.vortanoxTest?.().screen().endsWith('. . . '));
  await page.keyboard.press('Enter');
  await page.waitForFunction((ask) => window.vortanoxTest().screen().endsWith(ask), answerPrompt);
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const busy = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await page.waitForTimeout(1000);
  const before = await busy();
  await page.waitForTimeout(10000);
  console.log(`  idle, terminal focused: ${((await busy()) - before).toFixed(3)} s of main-thread work in 10 s`);
  const started = Date.now();
  await session.send('Input.insertText', { text: '3\n'.repeat(10000) });
  console.log(`  20 KB of answers as input events: ${Date.now() - started} ms`);
  await page.context().close();
}

try {
  for (const name of engineNames.length ? engineNames : ['chromium']) {
    const engine = await launchEngine(name, { modules });
    try {
      await toTitle(engine, '/game/');  // the browser's own first start is no one's
      const game = [];
      const bare = [];
      for (let load = 0; load < loads; load += 1) {
        game.push(await toTitle(engine, '/game/'));
        bare.push(await toTitle(engine, '/floor/'));
      }
      console.log(`${engine.version}:`);
      console.log(`  page to title:  ${summary(game)}`);
      console.log(`  floor to title: ${summary(bare)}`);
      console.log(`  page / floor: ${(median(game) / median(bare)).toFixed(2)} (medians, ${loads} loads each)`);
      if (engine.can.has('devtools')) await idleAndInserted(engine);
    } finally {
      await engine.close();
    }
  }
} finally {
  hosted.close();
}
