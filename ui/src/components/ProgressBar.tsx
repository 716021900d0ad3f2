import './progress.css';

export interface ProgressBarProps {
  // Accessible name of the bar.
  label: string;
  // 0 to 100.
  percent: number;
  // Sets the height (and anything else) of this use of the bar.
  className: string;
  // Takes the focus from script (tabIndex -1): for a bar that replaces the
  // button that had the focus.
  focusable?: boolean;
}

// A fully rounded bar: the track in the border colour, the fill in the accent
// colour over `percent` of the width.
export function ProgressBar({ label, percent, className, focusable = false }: ProgressBarProps) {
  return (
    <div
      className={`progress-track ${className}`}
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      tabIndex={focusable ? -1 : undefined}
    >
      <div className="progress-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}
