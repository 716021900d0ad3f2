// Every answer the service gives to any request, with the token it carried: the
// session learns from it that the service is reachable again.
export { watchAnswers } from '../../../lib/api';
export type { ServiceAnswer } from '../../../lib/api';
