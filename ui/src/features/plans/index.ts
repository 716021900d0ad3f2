// The Plans page: the AI credit allowance and its recent use.
export { PlansPage } from './PlansPage';
