// What the browser paths do the same way on a chart: find a bar and click it as a user would.
import assert from 'node:assert/strict';

// The middle of bar `indice` of the chart in frame `id`, in page coordinates, with its category and value.
export async function barra(page, id, indice) {
  return page.evaluate(([i, n]) => {
    const chart = vbi.widgets.state(i).chart;
    const o = chart.getOption();
    const horizontal = o.yAxis[0].type === 'category';
    const categorias = (horizontal ? o.yAxis : o.xAxis)[0].data;
    const valor = o.series[0].data[n];
    const v = typeof valor === 'object' && valor !== null ? valor.value : valor;
    const p = chart.convertToPixel({ seriesIndex: 0 }, horizontal ? [v / 2, n] : [n, v / 2]);
    const r = chart.getDom().getBoundingClientRect();
    return { x: r.left + p[0], y: r.top + p[1], categoria: categorias[n], valor: Number(v),
             categorias, valores: o.series[0].data.map((d) => Number(typeof d === 'object' && d !== null ? d.value : d)) };
  }, [id, indice]);
}

// A click once the bar is drawn under the pointer (the chart grows its bars in): ECharts shows the hand
// over anything that answers a click. The pointer moves by a pixel until it does.
export async function clicaNaBarra(page, p) {
  for (let i = 0; ; i++) {
    await page.mouse.move(p.x, p.y + (i % 2));
    const mao = await page.waitForFunction(([x, y]) => getComputedStyle(document.elementFromPoint(x, y)).cursor === 'pointer',
      [p.x, p.y + (i % 2)], { timeout: 500 }).then(() => true, () => false);
    if (mao) break;
    assert.ok(i < 60, 'the bar never came under the pointer');
  }
  await page.mouse.down();
  await page.mouse.up();
}
