/* vbi.widgets: the widgets the server places on screens. Each kind (card,
 * chart, circle, table; files/js/widgets/) defines init, update, resize and
 * dispose; the server's "widget" commands start a widget in its frame, give it
 * new data, and free it. A widget whose screen, tab or window leaves the page
 * is freed with it (the runtime calls disposeWithin), so no chart, grid or
 * observer outlives what it was drawn in. */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};
  if (vbi.widgets) return;

  var kinds = {};
  var live = {};  // by element id: { kind, el, screen, state, observer, send }

  function dispose(id) {
    var w = live[id];
    if (!w) return;
    delete live[id];
    if (w.observer) w.observer.disconnect();
    w.el.removeEventListener('keydown', w.onKey);
    if (w.movable && window.interact) window.interact(w.el).unset();
    try { kinds[w.kind].dispose(w.state, w); } catch (e) { /* the element may be gone already */ }
  }

  // Sizes sent as the user lets go; moves as left/top inside the container.
  function makeMovable(w) {
    var el = w.el;
    w.movable = true;
    window.interact(el)
      .draggable({
        modifiers: [window.interact.modifiers.restrictRect({ restriction: 'parent' })],
        listeners: {
          move: function (ev) {
            el.style.left = (parseFloat(el.style.left) || 0) + ev.dx + 'px';
            el.style.top = (parseFloat(el.style.top) || 0) + ev.dy + 'px';
          },
          end: function () { w.send('move', { x: String(parseFloat(el.style.left) || 0), y: String(parseFloat(el.style.top) || 0) }); }
        }
      })
      .resizable({
        edges: { right: true, bottom: true, left: false, top: false },
        modifiers: [window.interact.modifiers.restrictSize({ min: { width: 120, height: 80 } })],
        listeners: {
          move: function (ev) {
            el.style.width = ev.rect.width + 'px';
            el.style.height = ev.rect.height + 'px';
          },
          end: function () { w.send('resize', { w: String(el.offsetWidth), h: String(el.offsetHeight) }); }
        }
      });
  }

  // The arrow keys on a focused movable widget move it by 10 px (1 px with
  // Shift), and with Ctrl make it wider, narrower, taller or shorter; each
  // step goes to the server as a drag does. No snapping: the mouse has none.
  var arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  function moveByKey(w, e) {
    var d = arrows[e.key];
    if (!d || e.altKey || e.metaKey) return false;
    var el = w.el, step = e.shiftKey ? 1 : 10;
    var parent = el.offsetParent || el.parentNode;
    if (e.ctrlKey) {
      var width = Math.max(120, el.offsetWidth + d[0] * step), height = Math.max(80, el.offsetHeight + d[1] * step);
      el.style.width = width + 'px';
      el.style.height = height + 'px';
      w.send('resize', { w: String(el.offsetWidth), h: String(el.offsetHeight) });
    } else {
      var left = (parseFloat(el.style.left) || 0) + d[0] * step, top = (parseFloat(el.style.top) || 0) + d[1] * step;
      left = Math.max(0, Math.min(left, parent.clientWidth - el.offsetWidth));
      top = Math.max(0, Math.min(top, parent.clientHeight - el.offsetHeight));
      el.style.left = left + 'px';
      el.style.top = top + 'px';
      w.send('move', { x: String(left), y: String(top) });
    }
    return true;
  }

  // Keys on the focused frame itself (not on a grid or a field inside it).
  function frameKey(w, e) {
    if (e.target !== w.el) return;
    var handled = (w.movable && moveByKey(w, e)) || (kinds[w.kind].key && kinds[w.kind].key(w.state, e, w));
    if (handled) e.preventDefault();
  }

  function init(c) {
    var el = document.getElementById(c.id);
    var kind = kinds[c.kind];
    if (!el || !kind) return;
    dispose(c.id);
    var w = { id: c.id, kind: c.kind, el: el, screen: c.screen };
    w.send = function (evento, params) {
      return vbi.send(w.screen, 'widget', Object.assign({ widget: w.id, evento: evento }, params || {}));
    };
    w.state = kind.init(el, c.data, w);
    live[c.id] = w;
    // Focusable, so that its menu (ContextMenu key, Shift+F10) and its keys reach it.
    if (!el.hasAttribute('tabindex')) el.tabIndex = 0;
    w.onKey = function (e) { frameKey(w, e); };
    el.addEventListener('keydown', w.onKey);
    if (window.ResizeObserver && kind.resize) {
      var pending = null;
      w.observer = new ResizeObserver(function () {
        if (pending) return;
        pending = requestAnimationFrame(function () {
          pending = null;
          if (live[w.id] === w) kind.resize(w.state, w);
        });
      });
      w.observer.observe(el);
    }
    if (el.hasAttribute('data-movable') && window.interact) makeMovable(w);
  }

  // The frame's state while its query runs or after it answered: "carregando"
  // (the loading mask), "vazio" ("Sem dados"), "erro" (the query's message) or
  // none (new data arrived). Set on the frame, so it holds before the widget starts.
  function setState(el, estado, texto) {
    if (!el) return;
    el.classList.toggle('vbi-carregando', estado === 'carregando');
    var aviso = el.querySelector(':scope > .vbi-widget-aviso');
    if (estado !== 'vazio' && estado !== 'erro') {
      if (aviso) aviso.remove();
      delete el.dataset.estado;
      return;
    }
    if (!aviso) {
      aviso = document.createElement('div');
      aviso.className = 'vbi-widget-aviso';
      el.appendChild(aviso);
    }
    aviso.textContent = texto || '';
    el.dataset.estado = estado;
  }

  // The widget menu of a page (right click on a widget): "Exportar excel" as
  // each kind exports (a table .xlsx, the others .xls), and ".xlsx" for the
  // others too. The choice goes to the page's "exportar" event; the menu
  // leaves with a click anywhere, Escape, or its page.
  var menu = null;
  function closeMenu() {
    if (!menu) return;
    var hadFocus = menu.el.contains(document.activeElement);
    menu.el.remove();
    if (hadFocus && menu.screenEl.isConnected) menu.screenEl.focus();
    document.removeEventListener('pointerdown', menu.outside, true);
    document.removeEventListener('keydown', menu.key, true);
    menu = null;
  }
  function openMenu(ev, w) {
    closeMenu();
    var el = document.createElement('div');
    el.className = 'vbi-widget-menu dropdown-menu show';
    el.setAttribute('role', 'menu');
    var itens = [['excel', 'Exportar excel']];
    if (w.kind !== 'table') itens.push(['xlsx', 'Exportar excel (.xlsx)']);
    itens.forEach(function (item) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'dropdown-item';
      b.setAttribute('role', 'menuitem');
      b.dataset.formato = item[0];
      b.textContent = item[1];
      el.appendChild(b);
    });
    el.style.left = ev.clientX + 'px';
    el.style.top = ev.clientY + 'px';
    el.addEventListener('click', function (e) {
      var b = e.target.closest('[data-formato]');
      if (!b) return;
      var formato = b.dataset.formato;
      closeMenu();
      vbi.send(w.screen, 'exportar', { widget: w.id, formato: formato });
    });
    document.body.appendChild(el);
    menu = {
      el: el,
      screenEl: w.el,
      outside: function (e) { if (!el.contains(e.target)) closeMenu(); },
      key: function (e) { if (e.key === 'Escape') closeMenu(); }
    };
    document.addEventListener('pointerdown', menu.outside, true);
    document.addEventListener('keydown', menu.key, true);
    var first = el.querySelector('button');
    if (first) first.focus();
  }

  vbi.widgets = {
    // A page's right click: on a widget inside `root`, the export menu (the
    // page answers "exportar"). The page listens itself, so that a click
    // before this library loaded does nothing instead of failing.
    contextMenu: function (ev, root) {
      var frame = ev.target.closest('[data-widget]');
      var w = frame && live[frame.id];
      if (!w || !root.contains(frame)) return;
      ev.preventDefault();
      openMenu(ev, w);
    },
    define: function (kind, implementation) { kinds[kind] = implementation; },
    command: function (c) {
      if (c.op === 'init') init(c);
      else if (c.op === 'update') {
        var w = live[c.id];
        if (w) kinds[w.kind].update(w.state, c.data, w);
        setState(document.getElementById(c.id), null);
      } else if (c.op === 'estado') {
        setState(document.getElementById(c.id), c.data && c.data.estado, c.data && c.data.texto);
      } else if (c.op === 'dispose') {
        dispose(c.id);
        var el = document.getElementById(c.id);
        if (el) el.remove();
      }
    },
    disposeWithin: function (root) {
      Object.keys(live).forEach(function (id) {
        var el = live[id].el;
        if (root === el || root.contains(el)) dispose(id);
      });
      if (menu && menu.screenEl && (root === menu.screenEl || root.contains(menu.screenEl))) closeMenu();
    },
    // For tests and tools: the ids of the live widgets, and a widget's own state.
    ids: function () { return Object.keys(live); },
    estado: function (id) { var el = document.getElementById(id); return el ? el.dataset.estado || (el.classList.contains('vbi-carregando') ? 'carregando' : '') : null; },
    state: function (id) { return live[id] ? live[id].state : null; }
  };
})();
