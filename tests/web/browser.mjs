// The web tests' browser and server: Debian's Chromium, headless, with its software GPU for WebGL, a
// fresh profile, and nothing fetched from outside; the page served by scripts/web-serve.mjs.
import {spawn} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import assert from "node:assert/strict";
import {after, before} from "node:test";
import puppeteer from "puppeteer-core";

const here = dirname(fileURLToPath(import.meta.url));

// Starts the static server on a free port of 127.0.0.1; resolves to {url, stop, answers}: `answers`
// holds every answer so far as {method, path, status, bytes}.
export function serve(folder) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(process.execPath, [join(here, "..", "..", "scripts", "web-serve.mjs"), folder, "0", "--log"],
                        {stdio: ["ignore", "pipe", "pipe"]});
    const answers = [];
    let log = "";
    child.stderr.on("data", (d) => {
      log += d;
      const lines = log.split("\n");
      log = lines.pop();
      for (const line of lines) {
        const [method, path, status, bytes] = line.split(" ");
        if (bytes !== undefined) answers.push({method, path, status: Number(status), bytes: Number(bytes)});
        else process.stderr.write(line + "\n");
      }
    });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const line = out.split("\n")[0];
      if (out.includes("\n")) resolvePromise({url: line.trim(), stop: () => child.kill("SIGTERM"), answers});
    });
    child.on("exit", (code) => reject(new Error(`the page server stopped (${code})`)));
  });
}

export async function launch({width = 540, height = 960} = {}) {
  const profile = mkdtempSync(join(tmpdir(), "shelfwise-chromium-"));
  const args = [
    "--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
    "--disable-features=Translate,MediaRouter", "--mute-audio", `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({
    executablePath: process.env.SHELFWISE_CHROMIUM || "/usr/bin/chromium", headless: true, args,
    defaultViewport: {width, height, hasTouch: true, isMobile: true, deviceScaleFactor: 1},
  });
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// The built page (SHELFWISE_WEB_PAGE) served and a browser launched before a test file's tests, both
// ended after them: `web.server` ({url, stop}) and `web.browser` once the tests run.
export function servedPage() {
  const web = {server: null, browser: null};
  let close;
  before(async () => {
    const folder = process.env.SHELFWISE_WEB_PAGE;
    assert.ok(folder, "SHELFWISE_WEB_PAGE names the built page's folder");
    web.server = await serve(folder);
    ({browser: web.browser, close} = await launch());
  });
  after(async () => {
    await close?.();
    web.server?.stop();
  });
  return web;
}
