// What the game stores survives the page: the data folder lives in IndexedDB, written back when the
// page is hidden, so the second visit is not a first open any more.
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {openPage, waitFor} from "./page.mjs";

const web = servedPage();

const syncs = (page) => page.evaluate(() => (typeof Module === "undefined" ? 0 : Module.shelfwiseSyncs || 0));

test("progress is kept across a reload: the second visit is no first open", async () => {
  // The SDK says what it records only in a verbose run.
  const {page, log, errors} = await openPage(web.browser, web.server.url + "?verbose");
  await waitFor("the first open's record", async () => log.some((l) => l.includes("First_Open")), 60);
  await waitFor("the SDK's start", async () => log.some((l) => l.includes("Initialize complete")), 60);
  // Another tab in front hides the game's page: the game stores what it keeps and the page copies
  // the data folder to IndexedDB.
  const before = await syncs(page);
  const other = await web.browser.newPage();
  await other.bringToFront();
  await waitFor("the copy after hiding", async () => (await syncs(page)) > before, 20);
  await page.bringToFront();
  await other.close();
  const firstVisit = log.length;
  await page.reload();
  await waitFor("the SDK's start again", async () => log.slice(firstVisit).some((l) => l.includes("Initialize complete")), 60);
  const second = log.slice(firstVisit);
  assert.ok(!second.some((l) => l.includes("First_Open")), "the second visit found the first one's data");
  const files = await page.evaluate(() => Module.FS.readdir("/idb/shelfwise"));
  assert.ok(files.includes("prefs.db"), `stored settings are in the data folder (${files})`);
  assert.deepEqual(errors, []);
});
