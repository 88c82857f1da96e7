/* Every grid of the application (Tabulator) is made by vbi.grid.create(element,
 * options), so that text from the database reaches the page as text: column
 * titles, cells, totals, group headings, list-editor items and the empty-grid
 * message are written as text, and markup a formatter returns is shown as
 * text too. A column whose cells hold HTML the server built from escaped
 * values says so with htmlDoServidor: true. The same rule holds for columns
 * given later (setColumns, addColumn). */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  // Built-in formatters that write no cell value as markup.
  var formatadoresSeguros = { plaintext: true, handle: true, rowSelection: true, tickCross: true, responsiveCollapse: true };

  function comoTexto(valor) {
    if (valor instanceof Node) return valor;
    return document.createTextNode(valor == null ? '' : String(valor));
  }

  function emTexto(formatador) {
    return function () { return comoTexto(formatador.apply(this, arguments)); };
  }

  // The list editor draws its items as HTML unless given an element.
  function itensEmTexto(params) {
    var p = Object.assign({}, params);
    if (!p.itemFormatter) {
      p.itemFormatter = function (rotulo) {
        var item = document.createElement('span');
        item.textContent = rotulo == null ? '' : String(rotulo);
        return item;
      };
    }
    return p;
  }

  function coluna(definicao) {
    var c = Object.assign({}, definicao);
    if (c.columns) c.columns = c.columns.map(coluna);
    // The definition's own title: Tabulator gives a column without one the markup "&nbsp;".
    c.titleFormatter = c.titleFormatter ? emTexto(c.titleFormatter)
      : function (cell) { return comoTexto(cell.getColumn().getDefinition().title); };
    if (c.htmlDoServidor) {
      delete c.htmlDoServidor;
      if (!c.formatter) c.formatter = 'html';
    } else if (typeof c.formatter === 'function') {
      c.formatter = emTexto(c.formatter);
    } else if (!c.formatter) {
      c.formatter = 'plaintext';
    } else if (!formatadoresSeguros[c.formatter]) {
      throw new Error('vbi.grid: o formatador "' + c.formatter + '" escreve HTML; a coluna deve dizer htmlDoServidor');
    }
    ['topCalcFormatter', 'bottomCalcFormatter'].forEach(function (nome) {
      if (typeof c[nome] === 'function') c[nome] = emTexto(c[nome]);
    });
    if (c.editor === 'list') c.editorParams = itensEmTexto(c.editorParams);
    if (c.headerFilter === 'list') c.headerFilterParams = itensEmTexto(c.headerFilterParams);
    // A column's filter field is named by the column, for those who cannot see which one it sits under.
    if (c.headerFilter) {
      var atributos = Object.assign({ 'aria-label': 'Filtrar ' + (c.title || c.field || '').trim() }, (c.headerFilterParams || {}).elementAttributes);
      c.headerFilterParams = Object.assign({}, c.headerFilterParams, { elementAttributes: atributos });
    }
    return c;
  }

  var vivas = [];  // the grids on the page, until destroyed

  // The empty grid's message stands as its one row, so the body's row group is never empty.
  function mensagem(texto) {
    var linha = document.createElement('div');
    linha.setAttribute('role', 'row');
    var el = document.createElement('div');
    el.className = 'tabulator-placeholder-contents';
    el.setAttribute('role', 'gridcell');
    el.textContent = texto;
    linha.appendChild(el);
    return linha;
  }

  // A grid waiting for its columns (a query's result before it runs) has an empty header row, which
  // a screen reader is spared until the columns come.
  function cabecalhoSoComColunas(tabela) {
    var cabecalho = tabela.element.querySelector(':scope > .tabulator-header');
    if (!cabecalho) return;
    if (cabecalho.querySelector('[role=columnheader]')) cabecalho.removeAttribute('aria-hidden');
    else cabecalho.setAttribute('aria-hidden', 'true');
  }

  // A grid may own only rows and row groups, yet Tabulator's holds its focusable
  // scroller (so the keyboard can scroll it) and its pager's buttons: the scroller
  // becomes the body's row group, the pager one cell of a footer row.
  function papeisDaGrade(tabela) {
    var raiz = tabela.element;
    var rolagem = raiz.querySelector(':scope > .tabulator-tableholder');
    var corpo = rolagem && rolagem.querySelector(':scope > .tabulator-table');
    if (corpo) {
      rolagem.setAttribute('role', 'rowgroup');
      corpo.setAttribute('role', 'none');
      raiz.removeAttribute('aria-owns');
    }
    cabecalhoSoComColunas(tabela);
    var rodape = raiz.querySelector(':scope > .tabulator-footer');
    var conteudo = rodape && rodape.querySelector(':scope > .tabulator-footer-contents');
    if (conteudo && conteudo.querySelector('button, select')) {
      rodape.setAttribute('role', 'rowgroup');
      conteudo.setAttribute('role', 'row');
      [].forEach.call(conteudo.children, function (c) { c.setAttribute('role', 'gridcell'); });
    }
  }

  // Tabulator builds itself on a timer after the constructor. A resize, new
  // data or a closed screen can come first when the page is busy, and would
  // then reach a table with no renderer: such calls wait for the build, and a
  // redraw before it is dropped, since the build lays the table out anyway.
  function adiaAteConstruir(tabela) {
    var construida = false;
    var pendentes = [];
    tabela.on('tableBuilt', function () {
      construida = true;
      papeisDaGrade(tabela);
      tabela.on('renderComplete', function () { cabecalhoSoComColunas(tabela); });
      pendentes.splice(0).forEach(function (f) { f(); });
    });
    ['replaceData', 'setData', 'destroy'].forEach(function (nome) {
      var original = tabela[nome];
      tabela[nome] = function () {
        var args = arguments;
        if (nome === 'destroy') vivas = vivas.filter(function (t) { return t !== tabela; });
        if (construida) return original.apply(tabela, args);
        return new Promise(function (resolve, reject) {
          pendentes.push(function () {
            try { Promise.resolve(original.apply(tabela, args)).then(resolve, reject); } catch (e) { reject(e); }
          });
        });
      };
    });
    var redraw = tabela.redraw;
    tabela.redraw = function () { if (construida) redraw.apply(tabela, arguments); };
  }

  // The keyboard in a grid: one cell is in the Tab order; the arrow keys go
  // from cell to cell (scrolling the row into view), and Enter or Space does
  // what a click on the cell does (a row chosen, a drill-down, a tick).
  var setas = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
  function teclado(tabela) {
    var atual = null;  // the cell component in the Tab order

    function celulas(linha) {
      return linha.getCells().filter(function (c) { return c.getColumn().isVisible(); });
    }
    function marca(celula, foca) {
      var antes = atual && atual.getElement();
      if (antes && antes.isConnected) { antes.tabIndex = -1; antes.classList.remove('vbi-celula-foco'); }
      atual = celula;
      var el = celula.getElement();
      el.tabIndex = 0;
      el.classList.add('vbi-celula-foco');
      if (foca) el.focus();
    }
    // After each drawing, the cell in the Tab order is still there, or the first one takes its place.
    tabela.on('renderComplete', function () {
      if (atual && atual.getElement().isConnected && tabela.element.contains(atual.getElement())) {
        atual.getElement().tabIndex = 0;
        return;
      }
      var linha = tabela.getRows('active')[0];
      var primeira = linha && celulas(linha)[0];
      atual = null;
      if (primeira) marca(primeira, false);
    });
    tabela.element.addEventListener('keydown', function (e) {
      if (!atual || e.target !== atual.getElement() || e.altKey || e.metaKey) return;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        e.target.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
        return;
      }
      var passo = setas[e.key];
      if (!passo) return;
      e.preventDefault();
      e.stopPropagation();
      var linhas = tabela.getRows('active');
      var linha = linhas[Math.max(0, Math.min(linhas.length - 1, linhas.indexOf(atual.getRow()) + passo[0]))];
      var colunas = celulas(atual.getRow());
      var coluna = colunas[Math.max(0, Math.min(colunas.length - 1, colunas.indexOf(atual) + passo[1]))].getColumn();
      Promise.resolve(tabela.scrollToRow(linha, 'nearest', false)).catch(function () {}).then(function () {
        var alvo = celulas(linha).filter(function (c) { return c.getColumn() === coluna; })[0];
        if (alvo) marca(alvo, true);
      });
    });
  }

  vbi.grid = {
    create: function (elemento, opcoes) {
      var o = Object.assign({}, opcoes);
      o.columns = (o.columns || []).map(coluna);
      o.columnDefaults = Object.assign({ headerFilterPlaceholder: '' }, o.columnDefaults);
      if (o.autoColumns && !o.autoColumnsDefinitions) o.autoColumnsDefinitions = function (defs) { return defs.map(coluna); };
      if (typeof o.placeholder === 'string') o.placeholder = mensagem(o.placeholder);
      if (o.groupBy) {
        o.groupHeader = o.groupHeader ? emTexto(o.groupHeader)
          : function (valor, quantos) { return comoTexto(valor + ' (' + quantos + ')'); };
      }
      var tabela = new Tabulator(elemento, o);
      adiaAteConstruir(tabela);
      teclado(tabela);
      vivas.push(tabela);
      var setColumns = tabela.setColumns;
      var addColumn = tabela.addColumn;
      tabela.setColumns = function (colunas) { return setColumns.call(tabela, colunas.map(coluna)); };
      tabela.addColumn = function (definicao) {
        var resto = Array.prototype.slice.call(arguments, 1);
        return addColumn.apply(tabela, [coluna(definicao)].concat(resto));
      };
      return tabela;
    },

    // The grids inside an element that leaves the page go with it.
    disposeWithin: function (root) {
      vivas.filter(function (t) { return root === t.element || root.contains(t.element); })
        .forEach(function (t) { t.destroy(); });
    }
  };
})();
