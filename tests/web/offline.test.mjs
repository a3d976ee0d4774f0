// After one visit the page plays without its server: the service worker keeps the page's files
// and answers with them when the network does not.
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {openPage, probe, waitFor} from "./page.mjs";

const web = servedPage();

test("the page is installable and boots again with its server gone, from the offline copy", async () => {
  // (verbose: the game names the level it plays only then)
  const {page, log, errors} = await openPage(web.browser, web.server.url + "?level=/assets/levels/level-01-first-shelves.json&verbose");
  await waitFor("the level", async () => (await probe(page))?.length > 0, 60);
  await waitFor("the offline copy", () => page.evaluate(async () => {
    const cache = await caches.open("shelfwise-page");
    return (await cache.keys()).length >= 7 && !!navigator.serviceWorker.controller;
  }), 30);
  // Installable: the browser finds nothing missing in the manifest, its icon and the worker.
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
  assert.deepEqual((await cdp.send("Page.getAppManifest")).errors, []);
  web.server.stop();
  await waitFor("the server's end", async () => {
    try {
      await fetch(web.server.url);
      return false;
    } catch {
      return true;
    }
  }, 10);
  const firstVisit = log.length;
  await page.reload();
  await waitFor("the level from the offline copy", async () => (await probe(page))?.length > 0, 60);
  assert.ok(log.slice(firstVisit).some((l) => l.includes("playing /assets/levels/level-01-first-shelves.json")));
  assert.deepEqual(errors, []);
});
