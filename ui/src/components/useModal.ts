import { useEffect, useRef, type RefObject } from 'react';

// Open modals, the newest last: only the newest answers the Escape key.
const openModals: object[] = [];
// How many open modals hold each element inert; an element that was inert
// before any modal opened is left alone.
const inertHolds = new Map<Element, number>();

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
// and of each of its ancestors.
function outside(element: HTMLElement): Element[] {
  const found: Element[] = [];
  for (let node: HTMLElement | null = element; node && node !== document.body; node = node.parentElement) {
    const parent: HTMLElement | null = node.parentElement;
    if (!parent) break;
    for (const sibling of Array.from<Element>(parent.children)) {
      if (sibling !== node && !(sibling instanceof HTMLScriptElement)) found.push(sibling);
    }
  }
  return found;
}

const FOCUSABLE = 'button:not(:disabled), input:not(:disabled), a[href], [tabindex]:not([tabindex="-1"])';

// Makes the element a modal while it is drawn: everything outside it is inert
// (no pointer, no focus, hidden from screen readers), focus moves into it and
// goes back where it was when it closes, and the Escape key calls onEscape
// (or does nothing when there is none). The element itself should take
// tabIndex -1, for when it holds nothing focusable.
export function useModal(ref: RefObject<HTMLElement | null>, onEscape?: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;

  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const token = {};
    openModals.push(token);
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const held = outside(element);
    held.forEach(holdInert);
    (element.querySelector<HTMLElement>(FOCUSABLE) ?? element).focus();

    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || openModals[openModals.length - 1] !== token) return;
      event.preventDefault();
      event.stopPropagation();
      escape.current?.();
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      openModals.splice(openModals.indexOf(token), 1);
      held.forEach(releaseInert);
      if (previous?.isConnected && !previous.closest('[inert]')) previous.focus();
    };
  }, [ref]);
}
