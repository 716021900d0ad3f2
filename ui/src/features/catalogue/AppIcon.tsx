import { useState } from 'react';

import { tileColour } from './cardState';

// The app's icon image, or a tile with the name's first letter when there is
// no icon. An image that fails to load leaves its square blank rather than
// showing the browser's broken-image sign.
export function AppIcon({ name, iconUrl, index }: { name: string; iconUrl?: string | null; index: number }) {
  const [failed, setFailed] = useState(false);
  if (iconUrl) {
    return (
      <span className="app-icon">
        {!failed && <img src={iconUrl} alt="" onError={() => setFailed(true)} />}
      </span>
    );
  }
  return (
    <span className="app-icon app-tile" style={{ background: tileColour(index) }} aria-hidden="true">
      {name.charAt(0).toUpperCase()}
    </span>
  );
}
