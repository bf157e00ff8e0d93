// The page's side of the game, run before the program starts (emscripten --pre-js).
//  - options: the page's address gives the host's command line, index.html?args=--autoplay%20--level%201
//  - one game per browser: a second tab is refused (Web Locks), as the desktop's home lock does
//  - the player's files: /persist is mounted on IndexedDB and loaded before main(); a browser
//    that refuses storage (private mode, no quota) still plays, with a notice on the page
//  - commits: Module.nbCommit writes /persist back to IndexedDB, one sync at a time
//    (WebStorage.cpp numbers the requests). The resources are never under /persist: IDBFS
//    reconciles the whole mount, and loading a mount from IndexedDB removes the files it does
//    not hold there.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  var query = new URLSearchParams(location.search);
  var args = query.get('args');
  Module.arguments = args ? args.trim().split(/\s+/).filter(function (a) { return a.length > 0; }) : [];
  Module.nbStorageOk = false;

  function notice(text, kind) {
    console.log('noteblitz: ' + text);
    if (Module.nbShowNotice) Module.nbShowNotice(text, kind);
  }
  Module.nbNotice = notice;

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (typeof navigator !== 'undefined' && navigator.locks && navigator.locks.request) {
      addRunDependency('nb-lock');
      // A reload's old page gives the lock up a moment after the new one asks: a few tries.
      var tries = 0;
      var ask = function () {
        navigator.locks.request('noteblitz-game', { ifAvailable: true }, function (lock) {
          if (!lock) {
            if (++tries < 8) { setTimeout(ask, 250); return undefined; }
            notice('The game is already open in another tab or window; close it there first.', 'fatal');
            Module.nbRefused = true;
            return undefined;   // the dependency stays: this page never starts the game
          }
          removeRunDependency('nb-lock');
          return new Promise(function () {});   // held for the page's life
        });
      };
      ask();
    } else {
      console.warn('noteblitz: this browser has no Web Locks; a second tab is not refused');
    }

    addRunDependency('nb-storage');
    var done = false;
    function ready(ok, why) {
      if (done) return;
      done = true;
      Module.nbStorageOk = ok;
      if (!ok) notice('This browser does not let the game keep files (' + why + '): you can play, but progress will not be kept.', 'warn');
      removeRunDependency('nb-storage');
    }
    try {
      FS.mkdir('/persist');
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/persist');
      FS.syncfs(true, function (err) { ready(!err, err && (err.message || String(err))); });
    } catch (e) {
      ready(false, e.message || String(e));
    }
  });

  var syncing = false;
  Module.nbCommit = function () {
    if (syncing) throw new Error('noteblitz: a second commit while one runs');
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('noteblitz: IndexedDB: ' + (err.message || String(err)));
      Module._nb_web_commit_done(err ? 0 : 1);
    });
  };
})();
