import type { AppRecord } from '../../lib/types';

export interface AppCardProps {
  app: AppRecord;
  // Position in the list shown, counting from 0; selects the tile colour.
  index: number;
}

// Placeholder card until the install states land.
export function AppCard({ app }: AppCardProps) {
  return <div className="app-card">{app.name}</div>;
}
