// The web build's culture functions (src/platform/web/library.js) under node's own Intl: dates written
// in a culture's form read back to the same second, in every culture the game has, across zones and a
// change of offset; texts that are not such a date are refused.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {dirname, join} from "node:path";
import {test} from "node:test";
import {fileURLToPath} from "node:url";
import vm from "node:vm";

const here = dirname(fileURLToPath(import.meta.url));
const lib = {};
// The library as emscripten's linker reads it, with strings passed as they are.
const context = vm.createContext({
  mergeInto: (_, functions) => Object.assign(lib, functions), LibraryManager: {library: {}}, Intl, Date, Number,
  UTF8ToString: (s) => s, stringToNewUTF8: (s) => s, navigator: {language: "pt-BR", onLine: true}, NaN,
});
vm.runInContext(readFileSync(join(here, "..", "..", "src", "platform", "web", "library.js"), "utf8"), context);
context.shelfwiseDateFormat = lib.$shelfwiseDateFormat;
const call = (name, ...args) => vm.runInContext(`(${lib[name].toString()})`, context)(...args);

const cultures = ["en-US", "en-GB", "de-DE", "fr-FR", "es-ES", "pt-BR", "it-IT", "ru-RU", "tr-TR", "ja-JP",
                  "ko-KR", "zh-CN", "zh-TW", "ar-EG", "hi-IN"];
const zones = ["UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata", "Australia/Lord_Howe"];

test("a date written in a culture's form reads back to the same second", () => {
  const times = [Date.UTC(2027, 0, 3, 7, 5, 9), Date.UTC(2026, 2, 8, 6, 30, 0) /* New York's spring change */,
                 Date.UTC(2026, 10, 1, 5, 30, 0) /* its autumn hour, twice on the clock */, Date.UTC(1999, 11, 31, 23, 59, 59)];
  for (const culture of cultures) {
    for (const zone of zones) {
      for (const ms of times) {
        const text = call("shelfwise_format_date", ms, culture, zone);
        assert.ok(text.length > 0, `${culture} ${zone}`);
        const back = call("shelfwise_parse_date", text, culture, zone);
        // The same text either way; in the repeated autumn hour both readings write that text.
        assert.equal(call("shelfwise_format_date", back, culture, zone), text, `${culture} ${zone} ${text}`);
        if (!(zone === "America/New_York" && ms === times[2])) assert.equal(back, ms, `${culture} ${zone} ${text}`);
      }
    }
  }
});

test("texts that are no date of the culture are refused", () => {
  const good = call("shelfwise_format_date", Date.UTC(2027, 0, 3, 7, 5, 9), "de-DE", "UTC");
  for (const text of ["", "yesterday", good + "x", good.replace("07", "31"), "1/3/27, 7:05:09 AM UTC"])
    assert.ok(Number.isNaN(call("shelfwise_parse_date", text, "de-DE", "UTC")), JSON.stringify(text));
});

test("culture names and regions come from Intl", () => {
  assert.equal(call("shelfwise_canonical_tag", "de_DE.UTF-8"), "de-DE");
  assert.equal(call("shelfwise_canonical_tag", "C"), "en");
  assert.equal(call("shelfwise_canonical_tag", "not a tag!"), "en");
  assert.equal(call("shelfwise_tag_part", "zh-Hant-TW", "script"), "Hant");
  assert.equal(call("shelfwise_tag_part", "pt-BR", "region"), "BR");
  assert.equal(call("shelfwise_english_name", "de", "language"), "German");
  assert.equal(call("shelfwise_english_name", "BR", "region"), "Brazil");
  assert.equal(call("shelfwise_english_name", "xx", "language"), "");
  assert.equal(call("shelfwise_browser_language"), "pt-BR");
});
