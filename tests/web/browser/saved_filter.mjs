// A saved filter set on a demo dashboard in Debian's Chromium: a segment and
// two clients chosen in the panel, saved as the default through "Filtros do
// usuário", the list showing it at once, and the dashboard opened again with
// the set applied; a second default is refused naming the first.
// Usage: node saved_filter.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption, alertSays } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);

  const abreComercial = async () => {
    await openOption(page, 'Dashboards', 'Comercial');
    const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
    await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
    return tela;
  };
  const salvaComo = async (tela, descricao, padrao) => {
    await tela.getByTitle('Abrir filtros').click();
    await tela.locator('[data-painel-filtros]').getByTitle('Salva filtro').click();
    const janela = page.locator('.vbi-window', { hasText: 'Filtros do usuário' });
    await janela.locator('input[name=descricao]').waitFor();
    await janela.locator('input[name=descricao]').fill(descricao);
    if (padrao) await janela.getByLabel('Padrão?').check();
    return janela;
  };

  let tela = await abreComercial();
  const painel = tela.locator('[data-painel-filtros]');
  await tela.getByTitle('Abrir filtros').click();
  await painel.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
  // The first segment and the first two clients the lists offer.
  const escolhidos = await painel.evaluate((el) => {
    const lista = (rotulo) => [...el.querySelectorAll('.vbi-filtro')]
      .find((f) => f.querySelector('.vbi-filtro-rotulo').textContent.trim() === rotulo).querySelector('select');
    const escolhe = (select, valores) => {
      if (select.tomselect) select.tomselect.setValue(valores);
      else {
        [...select.options].forEach((o) => { o.selected = valores.includes(o.value); });
        select.dispatchEvent(new Event('change', { bubbles: true }));
      }
      return valores.map((v) => [...select.options].find((o) => o.value === v).textContent);
    };
    const segmento = lista('Segmento');
    const clientes = lista('Clientes');
    return {
      segmento: escolhe(segmento, [[...segmento.options].find((o) => o.value).value])[0],
      clientes: escolhe(clientes, [...clientes.options].filter((o) => o.value).slice(0, 2).map((o) => o.value)),
    };
  });
  await painel.getByRole('button', { name: 'Filtrar' }).click();
  const faixaEsperada = new RegExp(`Segmento: ${escolhidos.segmento}`);
  await tela.locator('[data-faixa]', { hasText: faixaEsperada }).waitFor();

  let janela = await salvaComo(tela, 'Meu segmento', true);
  if (shots) await page.screenshot({ path: `${shots}/saved-filter-1366.png` });
  await janela.getByTitle('Novo').click();
  await janela.waitFor({ state: 'detached' });
  await tela.locator('[data-filtro-salvo] option', { hasText: 'Meu segmento' }).waitFor({ state: 'attached' });

  // --- closed and opened again: the default set is applied ----------------------
  await page.locator('[data-tab]', { hasText: 'Comercial' }).locator('.vbi-tab-close').click();
  await page.locator('.vbi-dash').waitFor({ state: 'detached' });
  tela = await abreComercial();
  const selecionado = () => tela.locator('[data-filtro-salvo]').evaluate((s) => s.options[s.selectedIndex].textContent);
  await page.waitForFunction(() => {
    const s = document.querySelector('.vbi-tab-pane.active [data-filtro-salvo]');
    return s && s.selectedIndex > 0;
  });
  assert.equal(await selecionado(), 'Meu segmento');
  assert.equal(await tela.locator('.vbi-dash-padrao input').isChecked(), true);
  const faixa = await tela.locator('[data-faixa]').innerText();
  assert.match(faixa, faixaEsperada);
  for (const cliente of escolhidos.clientes) assert.ok(faixa.includes(cliente), `${cliente} in ${faixa}`);
  const marcados = await tela.locator('[data-painel-filtros]').evaluate((el) =>
    [...el.querySelectorAll('select[multiple] option:checked')].map((o) => o.textContent));
  assert.deepEqual(marcados, escolhidos.clientes);

  // --- a second default is refused, naming the first; the window closes --------
  await page.setViewportSize({ width: 390, height: 844 });
  janela = await salvaComo(tela, 'Outro padrão', true);
  if (shots) await page.screenshot({ path: `${shots}/saved-filter-390.png` });
  await janela.getByTitle('Novo').click();
  await alertSays(page, 'Já existe um filtro padrão cadastrado: Meu segmento');
  await janela.waitFor({ state: 'detached' });
  assert.equal(await tela.locator('[data-filtro-salvo] option', { hasText: 'Outro padrão' }).count(), 0);

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
