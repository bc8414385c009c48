// The page's one script, which is also the worker that judges a shared link
// (so that the first visit fetches and keeps one script, not two): on the
// page it starts the games (games.js); in a worker, the judge
// (judge-worker.js). Inside another site's page it only says where to play
// (framed.js). Each part's modules run only where that part does.
if (typeof document === 'undefined') {
  import('./judge-worker.js');
} else if (window.top !== window.self) {
  import('./framed.js');
} else {
  import('./games.js');
}
