import { Button } from './Button';
import './failure.css';

export interface FailureNoticeProps {
  text: string;
  onRetry?: () => void;
  onSignOut?: () => void;
}

// A short failure text with the ways out: try again, and sign out.
export function FailureNotice({ text, onRetry, onSignOut }: FailureNoticeProps) {
  return (
    <div className="failure-notice" role="alert">
      <p className="failure-text">{text}</p>
      {(onRetry || onSignOut) && (
        <div className="failure-actions">
          {onRetry && (
            <Button compact onClick={onRetry}>
              Try again
            </Button>
          )}
          {onSignOut && (
            <Button variant="secondary" compact onClick={onSignOut}>
              Sign out
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
