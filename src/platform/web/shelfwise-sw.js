// The page's service worker: the game plays offline after its first visit. Every file of the page is
// taken from the network while there is one (so a new build is used at once) and kept; without a
// network the kept copy answers.
const CACHE = "shelfwise-page";
const FILES = ["shelfwise.html", "shelfwise.js", "shelfwise.worker.js", "shelfwise.wasm", "shelfwise.data",
               "shelfwise.webmanifest", "shelfwise-icon.svg"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      // The page's own address with options (?level-no=3) is the same page.
      .catch(() => caches.match(request, {ignoreSearch: true}).then((kept) => kept || Response.error())));
});
