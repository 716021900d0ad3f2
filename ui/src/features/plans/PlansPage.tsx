// Placeholder until the AI usage view lands.
export function PlansPage() {
  return <h1 className="page-heading">Plans</h1>;
}
