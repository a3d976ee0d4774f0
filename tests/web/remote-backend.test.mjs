// The page on a remote backend: shelfwise-server on 127.0.0.1 (another origin than the page's) lets
// the page's origin call it (CORS). Pointed at it by address, the page registers there, plays the first
// onboarding level downloaded from it and sends its analytics to its warehouse — and nothing of the
// page's own backend is used.
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import {existsSync, mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {after, test} from "node:test";
import {fileURLToPath} from "node:url";

import {servedPage} from "./browser.mjs";
import {openPage, probe, waitFor} from "./page.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const serverBin = process.env.SHELFWISE_SERVER || join(root, "build/release/tools/server/shelfwise-server");
const content = process.env.SHELFWISE_SERVER_CONTENT || join(root, "build/release/content/embedded");
const token = "web-test-operator";
const web = servedPage();
const backend = {url: null, child: null, dir: null};

// The server on a free port, for the page's origin only.
function startServer(origin) {
  backend.dir = mkdtempSync(join(tmpdir(), "shelfwise-web-backend-"));
  const child = spawn(serverBin, ["--port", "0", "--content", content, "--db", join(backend.dir, "server.db"),
                                  "--cors-origin", origin, "--exit-with-parent"],
                      {stdio: ["ignore", "pipe", "ignore"], env: {...process.env, SHELFWISE_ADMIN_TOKEN: token}});
  backend.child = child;
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const port = out.match(/(\d+)\s*\n/)?.[1];
      if (port) resolve(`http://127.0.0.1:${port}`);
    });
    child.on("exit", (code) => reject(new Error(`shelfwise-server stopped (${code}): ${out}`)));
  });
}

async function admin(path) {
  const answer = await fetch(backend.url + path, {headers: {Authorization: `Bearer ${token}`}});
  assert.equal(answer.status, 200, `${path}: ${answer.status}`);
  return answer.json();
}

after(() => {
  backend.child?.kill("SIGTERM");
  if (backend.dir) rmSync(backend.dir, {recursive: true, force: true});
});

test("the page plays on a remote backend reached over CORS, its analytics in that backend's warehouse", async () => {
  assert.ok(existsSync(serverBin), `${serverBin} is built (cmake --build --preset release --target shelfwise-server)`);
  assert.ok(existsSync(join(content, "content-index.json")), `${content} holds the built content`);
  backend.url = await startServer(new URL(web.server.url).origin);
  const before = await admin("/admin/stats");
  assert.equal(before.users, 0);
  // The content's archives are locked with the password the page carries for its own copy.
  const options = new URLSearchParams({server: backend.url, "archive-password-file": "/assets/content/archive-password"});
  const {page, log, errors} = await openPage(web.browser, `${web.server.url}?${options}&verbose`);
  await waitFor("the first onboarding level's board", async () => ((await probe(page)) || []).some((o) => /Stack$/.test(o.parent)), 60);
  assert.ok(log.some((l) => l.includes(`backend live, address from ${backend.url}/`)), `the page names its backend:\n${log.slice(0, 3).join("\n")}`);
  assert.ok(log.some((l) => l.includes(`DOWNLOAD REQUESTED :${backend.url}/files/`)), "the level comes from the server");
  assert.ok(!log.some((l) => l.includes("embedded.invalid")), "nothing of the page's own backend");

  // Registered there, the level fetched there, and the analytics in its warehouse.
  const stats = await waitFor("the analytics in the warehouse", async () => {
    const s = await admin("/admin/stats");
    return Object.keys(s.events || {}).length > 0 ? s : null;
  }, 60);
  assert.equal(stats.users, 1);
  for (const route of ["register", "files"]) assert.ok(stats.requests[route] > 0, `${route} was asked: ${JSON.stringify(stats.requests)}`);
  const {events} = await admin("/admin/events?limit=100");
  assert.ok(events.length > 0 && events.every((e) => e.packageName && e.data.deviceId), "whole records arrived");
  assert.deepEqual(errors, []);
});
