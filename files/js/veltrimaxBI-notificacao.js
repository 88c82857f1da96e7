/* The notification designer in the browser: its tabs, the control states that
 * follow the record's channel and schedule, the lists of linked queries and
 * recipients, the HTML body in a code editor (a rich-text editor would rewrite
 * the template's markers) and the previews the server composes. The record
 * itself is the catalogue's (vbi.cadastro). */
(function () {
  'use strict';

  var vbi = window.vbi = window.vbi || {};

  function marcada(root, nome) { var el = root.querySelector('[name="' + nome + '"]'); return !!(el && el.checked); }
  function campo(root, nome) { return root.querySelector('[name="' + nome + '"]'); }

  function mostraAba(tela, aba) {
    tela.root.querySelectorAll('[data-aba]').forEach(function (b) { b.classList.toggle('active', b.dataset.aba === aba); });
    tela.root.querySelectorAll('[data-corpo]').forEach(function (c) { c.hidden = c.dataset.corpo !== aba; });
    tela.aba = aba;
    if (aba === 'email') mostraSubaba(tela, tela.subaba || 'corpo');
    tela.grades.forEach(function (g) { g.redraw(true); });
  }

  function mostraSubaba(tela, sub) {
    tela.root.querySelectorAll('[data-subaba]').forEach(function (b) { b.classList.toggle('active', b.dataset.subaba === sub); });
    tela.root.querySelectorAll('[data-subcorpo]').forEach(function (c) { c.hidden = c.dataset.subcorpo !== sub; });
    tela.subaba = sub;
    tela.editor.refresh();
    tela.grades.forEach(function (g) { g.redraw(true); });
    if (sub === 'preview') pedePreview(tela, '');
  }

  function pedePreview(tela, endereco) {
    tela.root.querySelector('[data-preview-aviso]').hidden = true;
    vbi.send(tela.id, 'preview', { endereco: endereco });
  }

  // A list whose rows can be ticked.
  function lista(tela, elemento, colunas) {
    var defs = [{ title: '', formatter: 'rowSelection', hozAlign: 'center', headerSort: false, width: 40 }]
      .concat(colunas);
    var grade = vbi.grid.create(elemento, {
      data: [], index: 'ID', columns: defs, layout: 'fitColumns', height: '240px', placeholder: 'Nenhum registro',
      selectableRows: true
    });
    tela.grades.push(grade);
    return grade;
  }

  function botao(icone, dica, aoClicar) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'btn btn-outline-secondary btn-sm vbi-acao';
    b.title = dica;
    var i = document.createElement('i');
    i.className = 'bi ' + icone;
    b.appendChild(i);
    b.addEventListener('click', function (e) { e.stopPropagation(); aoClicar(); });
    return b;
  }

  function ticados(grade) { return grade.getSelectedData().map(function (d) { return d.ID; }); }

  function habilita(elemento, sim) {
    elemento.classList.toggle('vbi-desabilitada', !sim);
    elemento.setAttribute('aria-disabled', sim ? 'false' : 'true');
  }

  // What of the state depends on what is typed: the channel tabs,
  // the schedule boxes and the recipient areas.
  function ajusta(tela, estado) {
    var root = tela.root;
    var navegando = estado.estado === 'navegando';
    var tipo = (campo(root, 'TIPO').value || '').toUpperCase();
    var email = tipo === 'EMAIL', mobile = tipo === 'MOBILE';
    root.querySelector('[data-aba="email"]').disabled = !email;
    root.querySelector('[data-aba="mobile"]').disabled = !mobile;
    if ((tela.aba === 'email' && !email) || (tela.aba === 'mobile' && !mobile)) mostraAba(tela, email ? 'email' : mobile ? 'mobile' : 'cadastro');

    var usuarioDestino = marcada(root, 'USER_DEST');
    if (!navegando) {
      var diario = marcada(root, 'TIMER_DIARIO'), horas = marcada(root, 'TIMER_HORAS');
      campo(root, 'TIMER_HORAS').disabled = diario;
      campo(root, 'TIMER_DIARIO').disabled = horas;
      campo(root, 'HORA_ESPECIFICA').disabled = !diario || horas;
      campo(root, 'USER_DEST').disabled = mobile && !usuarioDestino;
    }
    var gravada = !navegando && estado.extra.gravada;
    root.querySelector('[data-subaba="destinatarios"]').disabled = !usuarioDestino;
    if (!usuarioDestino && tela.subaba === 'destinatarios') mostraSubaba(tela, 'corpo');
    root.querySelectorAll('[data-area]').forEach(function (b) {
      b.disabled = !gravada || (b.dataset.canal === 'email' && !usuarioDestino);
    });
    if (gravada) tela.consultas.enable(); else tela.consultas.disable();
    habilita(root.querySelector('[data-vinculos]'), gravada);
    habilita(root.querySelector('[data-lista="disponiveis"]'), gravada && usuarioDestino);
    habilita(root.querySelector('[data-lista="destinatarios"]'), gravada && usuarioDestino);
    habilita(root.querySelector('[data-lista="comAparelho"]'), gravada);
    habilita(root.querySelector('[data-lista="destinatariosMobile"]'), gravada);
    tela.editor.setOption('readOnly', navegando);
  }

  function recebe(tela, estado) {
    var extra = estado.extra;
    tela.consultas.clearOptions();
    tela.consultas.addOptions(extra.consultas);
    var paineis = campo(tela.root, 'PARAM_MOBILE_ID_DASH');
    paineis.replaceChildren(new Option('', ''));
    extra.paineis.forEach(function (p) { paineis.appendChild(new Option(p.text, p.value)); });
    tela.vinculos.replaceData(extra.vinculos);
    tela.disponiveis.replaceData(extra.disponiveis);
    tela.destinatarios.replaceData(extra.destinatarios);
    tela.comAparelho.replaceData(extra.comAparelho);
    tela.destinatariosMobile.replaceData(extra.destinatarios);
    // The editor keeps what is being typed; a new record or another row brings its own body.
    var corpo = estado.campos.CORPO_MENSAGEM || '';
    var chave = estado.estado + ':' + estado.atual;
    if (chave !== tela.chave || estado.estado === 'navegando') {
      if (tela.editor.getValue() !== corpo) tela.editor.setValue(corpo);
      tela.chave = chave;
    }
  }

  // The e-mail as a recipient reads it, in a frame where no script of it runs.
  function preview(tela, r) {
    var root = tela.root;
    var enderecos = root.querySelector('[data-preview-endereco]');
    enderecos.hidden = r.modo !== 'endereco' || !r.enderecos.length;
    enderecos.replaceChildren();
    r.enderecos.forEach(function (a) { enderecos.appendChild(new Option(a, a, false, a === r.endereco)); });
    root.querySelector('[data-preview-destinatarios]').textContent =
      r.destinatarios.length ? 'Destinatários: ' + r.destinatarios.join(', ') : 'Nenhum destinatário.';
    var aviso = root.querySelector('[data-preview-aviso]');
    var texto = r.texto || '';
    aviso.hidden = !r.erro && texto !== '';
    aviso.textContent = r.erro ? r.erro : 'O texto composto está vazio: nada seria enviado.';
    root.querySelector('[data-preview]').srcdoc = texto;
  }

  function previewPush(tela, r) {
    var caixa = tela.root.querySelector('[data-preview-push]');
    caixa.hidden = false;
    caixa.classList.toggle('text-danger', !!r.erro);
    caixa.textContent = r.erro ? r.erro : (r.texto || 'O texto composto está vazio: nada seria enviado.');
  }

  vbi.notificacao = {
    monta: function (screenId) {
      var root = document.getElementById(screenId);
      var tela = { id: screenId, root: root, grades: [], aba: 'cadastro', subaba: 'corpo' };
      // The runtime forgets vbi.telas[screenId] when the screen closes.
      vbi.telas[screenId] = { preview: function (r) { preview(tela, r); }, previewPush: function (r) { previewPush(tela, r); } };
      tela.editor = vbi.codigo.editor(root.querySelector('[data-corpo-email]'), 'htmlmixed', true);
      tela.consultas = new TomSelect(root.querySelector('[data-consultas]'), {
        valueField: 'value', labelField: 'text', searchField: ['text'], maxOptions: null, placeholder: ''
      });
      tela.vinculos = vbi.grid.create(root.querySelector('[data-vinculos]'), {
        data: [], index: 'ID', layout: 'fitColumns', height: '240px', placeholder: 'Nenhum registro',
        columns: [
          { title: 'Id', field: 'ID_CONSULTA', width: 90, headerSort: false },
          { title: 'Descrição', field: 'DESCRICAO', headerSort: false },
          { title: 'Excluir', headerSort: false, hozAlign: 'center', width: 90, formatter: function (cell) {
            var id = cell.getRow().getData().ID;
            return botao('bi-trash', 'Excluir', function () { vbi.send(screenId, 'excluiVinculo', { id: id }); });
          } },
          { title: ' Add Filtros', headerSort: false, hozAlign: 'center', width: 110, formatter: function (cell) {
            var id = cell.getRow().getData().ID;
            return botao('bi-funnel', 'Adicionar filtros', function () { vbi.send(screenId, 'addFiltros', { id: id }); });
          } }
        ],
        rowContextMenu: [{ label: 'Delete Row', action: function (e, row) { vbi.send(screenId, 'deleteRow', { id: row.getData().ID }); } }]
      });
      tela.grades.push(tela.vinculos);
      var usuario = [{ title: 'Usuário', field: 'NOME_USUARIO', headerSort: false, headerFilter: 'input' },
                     { title: 'Email', field: 'EMAIL', headerSort: false }];
      var somenteUsuario = [{ title: 'Usuário', field: 'NOME_USUARIO', headerSort: false },
                            { title: 'Email', field: 'EMAIL', headerSort: false }];
      tela.disponiveis = lista(tela, root.querySelector('[data-lista="disponiveis"]'), usuario);
      tela.destinatarios = lista(tela, root.querySelector('[data-lista="destinatarios"]'), somenteUsuario);
      tela.comAparelho = lista(tela, root.querySelector('[data-lista="comAparelho"]'), usuario);
      tela.destinatariosMobile = lista(tela, root.querySelector('[data-lista="destinatariosMobile"]'), somenteUsuario.concat([{
        title: 'Aparelhos', headerSort: false, hozAlign: 'center', width: 100, formatter: function (cell) {
          var chave = cell.getRow().getData().ID;
          return botao('bi-phone', 'Devices do usuário', function () { vbi.send(screenId, 'aparelhos', { usuario: chave }); });
        } }]));

      root.querySelectorAll('[data-aba]').forEach(function (b) {
        b.addEventListener('click', function () { if (!b.disabled) mostraAba(tela, b.dataset.aba); });
      });
      root.querySelectorAll('[data-subaba]').forEach(function (b) {
        b.addEventListener('click', function () { if (!b.disabled) mostraSubaba(tela, b.dataset.subaba); });
      });
      root.querySelectorAll('[data-seta]').forEach(function (b) {
        b.addEventListener('click', function () {
          var mobile = b.dataset.canal === 'mobile';
          var adiciona = b.dataset.seta === 'adiciona';
          var origem = adiciona ? (mobile ? tela.comAparelho : tela.disponiveis) : (mobile ? tela.destinatariosMobile : tela.destinatarios);
          var usuarios = ticados(origem);
          if (usuarios.length) vbi.send(screenId, adiciona ? 'adicionaDestinatarios' : 'removeDestinatarios', { canal: b.dataset.canal, usuarios: usuarios });
        });
      });
      root.querySelector('[data-preview-endereco]').addEventListener('change', function (e) { pedePreview(tela, e.target.value); });

      // What one box does to the others while the record is being typed.
      root.addEventListener('change', function (e) {
        var nome = e.target.name;
        if (nome === 'TIPO') {
          var mobile = e.target.value.toUpperCase() === 'MOBILE';
          if (mobile) campo(root, 'USER_DEST').checked = false;
        } else if (nome === 'TIMER_DIARIO' && e.target.checked) {
          campo(root, 'TIMER_HORAS').checked = false;
        } else if (nome === 'TIMER_HORAS' && e.target.checked) {
          campo(root, 'TIMER_DIARIO').checked = false;
          campo(root, 'HORA_ESPECIFICA').value = '';
        } else if (nome !== 'USER_DEST') {
          return;
        }
        ajusta(tela, vbi.cadastro.estado(screenId));
      });

      vbi.cadastro.ouve(screenId, function (estado) { recebe(tela, estado); });
      vbi.cadastro.ajusta(screenId, function (estado) { ajusta(tela, estado); });
      mostraAba(tela, 'cadastro');
    }
  };
})();
