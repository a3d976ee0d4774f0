// Level 1 in the browser, played by touch: three bananas dragged from three shelves onto the empty
// one match and leave the board.
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {drag, openPage, probe, waitFor} from "./page.mjs";

const web = servedPage();

test("level 1 plays by touch: three items dragged onto a shelf match", async () => {
  const {page, errors} = await openPage(web.browser, web.server.url + "?level=/assets/levels/level-01-first-shelves.json");
  const front = (objects, name) => objects.filter((o) => o.name === name && o.order === 12);
  const start = await waitFor("the level's items", async () => {
    const objects = await probe(page);
    return objects && front(objects, "banana").length === 3 ? objects : null;
  }, 60);
  const all = await probe(page, false);
  // The empty shelf: the frame whose slots hold no item.
  const stacks = new Set(start.map((o) => o.parent.replace(/Stack$/, "")));
  const emptyFrame = all.find((o) => /^Frame\d+$/.test(o.name) && !stacks.has(o.name));
  assert.ok(emptyFrame, "level 1 has an empty shelf");
  const slots = all.filter((o) => o.parent === emptyFrame.name && /^Slot\d$/.test(o.name));
  assert.equal(slots.length, 3);
  const bananas = front(start, "banana");
  const before = start.length;
  for (let i = 0; i < 3; i++) {
    await drag(page, bananas[i], slots[i]);
    await new Promise((r) => setTimeout(r, 400));
  }
  // Matched: the three leave the board (after their match animation), nothing else does.
  const left = await waitFor("the match", async () => {
    const objects = await probe(page);
    return objects && !objects.some((o) => o.name === "banana") ? objects : null;
  }, 15);
  assert.equal(left.length, before - 3);
  await page.screenshot({path: process.env.SHELFWISE_WEB_SHOTS ? `${process.env.SHELFWISE_WEB_SHOTS}/level-1-match.png` : "/dev/null"});
  assert.deepEqual(errors, []);
});
