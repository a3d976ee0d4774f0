// The page as a new player gets it, on the backend it carries (no server anywhere): the loading scene
// hands over to the first onboarding level without waiting for a network, the onboarding and then
// level 1 from the home screen are won by touch, and after a reload the home screen offers level 2
// (progress kept in the browser's storage).
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {openPage, probe, sounding, waitFor} from "./page.mjs";
import {atRest, homeLevel, playLevelFromHome, playOnboarding, sleep} from "./play.mjs";

const shots = process.env.SHELFWISE_WEB_SHOTS;
const web = servedPage();

test("a new player's page plays the onboarding and level 1 on its own backend and keeps them", async () => {
  const {page, log, errors} = await openPage(web.browser, web.server.url);
  // The backend is the page's own: the first onboarding board comes without the network's wait.
  const opened = Date.now();
  const first = await atRest(page, "the first onboarding level's board", 60);
  const waited = (Date.now() - opened) / 1000;
  assert.ok(log.some((l) => /backend embedded/.test(l)), `the page plays on its own backend:\n${log.join("\n")}`);
  assert.ok(waited < 25, `the first level came ${waited.toFixed(1)} s after the page opened (no 30 s wait)`);
  assert.ok(first.left > 0);
  // The level's music plays (made on a worker while the loading scene ran).
  await waitFor("the music", async () => (await sounding(page)) > 0, 10);

  // The onboarding's levels, each won, until the home screen.
  assert.ok((await playOnboarding(page)) >= 1);
  if (shots) await page.screenshot({path: `${shots}/home-after-onboarding.png`});
  const home = await waitFor("the home screen's level", async () => homeLevel((await probe(page, false)) || []), 10);
  assert.match(home, / 1$/, "the home screen offers level 1");

  // Play, and the level start panel's play, level 1 won; collect, and home again with level 2.
  const after = await playLevelFromHome(page, 1);
  if (shots) await page.screenshot({path: `${shots}/home-after-level-1.png`});

  // A reload comes back to the same progress: no onboarding, level 2 on the home screen.
  // (The data folder's copy to IndexedDB follows every commit; the reload comes once it is done.)
  const syncs = () => page.evaluate(() => Module.shelfwiseSyncs || 0);
  let copies = -1;
  await waitFor("the copy to IndexedDB", async () => {
    const n = await syncs();
    const done = n > 0 && n === copies;
    copies = n;
    if (!done) await sleep(700);
    return done;
  }, 20);
  const firstVisit = log.length;
  await page.reload();
  const again = await waitFor("the home screen after the reload", async () => homeLevel((await probe(page, false)) || []), 60);
  assert.equal(again, after, "the reloaded page offers the same level");
  assert.ok(!log.slice(firstVisit).some((l) => l.includes("First_Open")), "the second visit is no first open");
  assert.deepEqual(errors, []);
});
