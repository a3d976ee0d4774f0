// The web page's size and speed, beside the desktop game's frames on the same level in the same run:
//   node bench/web/page_bench.mjs [PAGE_FOLDER] [NATIVE_SHELFWISE] [LEVELS_FOLDER]
// (defaults build/web/src/app, build/release/src/app/shelfwise and build/release/content/levels, the
// plain level files the page's content was packed from; scripts/web-build makes the page, tests/web's
// npm install brings puppeteer-core). Prints one JSON object:
// - download: what a new player's first visit downloaded, by the server's answers to the page and its
//   service worker (each file, how often, and the total, raw and gzip-compressed at level 9, as a
//   server compressing its answers sends them; the answers "not modified"), and the files beside the
//   page it did not fetch (the CJK faces, fetched only for those languages);
// - firstInteractive: a new player's time from the page's navigation until the first onboarding board
//   takes a finger (its items have colliders), in the page's own clock, with where it went: the page's
//   files downloaded, the runtime ready (WebAssembly compiled, data unpacked, storage read), the game's
//   first frame, and the board;
// - frames: the page's work per frame (ms, shelfwise_frame_times) and the time from one animation
//   frame to the next (the browser's drawing included) over 600 frames of the largest level of the
//   game's sequence (most items) in headless Chromium at 540x960 while a finger drags items about, as
//   p50, p99 and max; and the desktop game's work per frame (--stats, headless, software renderer,
//   every frame drawn, 540x960) on the same level.
import {execFileSync} from "node:child_process";
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync} from "node:fs";
import {tmpdir} from "node:os";
import {basename, dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {gzipSync} from "node:zlib";

import {launch, serve} from "../../tests/web/browser.mjs";
import {drag, probe, waitFor} from "../../tests/web/page.mjs";
import {sleep, tapFirst} from "../../tests/web/play.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const folder = resolve(process.argv[2] || join(root, "build/web/src/app"));
const nativeBin = resolve(process.argv[3] || join(root, "build/release/src/app/shelfwise"));
const levels = resolve(process.argv[4] || join(root, "build/release/content/levels"));

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const summary = (values) => ({
  frames: values.length,
  p50: +percentile(values, 50).toFixed(2),
  p99: +percentile(values, 99).toFixed(2),
  max: +Math.max(...values).toFixed(2),
});
const sizes = (file) => {
  const bytes = readFileSync(file);
  return {raw: bytes.length, gzip: gzipSync(bytes, {level: 9}).length};
};

// The level of the sequence with the most items (the plain level files: "level_N.json").
function largestLevel() {
  let best = null;
  for (const name of readdirSync(levels)) {
    const number = Number(name.match(/^level_(\d+)\.json$/)?.[1]);
    if (!number) continue;
    const level = JSON.parse(readFileSync(join(levels, name), "utf8"));
    const items = (level.frames || []).flatMap((f) => (f.layers || []).flat()).filter(Boolean).length;
    if (!best || items > best.items) best = {number, items, file: join(levels, name)};
  }
  if (!best) throw new Error(`no level_N.json in ${levels}`);
  return best;
}

// What a first visit downloaded, by the server's answers (the page's requests and its service
// worker's, which keeps a copy of every file: answered "not modified" for those the page has just
// fetched), and the files beside the page that it did not fetch.
function download(answers) {
  const files = {};
  let raw = 0, gzip = 0, notModified = 0;
  for (const a of answers) {
    if (a.status === 304) notModified++;
    if (a.status !== 200) continue;
    const path = decodeURIComponent(a.path.slice(1)) || "shelfwise.html";
    const file = join(folder, path);
    const z = existsSync(file) && statSync(file).isFile() ? sizes(file).gzip : a.bytes;
    const f = (files[path] ||= {answers: 0, raw: 0, gzip: 0});
    f.answers++, (f.raw += a.bytes), (f.gzip += z);
    raw += a.bytes;
    gzip += z;
  }
  const fetched = new Set(Object.keys(files));
  const notFetched = {};
  const fonts = join(folder, "shelfwise-fonts");
  if (existsSync(fonts))
    for (const name of readdirSync(fonts))
      if (!fetched.has(`shelfwise-fonts/${name}`)) notFetched[`shelfwise-fonts/${name}`] = sizes(join(fonts, name));
  return {files, notModified, totalMB: +(raw / 1e6).toFixed(2), totalGzipMB: +(gzip / 1e6).toFixed(2), notFetched};
}

const takesAFinger = async (page) => ((await probe(page)) || []).some((o) => /Stack$/.test(o.parent));

async function firstInteractive(browser, url) {
  const context = await browser.createBrowserContext();  // a first visit: nothing stored
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    // The game's first frame: the first animation frame after its runtime is ready.
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((t) => {
      if (window.shelfwiseStarted && !window.shelfwiseFirstFrame) window.shelfwiseFirstFrame = performance.now();
      cb(t);
    });
  });
  await page.goto(url);
  await waitFor("a board that takes a finger", async () => takesAFinger(page), 60);
  const board = await page.evaluate(() => performance.now());
  const phases = await page.evaluate(() => ({
    filesDownloaded: Math.max(...performance.getEntriesByType("resource").filter((e) => /shelfwise\.(wasm|data|js)$/.test(e.name)).map((e) => e.responseEnd)),
    runtimeReady: window.shelfwiseStarted,
    firstFrame: window.shelfwiseFirstFrame,
  }));
  const s = (ms) => +(ms / 1000).toFixed(2);
  // The visit's downloads end once the service worker has its copy of the page.
  await waitFor("the offline copy", () => page.evaluate(async () => !!navigator.serviceWorker.controller &&
                                                      (await (await caches.open("shelfwise-page")).keys()).length >= 7), 30);
  await context.close();
  return {seconds: s(board), phases: {filesDownloaded: s(phases.filesDownloaded), runtimeReady: s(phases.runtimeReady),
                                      firstFrame: s(phases.firstFrame), board: s(board)}};
}

// The largest level opened by number, from the home screen, with a finger dragging items between
// shelves for the whole measurement, as a player does.
async function pageFrames(browser, url, level) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.shelfwiseFrames = 0;
    window.shelfwiseFrameAt = [];
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((t) => {
      window.shelfwiseFrames++;
      window.shelfwiseFrameAt.push(t);
      if (window.shelfwiseFrameAt.length > 601) window.shelfwiseFrameAt.shift();
      cb(t);
    });
  });
  await page.goto(`${url}?level-no=${level.number}`);
  await waitFor(`level ${level.number}'s board`, async () => {
    if (await takesAFinger(page)) return true;
    await tapFirst(page, ["StartPlayButton", "PlayButton", "RateusCloseButton", "ClaimButton"]);
    await sleep(500);
    return false;
  }, 90);
  await sleep(2000);  // the board's arrival
  const items = ((await probe(page)) || []).filter((o) => /Stack$/.test(o.parent));
  const frames = ((await probe(page, false)) || []).filter((o) => /^Frame\d+$/.test(o.name));
  const before = await page.evaluate(() => window.shelfwiseFrames);
  const end = Date.now() + 12000;
  for (let i = 0; Date.now() < end; i++) {
    const from = items[i % items.length], to = frames[(i * 7 + 3) % frames.length];
    if (from && to) await drag(page, from, to, 20);
  }
  // The frames since the finger started (the latest 600 of them).
  const [all, count, at] = await page.evaluate(() => [JSON.parse(Module.UTF8ToString(Module._shelfwise_frame_times())),
                                                     window.shelfwiseFrames, window.shelfwiseFrameAt]);
  await context.close();
  const n = Math.min(600, count - before);
  const intervals = at.slice(1).map((t, i) => t - at[i]).slice(-n);
  return {work: summary(all.slice(-n)), interval: summary(intervals)};
}

function nativeFrames(level) {
  const dir = mkdtempSync(join(tmpdir(), "shelfwise-bench-"));
  try {
    const stats = join(dir, "stats.json");
    execFileSync(nativeBin, ["--headless", "--data", join(dir, "data"), "--size", "540x960", "--level", level.file,
                             "--draw-every-frame", "--stats", stats, "--quit-after", "12"],
                 {stdio: "ignore", timeout: 120000});
    const s = JSON.parse(readFileSync(stats, "utf8"));
    return summary(s.frameMs.slice(-600));
  } catch (e) {
    return {error: `${nativeBin}: ${e.message.split("\n")[0]}`};
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

const level = largestLevel();
const server = await serve(folder);
const {browser, close} = await launch({width: 540, height: 960});
try {
  const newPlayer = await firstInteractive(browser, server.url);
  const out = {download: download(server.answers.splice(0))};
  out.firstInteractive = {newPlayerSeconds: newPlayer.seconds, phases: newPlayer.phases};
  out.frames = {level: `${basename(level.file)} (${level.items} items)`, page540x960: await pageFrames(browser, server.url, level),
                native540x960: nativeFrames(level)};
  console.log(JSON.stringify(out, null, 2));
} finally {
  await close();
  server.stop();
}
