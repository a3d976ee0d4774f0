// The game's page in a test: opened in the browser, its log kept, its scene read through the page's
// probe (shelfwise_probe, src/platform/ApplicationWeb.cpp) and touched like a phone's screen.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const log = [];
  const errors = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  return {page, log, errors};
}

// The world objects of the scene; `pressable`: only those with a collider; else also the screen UI's
// buttons and texts (with their boxes). Positions and sizes in CSS pixels.
export async function probe(page, pressable = true) {
  return page.evaluate((p) => {
    if (typeof Module === "undefined" || !Module._shelfwise_probe || !Module.calledRun) return null;
    const scene = JSON.parse(Module.UTF8ToString(Module._shelfwise_probe(p ? 1 : 0)));
    const canvas = document.getElementById("canvas");
    const kx = canvas.clientWidth / scene.width, ky = canvas.clientHeight / scene.height;
    for (const o of scene.objects) {
      if (o.x !== undefined) (o.x *= kx), (o.y *= ky);
      if (o.width !== undefined) (o.width *= kx), (o.height *= ky);
    }
    return scene.objects;
  }, pressable);
}

export async function waitFor(what, predicate, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A finger's tap at `at`.
export async function tap(page, at) {
  await page.touchscreen.touchStart(at.x, at.y);
  await new Promise((r) => setTimeout(r, 50));
  await page.touchscreen.touchEnd();
}

// A finger pressed at `from`, moved to `to` in steps, and lifted.
export async function drag(page, from, to, steps = 12) {
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await new Promise((r) => setTimeout(r, 16));
  }
  await page.touchscreen.touchEnd();
}

// How many sounds the page plays now (the mixer's busy channels), or null before the game runs.
export async function sounding(page) {
  return page.evaluate(() => {
    if (typeof Module === "undefined" || !Module._shelfwise_probe || !Module.calledRun) return null;
    return JSON.parse(Module.UTF8ToString(Module._shelfwise_probe(1))).sounding;
  });
}
