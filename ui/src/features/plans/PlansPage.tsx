import { fetchAiUsage } from './api/aiUsage';
import { AiUsageView } from './AiUsageView';
import './plans.css';

export interface PlansPageProps {
  // Ends a session the service no longer accepts, for the sign-in screen.
  onSignInAgain: () => void;
}

export function PlansPage({ onSignInAgain }: PlansPageProps) {
  return (
    <div className="plans-page">
      <h1 className="plans-heading">Plans</h1>
      <AiUsageView load={fetchAiUsage} onSignInAgain={onSignInAgain} />
    </div>
  );
}
