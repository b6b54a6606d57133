// The live page: frames from /events (server-sent events), controls as JSON
// POSTs to /control, charts drawn on canvases.
'use strict';
const token = new URLSearchParams(location.search).get('token');
const q = token ? '?token=' + encodeURIComponent(token) : '';
const $ = (id) => document.getElementById(id);
const COLORS = ['#f4d03f', '#5dade2', '#58d68d', '#ec7063', '#af7ac5', '#f5b041'];
const TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000];
const tick = (f) => (f >= 1000 ? f / 1000 + 'k' : String(f));

class Chart {
  constructor(canvas, opt) {
    this.c = canvas; this.o = opt; this.traces = [];
    this.x0 = opt.x[0]; this.x1 = opt.x[1]; this.y0 = opt.y[0]; this.y1 = opt.y[1];
    let drag = null;
    canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      const k = e.deltaY > 0 ? 1.25 : 0.8, v = this.inv(e.offsetX);
      const a = this.fx(this.x0), b = this.fx(this.x1), m = this.fx(v);
      this.setx(this.ix(m + (a - m) * k), this.ix(m + (b - m) * k));
    }, { passive: false });
    canvas.addEventListener('pointerdown', (e) => { drag = { x: e.offsetX, a: this.fx(this.x0), b: this.fx(this.x1) }; });
    window.addEventListener('pointerup', () => { drag = null; });
    canvas.addEventListener('pointermove', (e) => {
      if (drag) {
        const d = (drag.x - e.offsetX) / this.w * (drag.b - drag.a);
        this.setx(this.ix(drag.a + d), this.ix(drag.b + d));
      }
      this.readout(e);
    });
    canvas.addEventListener('pointerleave', () => { $('readout').style.display = 'none'; });
    canvas.addEventListener('dblclick', () => { this.x0 = opt.x[0]; this.x1 = opt.x[1]; this.draw(); });
  }
  fx(v) { return this.o.log ? Math.log10(v) : v; }
  ix(u) { return this.o.log ? Math.pow(10, u) : u; }
  setx(a, b) { if (b > a) { this.x0 = a; this.x1 = b; this.draw(); } }
  px(v) { return this.l + (this.fx(v) - this.fx(this.x0)) / (this.fx(this.x1) - this.fx(this.x0)) * this.w; }
  py(v) { return this.t + (this.y1 - v) / (this.y1 - this.y0) * this.h; }
  inv(x) { return this.ix(this.fx(this.x0) + (x - this.l) / this.w * (this.fx(this.x1) - this.fx(this.x0))); }
  readout(e) {
    const r = $('readout'), x = this.inv(e.offsetX), lines = [];
    for (const tr of this.traces) {
      if (!tr.x.length) continue;
      let best = 0;
      for (let i = 1; i < tr.x.length; i++) if (Math.abs(tr.x[i] - x) < Math.abs(tr.x[best] - x)) best = i;
      const yv = tr.y[best];
      lines.push(tr.name + ': ' + (yv == null ? '–' : yv.toFixed(2)) + ' @ ' + tr.x[best].toPrecision(5));
    }
    r.textContent = lines.join('  |  ');
    r.style.display = lines.length ? 'block' : 'none';
    r.style.left = (e.clientX + 12) + 'px'; r.style.top = (e.clientY + 12) + 'px';
  }
  draw() {
    const c = this.c, dpr = window.devicePixelRatio || 1;
    const W = c.clientWidth, H = c.clientHeight;
    if (c.width !== W * dpr || c.height !== H * dpr) { c.width = W * dpr; c.height = H * dpr; }
    const g = c.getContext('2d'); g.setTransform(dpr, 0, 0, dpr, 0, 0);
    const st = getComputedStyle(document.body);
    this.l = 48; this.t = 20; this.w = W - 72; this.h = H - 44;
    g.clearRect(0, 0, W, H);
    g.font = '12px system-ui'; g.fillStyle = st.color; g.fillText(c.dataset.title, this.l, 14);
    g.strokeStyle = st.getPropertyValue('--grid'); g.lineWidth = 1; g.fillStyle = st.getPropertyValue('--axis');
    const xt = this.o.log ? TICKS : this.o.xticks();
    for (const f of xt) {
      if (f < this.x0 || f > this.x1) continue;
      const x = this.px(f); g.beginPath(); g.moveTo(x, this.t); g.lineTo(x, this.t + this.h); g.stroke();
      g.fillText(this.o.log ? tick(f) : String(+f.toPrecision(4)), x - 8, this.t + this.h + 14);
    }
    const ys = this.o.ystep;
    for (let v = Math.ceil(this.y0 / ys) * ys; v <= this.y1; v += ys) {
      const y = this.py(v); g.beginPath(); g.moveTo(this.l, y); g.lineTo(this.l + this.w, y); g.stroke();
      g.fillText(String(+v.toPrecision(4)), 4, y + 4);
    }
    g.save(); g.beginPath(); g.rect(this.l, this.t, this.w, this.h); g.clip();
    for (const tr of this.traces) {
      g.strokeStyle = tr.color; g.lineWidth = tr.width || 1.5; g.beginPath();
      let pen = false;
      for (let i = 0; i < tr.x.length; i++) {
        const yv = tr.y[i];
        if (yv == null || (tr.mask && !tr.mask(i)) || tr.x[i] <= 0 && this.o.log) { pen = false; continue; }
        const x = this.px(tr.x[i]), y = this.py(tr.scale ? tr.scale(yv) : yv);
        if (pen) g.lineTo(x, y); else g.moveTo(x, y);
        pen = true;
      }
      g.stroke();
    }
    if (this.marker != null) {
      g.strokeStyle = '#ec7063'; g.setLineDash([4, 4]); const x = this.px(this.marker);
      g.beginPath(); g.moveTo(x, this.t); g.lineTo(x, this.t + this.h); g.stroke(); g.setLineDash([]);
    }
    g.restore();
    this.drawn = (this.drawn || 0) + 1;
  }
}

const charts = {
  mag: new Chart($('chart-mag'), { log: true, x: [20, 20000], y: [-60, 20], ystep: 10 }),
  phase: new Chart($('chart-phase'), { log: true, x: [20, 20000], y: [-180, 180], ystep: 45 }),
  ir: new Chart($('chart-ir'), { log: false, x: [-5, 40], y: [-1.1, 1.1], ystep: 0.5,
    xticks() { const s = []; const d = niceStep((this.x1 - this.x0) / 8); for (let v = Math.ceil(this.x0 / d) * d; v <= this.x1; v += d) s.push(v); return s; } }),
  rta: new Chart($('chart-rta'), { log: true, x: [20, 20000], y: [-120, 0], ystep: 20 }),
};
charts.ir.o.xticks = charts.ir.o.xticks.bind(charts.ir);
function niceStep(r) { const p = Math.pow(10, Math.floor(Math.log10(r))); const m = r / p; return (m < 2 ? 1 : m < 5 ? 2 : 5) * p; }

const stored = [];
let last = null, frozen = false, frames = 0, lastAt = 0;
// The test hook: what the charts hold now.
window.tyxlive = { get frame() { return last; }, get frames() { return frames; }, charts, stored };

function fmt(v) { return v == null ? '–' : v.toFixed(1); }

function show(f) {
  const coh = f.coherence, blank = $('blank').checked;
  charts.mag.traces = [
    { name: 'H dB', x: f.freq_hz, y: f.h_db, color: COLORS[0], mask: blank ? (i) => coh[i] >= 0.5 : null },
    { name: 'γ²', x: f.freq_hz, y: coh, color: COLORS[2], width: 1,
      scale: (v) => charts.mag.y0 + v * (charts.mag.y1 - charts.mag.y0) },
  ];
  charts.phase.traces = [{ name: 'phase', x: f.freq_hz, y: f.h_deg, color: COLORS[1] }];
  stored.forEach((s, k) => {
    charts.mag.traces.push({ name: s.name, x: s.freq_hz, y: s.h_db, color: COLORS[3 + k % 3], width: 1 });
    charts.phase.traces.push({ name: s.name, x: s.freq_hz, y: s.h_deg, color: COLORS[3 + k % 3], width: 1 });
  });
  const fs = f.rate || 48000;
  const peak = f.ir.reduce((m, v) => Math.max(m, Math.abs(v || 0)), 1e-30);
  const t = f.ir.map((_, i) => (f.ir_start + i) * 1000 / fs);
  charts.ir.traces = [{ name: 'IR', x: t, y: f.ir.map((v) => v / peak), color: COLORS[0] }];
  charts.ir.marker = f.delay_ms;
  charts.rta.traces = [
    { name: 'A', x: f.channels.a.rta_hz, y: f.channels.a.rta_db, color: COLORS[0] },
    { name: 'B', x: f.channels.b.rta_hz, y: f.channels.b.rta_db, color: COLORS[1] },
  ];
  for (const c of Object.values(charts)) c.draw();
  const a = f.channels.a, b = f.channels.b;
  $('ma').textContent = fmt(a.laf); $('maeq').textContent = 'LAeq ' + fmt(a.laeq) + '  LZpeak ' + fmt(a.lzpeak) + ' ' + a.unit;
  $('mb').textContent = fmt(b.laf); $('mbeq').textContent = 'LAeq ' + fmt(b.laeq) + '  LZpeak ' + fmt(b.lzpeak) + ' ' + b.unit;
  $('md').textContent = f.delay_ms.toFixed(3) + ' ms';
  $('mdms').textContent = f.delay_samples + ' samples' + (f.delay_applied ? ' (applied)' : '') + '  xruns ' + f.xruns;
}

function connect() {
  const es = new EventSource('/events' + q);
  es.onmessage = (e) => {
    frames++; lastAt = Date.now();
    const f = JSON.parse(e.data);
    f.latency_ms = Date.now() - f.sent_ms;
    last = f;
    // The FFT size the engine runs at, unless it is being chosen.
    if (document.activeElement !== $('fft') && $('fft').value !== String(f.fft)) $('fft').value = String(f.fft);
    $('status').className = 'live'; $('status').textContent = 'live · frame ' + f.frame + ' · xruns ' + f.xruns;
    if (!frozen) requestAnimationFrame(() => show(f));
  };
  es.onerror = () => { $('status').className = 'stalled'; $('status').textContent = 'server gone, retrying'; };
}
setInterval(() => {
  if (lastAt && Date.now() - lastAt > 1500) { $('status').className = 'stalled'; $('status').textContent = 'stalled'; }
}, 500);

async function control(name, value) {
  const r = await fetch('/control' + q, { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ [name]: value }) });
  return r.json();
}
for (const id of ['fft', 'avg', 'window', 'ref', 'gen', 'rta']) $(id).addEventListener('change', (e) => control(id, e.target.value));
$('level').addEventListener('change', (e) => control('level', Number(e.target.value)));
$('delay').onclick = () => control('command', 'delay');
$('reset').onclick = () => control('command', 'reset');
$('freeze').onclick = () => { frozen = !frozen; $('freeze').textContent = frozen ? 'run' : 'freeze'; };
$('store').onclick = () => {
  if (!last) return;
  stored.push({ name: 'trace ' + (stored.length + 1), freq_hz: last.freq_hz.slice(), h_db: last.h_db.slice(),
    h_deg: last.h_deg.slice(), coherence: last.coherence.slice(), fft: last.fft });
  show(last);
};
function download(name, text) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  a.download = name; document.body.appendChild(a); a.click(); a.remove();
}
function newest() { return stored.length ? stored[stored.length - 1] : null; }
// The text forms of a stored trace, as tyxconv writes them.
function frd(s) {
  let t = '* ' + s.name + '\n* tyxlive transfer function, nfft ' + s.fft + '\n* Hz dB degrees\n';
  s.freq_hz.forEach((f, i) => { if (f > 0 && s.h_db[i] != null) t += f.toPrecision(7) + ' ' + s.h_db[i].toFixed(4) + ' ' + s.h_deg[i].toFixed(3) + '\n'; });
  return t;
}
function csv(s) {
  let t = 'frequency_hz,a_re,a_im,a_db,a_deg\n';
  s.freq_hz.forEach((f, i) => {
    if (!(f > 0) || s.h_db[i] == null) return;
    const m = Math.pow(10, s.h_db[i] / 20), p = s.h_deg[i] * Math.PI / 180;
    t += [f, m * Math.cos(p), m * Math.sin(p), s.h_db[i], s.h_deg[i]].map((v) => +v.toPrecision(7)).join(',') + '\n';
  });
  return t;
}
$('frd').onclick = () => { const s = newest(); if (s) download(s.name.replace(' ', '_') + '.frd', frd(s)); };
$('csv').onclick = () => { const s = newest(); if (s) download(s.name.replace(' ', '_') + '.csv', csv(s)); };
$('theme').onclick = () => {
  const dark = document.body.classList.toggle('dark'); document.body.classList.toggle('light', !dark);
  $('theme').textContent = dark ? 'light' : 'dark'; if (last) show(last);
};
window.addEventListener('resize', () => { if (last) show(last); });
connect();
