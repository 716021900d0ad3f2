import { formatChangelogDate } from '../../lib/format';
import type { ChangelogEntry } from './api/changelog';

export interface ChangelogTimelineProps {
  entries: ChangelogEntry[];
  // The running version, or null while unknown or when asking failed.
  currentVersion: string | null;
}

export function ChangelogTimeline({ entries, currentVersion }: ChangelogTimelineProps) {
  return (
    <ol className="timeline">
      {entries.map((entry, index) => (
        <li key={`${entry.version}-${index}`} className="timeline-entry">
          <div className="timeline-head">
            <span className="timeline-version">v{entry.version}</span>
            {currentVersion !== null && entry.version === currentVersion && (
              <span className="timeline-current">Current</span>
            )}
            <span className="timeline-date">{formatChangelogDate(entry.date)}</span>
          </div>
          <ul className="timeline-changes">
            {entry.changes.map((change, n) => (
              <li key={n} className="timeline-change">
                <span className="timeline-check" aria-hidden="true">
                  ✓
                </span>
                <span>{change}</span>
              </li>
            ))}
          </ul>
        </li>
      ))}
    </ol>
  );
}
