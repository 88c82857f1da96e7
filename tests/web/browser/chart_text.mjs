// What a reader sees of a chart's text: every text ECharts drew on the charts
// of the page (axis labels, data labels, legend, titles), each as the four
// corners of its box under its transform, so a rotated label counts as drawn.
// Returns one line per text that leaves its chart or covers another one.
export const textosEmConflito = (page, seletor) => page.evaluate((seletorGraficos) => {
  const cantos = (el) => {
    const r = el.getBoundingRect();
    const m = el.getComputedTransform();
    return [[r.x, r.y], [r.x + r.width, r.y], [r.x + r.width, r.y + r.height], [r.x, r.y + r.height]]
      .map(([x, y]) => (m ? [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]] : [x, y]));
  };
  // Two convex quadrilaterals overlap unless one of their edges' normals
  // separates them; touching by under a pixel is not covering.
  const separados = (a, b) => [a, b].some((poligono) => poligono.some((p, i) => {
    const q = poligono[(i + 1) % 4];
    const len = Math.hypot(q[0] - p[0], q[1] - p[1]) || 1;
    const n = [(p[1] - q[1]) / len, (q[0] - p[0]) / len];
    const projecoes = (pontos) => pontos.map(([x, y]) => x * n[0] + y * n[1]);
    const pa = projecoes(a);
    const pb = projecoes(b);
    return Math.max(...pa) <= Math.min(...pb) + 1 || Math.max(...pb) <= Math.min(...pa) + 1;
  }));
  const caixa = (pontos) => ({
    x0: Math.min(...pontos.map((p) => p[0])), y0: Math.min(...pontos.map((p) => p[1])),
    x1: Math.max(...pontos.map((p) => p[0])), y1: Math.max(...pontos.map((p) => p[1])),
  });
  // A text wholly outside the clip of a group it sits in (a scrolled legend's
  // other pages) is not drawn; partly outside, it is cut.
  const recorte = (el, pontos) => {
    const t = caixa(pontos);
    for (let e = el; e; e = e.parent || e.__hostTarget) {
      const clip = e.getClipPath?.();
      if (!clip) continue;
      const c = caixa(cantos(clip));
      if (t.x1 <= c.x0 || t.x0 >= c.x1 || t.y1 <= c.y0 || t.y0 >= c.y1) return 'fora';
      if (t.x0 < c.x0 - 0.5 || t.x1 > c.x1 + 0.5 || t.y0 < c.y0 - 0.5 || t.y1 > c.y1 + 0.5) return 'cortado';
    }
    return '';
  };
  const visivel = (el) => {
    for (let e = el; e; e = e.parent || e.__hostTarget) if (e.ignore || e.invisible) return false;
    return el.style && String(el.style.text ?? '').trim() !== '' && (el.style.opacity ?? 1) > 0;
  };
  const problemas = [];
  for (const div of document.querySelectorAll(seletorGraficos)) {
    const grafico = echarts.getInstanceByDom(div);
    if (!grafico) continue;
    const titulo = div.closest('.vbi-widget')?.querySelector('.vbi-widget-titulo')?.textContent.trim();
    const largura = grafico.getWidth();
    const altura = grafico.getHeight();
    // A text draws as spans (a line or a rich part each) under one text element.
    const spans = new Map();
    for (const el of grafico.getZr().storage.getDisplayList(true)) {
      if (el.type === 'tspan' && el.parent?.type === 'text') spans.set(el.parent, [...(spans.get(el.parent) || []), el.style.text]);
    }
    const textos = [...spans.keys()].filter(visivel)
      .map((el) => ({ texto: String(el.style.text).replace(/\{\w+\|([^}]*)\}/g, '$1').replace(/\n/g, ' '), cantos: cantos(el), el }))
      .map((t) => ({ ...t, recorte: recorte(t.el, t.cantos) }))
      .filter((t) => t.recorte !== 'fora');
    textos.forEach((t, i) => {
      // ECharts shortens a text that does not fit its width.
      const desenhado = spans.get(t.el).join('').replace(/\s/g, '');
      if (t.recorte === 'cortado' || desenhado !== t.texto.replace(/\s/g, '')) problemas.push(`${titulo}: "${t.texto}" is cut`);
      if (t.cantos.some(([x, y]) => x < -0.5 || y < -0.5 || x > largura + 0.5 || y > altura + 0.5)) {
        problemas.push(`${titulo}: "${t.texto}" leaves the chart (${largura}x${altura}) ${JSON.stringify(t.cantos.map((c) => c.map(Math.round)))}`);
      }
      for (const outro of textos.slice(i + 1)) {
        if (!separados(t.cantos, outro.cantos)) problemas.push(`${titulo}: "${t.texto}" covers "${outro.texto}"`);
      }
    });
    if (!textos.length) problemas.push(`${titulo}: no text at all`);
  }
  return problemas;
}, seletor);
