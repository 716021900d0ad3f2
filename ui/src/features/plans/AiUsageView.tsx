import { useEffect, useState } from 'react';

import { Button } from '../../components/Button';
import { ProgressBar } from '../../components/ProgressBar';
import { failureMessage, isSessionRefused } from '../../lib/errors';
import { formatActivityTime, formatCredits, formatResetDate, isValidDate } from '../../lib/format';
import type { AiUsage } from '../../lib/types';
import { allowanceShare, readUsage, type UsageFigures } from './usage';
import './plans.css';

type ViewState =
  | { kind: 'loading' }
  | { kind: 'failed'; message: string; refused: boolean }
  | { kind: 'ready'; usage: UsageFigures };

export interface AiUsageViewProps {
  load: () => Promise<AiUsage>;
  // Offered when the service refused the figures for want of a session.
  onSignInAgain?: () => void;
}

// Fetches the figures each time it is shown; there is no refresh control. A
// refusal for want of a session ("Not signed in") would stay whatever the
// user did, so it comes with "Sign in again".
export function AiUsageView({ load, onSignInAgain }: AiUsageViewProps) {
  const [state, setState] = useState<ViewState>({ kind: 'loading' });

  useEffect(() => {
    let shown = true;
    load().then(
      (usage) => shown && setState({ kind: 'ready', usage: readUsage(usage) }),
      (error: unknown) =>
        shown &&
        setState({ kind: 'failed', message: failureMessage(error, 'Failed to load'), refused: isSessionRefused(error) }),
    );
    return () => {
      shown = false;
    };
  }, [load]);

  if (state.kind === 'loading') {
    return (
      <p className="usage-note" role="status">
        Loading…
      </p>
    );
  }
  if (state.kind === 'failed') {
    return (
      <>
        {state.message && (
          <p className="usage-error" role="alert">
            {state.message}
          </p>
        )}
        {state.refused && onSignInAgain && (
          <Button compact className="usage-sign-in" onClick={onSignInAgain}>
            Sign in again
          </Button>
        )}
      </>
    );
  }
  return <UsageFiguresView usage={state.usage} />;
}

function UsageFiguresView({ usage }: { usage: UsageFigures }) {
  const share = allowanceShare(usage.allowanceRemainingCredits, usage.monthlyAllowanceCredits);
  return (
    <div className="usage">
      <section className="usage-balance" aria-label="AI credits">
        <div className="usage-caption">AI credits available</div>
        <div>
          <span className="usage-total">{formatCredits(usage.totalRemainingCredits)}</span>
          <span className="usage-unit"> credits</span>
        </div>
        <div className="usage-allowance-row">
          <span>Monthly allowance</span>
          <span>
            {formatCredits(usage.allowanceRemainingCredits)} / {formatCredits(usage.monthlyAllowanceCredits)} left
          </span>
        </div>
        <ProgressBar className="usage-bar" label="Allowance left" percent={share} />
        {isValidDate(usage.resetsAt) && (
          <div className="usage-resets">Resets on {formatResetDate(usage.resetsAt)}</div>
        )}
        {usage.walletCredits > 0 && (
          <div className="usage-wallet">+ {formatCredits(usage.walletCredits)} top-up credits (never expire)</div>
        )}
      </section>
      <div className="usage-tiles">
        <div className="usage-tile">
          <div className="usage-tile-caption">Used this month</div>
          <div className="usage-tile-value">{formatCredits(usage.usedCredits)} credits</div>
        </div>
        <div className="usage-tile">
          <div className="usage-tile-caption">Requests this month</div>
          <div className="usage-tile-value">{String(Math.trunc(usage.requests))}</div>
        </div>
      </div>
      {usage.recent.length === 0 ? (
        <p className="usage-empty">No AI usage yet this month.</p>
      ) : (
        <section aria-label="Recent activity">
          <div className="usage-recent-caption">Recent activity</div>
          <ul className="usage-recent">
            {usage.recent.map((entry, index) => (
              <li key={index} className="usage-recent-row">
                <span className="usage-model">{entry.model}</span>
                <span className="usage-charge">
                  {formatCredits(entry.credits)} cr
                  {isValidDate(entry.at) ? ` · ${formatActivityTime(entry.at)}` : ''}
                </span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
