// A service worker that retires the page's. Should a worker that does harm
// ever be shipped, put this file in the site as sw.js in its place: a
// returning player's browser finds it on the next visit, and it deletes the
// caches the page's workers kept for this scope and unregisters itself. From
// then on the page comes from the network alone, as on a first visit.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const scope = self.registration.scope;
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(`vortanox ${scope} `))
      .map((name) => caches.delete(name)));
    await self.registration.unregister();
  })());
});
