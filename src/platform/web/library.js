// The browser's side of the web build's platform files (emcc --js-library): the culture and its
// names from Intl, dates in the culture's form, whether the browser is online.
mergeInto(LibraryManager.library, {
  // The canonical BCP 47 form of a tag ("de_DE.UTF-8" -> "de-DE"); "en" when it names no language.
  shelfwise_canonical_tag: function (name) {
    var tag = UTF8ToString(name).split(/[.@]/)[0].replace(/_/g, "-");
    if (tag === "" || tag === "C" || tag === "POSIX") tag = "en";
    try {
      tag = Intl.getCanonicalLocales(tag)[0] || "en";
    } catch (e) {
      tag = "en";
    }
    return stringToNewUTF8(tag);
  },

  // Read on the page's main thread whichever thread asks: the page's language is the one its
  // visitor chose (a worker's can differ where the page's is overridden).
  shelfwise_browser_language__proxy: "sync",
  shelfwise_browser_language: function () {
    return stringToNewUTF8((typeof navigator !== "undefined" && navigator.language) || "en");
  },

  // One part of a tag: "language", "script" or "region" ("" when absent).
  shelfwise_tag_part: function (name, part) {
    var value = "";
    try {
      value = new Intl.Locale(UTF8ToString(name))[UTF8ToString(part)] || "";
    } catch (e) {}
    return stringToNewUTF8(value);
  },

  // The English name of a language or region code ("" when Intl knows none).
  shelfwise_english_name: function (code, type) {
    var name = "";
    try {
      name = new Intl.DisplayNames(["en"], {type: UTF8ToString(type), fallback: "none"}).of(UTF8ToString(code)) || "";
    } catch (e) {}
    return stringToNewUTF8(name);
  },

  // The file system lives on the page's main thread: the copy to IndexedDB is asked for there.
  shelfwise_storage_changed__proxy: "async",
  shelfwise_storage_changed: function () {
    if (typeof Module.shelfwiseSync === "function") Module.shelfwiseSync();
  },

  // A font the page carries beside it (shelfwise-fonts/FILE), fetched into /fonts/FILE; the game hears
  // of the end through shelfwise_font_fetched(index, status): 200 once the file is there, else the
  // HTTP status or 0. The file appears whole (written aside and renamed), never half written.
  shelfwise_fetch_font__proxy: "async",
  shelfwise_fetch_font: function (index, file) {
    var name = UTF8ToString(file);
    var done = function (status) { Module["_shelfwise_font_fetched"](index, status); };
    fetch("shelfwise-fonts/" + encodeURIComponent(name)).then(function (response) {
      if (!response.ok) return done(response.status || 0);
      return response.arrayBuffer().then(function (bytes) {
        var part = "/fonts/." + name + ".part";
        FS.writeFile(part, new Uint8Array(bytes));
        FS.rename(part, "/fonts/" + name);
        done(200);
      });
    }).catch(function (e) {
      console.warn("shelfwise: the font " + name + " did not arrive: " + e);
      done(0);
    });
  },

  shelfwise_online: function () {
    return typeof navigator === "undefined" || navigator.onLine ? 1 : 0;
  },

  $shelfwiseDateFormat: function (culture, zone) {
    var options = {dateStyle: "short", timeStyle: "long"};
    if (zone) options.timeZone = zone;
    return new Intl.DateTimeFormat(culture, options);
  },

  shelfwise_format_date__deps: ["$shelfwiseDateFormat"],
  shelfwise_format_date: function (ms, culture, zone) {
    var text = "";
    try {
      text = shelfwiseDateFormat(UTF8ToString(culture), UTF8ToString(zone)).format(new Date(ms));
    } catch (e) {}
    return stringToNewUTF8(text);
  },

  // Intl formats but does not read: the text's numbers are taken in the order the culture writes
  // them, and the result counts only when formatting it gives the very same text back. NaN otherwise.
  shelfwise_parse_date__deps: ["$shelfwiseDateFormat"],
  shelfwise_parse_date: function (textPtr, culture, zonePtr) {
    var text = UTF8ToString(textPtr), zone = UTF8ToString(zonePtr), format;
    try {
      format = shelfwiseDateFormat(UTF8ToString(culture), zone);
    } catch (e) {
      return NaN;
    }
    // The zone's names ("GMT-5", "GMT+5:30") hold digits of their own: they are taken out first. A zone
    // has few names (standard and summer time, and those it had before).
    var names = {}, now = new Date().getUTCFullYear();
    [1970, 1990, 2000, 2010, now - 1, now, now + 1].forEach(function (y) {
      [0, 6].forEach(function (m) {
        format.formatToParts(new Date(Date.UTC(y, m, 15))).forEach(function (p) {
          if (p.type === "timeZoneName") names[p.value] = true;
        });
      });
    });
    var bare = text;
    Object.keys(names).sort(function (a, b) { return b.length - a.length; }).forEach(function (n) {
      bare = bare.split(n).join(" ");
    });
    // The culture's digits, whatever script it writes them in.
    var numbers = [], bases = [0x30, 0x660, 0x6f0, 0x966, 0x9e6, 0xe50, 0xff10];
    var runs = bare.match(/\p{Nd}+/gu) || [];
    for (var r = 0; r < runs.length; r++) {
      var v = 0;
      for (var ch of runs[r]) {
        var c = ch.codePointAt(0), d = -1;
        for (var b = 0; b < bases.length; b++) if (c >= bases[b] && c <= bases[b] + 9) d = c - bases[b];
        if (d < 0) return NaN;
        v = v * 10 + d;
      }
      numbers.push(v);
    }
    var wanted = ["year", "month", "day", "hour", "minute", "second"];
    var order = format.formatToParts(new Date(Date.UTC(2001, 10, 22, 13, 44, 55)))
                    .map(function (p) { return p.type; })
                    .filter(function (t) { return wanted.indexOf(t) >= 0; });
    if (order.length !== wanted.length || numbers.length < order.length) return NaN;
    var f = {};
    for (var i = 0; i < order.length; i++) f[order[i]] = numbers[i];
    // A two-digit year is the one in the 100 years from 80 before now, as ICU reads it.
    var years = [f.year];
    if (f.year < 100) {
      years = [1900 + f.year, 2000 + f.year, 2100 + f.year].filter(function (y) { return y > now - 80 && y <= now + 20; });
    }
    var hours = [f.hour % 24, f.hour % 12, (f.hour % 12) + 12];  // 12 AM is 0, 1 PM is 13
    var wall = new Intl.DateTimeFormat("en-US", {timeZone: zone || undefined, hourCycle: "h23", year: "numeric",
                                                  month: "numeric", day: "numeric", hour: "numeric",
                                                  minute: "numeric", second: "numeric"});
    for (var y of years) {
      for (var h of hours) {
        var local = Date.UTC(y, f.month - 1, f.day, h, f.minute, f.second);
        // The zone's offset at that wall time, tried on both sides of a change of offset.
        for (var guess of [local, local - 3600000, local + 3600000]) {
          var parts = {};
          wall.formatToParts(new Date(guess)).forEach(function (p) { parts[p.type] = Number(p.value); });
          var shown = Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour % 24, parts.minute, parts.second);
          var ms = local - (shown - guess);
          if (format.format(new Date(ms)) === text) return ms;
        }
      }
    }
    return NaN;
  },
});
