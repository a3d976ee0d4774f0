// The page as a new player gets it: the loading scene, then (no backend configured: after its wait)
// the first onboarding level, played by touch to a win (each move completes three of a kind), and the
// next one opens.
import assert from "node:assert/strict";
import {after, before, test} from "node:test";

import {launch, serve} from "./browser.mjs";
import {drag, openPage, probe, waitFor} from "./page.mjs";

const folder = process.env.SHELFWISE_WEB_PAGE;
let server, browser, close;

before(async () => {
  assert.ok(folder, "SHELFWISE_WEB_PAGE names the built page's folder");
  server = await serve(folder);
  ({browser, close} = await launch());
});
after(async () => {
  await close?.();
  server?.stop();
});

// The board as the player sees it: each shelf's slots and the front item in each (or none).
async function board(page) {
  const all = await probe(page, false);
  if (!all) return [];
  const items = all.filter((o) => o.pressable && /Stack$/.test(o.parent));
  const frames = all.filter((o) => /^Frame\d+$/.test(o.name));
  return frames.map((f) => {
    const slots = all.filter((o) => o.parent === f.name && /^Slot\d$/.test(o.name));
    const mine = items.filter((i) => i.parent === f.name + "Stack");
    // The front item of a slot is the one drawn last there.
    const front = (s) => mine.filter((i) => Math.abs(i.x - s.x) < 8).sort((a, b) => b.order - a.order)[0] || null;
    return slots.map((s) => ({slot: s, item: front(s)}));
  });
}

// A move that makes three of a kind: the third item of a kind onto the empty slot of a shelf that
// holds the other two.
function completingMove(shelves) {
  for (const [f, shelf] of shelves.entries()) {
    const empty = shelf.find((c) => !c.item);
    if (!empty) continue;
    const counts = {};
    for (const c of shelf) if (c.item) counts[c.item.name] = (counts[c.item.name] || 0) + 1;
    for (const [name, n] of Object.entries(counts)) {
      if (n !== 2) continue;
      for (const [g, other] of shelves.entries()) {
        const c = g !== f && other.find((o) => o.item && o.item.name === name);
        if (c) return {from: c.item, to: empty.slot, name};
      }
    }
  }
  return null;
}

test("a new player boots into the first level, wins it by touch and gets the next", async () => {
  const {page, errors} = await openPage(browser, server.url);
  // The board once its goods have come to rest (they fly in when the level opens).
  const key = (shelves) => JSON.stringify(shelves.map((s) => s.map((c) => c.item && [c.item.name, Math.round(c.item.y)])));
  let last = "";
  const start = await waitFor("the first level's board", async () => {
    const shelves = await board(page);
    const now = key(shelves);
    const still = now === last && shelves.some((s) => s.some((c) => c.item));
    last = now;
    if (!still) await new Promise((r) => setTimeout(r, 300));
    return still ? shelves : null;
  }, 90);
  const count = (shelves) => shelves.flat().filter((c) => c.item).length;
  let shelves = start;
  let moves = 0;
  while (count(shelves) > 0 && moves < 10) {
    const move = completingMove(shelves);
    assert.ok(move, `a completing move exists on ${JSON.stringify(shelves.map((s) => s.map((c) => c.item?.name)))}`);
    const before = count(shelves);
    // While a match plays out the board takes no drag: a player drags again.
    let matched = false;
    for (let attempt = 0; attempt < 5 && !matched; attempt++) {
      await drag(page, move.from, move.to);
      matched = await waitFor(`the match of ${move.name}`, async () => count(await board(page)) <= before - 3, 3)
                    .catch(() => false);
    }
    moves++;
    if (!matched && process.env.SHELFWISE_WEB_SHOTS)
      await page.screenshot({path: `${process.env.SHELFWISE_WEB_SHOTS}/onboarding-failed.png`});
    assert.ok(matched, `${move.name} matched`);
    last = "";
    shelves = await waitFor("the board at rest", async () => {
      const now = await board(page);
      const still = key(now) === last;
      last = key(now);
      if (!still) await new Promise((r) => setTimeout(r, 300));
      return still ? now : null;
    }, 15);
  }
  assert.equal(count(shelves), 0, "the board is cleared");
  // Won: the onboarding goes on with its next level, a board of its own.
  const next = await waitFor("the next level's board", async () => {
    const shelves = await board(page);
    return count(shelves) > 0 ? shelves : null;
  }, 20);
  assert.notEqual(key(next), key(start));
  if (process.env.SHELFWISE_WEB_SHOTS) await page.screenshot({path: `${process.env.SHELFWISE_WEB_SHOTS}/onboarding-won.png`});
  assert.deepEqual(errors, []);
});
