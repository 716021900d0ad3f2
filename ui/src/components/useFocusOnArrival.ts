import { useEffect, type RefObject } from 'react';

// Gives the element (a screen's heading, with tabIndex -1) the focus when the
// screen first shows and nothing else holds the focus: the control that led
// here (Sign in, Sign out, …) has gone with the screen before it, and a
// screen-reader user hears where they are now instead of nothing.
export function useFocusOnArrival(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const active = document.activeElement;
    if (!active || active === document.body) ref.current?.focus({ preventScroll: true });
  }, [ref]);
}
