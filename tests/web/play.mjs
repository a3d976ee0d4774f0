// Playing the game's page by touch as a player would, shared by the web tests: the board read
// through the page's probe, a winning line searched for and dragged, buttons tapped.
import assert from "node:assert/strict";

import {drag, probe, tap, waitFor} from "./page.mjs";

const shots = process.env.SHELFWISE_WEB_SHOTS;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The board as the player sees it: each shelf's slots with the item of its front row in each (or
// none) and the rows behind, drawn under it, that come forward when the front row is empty.
export async function board(page) {
  const all = (await probe(page, false)) || [];
  const items = all.filter((o) => !o.button && o.text === undefined && /Stack$/.test(o.parent));
  const frames = all.filter((o) => /^Frame\d+$/.test(o.name));
  const shelves = frames.map((f) => {
    const slots = all.filter((o) => o.parent === f.name && /^Slot\d$/.test(o.name)).sort((a, b) => a.x - b.x);
    const mine = items.filter((i) => i.parent === f.name + "Stack");
    const column = (i) => slots.findIndex((s) => Math.abs(i.x - s.x) < 8);
    // Rows by drawing order: the front one is drawn over those behind.
    const orders = [...new Set(mine.map((i) => i.order))].sort((a, b) => b - a);
    const row = (o) => slots.map((s, c) => mine.find((i) => i.order === o && column(i) === c) || null);
    const front = orders.length ? row(orders[0]) : slots.map(() => null);
    const rows = orders.slice(1).map((o) => row(o).map((i) => i?.name || null));
    return {slots, front, rows};
  });
  return {shelves, left: items.length, all};
}

export const key = (b) => JSON.stringify(b.shelves.map((s) => s.front.map((i) => i && [i.name, Math.round(i.y)])));

// The board once its goods have come to rest.
export async function atRest(page, what, seconds) {
  let last = "";
  return waitFor(what, async () => {
    const b = await board(page);
    const now = key(b);
    const still = now === last && b.left > 0;
    last = now;
    if (!still) await sleep(300);
    return still ? b : null;
  }, seconds);
}

// The first move of a winning line, found as a player thinks ahead: an item goes onto a free slot of
// another shelf, three of a kind on a shelf leave, and a shelf's emptied front row lets the next come
// forward. Null when no line within the search's budget wins.
export function winningMove(shelves) {
  const start = shelves.map((s) => ({front: s.front.map((i) => i?.name || null), rows: s.rows}));
  const clone = (state) => state.map((s) => ({front: [...s.front], rows: s.rows}));
  const settle = (state) => {
    for (const s of state) {
      const f = s.front;
      if (f[0] && f.every((n) => n === f[0])) s.front = [null, null, null];
      if (s.front.every((n) => !n) && s.rows.length) {
        s.front = [...s.rows[0]];
        s.rows = s.rows.slice(1);
      }
    }
  };
  // Breadth first: the first move of a shortest line (a longer one may start by undoing the last move).
  const id = (state) => JSON.stringify(state.map((s) => [[...s.front].sort(), s.rows]));
  const done = (state) => state.every((s) => s.front.every((n) => !n) && !s.rows.length);
  const seen = new Set([id(start)]);
  let level = [{state: start, first: null}];
  let line = null;
  for (let depth = 0; depth < 60 && level.length && !line && seen.size < 200000; depth++) {
    const next = [];
    for (const {state, first} of level) {
      // Among lines as short, those that make three of a kind first, then a pair (as a player tries).
      const moves = [];
      for (const [f, from] of state.entries())
        for (const [c, name] of from.front.entries()) {
          if (!name) continue;
          for (const [g, to] of state.entries()) {
            const d = to.front.indexOf(null);
            if (g !== f && d >= 0) moves.push({f, c, g, d, same: to.front.filter((n) => n === name).length});
          }
        }
      moves.sort((a, b) => b.same - a.same);
      for (const {f, c, g, d} of moves) {
        const after = clone(state);
        after[g].front[d] = after[f].front[c];
        after[f].front[c] = null;
        settle(after);
        const move = first || {f, c, g, d};
        if (done(after)) line = line || [move];
        const k = id(after);
        if (seen.has(k)) continue;
        seen.add(k);
        next.push({state: after, first: move});
      }
    }
    level = next;
  }
  if (!line) return null;
  const {f, c, g, d} = line[0];
  return {from: shelves[f].front[c], to: shelves[g].slots[d], name: shelves[f].front[c].name};
}

// Plays the level on the board to its end by touch; the number of moves made.
export async function playToWin(page, what) {
  let b = await atRest(page, `${what}'s board`, 60);
  // A level may open with a lesson that holds the board: the timer's (tap the timer) or a new
  // item's (claim it).
  await sleep(700);
  if (await tapFirst(page, ["ClaimButton", "LevelTimeMain"])) b = await atRest(page, `${what}'s board`, 10);
  let moves = 0;
  while (b.left > 0) {
    assert.ok(moves < 60, `${what} is won within 60 moves`);
    const move = winningMove(b.shelves);
    if (!move && shots) await page.screenshot({path: `${shots}/${what.replace(/\W+/g, "-")}-no-move.png`});
    assert.ok(move, `a winning line exists in ${what} on ${JSON.stringify(b.shelves.map((s) => [s.front.map((i) => i?.name), s.rows]))}`);
    const before = key(b);
    // While a match plays out the board takes no drag: a player drags again.
    let moved = false;
    for (let attempt = 0; attempt < 5 && !moved; attempt++) {
      await drag(page, move.from, move.to);
      moved = await waitFor(`the move of ${move.name}`, async () => key(await board(page)) !== before, 3).catch(() => false);
    }
    if (!moved && shots) await page.screenshot({path: `${shots}/${what.replace(/\W+/g, "-")}-stuck.png`});
    assert.ok(moved, `${move.name} moved in ${what}`);
    moves++;
    await sleep(400);
    b = await board(page);
    if (b.left === 0) break;
    b = await atRest(page, `${what}'s board at rest`, 15).catch(async () => board(page));
  }
  return moves;
}

// Taps the first of `names` that a press reaches now; its name, or null.
export async function tapFirst(page, names) {
  const all = (await probe(page, false)) || [];
  for (const name of names) {
    const b = all.find((o) => o.button && o.pressable && o.name === name);
    if (b) {
      await tap(page, b);
      return name;
    }
  }
  return null;
}

// The home screen's caption once it names a level ("Level 2"), or undefined.
export const homeLevel = (all) => all.find((o) => o.name === "LvlText" && /\d$/.test(o.text || ""))?.text;

// Plays a new player's onboarding levels, each to its win, until the home screen names a level; the
// number of onboarding levels played.
export async function playOnboarding(page) {
  let onboarding = 0;
  for (;;) {
    await playToWin(page, `onboarding level ${onboarding + 1}`);
    onboarding++;
    assert.ok(onboarding <= 5, "the onboarding ends");
    const next = await waitFor("the next onboarding level or the home screen", async () => {
      const b = await board(page);
      if (homeLevel(b.all)) return "home";
      return b.left > 0 ? "level" : null;
    }, 30);
    if (next === "home") return onboarding;
  }
}

// From the home screen: play, and the level start panel's play, until level n's board; the level won;
// collect, and home again. The home screen's caption then (naming level n + 1).
export async function playLevelFromHome(page, n) {
  await waitFor(`level ${n} from the home screen`, async () => {
    await tapFirst(page, ["StartPlayButton", "PlayButton", "RateusCloseButton"]);
    await sleep(500);
    const b = await board(page);
    return b.left > 0 && !homeLevel(b.all);
  }, 30);
  await playToWin(page, `level ${n}`);
  return waitFor(`home with level ${n + 1}`, async () => {
    await tapFirst(page, ["CollectButton", "CollectButtonVariant", "ContinueButton", "RateusCloseButton"]);
    await sleep(500);
    const level = homeLevel((await probe(page, false)) || []);
    return level && new RegExp(` ${n + 1}$`).test(level) ? level : null;
  }, 40);
}
