import { choose, convert, launchChromium, servePage } from './browser.mjs';
const b = await launchChromium(); const s = await servePage();
const p = await b.context.newPage(); p.on('console', m => { if (m.text().startsWith('T')) console.log(m.text()); });
await p.goto(s.url);
await choose(p, ['/work/wt/shared/bench-images/photo-landscape-dither.gif'], []);
for (let i = 0; i < 10; i++) { await convert(p, 1); }
await b.close(); await s.close();
