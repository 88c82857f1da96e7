/* The keyboard on every page: the menu tree (arrow keys, Enter), tab rows
 * (arrow keys, Delete closes), windows (the focus stays inside, Escape
 * closes), menus (arrow keys, Escape), and the context menu of the focused
 * element from the ContextMenu key or Shift+F10, as a right click opens it.
 * Loaded after the runtime: its click handler has acted when this file's
 * runs. */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  var focusable = 'a[href], button:not([disabled]), input:not([disabled]):not([type=hidden]), select:not([disabled]), ' +
    'textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable=true]';

  function visible(el) { return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length); }

  function stops(root) {
    return Array.prototype.filter.call(root.querySelectorAll(focusable), function (el) {
      return el.tabIndex >= 0 && visible(el) && !el.closest('[hidden], [inert]');
    });
  }

  // What a move from `from` by `step` (or to an end, `step` 'first'/'last') reaches in `list`.
  function neighbour(list, from, step) {
    if (!list.length) return null;
    if (step === 'first') return list[0];
    if (step === 'last') return list[list.length - 1];
    var at = list.indexOf(from);
    return list[Math.min(list.length - 1, Math.max(0, at + step))];
  }

  function keyStep(e, previous, next) {
    if (e.key === previous) return -1;
    if (e.key === next) return 1;
    if (e.key === 'Home') return 'first';
    if (e.key === 'End') return 'last';
    return 0;
  }

  /* ---- the menu tree ---- */

  // One item of a tree is in the Tab order: the last one that had the focus.
  function rove(tree, item) {
    tree.querySelectorAll('[role=treeitem]').forEach(function (t) { t.tabIndex = t === item ? 0 : -1; });
  }

  function groupOf(item) {
    var li = item.parentNode;
    return li && li.querySelector(':scope > [role=group]');
  }

  // aria-expanded says what the page shows: a group open inside a menu that is not collapsed.
  function syncTree(tree) {
    var collapsed = !!tree.closest('.vbi-menu-collapsed');
    tree.querySelectorAll('[role=treeitem][aria-expanded]').forEach(function (item) {
      var group = groupOf(item);
      var open = item.hasAttribute('data-menu-toggle') ? !collapsed : !!group && !group.hidden && !collapsed;
      item.setAttribute('aria-expanded', open ? 'true' : 'false');
    });
    var current = tree.querySelector('[role=treeitem][tabindex="0"]');
    if (!current || !visible(current)) rove(tree, tree.querySelector('[role=treeitem]'));
  }

  function treeKey(e, item) {
    var tree = item.closest('[role=tree]');
    var items = Array.prototype.filter.call(tree.querySelectorAll('[role=treeitem]'), visible);
    var expanded = item.getAttribute('aria-expanded') === 'true';
    var target = null;
    var step = keyStep(e, 'ArrowUp', 'ArrowDown');
    if (step) target = neighbour(items, item, step);
    else if (e.key === 'ArrowRight') {
      if (item.hasAttribute('aria-expanded') && !expanded) item.click();
      else if (groupOf(item)) target = groupOf(item).querySelector('[role=treeitem]');
    } else if (e.key === 'ArrowLeft') {
      var group = item.closest('[role=group]');
      if (item.hasAttribute('aria-expanded') && expanded) item.click();
      else if (group) target = group.parentNode.querySelector(':scope > [role=treeitem]');
    } else if (e.key === 'Enter' || e.key === ' ') item.click();
    else return;
    e.preventDefault();
    syncTree(tree);
    if (target && visible(target)) { rove(tree, target); target.focus(); }
  }

  /* ---- tab rows ---- */

  // The arrow keys show the next tab; Delete presses the tab's close control.
  function tabKey(e, tab) {
    var list = tab.closest('[role=tablist]');
    var tabs = Array.prototype.filter.call(list.querySelectorAll('[role=tab]'), visible);
    var step = keyStep(e, 'ArrowLeft', 'ArrowRight');
    if (step) {
      e.preventDefault();
      var target = neighbour(tabs, tab, step);
      if (target && target !== tab) { target.focus(); target.click(); }
      return;
    }
    if (e.key !== 'Delete') return;
    var item = tab.closest('[role=presentation]') || tab;
    var close = item.querySelector('.vbi-tab-close, [data-fecha-aba]');
    if (!close) return;
    e.preventDefault();
    close.click();
  }

  /* ---- menus ---- */

  var menuOpener = null;

  function openMenus() {
    return Array.prototype.filter.call(document.querySelectorAll('.dropdown-menu.show, [role=menu]'), visible);
  }

  function menuItems(menu) {
    return Array.prototype.filter.call(menu.querySelectorAll('[role=menuitem], .dropdown-item'), function (el) {
      return visible(el) && !el.disabled;
    });
  }

  function menuKey(e, menu) {
    var items = menuItems(menu);
    var step = keyStep(e, 'ArrowUp', 'ArrowDown');
    if (step) {
      e.preventDefault();
      var target = neighbour(items, items.indexOf(document.activeElement) >= 0 ? document.activeElement : null,
                             items.indexOf(document.activeElement) >= 0 ? step : 'first');
      if (target) target.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      menu.classList.remove('show');
      returnFromMenu();
    } else if (e.key === 'Tab') {
      // Tab leaves a menu as Escape does, through the menu's own handlers too.
      e.preventDefault();
      e.target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    }
  }

  // After a menu closes, the focus goes back to the element it was opened on.
  function returnFromMenu() {
    var opener = menuOpener;
    menuOpener = null;
    setTimeout(function () {
      var lost = !document.activeElement || document.activeElement === document.body;
      if (opener && opener.isConnected && lost) opener.focus();
    }, 0);
  }

  // The ContextMenu key and Shift+F10 give the focused element the right click
  // a mouse would: the page's own context menus open on it, and the focus goes
  // to the menu's first item.
  var keyboardMenuAt = 0;
  function contextKey(e) {
    var el = e.target;
    if (!(el instanceof Element) || el === document.body) return;
    e.preventDefault();
    var box = el.getBoundingClientRect();
    var x = box.left + Math.min(24, box.width / 2), y = box.top + Math.min(24, box.height / 2);
    menuOpener = el;
    keyboardMenuAt = Date.now();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, view: window, button: 2,
                                                     clientX: x, clientY: y }));
    var menu = openMenus()[0];
    if (menu && !menu.contains(document.activeElement)) {
      var first = menuItems(menu)[0];
      if (first) first.focus();
    }
  }
  // The browser may follow the key with a context-menu event of its own: the one already given is enough.
  document.addEventListener('contextmenu', function (e) {
    if (e.isTrusted && Date.now() - keyboardMenuAt < 500) { e.stopImmediatePropagation(); e.preventDefault(); }
  }, true);

  /* ---- windows ---- */

  function topWindow() {
    var all = document.querySelectorAll('[data-window] > [role=dialog]');
    return all.length ? all[all.length - 1] : null;
  }

  // What stands above a window and takes the keys itself: alert boxes, menus, open lists.
  function overWindow(el) {
    return !!(document.querySelector('.swal2-container') || (el && el.closest && el.closest('.vbi-widget-menu, .dropdown-menu, .ts-dropdown, .tabulator-popup-container, .tabulator-edit-list')));
  }

  // An open list box closes on Escape before the key reaches this file's listener: whether
  // one was open is noted as the key starts.
  var listOpenAtKey = false;
  window.addEventListener('keydown', function () {
    listOpenAtKey = !!document.querySelector('.ts-wrapper.dropdown-active');
  }, true);

  function windowKey(e, win) {
    if (e.key === 'Escape') {
      if (e.defaultPrevented || listOpenAtKey) return;
      e.preventDefault();
      win.querySelector('.vbi-window-close').click();
      return;
    }
    if (e.key !== 'Tab') return;
    var list = stops(win);
    if (!list.length) { e.preventDefault(); win.focus(); return; }
    var at = list.indexOf(document.activeElement);
    if (e.shiftKey && at <= 0) { e.preventDefault(); list[list.length - 1].focus(); }
    else if (!e.shiftKey && (at < 0 || at === list.length - 1) && !(at < 0 && win.contains(document.activeElement))) {
      e.preventDefault();
      list[0].focus();
    }
  }

  // The focus never leaves the window on top for the page behind it.
  document.addEventListener('focusin', function (e) {
    var win = topWindow();
    if (!win || win.contains(e.target) || overWindow(e.target)) return;
    (stops(win)[0] || win).focus();
  });

  /* ---- one listener ---- */

  document.addEventListener('keydown', function (e) {
    var el = e.target instanceof Element ? e.target : null;
    if (!el || document.querySelector('.swal2-container')) return;
    if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) { contextKey(e); return; }
    var menu = el.closest('.dropdown-menu.show, [role=menu]');
    if (menu) { menuKey(e, menu); return; }
    if (e.defaultPrevented) return;
    var item = el.closest('[role=treeitem]');
    if (item && !e.altKey && !e.ctrlKey && !e.metaKey) { treeKey(e, item); return; }
    var tab = el.closest('[role=tab]');
    if (tab && tab.closest('[role=tablist]') && !e.altKey && !e.ctrlKey && !e.metaKey) {
      tabKey(e, tab);
      return;
    }
    var win = topWindow();
    if (win && (win.contains(el) || el === document.body)) windowKey(e, win);
  });

  document.addEventListener('click', function () {
    document.querySelectorAll('[role=tree]').forEach(syncTree);
  });
  document.addEventListener('focusin', function (e) {
    var item = e.target instanceof Element && e.target.closest('[role=treeitem]');
    if (item) rove(item.closest('[role=tree]'), item);
  });

  // Trees arrive with the screens that hold them: the first item takes the Tab stop.
  new MutationObserver(function () {
    document.querySelectorAll('[role=tree]:not([data-roving])').forEach(function (tree) {
      tree.dataset.roving = '';
      syncTree(tree);
    });
  }).observe(document.body, { childList: true, subtree: true });
  document.querySelectorAll('[role=tree]').forEach(function (tree) { tree.dataset.roving = ''; syncTree(tree); });

  vbi.keys = {
    // The first element of `root` the Tab key reaches, else `otherwise` (else `root` itself).
    firstStop: function (root, otherwise) { return stops(root)[0] || otherwise || root; }
  };
})();
