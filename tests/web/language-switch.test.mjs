// The language picked on the home screen's settings changes the page's texts at once. A first visit
// downloads no CJK face: the Japanese one is fetched when a text first needs it (the language panel
// names each language in its own script), its texts are drawn without those characters while it is
// on its way, and drawn with them once it has arrived; Korean and Chinese fetch their own.
import assert from "node:assert/strict";
import {writeFileSync} from "node:fs";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {probe, tap, waitFor} from "./page.mjs";
import {homeLevel, playLevelFromHome, playOnboarding, sleep} from "./play.mjs";
import {decodePng, inkPixels} from "./png.mjs";

const shots = process.env.SHELFWISE_WEB_SHOTS;
const web = servedPage();

const cjk = /[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af]/;

// Taps the button once a press reaches it.
async function press(page, name) {
  const button = await waitFor(`the button ${name}`, async () =>
    ((await probe(page, false)) || []).find((o) => o.button && o.pressable && o.name === name), 20);
  await tap(page, button);
}

// The pixels of ink in a text's box on the screen, once two pictures in a row agree (nothing
// moving).
async function inkOf(page, text, shot) {
  let last = null;
  return waitFor(`a still picture of "${text.text}"`, async () => {
    const clip = {x: text.x - text.width / 2, y: text.y - text.height / 2, width: text.width, height: text.height};
    const png = await page.screenshot({clip});
    const same = last && Buffer.compare(last, png) === 0;
    last = png;
    if (!same) await sleep(300);
    if (same && shots) writeFileSync(`${shots}/${shot}.png`, png);
    return same ? {ink: inkPixels(decodePng(png))} : null;
  }, 15);
}

// The language panel opened again from the home screen, once the last change's panel has closed.
async function openLanguagePanel(page) {
  // The panel of the last change closes first.
  await waitFor("the language panel's close", async () =>
    !((await probe(page, false)) || []).some((o) => o.button && o.name === "LanguageApplyButton"), 20);
  await waitFor("the language panel", async () => {
    const all = (await probe(page, false)) || [];
    const reached = (name) => all.find((o) => o.button && o.pressable && o.name === name);
    if (reached("Language0")) return true;
    const next = reached("LanguageButton") || reached("SettingsButton");
    if (next) await tap(page, next);
    await sleep(400);
    return false;
  }, 20);
}

test("Japanese, Korean and Chinese picked at home relabel the page, each face fetched then and drawn once it arrives", async () => {
  const context = await web.browser.createBrowserContext();
  const page = await context.newPage();
  // Every request reaches the network (and this test), none the offline copy.
  await page.setBypassServiceWorker(true);
  const log = [], errors = [], fonts = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => {
    if (r.url().includes("/shelfwise-fonts/")) fonts.push(r.url().split("/").pop());
  });
  await page.goto(web.server.url + "?verbose");
  // A player past the onboarding and level 1 (the home screen's first lesson done).
  await playOnboarding(page);
  const home = await playLevelFromHome(page, 1);
  assert.doesNotMatch(home, cjk);
  assert.deepEqual(fonts, [], "no CJK face is fetched while every text is in English");

  // The face's answer is held until the panel has been looked at without it.
  let hold = true;
  const held = [];
  await page.setRequestInterception(true);
  page.on("request", (r) => (hold && r.url().includes("/shelfwise-fonts/") ? held.push(r) : r.continue()));
  await press(page, "SettingsButton");
  await press(page, "LanguageButton");
  await waitFor("the language panel", async () =>
    ((await probe(page, false)) || []).some((o) => o.button && o.pressable && o.name === "Language1"), 20);
  await waitFor("the fetch of a CJK face", async () => held.length > 0, 10);
  const label = ((await probe(page, false)) || []).find((o) => o.parent === "Language1" && o.text !== undefined);
  assert.equal(label?.text, "日本語");
  const without = await inkOf(page, label, "label-without-face");
  if (shots) await page.screenshot({path: `${shots}/language-panel-without-face.png`});
  hold = false;
  for (const r of held) r.continue();
  await waitFor("the face's arrival", async () => log.some((l) => /font NotoSansCJK\w+-\w+\.otf arrived/.test(l)), 20);
  const drawn = await inkOf(page, label, "label-with-face");
  if (shots) await page.screenshot({path: `${shots}/language-panel.png`});
  assert.ok(without.ink < 10, `nothing of 日本語 is drawn without its face (${without.ink} pixels of ink)`);
  assert.ok(drawn.ink > 150, `日本語 is drawn once its face has arrived (${drawn.ink} pixels of ink)`);

  // Japanese, applied: the home screen's texts are Japanese.
  await press(page, "Language1");
  await press(page, "LanguageApplyButton");
  const relabelled = await waitFor("the home screen in Japanese", async () => {
    const level = homeLevel((await probe(page, false)) || []);
    return level && cjk.test(level) ? level : null;
  }, 20);
  assert.notEqual(relabelled, home);
  if (shots) await page.screenshot({path: `${shots}/home-japanese.png`});
  assert.ok(fonts.length > 0 && fonts.every((f) => /^NotoSansCJKJP-/.test(f)), `only Japanese faces: ${fonts}`);

  // Korean, then Chinese: each relabels the home screen in its script and fetches its own face.
  for (const [button, language, script, face] of [["Language2", "Korean", /[\uac00-\ud7af]/, "KR"],
                                                    ["Language8", "Chinese", /[\u4e00-\u9fff]/, "SC"]]) {
    const before = fonts.length;
    await openLanguagePanel(page);
    await press(page, button);
    await press(page, "LanguageApplyButton");
    await waitFor(`the home screen in ${language}`, async () => {
      const level = homeLevel((await probe(page, false)) || []);
      return level && script.test(level) && !/[\u3040-\u30ff]/.test(level);
    }, 20);
    const arrived = new RegExp(`font NotoSansCJK${face}-\\w+\\.otf arrived`);
    await waitFor(`the ${face} face`, async () => log.some((l) => arrived.test(l)), 20);
    assert.ok(fonts.slice(before).every((f) => f.startsWith(`NotoSansCJK${face}-`)), `only ${language} faces: ${fonts.slice(before)}`);
    if (shots) await page.screenshot({path: `${shots}/home-${language.toLowerCase()}.png`});
  }
  assert.deepEqual(log.filter((l) => /font/i.test(l) && /could not|not among|did not arrive/.test(l)), []);
  assert.deepEqual(errors, []);
  await context.close();
});
