import { useState } from 'react';

import { tileColour } from './cardState';

// The app's icon image, or a tile with the name's first letter when there is
// no icon, or when the image cannot be loaded (the service cannot be reached,
// say): the broken-image sign never shows.
export function AppIcon({ name, iconUrl, index }: { name: string; iconUrl?: string | null; index: number }) {
  const [failed, setFailed] = useState(false);
  if (iconUrl && !failed) {
    return (
      <span className="app-icon">
        <img src={iconUrl} alt="" onError={() => setFailed(true)} />
      </span>
    );
  }
  return (
    <span className="app-icon app-tile" style={{ background: tileColour(index) }} aria-hidden="true">
      {name.charAt(0).toUpperCase()}
    </span>
  );
}
