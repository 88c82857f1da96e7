/* The table, on the grid (vbi.grid, so every text from the database is shown
 * as text): the columns the server describes, rows with the texts it
 * formatted, sorting by the raw values sent beside them (no new query), pages
 * of 25, groups with their subtotals and the grand totals the server computed
 * over every row, long-text columns, cell colours and bold from the ranges,
 * filter boxes that ask the server to run the query again 250 ms after the
 * last key, and the click on a cell sent by its position. */
(function () {
  'use strict';

  var emOrdem = new Intl.Collator('pt-BR', { sensitivity: 'base', numeric: true });

  // A row of the server (texts, raw values, the group, the styles) as the grid's data.
  function linhas(d) {
    return d.linhas.map(function (r, n) {
      var dado = { _n: n };
      var p = 0;
      d.colunas.forEach(function (c, i) {
        dado['t' + i] = r[p++];
        if (c.ordem !== 't') dado['k' + i] = r[p++];
      });
      if (d.agrupado) dado.g = r[p++];
      if (p < r.length && r[p] && typeof r[p] === 'object') dado.s = r[p];
      return dado;
    });
  }

  function comparador(c, i) {
    var k = 'k' + i;
    if (c.ordem === 'n') {
      return function (a, b, ra, rb) {
        var x = ra.getData()[k], y = rb.getData()[k];
        if (x == null || y == null) return (x == null) - (y == null);
        return x - y;
      };
    }
    if (c.ordem === 'd') {
      return function (a, b, ra, rb) {
        var x = ra.getData()[k] || '', y = rb.getData()[k] || '';
        return x < y ? -1 : x > y ? 1 : 0;
      };
    }
    return function (a, b) { return emOrdem.compare(a || '', b || ''); };
  }

  // Long text: written as text, each line break a <br>.
  function memo(texto) {
    var partes = document.createDocumentFragment();
    String(texto == null ? '' : texto).split(/\r\n|\r|\n/).forEach(function (linha, i) {
      if (i) partes.appendChild(document.createElement('br'));
      partes.appendChild(document.createTextNode(linha));
    });
    return partes;
  }

  function filtro(state, c, i) {
    return function (cell, onRendered, success) {
      var input = document.createElement('input');
      input.type = 'search';
      input.className = 'form-control form-control-sm vbi-filtro-coluna';
      input.placeholder = c.titulo;
      input.dataset.coluna = String(i);
      var espera = null;
      input.addEventListener('input', function () {
        clearTimeout(espera);
        espera = setTimeout(function () {
          state.carregando(true);
          state.w.send('filtro', { coluna: String(i), texto: input.value }).finally(function () { state.carregando(false); });
        }, 250);
      });
      state.filtros.push({ input: input, cancela: function () { clearTimeout(espera); } });
      return input;
    };
  }

  function coluna(state, d, c, i) {
    var def = {
      title: c.titulo, field: 't' + i, minWidth: 90, widthGrow: 1, headerSort: true,
      sorter: comparador(c, i), hozAlign: c.ordem === 'n' ? 'right' : 'left',
      formatter: function (cell) {
        var dado = cell.getRow().getData();
        var estilo = dado.s && dado.s[i];
        var el = cell.getElement();
        el.style.fontWeight = estilo && estilo.charAt(0) === 'b' ? 'bold' : '';
        el.style.color = estilo ? estilo.replace(/^b/, '') : '';
        return c.memo ? memo(cell.getValue()) : cell.getValue();
      }
    };
    if (c.memo) def.variableHeight = true;
    if (c.filtro) {
      def.headerFilter = filtro(state, c, i);
      def.headerFilterPlaceholder = c.titulo;  // a hint only: a text in the box would filter by it
      def.headerFilterFunc = function () { return true; };  // the server filters
    }
    if (c.soma && (d.totalGeral || d.totalGrupo)) {
      // The calculation only says which group the row is in; the texts are the server's.
      def.bottomCalc = function (valores, dados) { return dados.length ? dados[0].g : ''; };
      def.bottomCalcFormatter = function (cell) {
        var calcs = cell.getTable().modules.columnCalcs;
        if (calcs && cell.getRow()._getSelf() === calcs.botRow) return state.dados.totais[i] || '';
        var grupo = state.dados.subtotais[cell.getValue()];
        return grupo ? grupo[i] || '' : '';
      };
    }
    return def;
  }

  vbi.widgets.define('table', {
    init: function (el, d, w) {
      var state = { w: w, el: el, dados: d, filtros: [] };
      state.carregando = function (sim) { el.classList.toggle('vbi-carregando', sim); };
      var opcoes = {
        data: linhas(d), index: '_n', layout: 'fitColumns', height: '100%', placeholder: '',
        columns: d.colunas.map(function (c, i) { return coluna(state, d, c, i); }),
        columnDefaults: { resizable: true }
      };
      if (d.paginado) {
        opcoes.pagination = true;
        opcoes.paginationSize = 25;
        opcoes.paginationCounter = 'rows';
        opcoes.langs = { 'pt-br': { pagination: { first: '«', last: '»', prev: '‹', next: '›', counter: { showing: 'Mostrando', of: 'de', rows: 'linhas', pages: 'páginas' } } } };
        opcoes.locale = 'pt-br';
      }
      if (d.agrupado) {
        opcoes.groupBy = 'g';
        opcoes.groupToggleElement = 'header';
        opcoes.groupStartOpen = true;
      }
      opcoes.columnCalcs = d.totalGrupo && d.totalGeral ? 'both' : d.totalGrupo ? 'group' : 'table';
      // On a phone the columns that do not fit the screen fold under their row
      // (its first cell opens them) rather than scroll the table sideways.
      if (el.closest('.vbi-dash-celular')) {
        opcoes.responsiveLayout = 'collapse';
        opcoes.responsiveLayoutCollapseStartOpen = false;
        // The folded columns as title and value, both as text.
        opcoes.responsiveLayoutCollapseFormatter = function (itens) {
          if (!itens.length) return '';
          var lista = document.createElement('dl');
          lista.className = 'vbi-tabela-dobrada';
          itens.forEach(function (item) {
            var titulo = document.createElement('dt');
            titulo.textContent = item.title;
            var valor = document.createElement('dd');
            if (item.value instanceof Node) valor.appendChild(item.value);
            else valor.textContent = item.value == null ? '' : String(item.value);
            lista.append(titulo, valor);
          });
          return lista;
        };
        opcoes.columns.unshift({ formatter: 'responsiveCollapse', width: 44, minWidth: 44, hozAlign: 'center', resizable: false, headerSort: false });
      }
      state.tabela = vbi.grid.create(el.querySelector('[data-tabela]'), opcoes);
      state.tabela.on('cellClick', function (e, cell) {
        var campo = cell.getField();
        if (!/^t\d+$/.test(campo)) return;
        w.send('clique', { linha: String(cell.getRow().getData()._n), coluna: campo.substring(1) });
      });
      var limpa = el.querySelector('[data-limpa-filtros]');
      if (limpa) {
        state.limpa = limpa;
        state.onLimpa = function () {
          state.filtros.forEach(function (f) { f.cancela(); f.input.value = ''; });
          state.carregando(true);
          w.send('limpaFiltros', {}).finally(function () { state.carregando(false); });
        };
        limpa.addEventListener('click', state.onLimpa);
      }
      return state;
    },
    update: function (state, d) {
      state.dados = d;
      state.tabela.replaceData(linhas(d));
    },
    resize: function (state) { state.tabela.redraw(); },
    dispose: function (state) {
      state.filtros.forEach(function (f) { f.cancela(); });
      if (state.limpa) state.limpa.removeEventListener('click', state.onLimpa);
      state.tabela.destroy();
    }
  });
})();
