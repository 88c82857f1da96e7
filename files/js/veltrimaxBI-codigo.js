/* Source text with syntax colouring in a fixed-width font (CodeMirror):
 * vbi.codigo.editor(textarea, mode, readOnly) for any mode loaded on the page,
 * vbi.sql.editor(textarea, readOnly) for the analysts' SQL. */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  vbi.codigo = {
    editor: function (textarea, modo, somenteLeitura) {
      var cm = CodeMirror.fromTextArea(textarea, {
        mode: modo, lineNumbers: true, readOnly: somenteLeitura ? true : false, lineWrapping: false
      });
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
