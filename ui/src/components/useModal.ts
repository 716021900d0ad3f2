import { useEffect, useRef, type RefObject } from 'react';

// Open modals, the newest last: only the newest answers the Escape and Tab
// keys, and an older one never makes a newer one inert.
const openModals: HTMLElement[] = [];
// How many open modals hold each element inert; an element that was inert
// before any modal opened is left alone.
const inertHolds = new Map<Element, number>();
// Each open modal's way to take its inert set up to date.
const refreshers = new Set<() => void>();

// A modal's inert set depends on which modals are newer than it, so every
// open modal takes its set up again when one opens or closes. An older
// modal's observer can see a newer modal's container arrive before the newer
// modal registers itself (the observer's callback may run before the newer
// modal's effect), and would otherwise keep that container inert for good.
function refreshAll(): void {
  for (const refresh of [...refreshers]) refresh();
}

function holdInert(element: Element): void {
  const held = inertHolds.get(element);
  if (held !== undefined) inertHolds.set(element, held + 1);
  else if (!element.hasAttribute('inert')) {
    inertHolds.set(element, 1);
    element.setAttribute('inert', '');
  }
}

function releaseInert(element: Element): void {
  const held = inertHolds.get(element);
  if (held === undefined) return;
  if (held > 1) inertHolds.set(element, held - 1);
  else {
    inertHolds.delete(element);
    element.removeAttribute('inert');
  }
}

// Everything outside the element, up to the body: the siblings of the element
// and of each of its ancestors, less those that hold a modal opened after it.
function outside(element: HTMLElement): Set<Element> {
  const newer = openModals.slice(openModals.indexOf(element) + 1);
  const found = new Set<Element>();
  for (let node: HTMLElement | null = element; node && node !== document.body; node = node.parentElement) {
    const parent: HTMLElement | null = node.parentElement;
    if (!parent) break;
    for (const sibling of Array.from<Element>(parent.children)) {
      if (sibling === node || sibling instanceof HTMLScriptElement) continue;
      if (newer.some((modal) => sibling.contains(modal))) continue;
      found.add(sibling);
    }
  }
  return found;
}

const FOCUSABLE = 'button:not(:disabled), input:not(:disabled), a[href], [tabindex]:not([tabindex="-1"])';

// The controls Tab stops at inside the element, in document order.
function tabStops(element: HTMLElement): HTMLElement[] {
  return Array.from(element.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !el.closest('[inert]') && (el.checkVisibility?.() ?? true),
  );
}

// Makes the element a modal while it is drawn: everything outside it is inert
// (no pointer, no focus, hidden from screen readers), also what appears
// outside it while it is open; Tab and Shift+Tab go round its own controls;
// focus moves into it and goes back where it was when it closes; the Escape
// key calls onEscape (or does nothing when there is none). The element itself
// should take tabIndex -1, for when it holds nothing focusable. Draw modals
// straight under the body (a portal), so that nothing around them is an
// ancestor that cannot be made inert.
export function useModal(ref: RefObject<HTMLElement | null>, onEscape?: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    openModals.push(element);
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    let held = new Set<Element>();
    // Content that appears while the modal is open (an update banner, a
    // newer modal) is taken into the inert set or out of it.
    const refresh = () => {
      const now = outside(element);
      for (const e of now) if (!held.has(e)) holdInert(e);
      for (const e of held) if (!now.has(e)) releaseInert(e);
      held = now;
    };
    refreshers.add(refresh);
    refreshAll();
    (tabStops(element)[0] ?? element).focus();

    const observer = new MutationObserver(refresh);
    observer.observe(document.body, { childList: true, subtree: true });

    const onKey = (event: KeyboardEvent) => {
      if (openModals[openModals.length - 1] !== element) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        escape.current?.();
      } else if (event.key === 'Tab') {
        const stops = tabStops(element);
        const first = stops[0];
        const last = stops[stops.length - 1];
        const active = document.activeElement;
        const inside = active instanceof Node && element.contains(active);
        if (!first || !last) {
          event.preventDefault();
          element.focus();
        } else if (event.shiftKey && (!inside || active === first || active === element)) {
          event.preventDefault();
          last.focus();
        } else if (!event.shiftKey && (!inside || active === last)) {
          event.preventDefault();
          first.focus();
        }
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      observer.disconnect();
      refreshers.delete(refresh);
      openModals.splice(openModals.indexOf(element), 1);
      held.forEach(releaseInert);
      refreshAll();
      if (previous?.isConnected && !previous.closest('[inert]')) previous.focus();
    };
  }, [ref]);
}
