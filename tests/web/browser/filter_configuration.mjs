// An analyst's path through a dashboard's filter configuration in Debian's
// Chromium: open it from the dashboard catalogue, load the filter rows from the
// queries placed, complete them in the grid (text, drop-downs, check boxes),
// delete one after saying "No" once, drag one to the top (its tick, slow on its
// way, still shown after the move), and close the window
// with a cell still typed (the caller checks what the tables hold).
// Screenshots at desktop and phone widths.
// Usage: node filter_configuration.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  await openOption(page, 'Cadastros', 'Dashboards');
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.locator('.tabulator-row', { hasText: 'Comercial mensal' }).locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);
  await tela.getByRole('button', { name: 'Carrega Filtros' }).click();
  const janela = page.locator('.vbi-window-maximised');
  await janela.waitFor();
  assert.equal(await janela.locator('.vbi-window-title').innerText(), 'Configuração dos filtros');
  const grade = janela.locator('[data-lista-filtros]');
  const contaLinhas = (n) => page.waitForFunction((n) =>
    document.querySelectorAll('.vbi-window [data-lista-filtros] .tabulator-row').length === n, n);
  const linha = (macro) => grade.locator('.tabulator-row', { has: page.locator(`.tabulator-cell[tabulator-field=MACRO]:text-is("${macro}")`) });
  const celula = (macro, campo) => linha(macro).locator(`.tabulator-cell[tabulator-field=${campo}]`);
  const digita = async (macro, campo, texto) => {
    await celula(macro, campo).click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(texto);
    await page.keyboard.press('Enter');
  };
  const escolhe = async (macro, campo, opcao) => {
    await celula(macro, campo).click();
    await page.locator('.tabulator-edit-list-item', { hasText: opcao }).first().click();
    await page.waitForFunction(([m, c, o]) => [...document.querySelectorAll('.vbi-window [data-lista-filtros] .tabulator-row')]
      .some((r) => r.querySelector('[tabulator-field=MACRO]').textContent === m && r.querySelector(`[tabulator-field=${c}]`).textContent === o),
    [macro, campo, opcao]);
  };
  const marca = async (macro, campo) => {
    await celula(macro, campo).click();
    await page.waitForFunction(([m, c]) => [...document.querySelectorAll('.vbi-window [data-lista-filtros] .tabulator-row')]
      .some((r) => r.querySelector('[tabulator-field=MACRO]').textContent === m && r.querySelector(`[tabulator-field=${c}]`).textContent.trim() === 'Sim'),
    [macro, campo]);
  };
  const responde = async (texto, botao) => {
    const caixa = page.locator('.swal2-popup', { hasText: texto });
    await caixa.waitFor();
    await caixa.getByRole('button', { name: botao, exact: true }).click();
    await caixa.waitFor({ state: 'detached' });
  };

  // --- the rows from the queries placed -------------------------------------------------
  await janela.getByText('Nenhum filtro').waitFor();
  await janela.getByRole('button', { name: 'Carrega filtros' }).click();
  await contaLinhas(3);
  const macros = await grade.locator('.tabulator-row').evaluateAll((rows) => rows.map((r) =>
    r.querySelector('[tabulator-field=TP_MACRO_PARAM]').textContent + ' ' + r.querySelector('[tabulator-field=MACRO]').textContent));
  assert.deepEqual(macros, ['Macro CLIENTE', 'Param DATA_INI', 'Param DATA_FIM']);
  const titulos = await grade.locator('.tabulator-col-title').allInnerTexts();
  for (const titulo of ['Ações', 'Macro', 'Descrição', 'Consulta', 'Codigo', 'Multi Seleção?', 'Tipo Filtro', 'Filtro Data',
                        'Valor Padrão', 'Visível', 'Tempo Real?', 'Tipo Componente'])
    assert.ok(titulos.includes(titulo), titulo);
  await shot('filtros-1366');

  // --- completed in the grid ---------------------------------------------------------------
  await digita('CLIENTE', 'DESC_MACRO', 'Cliente');
  await escolhe('CLIENTE', 'ID_CONSULTA', 'Lista de clientes');
  await marca('CLIENTE', 'MULTISELECAO');
  await escolhe('DATA_INI', 'TIPO_FILTRO', 'DATA');
  await escolhe('DATA_INI', 'VLR_PADRAO_DATA', 'Primeiro dia do mes');
  await shot('filtros-1366-editados');

  // --- one row deleted, after a "No" ------------------------------------------------------------
  await linha('DATA_FIM').getByTitle('Excluir registro').click();
  await responde('Deseja Excluir o filtro?', 'No');
  await contaLinhas(3);
  await linha('DATA_FIM').getByTitle('Excluir registro').click();
  await responde('Deseja Excluir o filtro?', 'Yes');
  await contaLinhas(2);

  // --- DATA_INI ticked and at once dragged by its handle onto the first row ---------------------------
  // The tick is held on its way: the move must not overtake it, nor show the row without it.
  const marcaLenta = '**/filtroEditado';
  await page.route(marcaLenta, async (route) => { await new Promise((r) => setTimeout(r, 2500)); await route.continue(); });
  await marca('DATA_INI', 'VISIVEL');
  const movido = page.waitForResponse((r) => r.url().endsWith('/filtroMovido'));
  const alvo = await grade.locator('.tabulator-row').first().boundingBox();
  const pegador = await linha('DATA_INI').locator('.tabulator-row-handle').boundingBox();
  await page.mouse.move(pegador.x + pegador.width / 2, pegador.y + pegador.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(400);  // a press held this long is a drag, not a click
  for (let i = 1; i <= 10; i++)
    await page.mouse.move(pegador.x + pegador.width / 2, pegador.y + (alvo.y + 3 - pegador.y) * i / 10);
  await page.mouse.up();
  await page.waitForFunction(() =>
    document.querySelector('.vbi-window [data-lista-filtros] .tabulator-row [tabulator-field=MACRO]')?.textContent === 'DATA_INI');
  await movido;
  await page.unroute(marcaLenta);
  assert.equal((await celula('DATA_INI', 'VISIVEL').innerText()).trim(), 'Sim', 'the tick made before the move stays');

  // --- typed, and the window closed without leaving the row ---------------------------------------------
  // The typed cell reaches the server before the window's closing does.
  const digitado = page.waitForResponse((r) => r.url().endsWith('/filtroEditado'));
  await digita('DATA_INI', 'DESC_MACRO', 'Data inicial');
  await digitado;
  await page.setViewportSize({ width: 390, height: 844 });
  await shot('filtros-390');
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });

  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('filter configuration path: ok');
} finally {
  await browser.close();
}
