/* Badge text on an element (the bell of the phone home):
 *   var bell = BadgeText.attach(element, { defaultText: 10, disableOpacity: 1, disableBg: 'green', align: 'right' });
 *   bell.badgeEl.setStyle({ 'color': 'white' });
 *   bell.setBadgeText('3');
 */
(function (global) {
  'use strict';

  function Badge(host, options) {
    options = options || {};
    var el = document.createElement('span');
    el.className = 'vbi-badge vbi-badge-' + (options.align || 'right');
    host.style.position = host.style.position || 'relative';
    host.style.overflow = 'visible';
    host.appendChild(el);
    this.host = host;
    this.disableOpacity = options.disableOpacity == null ? 1 : options.disableOpacity;
    this.disableBg = options.disableBg || 'green';
    this.badgeEl = {
      dom: el,
      setStyle: function (styles) { Object.keys(styles).forEach(function (k) { el.style.setProperty(k, styles[k]); }); }
    };
    this.setBadgeText(options.defaultText == null ? '' : options.defaultText);
  }

  Badge.prototype.setBadgeText = function (text) {
    var el = this.badgeEl.dom;
    el.textContent = String(text);
    el.hidden = el.textContent === '';
  };

  Badge.prototype.setDisabled = function (disabled) {
    var el = this.badgeEl.dom;
    el.style.opacity = disabled ? this.disableOpacity : '';
    el.style.backgroundColor = disabled ? this.disableBg : '';
  };

  global.BadgeText = { attach: function (host, options) { return new Badge(host, options); } };
})(window);
