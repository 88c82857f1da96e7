/* vbi.filtros: the controls of a dashboard's filter panel. The server renders
 * them and owns their options and values; here the lists become Tom Select
 * boxes, a multi-select keeps its chosen keys (JSON) in its named hidden field
 * so that every event of the screen carries them, a list that changes tells
 * the server (its dependent lists may change), and the server's new options
 * and values are shown without sending anything back. */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};
  if (vbi.filtros) return;

  function screenOf(el) { var s = el.closest('.vbi-screen'); return s ? s.id : null; }

  function hiddenOf(select) {
    return select.parentNode.querySelector('input[type=hidden][name="' + select.dataset.filtroLista + '"]');
  }

  function keepKeys(select, ts) {
    var hidden = hiddenOf(select);
    if (hidden) hidden.value = JSON.stringify([].concat(ts.getValue() || []));
  }

  function start(select) {
    if (select.tomselect) return;
    var multi = select.multiple;
    var ts = new TomSelect(select, {
      maxOptions: null,
      allowEmptyOption: !multi,
      hidePlaceholder: false,
      plugins: multi ? ['checkbox_options', 'remove_button'] : [],
      onChange: function () {
        if (multi) keepKeys(select, ts);
        var screen = screenOf(select);
        if (screen) vbi.send(screen, 'filtroAlterado', { controle: select.dataset.filtroLista });
      }
    });
    // Tom Select moves the label to its own field; the list it keeps in step stays named by it too.
    var rotulo = document.getElementById(select.id + '-ts-label');
    if (rotulo) select.setAttribute('aria-labelledby', rotulo.id);
  }

  vbi.filtros = {
    inicia: function (screenId) {
      var root = document.getElementById(screenId);
      if (!root) return;
      root.querySelectorAll('.vbi-filtro select[data-filtro-lista]').forEach(start);
    },
    // controles: [{ nome, opcoes: [{ id, texto }], chaves: [...], data }]
    atualiza: function (screenId, controles) {
      var root = document.getElementById(screenId);
      if (!root) return;
      controles.forEach(function (c) {
        var select = root.querySelector('select[data-filtro-lista="' + CSS.escape(c.nome) + '"]');
        if (select && select.tomselect) {
          var ts = select.tomselect;
          ts.clear(true);
          ts.clearOptions();
          if (!select.multiple) ts.addOption({ value: '', text: '' });
          c.opcoes.forEach(function (o) { ts.addOption({ value: o.id, text: o.texto }); });
          ts.refreshOptions(false);
          ts.setValue(select.multiple ? c.chaves : (c.chaves[0] || ''), true);
          if (select.multiple) keepKeys(select, ts);
          ts.close();
          return;
        }
        var input = root.querySelector('input[name="' + CSS.escape(c.nome) + '"]');
        if (input && input.hasAttribute('data-filtro-data')) input.value = c.data;
      });
    }
  };

  // Eight digits typed in a date box become dd/mm/aaaa.
  document.addEventListener('input', function (e) {
    var el = e.target;
    if (!el.matches || !el.matches('input[data-filtro-data]') || !/^\d{8}$/.test(el.value)) return;
    el.value = el.value.slice(0, 2) + '/' + el.value.slice(2, 4) + '/' + el.value.slice(4);
  });

  document.addEventListener('click', function (e) {
    var button = e.target.closest('[data-filtro-limpa]');
    if (!button) return;
    var box = button.closest('.vbi-filtro');
    var select = box.querySelector('select[data-filtro-lista]');
    if (select && select.tomselect) { select.tomselect.clear(); return; }
    var input = box.querySelector('input[data-filtro-data]');
    if (input) { input.value = ''; input.focus(); }
  });
})();
