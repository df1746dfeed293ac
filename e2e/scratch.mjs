import { cleanupStack, copyDemoSite, openPage, startApp } from './support/app.mjs';
const cleanup = cleanupStack();
try {
  const project = await copyDemoSite(cleanup);
  const app = await startApp(cleanup, project);
  const { page, pageErrors } = await openPage(cleanup, app);
  await page.locator('.tree__collection[data-collection="blog"] .tree__toggle').click();
  await page.locator('.entry[data-path="blog/2024/winter-release-notes.md"] .entry__open').click();
  await page.waitForTimeout(1000);
  await page.screenshot({ path: '/tmp/s6.png', fullPage: true });
  console.log(pageErrors);
} finally { await cleanup.run(); }
