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
  // Value axes in short form ("150 mi"): the long one leaves no room for five steps on a narrow chart.
  var compacto = new Intl.NumberFormat('pt-BR', { notation: 'compact', maximumFractionDigits: 1 });
  var fonte = '12px Arial, Helvetica, sans-serif';

  var regua = document.createElement('canvas').getContext('2d');
  function larguraTexto(texto) {
    regua.font = fonte;
    return String(texto).split('\n').reduce(function (m, linha) { return Math.max(m, regua.measureText(linha).width); }, 0);
  }
  function maisLargo(textos) {
    return textos.reduce(function (m, t) { return Math.max(m, larguraTexto(t)); }, 0);
  }

  function total(valores) {
    return valores.reduce(function (s, v) { return s + (typeof v === 'number' ? v : 0); }, 0);
  }
  function porcento(valor, soma) { return soma ? valor / soma * 100 : 0; }

  function textoFatia(d, valor, soma) {
    return d.percentual ? umaCasa.format(porcento(valor, soma)) + ' %' : duasCasas.format(valor);
  }

  // A slice's name and value beside the pie, when the longest of them fits
  // between the pie and the chart's edge; otherwise the names go to the legend
  // and the values to the tooltip, never cut.
  function rotuloPizza(d, serie, cabe) {
    var soma = total(serie.valores);
    return {
      show: cabe,
      rich: { b: { fontWeight: 'bold' } },
      formatter: function (p) { return '{b|' + p.name + '}:\n' + textoFatia(d, p.value, soma); }
    };
  }

  // Horizontal value labels over columns and points, beside horizontal bars;
  // where they would cover each other, the later ones give way.
  function rotulo(d, serie) {
    var soma = total(serie.valores);
    return {
      show: true,
      position: d.tipo === 'bar' ? 'right' : 'top',
      formatter: function (p) {
        if (p.value == null) return '';
        return d.percentual ? duasCasas.format(porcento(p.value, soma)) + ' %' : duasCasas.format(p.value);
      }
    };
  }

  // The legend wraps onto as many rows as its names need (a scrolled one cuts
  // the name at its page's edge); the plot keeps the rest of the height.
  var alturaLinhaLegenda = 24;
  function alturaLegenda(nomes, largura) {
    var linhas = 1, ocupado = 0;
    nomes.forEach(function (nome) {
      var item = 25 + 5 + larguraTexto(nome) + 10;
      if (ocupado && ocupado + item > largura - 20) { linhas++; ocupado = 0; }
      ocupado += item;
    });
    return linhas * alturaLinhaLegenda + 8;
  }

  // Each pie in its own band, under the toolbox and over the legend, in
  // pixels: labels beside it when the longest name and value fit between a
  // pie of at least a third of the band and the band's edge.
  var topoPizza = 30, linhaGuia = 30;
  function pizzas(d, largura, altura) {
    var n = d.series.filter(function (s) { return s.tipo === 'pie'; }).length;
    var faixa = largura / n;
    var textos = [];
    d.series.forEach(function (s) {
      if (s.tipo !== 'pie') return;
      var soma = total(s.valores);
      d.categorias.forEach(function (c, i) { textos.push(c + ':', textoFatia(d, s.valores[i], soma)); });
    });
    var rotulo = maisLargo(textos) * 1.1 + linhaGuia;
    var rotulada = faixa / 2 - rotulo >= faixa / 6;
    var legenda = d.legenda || !rotulada ? alturaLegenda(d.categorias, largura) : 0;
    var livre = altura - topoPizza - legenda;
    var raio = Math.max(10, Math.min(rotulada ? faixa / 2 - rotulo : faixa / 2 - 8, livre / 2 - (rotulada ? 16 : 4)));
    return { faixa: faixa, rotulada: rotulada, legenda: legenda > 0, raio: raio, centro: topoPizza + livre / 2 };
  }

  function opcoes(d, titulo, largura, altura, giro) {
    var horizontal = d.tipo === 'bar';
    var soPizza = d.series.every(function (s) { return s.tipo === 'pie'; });
    var pizza = d.series.some(function (s) { return s.tipo === 'pie'; }) && pizzas(d, largura, altura);
    var k = 0;
    var series = d.series.map(function (s) {
      var serie = { name: s.nome, emphasis: { focus: 'series' }, labelLayout: { hideOverlap: true } };
      if (s.tipo === 'pie') {
        serie.type = 'pie';
        serie.label = rotuloPizza(d, s, pizza.rotulada);
        serie.labelLine = { show: pizza.rotulada };
        serie.center = [(k++ + 0.5) * pizza.faixa, pizza.centro];
        serie.radius = pizza.raio;
        serie.data = d.categorias.map(function (c, i) { return { name: c, value: s.valores[i] }; });
        return serie;
      }
      serie.label = rotulo(d, s);
      serie.type = s.tipo === 'column' || s.tipo === 'bar' ? 'bar' : 'line';
      if (s.tipo === 'area') serie.areaStyle = {};
      serie.data = s.valores;
      serie[horizontal ? 'xAxisIndex' : 'yAxisIndex'] = s.eixo;
      if (s.cor) serie.itemStyle = { color: s.cor };
      return serie;
    });
    var option = {
      animationDuration: 400,
      series: series,
      legend: { show: soPizza ? pizza.legenda : d.legenda, left: 10, right: 10, bottom: 0 },
      tooltip: {
        trigger: soPizza ? 'item' : 'axis',
        valueFormatter: function (v) { return v == null ? '' : duasCasas.format(v); }
      },
      toolbox: { right: 6, top: 0, feature: { saveAsImage: { title: 'Salvar imagem', name: titulo || 'grafico' } } },
      textStyle: { fontFamily: 'Arial, Helvetica, sans-serif' }
    };
    if (soPizza) return option;
    var categorias = { type: 'category', data: d.categorias, axisLabel: { hideOverlap: true, rotate: giro, interval: giro ? 0 : 'auto' } };
    var valores = [];
    for (var i = 0; i < d.eixos; i++) {
      valores.push({
        type: 'value',
        position: horizontal ? (i ? 'top' : 'bottom') : (i ? 'right' : 'left'),
        axisLabel: { hideOverlap: true, formatter: function (v) { return compacto.format(v); } },
        splitLine: { show: i === 0 }
      });
    }
    var nomes = d.series.map(function (s) { return s.nome; });
    option.grid = { left: 10, right: 10, top: 44, bottom: d.legenda ? alturaLegenda(nomes, largura) + 4 : 10, containLabel: true };
    option.xAxis = horizontal ? valores : [categorias];
    option.yAxis = horizontal ? [categorias] : valores;
    return option;
  }

  // A screen reader hears the chart through ECharts' own description of its
  // series and first values, and finds every value in a table beside it that
  // only the eye does not see.
  function comDescricao(option, nome) {
    option.aria = {
      enabled: true,
      label: {
        general: { withTitle: 'Gráfico {title}.', withoutTitle: ('Gráfico ' + nome).trim() + '.' },
        series: {
          maxCount: 10,
          single: { prefix: '', withName: ' Série {seriesName}.', withoutName: '' },
          multiple: {
            prefix: ' {seriesCount} séries.', withName: ' Série {seriesName}.', withoutName: ' Série {seriesId}.',
            separator: { middle: '', end: '' }
          }
        },
        data: {
          maxCount: 10,
          allData: ' Valores: ', partialData: ' Os primeiros {displayCnt} valores: ',
          withName: '{name}: {value}', withoutName: '{value}', separator: { middle: '; ', end: '. ' }
        }
      }
    };
    return option;
  }

  function tabelaDeDados(el, d, nome) {
    var tabela = el.querySelector('[data-tabela-grafico]');
    if (!tabela) {
      // A table is never narrower than its text: the frame around it is what hides it.
      var moldura = document.createElement('div');
      moldura.className = 'visually-hidden';
      tabela = document.createElement('table');
      tabela.dataset.tabelaGrafico = '';
      moldura.appendChild(tabela);
      el.appendChild(moldura);
    }
    var legenda = document.createElement('caption');
    legenda.textContent = 'Dados de ' + nome;
    var cabecalho = document.createElement('tr');
    ['Categoria'].concat(d.series.map(function (s) { return s.nome; })).forEach(function (texto) {
      var th = document.createElement('th');
      th.scope = 'col';
      th.textContent = texto;
      cabecalho.appendChild(th);
    });
    var thead = document.createElement('thead');
    thead.appendChild(cabecalho);
    var tbody = document.createElement('tbody');
    d.categorias.forEach(function (c, i) {
      var tr = document.createElement('tr');
      var th = document.createElement('th');
      th.scope = 'row';
      th.textContent = c;
      tr.appendChild(th);
      d.series.forEach(function (s) {
        var td = document.createElement('td');
        td.textContent = s.valores[i] == null ? '' : duasCasas.format(s.valores[i]);
        tr.appendChild(td);
      });
      tbody.appendChild(tr);
    });
    tabela.replaceChildren(legenda, thead, tbody);
  }

  // The four corners of a drawn text on the chart, rotation included.
  function cantos(el) {
    var r = el.getBoundingRect();
    var m = el.getComputedTransform();
    return [[r.x, r.y], [r.x + r.width, r.y], [r.x + r.width, r.y + r.height], [r.x, r.y + r.height]].map(function (p) {
      return m ? [m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5]] : p;
    });
  }

  // Two convex quadrilaterals overlap unless an edge's normal separates them.
  function sobrepostos(a, b) {
    return ![a, b].some(function (poligono) {
      return poligono.some(function (p, i) {
        var q = poligono[(i + 1) % 4];
        var nx = p[1] - q[1], ny = q[0] - p[0];
        var pa = a.map(function (c) { return c[0] * nx + c[1] * ny; });
        var pb = b.map(function (c) { return c[0] * nx + c[1] * ny; });
        return Math.max.apply(null, pa) <= Math.min.apply(null, pb) || Math.max.apply(null, pb) <= Math.min.apply(null, pa);
      });
    });
  }

  // ECharts keeps data labels off each other but not off the axis labels, the
  // legend, the other bars and points, nor inside the chart: once it has
  // drawn, a data label that would cover any text kept so far, another bar or
  // point, or cross the chart's edge is not drawn (its value stays in the tooltip).
  function recolheRotulos(chart) {
    var largura = chart.getWidth(), altura = chart.getHeight();
    var textos = [], marcas = [];
    chart.getZr().storage.getDisplayList(true).forEach(function (el) {
      var texto = el.parent;
      if (el.type === 'tspan' && texto && texto.type === 'text' && textos.indexOf(texto) < 0) textos.push(texto);
      if (el.type === 'rect' || (el.shape && el.shape.symbolType && el.shape.symbolType !== 'none')) marcas.push(el);
    });
    var fixos = textos.filter(function (t) { return !t.__hostTarget; }).map(cantos);
    var mudou = false;
    textos.forEach(function (t) {
      if (!t.__hostTarget || t.ignore) return;
      var c = cantos(t);
      var fora = c.some(function (p) { return p[0] < 0 || p[1] < 0 || p[0] > largura || p[1] > altura; });
      var sobreMarca = marcas.some(function (m) { return m !== t.__hostTarget && sobrepostos(cantos(m), c); });
      if (fora || sobreMarca || fixos.some(function (f) { return sobrepostos(f, c); })) {
        t.ignore = true;
        var guia = t.__hostTarget.getTextGuideLine && t.__hostTarget.getTextGuideLine();
        if (guia) guia.ignore = true;
        mudou = true;
      } else {
        fixos.push(c);
      }
    });
    if (mudou) chart.getZr().refresh();
  }

  // Category labels rotate only when ECharts had to leave some out side by side.
  function categoriasFaltando(chart, d) {
    var desenhadas = {};
    chart.getZr().storage.getDisplayList(true).forEach(function (el) {
      var texto = el.parent;
      if (el.type === 'tspan' && texto && !texto.__hostTarget && d.categorias.indexOf(texto.style.text) >= 0) desenhadas[texto.style.text] = 1;
    });
    return Object.keys(desenhadas).length < d.categorias.length;
  }

  function titulo(el) {
    var t = el.querySelector('.vbi-widget-titulo');
    return t ? t.textContent : '';
  }

  function desenha(state, limpa) {
    var c = state.chart;
    c.setOption(comDescricao(opcoes(state.data, titulo(state.el), c.getWidth(), c.getHeight(), state.giro), titulo(state.el)), limpa);
  }

  function desenhado(state) {
    if (!state.giro && state.data.tipo !== 'bar' && state.chart.getOption().xAxis && categoriasFaltando(state.chart, state.data)) {
      state.giro = 45;
      desenha(state, false);
      return;
    }
    recolheRotulos(state.chart);
  }

  vbi.widgets.define('chart', {
    init: function (el, data, w) {
      var chart = echarts.init(el.querySelector('[data-grafico]'), null, { renderer: 'canvas' });
      var state = { chart: chart, el: el, data: data, giro: 0 };
      desenha(state, false);
      tabelaDeDados(el, data, titulo(el));
      chart.on('finished', function () { desenhado(state); });
      chart.on('click', function (p) {
        if (p.componentType === 'series') w.send('serie', { serie: String(p.seriesIndex), indice: String(p.dataIndex) });
      });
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
      state.data = data;
      state.giro = 0;
      desenha(state, true);
      tabelaDeDados(state.el, data, titulo(state.el));
    },
    // A new size may straighten the category labels or move the pie's labels to the legend.
    resize: function (state) {
      state.chart.resize();
      state.giro = 0;
      desenha(state, false);
    },
    dispose: function (state) { state.chart.dispose(); }
  });
})();
