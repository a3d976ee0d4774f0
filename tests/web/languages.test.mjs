// The page speaks the browser's language from the first screen, with the shipped fonts: the loading
// scene's text in Japanese, Korean and Chinese needs each language's CJK face, fetched from beside
// the page as soon as the first text needs it (and only that language's), and none is missing.
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {waitFor} from "./page.mjs";

const web = servedPage();

// (A browser in Simplified Chinese gets the game in English, the game's choice for it: no CJK face.)
for (const [language, name, face] of [["ja-JP", "Japanese", "JP"], ["ko-KR", "Korean", "KR"], ["zh", "Chinese", "SC"],
                                     ["zh-CN", "ChineseSimplified", null], ["de-DE", "German", null]]) {
  test(`a browser in ${language} gets the game in its language with its fonts`, async () => {
    // A profile of its own: a stored language choice would win over the browser's.
    const context = await web.browser.createBrowserContext();
    const page = await context.newPage();
    const log = [];
    page.on("console", (m) => log.push(m.text()));
    const fonts = [];
    page.on("request", (r) => r.url().includes("/shelfwise-fonts/") && fonts.push(r.url().split("/").pop()));
    // The browser's language as a visitor's browser would give it.
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setUserAgentOverride", {userAgent: await web.browser.userAgent(), acceptLanguage: language});
    // The SDK says what it sends only in a verbose run.
    await page.goto(web.server.url + "?verbose");
    await waitFor("the SDK's start", async () => log.some((l) => l.includes("Initialize complete")), 60);
    const sent = log.find((l) => l.includes("Sending message") && l.includes('\\"language\\"'));
    assert.ok(sent && sent.includes(`\\"language\\":\\"${name}\\"`), `the device language is ${name}`);
    if (process.env.SHELFWISE_WEB_SHOTS) await page.screenshot({path: `${process.env.SHELFWISE_WEB_SHOTS}/loading-${language}.png`});
    if (face) {
      const arrived = new RegExp(`font NotoSansCJK${face}-\\w+\\.otf arrived`);
      await waitFor(`the ${face} face`, async () => log.some((l) => arrived.test(l)), 20);
      assert.ok(fonts.length > 0 && fonts.every((f) => f.startsWith(`NotoSansCJK${face}-`)), `only the ${face} faces: ${fonts}`);
    } else {
      assert.deepEqual(fonts, [], "no CJK face");
    }
    assert.deepEqual(log.filter((l) => /font/i.test(l) && !/fetching the font|font \S+ arrived/.test(l)), []);
    await context.close();
  });
}
