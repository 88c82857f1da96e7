/* The chart, on Apache ECharts: categories from the grouper, one series per
 * series item (column, line, area, horizontal bar or pie), one value axis or
 * two when a series is drawn against the opposite side, labels and axes in
 * Brazilian number form, tooltips, a legend that hides and shows series,
 * saving as a picture, and the click on a point sent to the server by its
 * position (the server knows the category and the value). */
(function () {
  'use strict';

  var duasCasas = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  var umaCasa = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  var semCasas = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });

  function total(valores) {
    return valores.reduce(function (s, v) { return s + (typeof v === 'number' ? v : 0); }, 0);
  }
  function porcento(valor, soma) { return soma ? valor / soma * 100 : 0; }

  function rotulo(d, serie) {
    var soma = total(serie.valores);
    if (serie.tipo === 'pie') {
      return {
        show: true,
        rich: { b: { fontWeight: 'bold' } },
        formatter: function (p) {
          var texto = d.percentual ? umaCasa.format(porcento(p.value, soma)) + ' %' : duasCasas.format(p.value);
          return '{b|' + p.name + '}:\n' + texto;
        }
      };
    }
    return {
      show: true,
      rotate: 45,
      position: d.tipo === 'bar' ? 'right' : 'top',
      formatter: function (p) {
        if (p.value == null) return '';
        return d.percentual ? duasCasas.format(porcento(p.value, soma)) + ' %' : duasCasas.format(p.value);
      }
    };
  }

  function opcoes(d, titulo) {
    var horizontal = d.tipo === 'bar';
    var pizzas = d.series.filter(function (s) { return s.tipo === 'pie'; }).length;
    var pizza = 0;
    var series = d.series.map(function (s) {
      var serie = { name: s.nome, label: rotulo(d, s), emphasis: { focus: 'series' } };
      if (s.tipo === 'pie') {
        var largura = 100 / pizzas;
        serie.type = 'pie';
        serie.center = [(pizza++ + 0.5) * largura + '%', '52%'];
        serie.radius = Math.min(65, largura * 0.6) + '%';
        serie.data = d.categorias.map(function (c, i) { return { name: c, value: s.valores[i] }; });
        return serie;
      }
      serie.type = s.tipo === 'column' || s.tipo === 'bar' ? 'bar' : 'line';
      if (s.tipo === 'area') serie.areaStyle = {};
      serie.data = s.valores;
      // Every point has its label; where they would cover each other, the later ones give way.
      serie.labelLayout = { hideOverlap: true };
      serie[horizontal ? 'xAxisIndex' : 'yAxisIndex'] = s.eixo;
      if (s.cor) serie.itemStyle = { color: s.cor };
      return serie;
    });
    var option = {
      animationDuration: 400,
      series: series,
      legend: { show: d.legenda, type: 'scroll', bottom: 0 },
      tooltip: {
        trigger: pizzas === d.series.length && pizzas ? 'item' : 'axis',
        valueFormatter: function (v) { return v == null ? '' : duasCasas.format(v); }
      },
      toolbox: { right: 6, top: 0, feature: { saveAsImage: { title: 'Salvar imagem', name: titulo || 'grafico' } } },
      textStyle: { fontFamily: 'Arial, Helvetica, sans-serif' }
    };
    if (pizzas === d.series.length && pizzas) return option;
    var categorias = { type: 'category', data: d.categorias, axisLabel: { hideOverlap: true } };
    var valores = [];
    for (var i = 0; i < d.eixos; i++) {
      valores.push({
        type: 'value',
        position: horizontal ? (i ? 'top' : 'bottom') : (i ? 'right' : 'left'),
        axisLabel: { formatter: function (v) { return semCasas.format(v); } },
        splitLine: { show: i === 0 }
      });
    }
    option.grid = { left: 10, right: 10, top: 44, bottom: d.legenda ? 34 : 10, containLabel: true };
    option.xAxis = horizontal ? valores : [categorias];
    option.yAxis = horizontal ? [categorias] : valores;
    return option;
  }

  function titulo(el) {
    var t = el.querySelector('.vbi-widget-titulo');
    return t ? t.textContent : '';
  }

  vbi.widgets.define('chart', {
    init: function (el, data, w) {
      var chart = echarts.init(el.querySelector('[data-grafico]'), null, { renderer: 'canvas' });
      chart.setOption(opcoes(data, titulo(el)));
      chart.on('click', function (p) {
        if (p.componentType === 'series') w.send('serie', { serie: String(p.seriesIndex), indice: String(p.dataIndex) });
      });
      var state = { chart: chart, el: el };
      // The point chosen from the keyboard lets go when the focus leaves the chart.
      el.addEventListener('focusout', function () {
        if (!state.ponto || chart.isDisposed()) return;
        chart.dispatchAction({ type: 'downplay', seriesIndex: state.ponto.serie, dataIndex: state.ponto.indice });
        chart.dispatchAction({ type: 'hideTip' });
        state.ponto = null;
      });
      return state;
    },
    // From the keyboard a point is chosen with the arrow keys (Alt + arrows
    // where they move the widget): left and right along the categories, up
    // and down through the series; Enter or Space then does what its click does.
    key: function (state, e, w) {
      var passo = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] }[e.key];
      if (passo && e.altKey === !!w.movable && !e.ctrlKey && !e.shiftKey) {
        var series = state.chart.getOption().series || [];
        if (!series.length) return false;
        var atual = state.ponto || { serie: 0, indice: -1 };
        var serie = Math.max(0, Math.min(series.length - 1, atual.serie + passo[0]));
        var pontos = (series[serie].data || []).length;
        if (!pontos) return false;
        var indice = Math.max(0, Math.min(pontos - 1, atual.indice + passo[1]));
        if (state.ponto) state.chart.dispatchAction({ type: 'downplay', seriesIndex: state.ponto.serie, dataIndex: state.ponto.indice });
        state.ponto = { serie: serie, indice: indice };
        state.chart.dispatchAction({ type: 'highlight', seriesIndex: serie, dataIndex: indice });
        state.chart.dispatchAction({ type: 'showTip', seriesIndex: serie, dataIndex: indice });
        return true;
      }
      if ((e.key === 'Enter' || e.key === ' ') && state.ponto) {
        w.send('serie', { serie: String(state.ponto.serie), indice: String(state.ponto.indice) });
        return true;
      }
      return false;
    },
    update: function (state, data) {
      state.ponto = null;
      state.chart.setOption(opcoes(data, titulo(state.el)), true);
    },
    resize: function (state) { state.chart.resize(); },
    dispose: function (state) { state.chart.dispose(); }
  });
})();
