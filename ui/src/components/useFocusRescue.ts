import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

const TARGETS = 'button:not(:disabled), input:not(:disabled), a[href], [tabindex]';

// Keeps the keyboard focus inside the container when the control that held it
// goes away or is replaced (Install by the progress bar, the bar by Open, Try
// again by "Loading…"): after each drawing, if the focus was last inside the
// container and has dropped to the body, it moves to the first control in
// the container, or the first element that takes focus from script
// (tabIndex -1: a heading, a progress bar). A click elsewhere, or focus
// moving elsewhere, lets go.
export function useFocusRescue(container: RefObject<HTMLElement | null>): void {
  const inside = useRef(false);

  useEffect(() => {
    const follow = (event: Event) => {
      const target = event.target;
      inside.current = target instanceof Node && !!container.current?.contains(target);
    };
    document.addEventListener('focusin', follow, true);
    document.addEventListener('pointerdown', follow, true);
    return () => {
      document.removeEventListener('focusin', follow, true);
      document.removeEventListener('pointerdown', follow, true);
    };
  }, [container]);

  // Every drawing: the container's own state decides what it shows.
  useLayoutEffect(() => {
    const active = document.activeElement;
    if (!inside.current || (active && active !== document.body)) return;
    const target = Array.from(container.current?.querySelectorAll<HTMLElement>(TARGETS) ?? []).find(
      (el) => !el.closest('[inert]'),
    );
    target?.focus({ preventScroll: false });
  });
}
