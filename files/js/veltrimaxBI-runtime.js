/* The browser side of VeltrimaxBI: sends the user's events to the screens on
 * the server and carries out the commands that come back, one after another. */
(function () {
  'use strict';

  var body = document.body;
  var csrf = body.dataset.csrf || '';
  var version = body.dataset.version || '';
  var leaving = false;
  var notyf = null;
  var vbi = window.vbi = window.vbi || {};
  // Functions of a screen that the server's script commands call, by screen id.
  vbi.telas = vbi.telas || {};

  function escapeHtml(text) {
    var div = document.createElement('div');
    div.textContent = text == null ? '' : String(text);
    return div.innerHTML;
  }

  /* ---- the libraries a screen brings ---- */

  // Each file once per page, by its path; the page's own are loaded already.
  var loaded = {};
  document.querySelectorAll('script[src], link[rel=stylesheet][href]').forEach(function (el) {
    loaded[new URL(el.src || el.href, location.href).pathname] = Promise.resolve();
  });

  function loadFile(path) {
    if (!loaded[path]) {
      loaded[path] = new Promise(function (resolve, reject) {
        var url = path + '?v=' + encodeURIComponent(version);
        var el;
        if (/\.css$/.test(path)) {
          el = document.createElement('link');
          el.rel = 'stylesheet';
          el.href = url;
        } else {
          el = document.createElement('script');
          el.src = url;
          el.async = false;  // scripts run in the order asked for: a library before its plug-ins
        }
        el.onload = function () { resolve(); };
        el.onerror = function () {
          el.remove();
          delete loaded[path];
          reject(new Error(path));
        };
        // Style sheets before ours, so that our rules keep the last word.
        if (el.tagName === 'LINK') document.head.insertBefore(el, document.querySelector('link[data-vbi-styles]'));
        else document.head.appendChild(el);
      });
    }
    return loaded[path];
  }

  // Loads the files (in order, each once per page); out of reach, waits for
  // the server and tries again.
  vbi.load = function (files) {
    return Promise.all(files.map(loadFile)).catch(function () {
      return offline().then(function () { return vbi.load(files); });
    });
  };

  /* ---- server-built HTML ---- */

  // Parsed in the place it goes to, as a fragment whose scripts run when it
  // is inserted (a widget's own script comes with its HTML).
  function fragment(html, place) {
    var range = document.createRange();
    range.selectNodeContents(place);
    return range.createContextualFragment(html);
  }
  function fill(host, html) {
    host.replaceChildren(fragment(html, host));
  }
  function replaceElement(el, html) {
    el.replaceWith(fragment(html, el.parentNode));
  }

  /* ---- requests ---- */

  function fieldsOf(root) {
    var out = {};
    if (!root) return out;
    root.querySelectorAll('input[name], select[name], textarea[name]').forEach(function (el) {
      if (el.closest('.vbi-screen') !== root) return;
      if (el.type === 'checkbox') out[el.name] = el.checked ? '1' : '0';
      else if (el.type === 'radio') { if (el.checked) out[el.name] = el.value; }
      else out[el.name] = el.value;
    });
    return out;
  }

  // A request of a page the user cannot see (a timer in a background tab) is
  // marked, so that it does not keep the session alive.
  function headers(quiet) {
    var h = { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf };
    if (quiet || document.visibilityState === 'hidden') h['X-VBI-Oculta'] = '1';
    return h;
  }

  // `payload`: an object sent as JSON, or a FormData sent as multipart (the
  // browser writes its content type, with the boundary).
  // `onAnswer`: called once the server's answer arrived, before its commands run.
  // `quiet`: a request no user made (a refresh on a timer), marked like a hidden page's.
  function post(url, payload, onAnswer, quiet) {
    var form = payload instanceof FormData;
    var h = headers(quiet);
    if (form) delete h['Content-Type'];
    return sendPatiently(url, { method: 'POST', credentials: 'same-origin', headers: h,
                                body: form ? payload : JSON.stringify(payload || {}) }, 1).then(function (res) {
      if (onAnswer) onAnswer();
      return res.json().catch(function () {
        return { commands: [{ cmd: 'alert', kind: 'error', text: 'Resposta inválida do servidor (' + res.status + ').' }] };
      });
    }, function () {
      return offline().then(function () { return { commands: [] }; });
    }).then(function (answer) {
      return run(answer.commands || []);
    }).finally(hideLoading);
  }

  // Too many requests of this session already wait on the server (429): the
  // request goes again after the pause the server asks for, without a word;
  // after a few tries its answer (the server's message) is shown.
  var busyTries = 4;
  function sendPatiently(url, init, attempt) {
    return fetch(url, init).then(function (res) {
      if (res.status !== 429 || attempt >= busyTries) return res;
      var pause = (parseInt(res.headers.get('Retry-After'), 10) || 1) * 1000;
      return new Promise(function (resolve) { setTimeout(resolve, pause); }).then(function () {
        return sendPatiently(url, init, attempt + 1);
      });
    });
  }

  // Sends an event to a screen with the values of its fields. The events of a
  // screen that asked for order (vbi.inOrder) leave one after the other: each
  // once the server has answered the one before, so that a save never
  // overtakes a move made just before it.
  var ordered = {};  // by screen id: the previous event's answer
  vbi.inOrder = function (screenId) { ordered[screenId] = ordered[screenId] || Promise.resolve(); };
  function postInTurn(screenId, url, payload) {
    if (!ordered[screenId]) return post(url, payload);
    var answered;
    var turn = ordered[screenId].then(function () { return post(url, payload, function () { answered(); }); });
    // The next event waits for this answer, not for its commands: a question
    // among them is answered with an event of the same screen.
    ordered[screenId] = new Promise(function (resolve) { answered = resolve; turn.finally(resolve); });
    return turn;
  }
  vbi.send = function (screenId, event, params) {
    return postInTurn(screenId, '/s/' + encodeURIComponent(screenId) + '/' + encodeURIComponent(event),
                      { fields: fieldsOf(document.getElementById(screenId)), params: params || {} });
  };
  // An event sent by a timer, not by the user: it does not keep the session alive.
  vbi.sendQuiet = function (screenId, event, params) {
    return post('/s/' + encodeURIComponent(screenId) + '/' + encodeURIComponent(event),
                { fields: fieldsOf(document.getElementById(screenId)), params: params || {} }, null, true);
  };
  // Sends a file the user picked to a screen's event that takes one, with the
  // event's parameters (texts) beside it.
  vbi.upload = function (screenId, event, file, params) {
    var form = new FormData();
    Object.keys(params || {}).forEach(function (k) { form.append(k, params[k]); });
    form.append('arquivo', file, file.name);
    return postInTurn(screenId, '/upload/' + encodeURIComponent(screenId) + '/' + encodeURIComponent(event), form);
  };
  vbi.open = function (form) { return post('/open', { form: form }); };
  // Closing, too, waits for the events of an ordered screen still on their way
  // (a cell typed just before the window closed), and ends its order.
  vbi.close = function (screenId) {
    var sent = postInTurn(screenId, '/close/' + encodeURIComponent(screenId));
    delete ordered[screenId];
    return sent;
  };

  /* ---- background work ---- */

  // While the session has background work (a dashboard's queries), one long
  // poll stays open and carries out each completion's commands as it arrives.
  var waiting = false, waitAgain = false;
  var completions = Promise.resolve();  // each answer's commands after the previous answer's
  function waitBackground() {
    if (waiting) { waitAgain = true; return; }
    waiting = true;
    waitAgain = false;
    fetch('/wait', { method: 'POST', credentials: 'same-origin', cache: 'no-store', headers: headers(), body: '{}' })
      .then(function (res) {
        return res.json().catch(function () { return { commands: [], pendente: false }; });
      }, function () {
        return offline().then(function () { return { commands: [], pendente: true }; });
      })
      .then(function (answer) {
        waiting = false;
        if (!leaving && (answer.pendente || waitAgain)) waitBackground();
        completions = completions.then(function () { return run(answer.commands || []); });
      });
  }

  /* ---- lost connection ---- */

  var offlineWait = null;
  function offline() {
    if (offlineWait) return offlineWait;
    var box = document.getElementById('vbi-offline');
    var text = box.querySelector('span');
    text.textContent = 'Erro de conexão';
    box.hidden = false;
    offlineWait = new Promise(function (resolve) {
      function retry() {
        text.textContent = 'Reconectando...';
        fetch('/alive', { cache: 'no-store' }).then(function (res) {
          if (!res.ok) throw new Error();
          box.hidden = true;
          offlineWait = null;
          resolve();
        }).catch(function () { setTimeout(retry, 2000); });
      }
      setTimeout(retry, 1500);
    });
    return offlineWait;
  }

  /* ---- masks ---- */

  function showLoading() { document.getElementById('vbi-loading').hidden = false; }
  function hideLoading() { document.getElementById('vbi-loading').hidden = true; }

  function hold(screenId, text) {
    var host = (screenId && document.getElementById(screenId)) || body;
    release(screenId);
    var mask = document.createElement('div');
    mask.className = 'vbi-hold';
    mask.innerHTML = '<div class="vbi-hold-box"><img src="/files/Images/loading.gif" alt=""><span></span></div>';
    mask.querySelector('span').textContent = text || '';
    host.appendChild(mask);
  }
  function release(screenId) {
    var host = (screenId && document.getElementById(screenId)) || body;
    host.querySelectorAll(':scope > .vbi-hold').forEach(function (m) { m.remove(); });
  }

  /* ---- tabs and windows ---- */

  function tabsOf() { return document.querySelector('[data-tabs]'); }

  // Each tab is an item of the tab row (data-tab) holding the tab itself and,
  // except "Inicio", its close button; only the active tab is in the Tab
  // order, the arrow keys go from tab to tab (veltrimaxBI-teclado.js).
  function activateTab(key) {
    var tabs = tabsOf();
    if (!tabs) return;
    tabs.querySelectorAll('[data-tab]').forEach(function (item) {
      var active = item.dataset.tab === key;
      var tab = item.querySelector('[role=tab]');
      tab.classList.toggle('active', active);
      tab.setAttribute('aria-selected', active ? 'true' : 'false');
      tab.tabIndex = active ? 0 : -1;
    });
    tabs.querySelectorAll('[data-pane]').forEach(function (p) { p.classList.toggle('active', p.dataset.pane === key); });
    window.dispatchEvent(new Event('resize'));
  }

  function removeTab(key) {
    var tabs = tabsOf();
    if (!tabs) return;
    var item = tabs.querySelector('[data-tab="' + CSS.escape(key) + '"]');
    var pane = tabs.querySelector('[data-pane="' + CSS.escape(key) + '"]');
    var wasActive = item && item.querySelector('[role=tab]').classList.contains('active');
    var hadFocus = item && item.contains(document.activeElement);
    if (item) item.remove();
    if (pane) pane.remove();
    if (wasActive) {
      var items = tabs.querySelectorAll('[data-tab]');
      if (items.length) activateTab(items[items.length - 1].dataset.tab);
    }
    // A tab closed from the keyboard leaves the focus on the tab now shown.
    if (hadFocus) {
      var shown = tabs.querySelector('[role=tab][aria-selected=true]');
      if (shown) shown.focus();
    }
  }

  function openTab(c) {
    var tabs = tabsOf();
    if (!tabs) return;
    var item = document.createElement('li');
    item.className = 'nav-item';
    item.setAttribute('role', 'presentation');
    item.dataset.tab = c.screen;
    // The tab list may own tabs only: the close button is the mouse's, and the
    // keyboard and screen readers close a tab with Delete (aria-keyshortcuts).
    item.innerHTML = '<a href="#" class="nav-link" role="tab" aria-keyshortcuts="Delete"><span></span></a>' +
      '<button type="button" class="vbi-tab-close" title="Fechar" tabindex="-1" aria-hidden="true">&times;</button>';
    var tab = item.firstChild;
    tab.id = 'vbi-aba-' + c.screen;
    tab.setAttribute('aria-controls', 'vbi-painel-' + c.screen);
    tab.querySelector('span').textContent = c.caption;
    tabs.querySelector('[data-tab-row]').appendChild(item);
    var pane = document.createElement('div');
    pane.className = 'vbi-tab-pane';
    pane.id = 'vbi-painel-' + c.screen;
    pane.setAttribute('role', 'tabpanel');
    pane.setAttribute('aria-labelledby', tab.id);
    pane.dataset.pane = c.screen;
    tabs.querySelector('[data-tab-panes]').appendChild(pane);
    fill(pane, c.html);
    activateTab(c.screen);
  }

  // A window is a modal dialog named by its title. The focus moves into it and
  // stays there while it is open (veltrimaxBI-teclado.js); when it closes, the
  // focus goes back to what had it when the window opened.
  function openWindow(c) {
    var backdrop = document.createElement('div');
    backdrop.className = 'vbi-window-backdrop';
    backdrop.dataset.window = c.screen;
    backdrop.innerHTML = '<div class="vbi-window" role="dialog" aria-modal="true" tabindex="-1"><div class="vbi-window-header">' +
      '<span class="vbi-window-title"></span><button type="button" class="vbi-window-close" title="Fechar" aria-label="Fechar">&times;</button>' +
      '</div><div class="vbi-window-body"></div></div>';
    var win = backdrop.firstChild;
    var title = win.querySelector('.vbi-window-title');
    title.id = 'vbi-titulo-' + c.screen;
    title.textContent = c.title || '';
    win.setAttribute('aria-labelledby', title.id);
    if (c.maximised) win.classList.add('vbi-window-maximised');
    else if (c.percent) { win.style.width = c.percent + 'vw'; win.style.height = c.percent + 'vh'; }
    else { if (c.width) win.style.width = c.width + 'px'; if (c.height) win.style.height = c.height + 'px'; }
    openers.set(backdrop, document.activeElement);
    body.appendChild(backdrop);
    fill(win.querySelector('.vbi-window-body'), c.html);
    if (!win.contains(document.activeElement)) (vbi.keys ? vbi.keys.firstStop(win.querySelector('.vbi-window-body'), win) : win).focus();
  }
  var openers = new WeakMap();  // window backdrop -> the element that had the focus

  function giveFocusBack(backdrop) {
    var opener = openers.get(backdrop);
    if (!backdrop.contains(document.activeElement) && document.activeElement !== body) return;
    if (opener && opener.isConnected && opener.focus) opener.focus();
  }

  // What the browser made for the screens inside an element that leaves the
  // page (charts, grids, observers, their functions) goes with it.
  function forget(root) {
    if (!root) return;
    if (vbi.widgets) vbi.widgets.disposeWithin(root);
    if (vbi.grid) vbi.grid.disposeWithin(root);
    if (root.id) { delete vbi.telas[root.id]; delete ordered[root.id]; }
    root.querySelectorAll('.vbi-screen[id]').forEach(function (s) { delete vbi.telas[s.id]; delete ordered[s.id]; });
  }

  function closeScreen(screenId) {
    var win = document.querySelector('[data-window="' + screenId + '"]');
    var pane = document.querySelector('[data-pane="' + screenId + '"]');
    var el = document.getElementById(screenId);
    forget(win);
    forget(pane);
    forget(el);
    if (win) { win.remove(); giveFocusBack(win); }
    removeTab(screenId);
    if (el) el.remove();
  }

  /* ---- commands ---- */

  // The alert boxes (data-alerts) and corner notices (data-growls) come with the first one.
  function library(name) { return vbi.load(JSON.parse(body.dataset[name] || '[]')); }
  // heightAuto off: the page is as high as the window, and a box must not shrink it behind itself.
  function fire(options) {
    // A box that interrupts the user is announced as an alert dialog.
    return library('alerts').then(function () {
      return Swal.fire(Object.assign({ heightAuto: false, didRender: function (popup) { popup.setAttribute('role', 'alertdialog'); } }, options));
    });
  }

  // A notice does not hold back the commands after it.
  function growl(c) {
    library('growls').then(function () {
      if (!notyf) {
        notyf = new Notyf({
          position: { x: 'right', y: 'top' },
          types: [{ type: 'info', background: '#2f7cc0', icon: false }]
        });
      }
      notyf.open({ type: c.kind, message: escapeHtml(c.text), duration: c.ms, dismissible: true });
    });
  }

  var handlers = {
    alert: function (c) {
      return fire({ icon: c.kind, text: c.text, confirmButtonText: 'OK', allowOutsideClick: false });
    },
    ask: function (c) {
      return fire({ icon: 'question', text: c.text, showCancelButton: true, confirmButtonText: c.confirm || 'Sim',
                    cancelButtonText: c.cancel || 'Não', allowOutsideClick: false })
        .then(function (r) { return vbi.send(c.screen, c.event, { resposta: r.isConfirmed ? 'sim' : 'nao' }); });
    },
    growl: growl,
    hold: function (c) { hold(c.screen, c.text); },
    release: function (c) { release(c.screen); },
    endLoading: hideLoading,
    load: function (c) { return vbi.load(c.files); },
    openTab: openTab,
    activateTab: function (c) { activateTab(c.screen); },
    openWindow: openWindow,
    close: function (c) { closeScreen(c.screen); },
    replace: function (c) {
      var el = document.getElementById(c.screen);
      if (!el) return;
      forget(el);
      replaceElement(el, c.html);
    },
    widget: function (c) { if (vbi.widgets) vbi.widgets.command(c); },
    download: function (c) {
      var a = document.createElement('a');
      a.href = c.url;
      a.download = '';
      body.appendChild(a);
      a.click();
      a.remove();
    },
    script: function (c) { (new Function(c.code))(); },
    navigate: function (c) { leaving = true; window.location.href = c.url; },
    wait: waitBackground
  };

  function run(commands) {
    return commands.reduce(function (previous, c) {
      return previous.then(function () {
        var handler = handlers[c.cmd];
        return handler ? handler(c) : undefined;
      });
    }, Promise.resolve());
  }
  vbi.run = run;

  /* ---- the user's gestures ---- */

  function paramsOf(el) {
    var params = {};
    Object.keys(el.dataset).forEach(function (key) {
      if (key.indexOf('param') === 0 && key.length > 5) params[key.charAt(5).toLowerCase() + key.slice(6)] = el.dataset[key];
    });
    return params;
  }

  function menu() { return document.querySelector('[data-menu]'); }
  function setMenuCollapsed(collapsed) {
    var m = menu();
    if (m) m.classList.toggle('vbi-menu-collapsed', collapsed);
  }

  function sendFrom(el, event) {
    var root = el.closest('.vbi-screen');
    if (!root) return;
    if (el.hasAttribute('data-loading')) showLoading();
    // data-hold: the hold mask with that text over the screen until the answer is carried out.
    if (el.dataset.hold) {
      vbi.sendHeld(root.id, event, paramsOf(el), el.dataset.hold);
      return;
    }
    vbi.send(root.id, event, paramsOf(el));
  }

  // An event sent with the hold mask and its text over the screen until the answer is carried out.
  vbi.sendHeld = function (screenId, event, params, text) {
    hold(screenId, text);
    return vbi.send(screenId, event, params).finally(function () { release(screenId); });
  };

  document.addEventListener('click', function (e) {
    var el = e.target.closest('[data-menu-toggle], [data-expand], [data-click], [data-tab], [data-clear-for], .vbi-window-close');
    if (!el) return;
    if (el.matches('a') || e.target.closest('a[href="#"]')) e.preventDefault();

    if (el.classList.contains('vbi-window-close')) {
      var win = el.closest('[data-window]');
      vbi.close(win.dataset.window);
      closeScreen(win.dataset.window);
      return;
    }
    if (el.hasAttribute('data-tab')) {
      if (e.target.closest('.vbi-tab-close')) {
        var key = el.dataset.tab;
        removeTab(key);
        vbi.close(key);
      } else {
        activateTab(el.dataset.tab);
      }
      return;
    }
    if (el.hasAttribute('data-clear-for')) {
      var input = el.closest('.vbi-screen').querySelector('[name="' + el.dataset.clearFor + '"]');
      if (input) { input.value = ''; input.focus(); }
      return;
    }
    if (el.hasAttribute('data-menu-toggle')) {
      var m = menu();
      setMenuCollapsed(!m.classList.contains('vbi-menu-collapsed'));
      return;
    }
    if (el.hasAttribute('data-expand')) {
      var list = el.parentNode.querySelector('.vbi-tree-options');
      var m2 = menu();
      if (m2 && m2.classList.contains('vbi-menu-collapsed')) { setMenuCollapsed(false); list.hidden = false; }
      else if (list) list.hidden = !list.hidden;
      return;
    }
    if (el.classList.contains('vbi-tree-option')) setMenuCollapsed(true);
    sendFrom(el, el.dataset.click);
  });

  // Enter moves to the next field, Shift+Enter to the previous one; the form's
  // data-f10 event is sent by F10.
  document.addEventListener('keydown', function (e) {
    var form = e.target.closest && e.target.closest('[data-enter-navigates]');
    if (!form) return;
    if (e.key === 'F10' && form.dataset.f10) {
      e.preventDefault();
      var trigger = form.querySelector('[data-click="' + form.dataset.f10 + '"]') || form;
      sendFrom(trigger, form.dataset.f10);
      return;
    }
    if (e.key !== 'Enter') return;
    var stops = Array.prototype.filter.call(form.querySelectorAll('input, select, textarea, button'), function (el) {
      return el.tabIndex >= 0 && !el.disabled && el.offsetParent !== null;
    });
    var at = stops.indexOf(e.target);
    if (at < 0 || e.target.tagName === 'TEXTAREA') return;
    if (!e.shiftKey && e.target.tagName === 'BUTTON') return;  // Enter on a button presses it
    e.preventDefault();
    var next = stops[at + (e.shiftKey ? -1 : 1)];
    if (next) next.focus();
  });

  document.addEventListener('input', function (e) {
    var el = e.target;
    if (!el.hasAttribute || !el.hasAttribute('data-uppercase')) return;
    var start = el.selectionStart, end = el.selectionEnd;
    var upper = el.value.toUpperCase();
    if (upper !== el.value) {
      el.value = upper;
      try { el.setSelectionRange(start, end); } catch (ignored) { /* not every input type has a selection */ }
    }
  });

  /* ---- page behaviour ---- */

  // The browser's own right-click menu is off; pull-to-refresh is off in the style sheet.
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The look is remembered per browser.
  var theme = localStorage.getItem('vbi.tema') || 'emerald';
  document.documentElement.dataset.tema = theme;
  vbi.setTheme = function (name) { localStorage.setItem('vbi.tema', name); document.documentElement.dataset.tema = name; };

  // A bell says in words how many notifications wait, as its red counter shows it.
  vbi.descreveSino = function (botao, titulo, pendentes) {
    var n = Number(pendentes) || 0;
    botao.setAttribute('aria-label', titulo + ': ' + (n === 1 ? '1 não lida' : n + ' não lidas'));
  };

  // The back button asks before leaving the application.
  history.pushState({ vbi: true }, '');
  window.addEventListener('popstate', function () {
    fire({ icon: 'question', text: 'Deseja sair do VeltrimaxBI?', showCancelButton: true,
           confirmButtonText: 'Sim', cancelButtonText: 'Não', allowOutsideClick: false })
      .then(function (r) {
        if (r.isConfirmed) { leaving = true; history.back(); }
        else history.pushState({ vbi: true }, '');
      });
  });
  // A page going away (browser or tab closed) tells the server, which ends the
  // session unless the page comes back at once (a reload).
  window.addEventListener('pagehide', function (e) {
    if (e.persisted || !csrf) return;
    navigator.sendBeacon('/bye', new Blob([JSON.stringify({ csrf: csrf, page: body.dataset.page })], { type: 'text/plain' }));
  });
  window.addEventListener('beforeunload', function (e) {
    if (leaving || !document.querySelector('.vbi-main, .vbi-inicio-mobile')) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // A logged-in page notices within a few seconds that its session was ended
  // elsewhere (a newer login of the same user, an administrator) and goes back
  // to a fresh login form.
  function watchSession() {
    if (leaving || !document.querySelector('.vbi-main, .vbi-inicio-mobile')) return;
    fetch('/live', { cache: 'no-store', credentials: 'same-origin' }).then(function (res) {
      if (res.status === 401 && !leaving) { leaving = true; window.location.href = '/'; }
    }, function () { /* out of reach: the next user action shows it */ });
  }
  setInterval(watchSession, 3000);

  // Scripts of the first page that ran before the runtime start now, before its commands.
  (window.vbiAoCarregar || []).splice(0).forEach(function (iniciar) { iniciar(); });
  run(JSON.parse(body.dataset.commands || '[]'));
})();
