import './brand.css';

// The launcher's mark: the accent tile with its initial, and its name.
// The initial is decoration: the name beside it is what is read aloud.
// `className` sets the sizes and spacing of this use.
export function Brand({ className }: { className: string }) {
  return (
    <div className={`brand ${className}`}>
      <div className="brand-tile" aria-hidden="true">
        C
      </div>
      <span className="brand-name">Corvane</span>
    </div>
  );
}
