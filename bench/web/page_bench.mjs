// The web page's size and speed, beside the desktop game's frames on the same level in the same run:
//   node bench/web/page_bench.mjs [PAGE_FOLDER] [NATIVE_SHELFWISE]
// (defaults build/web/src/app and build/release/src/app/shelfwise; scripts/web-build makes the page,
// tests/web's npm install brings puppeteer-core). Prints one JSON object:
// - download: each file of a first visit and the total, raw and gzip-compressed (level 9, as a
//   server compressing its answers sends them);
// - firstInteractive: seconds from the page's navigation until the board takes a finger (its items
//   have colliders), for a new player (the first onboarding level, on the page's own backend) and for
//   the largest sample level opened by address;
// - frames: the page's work per frame (ms, shelfwise_frame_times) over 600 frames of that level in
//   headless Chromium at 540x960 while a finger drags items about, as p50, p99 and max; and the
//   desktop game's frames (--stats, headless, software renderer, 540x960) on the same level.
import {execFileSync} from "node:child_process";
import {mkdtempSync, readFileSync, readdirSync, rmSync, statSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {gzipSync} from "node:zlib";

import {launch, serve} from "../../tests/web/browser.mjs";
import {drag, openPage, probe, waitFor} from "../../tests/web/page.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const folder = resolve(process.argv[2] || join(root, "build/web/src/app"));
const nativeBin = resolve(process.argv[3] || join(root, "build/release/src/app/shelfwise"));
const level = "/assets/levels/level-06-every-special.json";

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

// What a first visit downloads: the page and everything it loads (the service worker and manifest
// too).
function download() {
  const files = {};
  let raw = 0, gzip = 0;
  for (const name of readdirSync(folder)) {
    if (!/^shelfwise[.-]/.test(name) || !statSync(join(folder, name)).isFile()) continue;
    if (name === "shelfwise-assets" || name === "shelfwise-content") continue;  // build-tree markers
    const bytes = readFileSync(join(folder, name));
    const z = gzipSync(bytes, {level: 9}).length;
    files[name] = {raw: bytes.length, gzip: z};
    raw += bytes.length;
    gzip += z;
  }
  return {files, totalMB: +(raw / 1e6).toFixed(2), totalGzipMB: +(gzip / 1e6).toFixed(2)};
}

async function firstInteractive(browser, url) {
  const context = await browser.createBrowserContext();  // a first visit: nothing stored
  const page = await context.newPage();
  const start = Date.now();
  await page.goto(url);
  await waitFor("a board that takes a finger", async () => ((await probe(page)) || []).some((o) => /Stack$/.test(o.parent)), 60);
  const seconds = (Date.now() - start) / 1000;
  return {seconds: +seconds.toFixed(2), page, context};
}

async function pageFrames(page) {
  // A finger drags items between shelves for the whole measurement, as a player does.
  const items = ((await probe(page)) || []).filter((o) => /Stack$/.test(o.parent));
  const frames = ((await probe(page, false)) || []).filter((o) => /^Frame\d+$/.test(o.name));
  const before = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._shelfwise_frame_times())).length);
  const end = Date.now() + 12000;
  for (let i = 0; Date.now() < end; i++) {
    const from = items[i % items.length], to = frames[(i * 7 + 3) % frames.length];
    if (from && to) await drag(page, from, to, 20);
  }
  const times = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._shelfwise_frame_times())));
  return summary(times.slice(-Math.min(600, times.length - before)));
}

function nativeFrames() {
  const dir = mkdtempSync(join(tmpdir(), "shelfwise-bench-"));
  try {
    const stats = join(dir, "stats.json");
    execFileSync(nativeBin, ["--headless", "--data", join(dir, "data"), "--size", "540x960",
                             "--level", join(root, level), "--stats", stats, "--quit-after", "10"],
                 {stdio: "ignore", timeout: 120000});
    const s = JSON.parse(readFileSync(stats, "utf8"));
    return summary(s.frameMs.slice(-600));
  } catch (e) {
    return {error: `${nativeBin}: ${e.message.split("\n")[0]}`};
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

const server = await serve(folder);
const {browser, close} = await launch({width: 540, height: 960});
try {
  const out = {download: download()};
  const newPlayer = await firstInteractive(browser, server.url);
  await newPlayer.context.close();
  const largest = await firstInteractive(browser, `${server.url}?level=${level}`);
  out.firstInteractive = {newPlayerSeconds: newPlayer.seconds, largestSampleLevelSeconds: largest.seconds};
  out.frames = {level, page540x960: await pageFrames(largest.page), native540x960: nativeFrames()};
  await largest.context.close();
  console.log(JSON.stringify(out, null, 2));
} finally {
  await close();
  server.stop();
}
