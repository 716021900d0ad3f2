import { fetchAiUsage } from './api/aiUsage';
import { AiUsageView } from './AiUsageView';
import './plans.css';

export function PlansPage() {
  return (
    <div className="plans-page">
      <h1 className="plans-heading">Plans</h1>
      <AiUsageView load={fetchAiUsage} />
    </div>
  );
}
