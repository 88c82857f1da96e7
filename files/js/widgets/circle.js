/* The progress circle, drawn by the circle-progress plug-in with its options
 * in their own order; the ring gets the raw number, the title is the text the
 * server formatted. */
(function () {
  'use strict';
  function draw(host, d) {
    jQuery(host).circleProgress({
      title: d.title,
      caption: d.caption,
      bgcolor: '#e1dddd',
      fgcolor: d.cor,
      tfntcolor: d.cor,
      cfntcolor: '#73879C',
      animationstep: 1,
      rotateanimationstep: d.rotacao,
      total: 100,
      value: d.value == null ? 0 : d.value,
      mstyle: 0,
      thik: 25,
      shadow: 1
    });
  }
  vbi.widgets.define('circle', {
    init: function (el, data) {
      var state = { host: el.querySelector('[data-anel]'), data: data };
      draw(state.host, data);
      return state;
    },
    update: function (state, data) {
      state.data = data;
      draw(state.host, data);
    },
    dispose: function (state) {
      if (state.host._circleFrame) cancelAnimationFrame(state.host._circleFrame);
      jQuery(state.host).empty();
    }
  });
})();
