export function App() {
  return <div className="loading-screen">Loading…</div>;
}
