/* "debouncedresize": a window resize event sent once the resizing pauses. */
(function ($) {
  'use strict';
  var special = $.event.special.debouncedresize = {
    threshold: 150,
    setup: function () { $(this).on('resize', special.handler); },
    teardown: function () { $(this).off('resize', special.handler); },
    handler: function (event, execAsap) {
      var context = this, args = arguments;
      var dispatch = function () {
        event.type = 'debouncedresize';
        $.event.dispatch.apply(context, args);
      };
      if (special.timer) clearTimeout(special.timer);
      if (execAsap) dispatch(); else special.timer = setTimeout(dispatch, special.threshold);
    }
  };
})(jQuery);
