/* Catalogue screens in the browser: the list (a grid with header filters and
 * row actions), the buttons and record fields following the browse / insert /
 * edit state. The server sends the whole state after every action
 * (vbi.cadastro.atualiza). */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};
  var telas = {};

  function raiz(screenId) { return document.getElementById(screenId); }

  function botoesAcao(acoes) {
    return function (cell) {
      var id = cell.getRow().getData().ID;
      var botoes = document.createDocumentFragment();
      acoes.forEach(function (a) {
        var b = document.createElement('button');
        b.type = 'button';
        b.className = 'btn btn-outline-secondary btn-sm vbi-acao';
        b.title = a.hint;
        b.dataset.click = a.event;
        b.dataset.paramId = id;
        if (a.hold) b.dataset.hold = a.hold;
        var icone = document.createElement('i');
        icone.className = 'bi ' + a.icon;
        b.appendChild(icone);
        botoes.appendChild(b);
      });
      return botoes;
    };
  }

  function aplicaCampos(root, estado) {
    var navegando = estado.estado === 'navegando';
    root.querySelectorAll('[data-botao]').forEach(function (b) {
      b.disabled = (b.dataset.botao === 'navegando') !== navegando;
    });
    root.querySelectorAll('[data-record]').forEach(function (el) {
      var valor = estado.campos[el.name];
      if (valor === undefined) valor = '';
      if (el.tomselect) {
        el.tomselect.setValue(valor, true);
        if (navegando) el.tomselect.disable(); else el.tomselect.enable();
      } else if (el.type === 'checkbox') {
        el.checked = valor === '1';
        el.disabled = navegando;
      } else {
        // A time is stored hh:mm:ss and typed hh:mm.
        el.value = el.type === 'time' ? String(valor).slice(0, 5) : valor;
        el.disabled = navegando;
      }
    });
    if (estado.estado === 'inserindo') {
      var primeiro = root.querySelector('[data-record]');
      if (primeiro && !primeiro.tomselect) primeiro.focus();
    }
  }

  function idDaLinha(el) {
    var linha = el.closest('.tabulator-row[data-id]');
    return linha ? linha.dataset.id : null;
  }

  function seleciona(tela) {
    tela.tabela.getRows().forEach(function (row) {
      row.getElement().classList.toggle('vbi-linha-atual', row.getData().ID === tela.estado.atual);
    });
  }

  vbi.cadastro = {
    monta: function (screenId, config) {
      var root = raiz(screenId);
      var colunas = config.colunas.map(function (c) {
        var col = { title: c.title, field: c.field, headerSort: false };
        if (c.width) col.width = c.width;
        else col.minWidth = 120;  // a narrow window scrolls the list rather than cut every name
        if (c.filter) {
          col.headerFilter = 'input';
          col.headerFilterFunc = function () { return true; };  // the server filters
        }
        return col;
      });
      var juntas = config.acoes.filter(function (a) { return !a.column; });
      if (juntas.length) {
        colunas.push({ title: 'Ações', headerSort: false, hozAlign: 'center', width: 50 + 40 * juntas.length,
                       formatter: botoesAcao(juntas) });
      }
      config.acoes.filter(function (a) { return a.column; }).forEach(function (a) {
        colunas.push({ title: a.column, headerSort: false, hozAlign: 'center', width: 90, formatter: botoesAcao([a]) });
      });
      var tela = { estado: config.estado, ouvintes: [], ajustes: [], filtros: '{}', pronta: false };
      telas[screenId] = tela;
      var grade = root.querySelector('[data-grade]');
      tela.tabela = vbi.grid.create(grade, {
        data: config.estado.linhas, index: 'ID', columns: colunas, layout: 'fitColumns',
        height: '320px', placeholder: 'Nenhum registro',
        rowFormatter: function (row) {
          row.getElement().dataset.id = String(row.getData().ID);
          row.getElement().classList.toggle('vbi-linha-atual', row.getData().ID === tela.estado.atual);
        }
      });
      tela.tabela.on('tableBuilt', function () { tela.pronta = true; seleciona(tela); });
      // A row is chosen by pressing and releasing on it, matched by its ID: the
      // grid may lay its rows out again in between (a resize, the page's scroll
      // bar coming back when an alert closes), and the browser then sends no click.
      var apertada = null;
      grade.addEventListener('pointerdown', function (e) {
        apertada = e.button === 0 && !e.target.closest('[data-click]') ? idDaLinha(e.target) : null;
      });
      grade.addEventListener('pointerup', function (e) {
        var id = idDaLinha(e.target);
        if (id !== null && id === apertada && !e.target.closest('[data-click]')) vbi.send(screenId, 'linhaClick', { id: id });
        apertada = null;
      });
      // From the keyboard (Enter or Space on a cell) the grid gives a click with no pointer behind it.
      grade.addEventListener('click', function (e) {
        var id = idDaLinha(e.target);
        if (e.detail === 0 && id !== null && !e.target.closest('[data-click]')) vbi.send(screenId, 'linhaClick', { id: id });
      });
      // Typing into a column filter sets the list's parameter of that column on the server.
      var espera = null;
      grade.addEventListener('input', function (e) {
        if (!e.target.closest('.tabulator-header-filter')) return;
        var filtros = {};
        grade.querySelectorAll('.tabulator-col[tabulator-field]').forEach(function (col) {
          var campo = col.querySelector('.tabulator-header-filter input');
          if (campo && campo.value) filtros[col.getAttribute('tabulator-field')] = campo.value;
        });
        var texto = JSON.stringify(filtros);
        if (texto === tela.filtros) return;
        tela.filtros = texto;
        clearTimeout(espera);
        espera = setTimeout(function () { vbi.send(screenId, 'filtroColuna', { filtros: filtros }); }, 350);
      });
      aplicaCampos(root, config.estado);
    },

    atualiza: function (screenId, estado) {
      var tela = telas[screenId];
      var root = raiz(screenId);
      if (!tela || !root) return;
      tela.estado = estado;
      var feito = tela.tabela.replaceData(estado.linhas);
      if (feito && feito.then) feito.then(function () { seleciona(tela); }); else seleciona(tela);
      tela.ouvintes.forEach(function (f) { f(estado); });
      aplicaCampos(root, estado);
      tela.ajustes.forEach(function (f) { f(estado); });
    },

    // A screen's own widgets hear every state the server sends.
    ouve: function (screenId, ouvinte) {
      var tela = telas[screenId];
      if (!tela) return;
      tela.ouvintes.push(ouvinte);
      ouvinte(tela.estado);
      aplicaCampos(raiz(screenId), tela.estado);
    },

    // Rules of a screen's own that refine the fields' state once they took it
    // (a field enabled only while another is ticked).
    ajusta: function (screenId, ajuste) {
      var tela = telas[screenId];
      if (!tela) return;
      tela.ajustes.push(ajuste);
      ajuste(tela.estado);
    },

    estado: function (screenId) { return telas[screenId] && telas[screenId].estado; }
  };
})();
