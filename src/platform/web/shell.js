// Runs before the game's module starts (emcc --pre-js): the data folder over IndexedDB, read back
// before main, and written back after changes and when the page is hidden.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var root = "/idb";
  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);
  // DataFolder follows the XDG rule: <XDG_DATA_HOME>/shelfwise.
  ENV.XDG_DATA_HOME = root;
  addRunDependency("shelfwise-storage");
  FS.syncfs(true, function (err) {
    if (err) console.error("shelfwise: the stored data could not be read: " + err);
    removeRunDependency("shelfwise-storage");
  });
});

(function () {
  var running = false, again = false, failures = 0;
  Module.shelfwiseSync = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) {
        // Most often a file that was replaced while being copied: the next copy takes the new one.
        failures++;
        if (failures >= 3) console.error("shelfwise: the data could not be stored: " + err);
        if (failures < 10) setTimeout(Module.shelfwiseSync, 200 * failures);
      } else {
        failures = 0;
        Module.shelfwiseSyncs = (Module.shelfwiseSyncs || 0) + 1;
      }
      if (again) {
        again = false;
        Module.shelfwiseSync();
      }
    });
  };
  if (typeof document !== "undefined") {
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "hidden") Module.shelfwiseSync();
    });
    window.addEventListener("pagehide", function () { Module.shelfwiseSync(); });
  }
})();
