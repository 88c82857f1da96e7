// Text from the database reaches every grid as text, in Debian's Chromium: a
// category, a query, a result column's alias and value, a loaded field and a
// browser's user agent, each carrying markup, show it literally and run
// nothing. The query editor's result columns fit their values and the window.
// Usage: node grid_text.mjs <server url> <administrator> <password> <other user> <other password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays, openOption } from './steps.mjs';

const [url, user, password, otherUser, otherPassword, shots] = process.argv.slice(2);
const markup = (n) => `<img src=x onerror=window.__xss=${n}>`;
const LONG = 'Cerrado Verde Agronegócios S.A. - Sorriso-MT';
// Mixed case, so that the database reports the name as written.
const ALIAS = markup(5) + ' Total';

const browser = await launch();
const errors = [];
try {

  // Another user's browser, whose user agent the session registry keeps.
  const other = await browser.newContext({ userAgent: 'Mozilla/5.0 ' + markup(1) });
  await login(await other.newPage(), url, otherUser, otherPassword);

  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  const cellTexts = (grid) => grid.locator('.tabulator-row').first().locator('.tabulator-cell').allTextContents();

  // --- a category and a query whose names carry markup ------------------------
  await openOption(page, 'Cadastros', 'Categoria');
  const categorias = page.locator('.vbi-tab-pane.active');
  await categorias.getByText('Cadastro de Categorias').waitFor();
  await categorias.getByRole('button', { name: 'Novo' }).click();
  await categorias.locator('input[name=DESCRICAO]').fill(markup(2) + ' Grãos');
  await categorias.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await categorias.locator('.tabulator-cell', { hasText: markup(2) + ' Grãos' }).waitFor();

  await openOption(page, 'Cadastros', 'Consultas');
  const consultas = page.locator('.vbi-tab-pane.active');
  await consultas.getByText('Consultas Cadastradas').waitFor();
  await consultas.getByRole('button', { name: 'Novo' }).click();
  await consultas.locator('input[name=DESCRICAO]').fill(markup(3) + ' Consulta');
  await consultas.locator('.ts-control').click();
  await page.keyboard.type('Grãos');
  await page.locator('.ts-dropdown .option', { hasText: markup(2) }).click();
  await consultas.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  const linha = consultas.locator('.tabulator-row', { hasText: markup(3) + ' Consulta' });
  await linha.locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);

  // --- the editor: an alias and a value with markup, and a long value ----------
  await consultas.getByRole('button', { name: 'Alterar consulta' }).click();
  const janela = page.locator('.vbi-window-maximised');
  await janela.waitFor();
  await janela.locator('.vbi-sql-editor .CodeMirror').click();
  await page.keyboard.insertText(`SELECT '${markup(4)}' AS "${ALIAS}", '${LONG}' AS LONGO FROM DUAL`);
  await janela.getByRole('button', { name: 'Executar SQL' }).click();
  const resultado = janela.locator('[data-resultado]');
  await resultado.locator('.tabulator-row').first().waitFor();
  assert.deepEqual(await resultado.locator('.tabulator-col-title').allTextContents(), [ALIAS, 'LONGO']);
  assert.deepEqual(await cellTexts(resultado), [markup(4), LONG]);
  // Every value shown whole, and the columns spread over the grid's width.
  const medidas = await resultado.evaluate((grid) => ({
    cortadas: [...grid.querySelectorAll('.tabulator-cell, .tabulator-col-title')]
      .filter((c) => c.scrollWidth > c.clientWidth).map((c) => c.textContent),
    colunas: [...grid.querySelectorAll('.tabulator-col')].reduce((sum, c) => sum + c.getBoundingClientRect().width, 0),
    largura: grid.querySelector('.tabulator-tableholder').clientWidth,
  }));
  assert.deepEqual(medidas.cortadas, [], 'no value is cut');
  assert.ok(medidas.colunas >= medidas.largura - 1, `the columns fill the grid: ${medidas.colunas} of ${medidas.largura} px`);
  if (shots) await page.screenshot({ path: `${shots}/editor-texto.png` });

  await janela.getByRole('tab', { name: 'Lista Campos' }).click();
  await janela.getByRole('button', { name: 'Carrega campos' }).click();
  const campos = janela.locator('[data-lista-campos]');
  await campos.locator('.tabulator-row').first().waitFor();
  assert.deepEqual(await campos.locator('.tabulator-cell[tabulator-field=CAMPO]').allTextContents(), [ALIAS, 'LONGO']);
  // A column without a title (the drag handle's) shows none.
  assert.deepEqual(await campos.locator('.tabulator-col-title').allTextContents(), ['', 'Campo', 'Descrição', 'Tipo', 'Ações']);
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });

  // --- the session registry shows the other browser's user agent -------------
  await openOption(page, 'Configuração', 'Controle de sessão');
  const sessoes = page.locator('.vbi-controle-sessao [data-grid=sessoesAtivas]');
  await sessoes.waitFor();
  await sessoes.locator('td', { hasText: 'Mozilla/5.0 ' + markup(1) }).waitFor();

  assert.equal(await page.locator('img[src="x"]').count(), 0, 'no markup became an element');
  assert.equal(await page.evaluate(() => window.__xss), undefined, 'no script ran');
  assert.deepEqual(errors, [], 'no script errors on the page');
  await other.close();
  console.log('grid text path: ok');
} finally {
  await browser.close();
}
