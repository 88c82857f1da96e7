/* SQL text with syntax colouring in a fixed-width font (CodeMirror):
 * vbi.sql.editor(textarea, readOnly). */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  vbi.sql = {
    editor: function (textarea, somenteLeitura) {
      var cm = CodeMirror.fromTextArea(textarea, {
        mode: 'text/x-plsql', lineNumbers: true, readOnly: somenteLeitura ? true : false, lineWrapping: false
      });
      // The runtime sends the textarea's value with the screen's fields.
      cm.on('change', function () { cm.save(); });
      // Created inside a tab or window not shown yet: drawn again once it has a size.
      if (window.ResizeObserver) new ResizeObserver(function () { cm.refresh(); }).observe(cm.getWrapperElement());
      textarea.vbiEditor = cm;
      return cm;
    }
  };
})();
