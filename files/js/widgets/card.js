/* The card: its lines' values, and a filter card's value sent with its arrow. */
(function () {
  'use strict';
  vbi.widgets.define('card', {
    init: function (el, data, w) {
      var state = { el: el };
      var button = el.querySelector('[data-filtra]');
      if (button) {
        var input = el.querySelector('[data-valor-filtro]');
        state.onClick = function () { w.send('filtra', { valor: input.value }); };
        button.addEventListener('click', state.onClick);
        state.button = button;
      }
      this.update(state, data);
      return state;
    },
    update: function (state, valores) {
      state.el.querySelectorAll('[data-valor]').forEach(function (span, i) {
        span.textContent = valores && valores[i] != null ? valores[i] : '';
      });
    },
    dispose: function (state) {
      if (state.button) state.button.removeEventListener('click', state.onClick);
    }
  });
})();
