// The live page of `tyxlive --serve` in a real browser: Debian's chromium
// driven by playwright-core, against the real program on the device model,
// on loopback only. Usage: node live_page_test.mjs TYXLIVE_BINARY OUTPUT_DIR
// (the screenshots are written to OUTPUT_DIR).
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

import { resolve as absolute } from 'node:path';
const [binArg, outDir] = process.argv.slice(2);
const bin = binArg && absolute(binArg);
if (!bin || !outDir) { console.error('usage: node live_page_test.mjs TYXLIVE_BINARY OUTPUT_DIR'); process.exit(2); }
mkdirSync(outDir, { recursive: true });
const scratch = mkdtempSync(join(tmpdir(), 'tyxlive-page-'));
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };

// The program serving on a free loopback port; its URL from the line it prints.
function serve(args, env = {}, port = 0) {
  return new Promise((resolve, reject) => {
    const p = spawn(bin, ['--serve', '--port', String(port), ...args], {
      cwd: scratch, stdio: ['ignore', 'ignore', 'pipe'],
      env: { PATH: '/usr/bin:/bin', TYRAX_ADC: 'model', TYRAX_DUT: 'lp=2000,0.707', ...env },
    });
    let err = '';
    p.stderr.on('data', (d) => {
      err += d;
      const m = err.match(/serving (http:\/\/\S+)\n/);
      if (m) resolve({ proc: p, url: m[1] });
    });
    p.on('error', (e) => reject(e));
    p.on('exit', (code) => reject(new Error('tyxlive ended (' + code + '): ' + err)));
  });
}
const stop = (s) => { s.proc.removeAllListeners('exit'); process.kill(s.proc.pid, 'SIGTERM'); };

// The model's low pass, 2 kHz, Q 0.707, in dB.
const lpDb = (f) => { const x = f / 2000; return -10 * Math.log10((1 - x * x) ** 2 + (x / 0.707) ** 2); };
const near = (xs, f) => xs.reduce((b, x, i) => (Math.abs(x - f) < Math.abs(xs[b] - f) ? i : b), 0);

const exe = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: exe, headless: true, args });
const servers = [];
try {
  const s = await serve(['--fft', '16384', '--avg', 'fifo:8']);
  servers.push(s);
  const ctx = await browser.newContext({ acceptDownloads: true, viewport: { width: 1600, height: 1000 } });
  const page = await ctx.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const res = await page.goto(s.url);
  check(res.status() === 200, 'the page loads');
  // Frames arrive and are drawn: eight averaged at 16384.
  await page.waitForFunction(() => window.tyxlive.frame && window.tyxlive.frame.fft === 16384 &&
    window.tyxlive.frame.averages >= 8 && window.tyxlive.charts.mag.drawn > 2, null, { timeout: 30000 });
  const mag = await page.evaluate(() => { const t = window.tyxlive.charts.mag.traces[0]; return { x: t.x, y: t.y }; });
  for (const f of [100, 1000, 10000]) {
    const i = near(mag.x, f);
    check(Math.abs(mag.y[i] - lpDb(mag.x[i])) < 0.1, `the drawn magnitude at ${f} Hz: ${mag.y[i].toFixed(3)} dB, the model ${lpDb(mag.x[i]).toFixed(3)} dB`);
  }
  const labels = await page.evaluate(() => document.querySelectorAll('canvas').length);
  check(labels === 4, 'four charts');
  await page.screenshot({ path: join(outDir, 'live_desktop.png') });
  await page.click('#theme');
  await page.screenshot({ path: join(outDir, 'live_desktop_light.png') });

  // A control round-trips: the FFT size chosen on the page reaches the engine's frames.
  await page.selectOption('#fft', '4096');
  await page.waitForFunction(() => window.tyxlive.frame.fft === 4096, null, { timeout: 30000 });
  check(true, 'the FFT size set on the page comes back in the frames');
  await page.selectOption('#fft', '16384');
  await page.waitForFunction(() => window.tyxlive.frame.fft === 16384 && window.tyxlive.frame.averages >= 8, null, { timeout: 30000 });

  // Store, export: the FRD downloaded holds the model's magnitude.
  await page.click('#store');
  check(await page.evaluate(() => window.tyxlive.charts.mag.traces.some((t) => t.name === 'trace 1')),
    'the stored trace is drawn over the live one');
  // The readout under the pointer, and the wheel's zoom.
  const box = await page.locator('#chart-mag').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const readout = await page.textContent('#readout');
  check(/H dB: -?[0-9.]+ @ [0-9.]+/.test(readout) && await page.isVisible('#readout'), 'the readout under the pointer: ' + readout);
  await page.mouse.wheel(0, -300);
  const span = await page.evaluate(() => [window.tyxlive.charts.mag.x0, window.tyxlive.charts.mag.x1]);
  check(span[0] > 20 && span[1] < 20000, `the wheel zooms in: ${span[0].toFixed(0)} … ${span[1].toFixed(0)} Hz`);
  await page.screenshot({ path: join(outDir, 'live_desktop_stored_zoomed.png') });
  await page.dblclick('#chart-mag');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#frd')]);
  const frdPath = join(scratch, 'trace.frd');
  await dl.saveAs(frdPath);
  const rows = readFileSync(frdPath, 'utf8').split('\n').filter((l) => l && !l.startsWith('*')).map((l) => l.split(/\s+/).map(Number));
  check(rows.length > 500, `the FRD holds ${rows.length} points`);
  let worst = 0;
  for (const [f, db] of rows) if (f >= 50 && f <= 15000) worst = Math.max(worst, Math.abs(db - lpDb(f)));
  check(worst < 0.1, `the FRD within 0.1 dB of the model from 50 Hz to 15 kHz (worst ${worst.toFixed(3)} dB)`);
  const [dc] = await Promise.all([page.waitForEvent('download'), page.click('#csv')]);
  const csvPath = join(scratch, 'trace.csv');
  await dc.saveAs(csvPath);
  const csv = readFileSync(csvPath, 'utf8').split('\n');
  check(csv[0] === 'frequency_hz,a_re,a_im,a_db,a_deg' && csv.length > 500, 'the CSV has the header and the points');

  // The drawing rate and the frames' latency, as the page saw them (reported, not asserted).
  const rate = await page.evaluate(async () => {
    const d0 = window.tyxlive.charts.mag.drawn, t0 = performance.now();
    await new Promise((r) => setTimeout(r, 2000));
    return { fps: (window.tyxlive.charts.mag.drawn - d0) / ((performance.now() - t0) / 1000), latency: window.tyxlive.frame.latency_ms };
  });
  console.log(`info drawn ${rate.fps.toFixed(1)} frames a second, the last frame ${rate.latency.toFixed(1)} ms after it left`);

  // A phone's width.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  const pp = await phone.newPage();
  await pp.goto(s.url);
  await pp.waitForFunction(() => window.tyxlive.charts.mag.drawn > 2, null, { timeout: 30000 });
  await pp.screenshot({ path: join(outDir, 'live_phone.png') });
  check(errors.length === 0, 'no console error' + (errors.length ? ': ' + errors.join('; ') : ''));

  // The server gone: the page says so; a server again on the same port: frames again by themselves.
  const port = new URL(s.url).port;
  stop(s);
  servers.splice(servers.indexOf(s), 1);
  await page.waitForFunction(() => document.getElementById('status').className === 'stalled', null, { timeout: 30000 });
  check(true, 'the page shows the stream stalled: ' + await page.textContent('#status'));
  const again = await serve(['--fft', '8192'], {}, Number(port));
  servers.push(again);
  await page.waitForFunction(() => window.tyxlive.frame.fft === 8192 && document.getElementById('status').className === 'live',
    null, { timeout: 60000 });
  check(true, 'the page recovers when the server is back');

  // The meter: a 1 Pa tone through a calibration file of 0.1 V/Pa.
  writeFileSync(join(scratch, 'mic.txt'), 'sensitivity -20\n10 0\n30000 0\n');
  const m = await serve(['--gen', 'sine:1000', '--level', '0.1'], { TYRAX_CAL_A: 'mic.txt', TYRAX_CAL_B: 'mic.txt' });
  servers.push(m);
  const mp = await ctx.newPage();
  await mp.goto(m.url);
  await mp.waitForFunction(() => window.tyxlive.frame && window.tyxlive.frame.time_s > 3, null, { timeout: 30000 });
  await mp.waitForTimeout(300);
  const shown = await mp.textContent('#mb');
  check(shown === '94.0', `the meter shows ${shown} dB SPL for 1 Pa`);

  // Off 127.0.0.1 (127.0.0.2, still loopback): the token or 403.
  const t = await serve(['--bind', '127.0.0.2']);
  servers.push(t);
  const bare = t.url.replace(/\?token=.*/, '');
  check(/\?token=[0-9a-f]{32}$/.test(t.url), 'the URL printed carries a token');
  const tp = await ctx.newPage();
  for (const path of ['', 'app.js', 'events', 'index.html?token=wrong']) {
    const r = await tp.goto(bare + path);
    check(r.status() === 403, `403 without the token: /${path}`);
  }
  const ok = await tp.goto(t.url);
  check(ok.status() === 200, 'the page with the token');
  await tp.waitForFunction(() => window.tyxlive.frames > 2, null, { timeout: 30000 });
  check(true, 'frames with the token');
} catch (e) {
  failures.push(String(e && e.stack || e));
  console.log('FAIL ' + e);
} finally {
  for (const s of servers) stop(s);
  await browser.close();
}
if (failures.length) { console.log(failures.length + ' failed'); process.exit(1); }
console.log('all passed');
