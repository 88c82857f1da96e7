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
    menu.el.remove();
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
