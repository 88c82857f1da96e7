/* Source text with syntax colouring in a fixed-width font (CodeMirror):
 * vbi.codigo.editor(textarea, mode, readOnly) for any mode loaded on the page,
 * vbi.sql.editor(textarea, readOnly) for the analysts' SQL. */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  function rotuloDe(textarea) {
    var rotulo = textarea.id && document.querySelector('label[for="' + textarea.id + '"]');
    return textarea.getAttribute('aria-label') || (rotulo && rotulo.textContent.trim()) || textarea.title || 'Código';
  }

  vbi.codigo = {
    editor: function (textarea, modo, somenteLeitura) {
      // CodeMirror's own accessibility: its input named like its field.
      var cm = CodeMirror.fromTextArea(textarea, {
        mode: modo, lineNumbers: true, readOnly: somenteLeitura ? true : false, lineWrapping: false,
        screenReaderLabel: rotuloDe(textarea)
      });
      // The input sits outside the scrolled text: the frame takes the focus too, so the keys can scroll it.
      var rolagem = cm.getScrollerElement();
      rolagem.tabIndex = 0;
      rolagem.setAttribute('role', 'region');
      rolagem.setAttribute('aria-label', rotuloDe(textarea));
      // The runtime sends the textarea's value with the screen's fields.
      cm.on('change', function () { cm.save(); });
      // Created inside a tab or window not shown yet: drawn again once it has a size.
      if (window.ResizeObserver) new ResizeObserver(function () { cm.refresh(); }).observe(cm.getWrapperElement());
      textarea.vbiEditor = cm;
      return cm;
    }
  };

  vbi.sql = {
    editor: function (textarea, somenteLeitura) { return vbi.codigo.editor(textarea, 'text/x-plsql', somenteLeitura); }
  };
})();
