// An analyst's path through the indicator catalogue in Debian's Chromium, on
// the demo indicators: register an indicator with a category and a query picked
// by typing part of their names, click a table, filter the list by name so that
// another indicator becomes the list's current row, and delete: the clicked one
// goes (the caller checks the tables); then filter by type.
// Usage: node indicator_catalogue.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));

  await login(page, url, user, password);
  await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
  await page.locator('.vbi-tree-option', { hasText: 'Indicadores' }).click();
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Cadastro de indicadores').waitFor();
  await tela.getByText('Indicadores cadastrados').waitFor();
  const editor = tela.getByRole('button', { name: 'Incluir / Alterar Indicadores' });
  assert.ok(await editor.isDisabled(), 'no indicator clicked yet');
  const linhas = () => tela.locator('.tabulator-row').evaluateAll((rows) =>
    rows.map((r) => r.querySelector('[tabulator-field=DESCRICAO]').textContent).sort());
  const esperaLinhas = (n) => page.waitForFunction((n) =>
    document.querySelectorAll('.vbi-tab-pane.active .tabulator-row').length === n, n);

  // --- a new indicator: both drop-downs match any part of the name ------------
  await tela.getByRole('button', { name: 'Novo' }).click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active input[name=DESCRICAO]').disabled);
  await tela.locator('input[name=DESCRICAO]').fill('Preço médio por produto');
  // Filter queries are not offered.
  const oferecidas = await tela.locator('select[name=ID_CONSULTA]').evaluate((s) =>
    Object.values(s.tomselect.options).map((o) => o.text));
  assert.ok(oferecidas.includes('Vendas por produto') && !oferecidas.some((t) => t.startsWith('Lista de')), oferecidas.join());
  const escolhe = async (campo, digitado, opcao) => {
    const wrapper = tela.locator(`select[name=${campo}] + .ts-wrapper`);
    await wrapper.locator('.ts-control').click();
    await wrapper.locator('.ts-dropdown').waitFor();
    await wrapper.locator('input').pressSequentially(digitado);
    const opcoes = wrapper.locator('.ts-dropdown .option');
    await opcoes.filter({ hasText: opcao }).waitFor();
    // The list is filtered a moment after the typing stops.
    await page.waitForFunction((c) =>
      document.querySelectorAll(`.vbi-tab-pane.active select[name=${c}] + .ts-wrapper .ts-dropdown .option`).length === 1, campo);
    await opcoes.first().click();
  };
  await escolhe('ID_CATEGORIA', 'merc', 'Comercial');
  await escolhe('ID_CONSULTA', 'produto', 'Vendas por produto');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await tela.locator('.tabulator-row', { hasText: 'Preço médio por produto' }).waitFor();
  // The row just saved is the current one and the one chosen.
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled &&
    document.querySelector('.vbi-tab-pane.active .vbi-linha-atual')?.textContent.includes('Preço médio por produto'));

  // --- a row clicked, then the list filtered by name: the clicked one is deleted ---
  await tela.locator('.tabulator-row', { hasText: 'Ocupação dos silos' }).locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => document.querySelector('.vbi-tab-pane.active .vbi-linha-atual')?.textContent.includes('Ocupação dos silos'));
  const filtroDe = (campo) => tela.locator(`.tabulator-col[tabulator-field=${campo}] .tabulator-header-filter input`);
  await filtroDe('DESCRICAO').fill('faturamento');
  await esperaLinhas(4);
  assert.deepEqual(await linhas(), ['Faturamento', 'Faturamento e notas por mês', 'Faturamento por produto',
                                    'Participação dos produtos no faturamento']);
  await tela.getByRole('button', { name: 'Excluir' }).click();
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await page.locator('.swal2-html-container').innerText(), 'Excluir registro?');
  await page.getByRole('button', { name: 'Sim' }).click();
  await page.locator('.swal2-popup', { hasText: 'Excluir registro?' }).waitFor({ state: 'detached' });
  await alertSays(page, 'Registro excluido!');
  await page.waitForFunction(() => document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);

  // --- the type filter -----------------------------------------------------------
  await filtroDe('DESCRICAO').fill('');
  await filtroDe('TP_INDICADOR').fill('tab');
  await esperaLinhas(3);
  assert.deepEqual(await linhas(), ['Carteira de clientes por região', 'Produtividade por fazenda',
                                    'Produção por safra e cultura']);
  if (shots) await page.screenshot({ path: `${shots}/indicadores.png` });

  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('indicator catalogue path: ok');
} finally {
  await browser.close();
}
