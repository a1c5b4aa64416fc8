// Loads a comparison report (zvoice compare --report) in headless Chromium,
// as a reader opens the file, and checks what the reader would see: no
// console or page error, no request leaving the file (the page is meant to
// stand alone), every image decoded at the size its tag declares, every
// audio player with a finite duration. Then saves a screenshot of the whole
// page, or with --top=PIXELS of its top only (the README's picture).
//   node check_report.mjs [--top=PIXELS] PAGE.html SCREENSHOT.png
// CHROMIUM names the browser (default /usr/bin/chromium). Exit status 0 when
// the page passes, 1 when it does not.
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const top = args[0]?.startsWith('--top=') ? Number(args.shift().slice(6)) : 0;
const [pagePath, screenshotPath] = args;
if (!pagePath || !screenshotPath || !(top >= 0)) {
  console.error('usage: node check_report.mjs [--top=PIXELS] PAGE.html SCREENSHOT.png');
  process.exit(1);
}
const width = 1200;

// The test must end well inside CTest's limit even if the browser hangs.
const watchdog = setTimeout(() => {
  console.error('report check: gave up after 40 s');
  process.exit(1);
}, 40_000);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  // As root (CI) Chromium runs only without its sandbox; the rest keeps it
  // from reaching for Google's services on a machine without a network.
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  timeout: 20_000,
});
const problems = [];
try {
  const page = await browser.newPage({ viewport: { width, height: top || 900 } });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    const url = request.url();
    if (!/^(file|data|blob|about):/.test(url)) problems.push(`request outside the page: ${url}`);
  });
  page.on('requestfailed', (request) => {
    problems.push(`failed to load ${request.url().slice(0, 80)}: ${request.failure()?.errorText}`);
  });

  await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load', timeout: 20_000 });

  const images = await page.$$eval('img', (elements) => Promise.all(elements.map(async (img) => {
    img.loading = 'eager';  // a reader scrolling there would load it too
    try {
      await img.decode();
    } catch {
      // reported below: not complete, or no natural size
    }
    const box = img.getBoundingClientRect();
    return {
      name: img.alt || img.src.slice(0, 60),
      complete: img.complete,
      naturalWidth: img.naturalWidth,
      naturalHeight: img.naturalHeight,
      width: img.getAttribute('width'),
      height: img.getAttribute('height'),
      shown: box.width > 0 && box.height > 0,
    };
  })));
  for (const image of images) {
    const natural = `${image.naturalWidth}x${image.naturalHeight}`;
    if (!image.complete || image.naturalWidth === 0 || image.naturalHeight === 0) {
      problems.push(`image ${image.name}: not loaded (${natural})`);
    } else if ((image.width !== null && Number(image.width) !== image.naturalWidth) ||
               (image.height !== null && Number(image.height) !== image.naturalHeight)) {
      problems.push(`image ${image.name}: ${natural}, its tag says ${image.width}x${image.height}`);
    } else if (!image.shown) {
      problems.push(`image ${image.name}: takes no room on the page`);
    }
  }

  const players = await page.$$eval('audio', (elements) => Promise.all(elements.map((audio) =>
    new Promise((resolve) => {
      const done = () => resolve({
        name: audio.getAttribute('aria-label') || audio.currentSrc.slice(0, 60),
        duration: audio.duration,
        error: audio.error ? `media error ${audio.error.code} ${audio.error.message}` : '',
      });
      if (audio.readyState >= 1 || audio.error) return done();
      audio.addEventListener('loadedmetadata', done, { once: true });
      audio.addEventListener('error', done, { once: true });
      if (audio.preload === 'none') {
        audio.preload = 'metadata';
        audio.load();
      }
      setTimeout(done, 15_000);
    }))));
  for (const player of players) {
    if (player.error || !Number.isFinite(player.duration) || player.duration <= 0) {
      problems.push(`audio ${player.name}: duration ${player.duration} ${player.error}`.trim());
    }
  }
  if (images.length === 0) problems.push('no image on the page');
  if (players.length < 2) problems.push(`${players.length} audio players; the input and a decoded version at least`);

  await page.screenshot({ path: screenshotPath, fullPage: top === 0, timeout: 20_000 });
  const durations = players.map((p) => p.duration.toFixed(2)).join(' ');
  console.log(`report check: ${images.length} images, ${players.length} audio players (${durations} s)`);
  console.log(`screenshot: ${screenshotPath}`);
} catch (error) {
  problems.push(error.message);
} finally {
  await browser.close();
  clearTimeout(watchdog);
}

for (const problem of problems) console.error(`report check: ${problem}`);
process.exit(problems.length === 0 ? 0 : 1);
