// The page speaks the browser's language from the first screen, with the shipped fonts: the loading
// scene's text in Japanese, Korean and Chinese needs each language's CJK face, and none is missing.
import assert from "node:assert/strict";
import {test} from "node:test";

import {servedPage} from "./browser.mjs";
import {waitFor} from "./page.mjs";

const web = servedPage();

for (const [language, name] of [["ja-JP", "Japanese"], ["ko-KR", "Korean"], ["zh-CN", "ChineseSimplified"], ["de-DE", "German"]]) {
  test(`a browser in ${language} gets the game in its language with its fonts`, async () => {
    // A profile of its own: a stored language choice would win over the browser's.
    const context = await web.browser.createBrowserContext();
    const page = await context.newPage();
    const log = [];
    page.on("console", (m) => log.push(m.text()));
    // The browser's language as a visitor's browser would give it.
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setUserAgentOverride", {userAgent: await web.browser.userAgent(), acceptLanguage: language});
    // The SDK says what it sends only in a verbose run.
    await page.goto(web.server.url + "?verbose");
    await waitFor("the SDK's start", async () => log.some((l) => l.includes("Initialize complete")), 60);
    const sent = log.find((l) => l.includes("Sending message") && l.includes('\\"language\\"'));
    assert.ok(sent && sent.includes(`\\"language\\":\\"${name}\\"`), `the device language is ${name}`);
    if (process.env.SHELFWISE_WEB_SHOTS) await page.screenshot({path: `${process.env.SHELFWISE_WEB_SHOTS}/loading-${language}.png`});
    assert.deepEqual(log.filter((l) => /font/i.test(l)), []);
    await context.close();
  });
}
