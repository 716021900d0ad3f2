// @ts-check
// Sends clicks on external links (target "_blank", or Ctrl/Shift held) to the
// system's default handler instead of navigating the web view. The host
// embeds this file and injects it after shim.js as installLinkClicks().
/* exported installLinkClicks */

function installLinkClicks() {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e
      .composedPath()
      .find((el) => el instanceof Element && el.tagName === 'A' && el.hasAttribute('href'));
    if (!(link instanceof HTMLAnchorElement)) return;
    if (!(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    e.preventDefault();
    window.__CORVANE__?.invoke('opener.open_url', { url: url.href }).catch(() => {});
  });
}
