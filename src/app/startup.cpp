/*
 * Collects start-up callbacks and runs them in order, turning their outcomes into an exit status.
 * The context is built first on its own thread, then the steps run on the calling thread, then the
 * event loop. A failure at one stage writes a message and keeps the later stages from running.
 */
#include "app/startup.h"

#include <pthread.h>

#include <exception>
#include <ostream>

namespace corvane::app::startup {
namespace {

// Lives on the stack of run_on_large_stack and borrows the work, so both must last until the
// thread is joined.
struct ThreadJob {
  const std::function<Result<void>()>* work;
  Result<void> result;
};

void* run_job(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  // An exception leaving a thread's entry function would end the process, so it is turned into a
  // failed result here.
  try {
    job->result = (*job->work)();
  } catch (const std::exception& e) {
    job->result = fail(e.what());
  } catch (...) {
    job->result = fail("unknown failure");
  }
  return nullptr;
}

}  // namespace

KindedResult<void, ContextFailure> run_on_large_stack(const std::function<Result<void>()>& work) {
  const auto not_started = [] {
    return fail(ContextFailure::thread_not_started, "unable to create thread with 8MiB stack");
  };
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return not_started();
  ThreadJob job{&work, {}};
  pthread_t thread;
  // The thread is created only if the stack size was accepted; it never falls back to a default
  // stack.
  const bool started = pthread_attr_setstacksize(&attr, kContextStackSize) == 0 &&
                       pthread_create(&thread, &attr, run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return not_started();
  // The result may be read only after the join, because the new thread writes it.
  pthread_join(thread, nullptr);
  if (!job.result) return fail(ContextFailure::build_failed, std::move(job.result).error());
  return {};
}

Sequence& Sequence::context(std::function<Result<void>()> build) {
  context_ = std::move(build);
  return *this;
}
Sequence& Sequence::step(std::string name, std::function<Result<Next>()> init) {
  steps_.push_back({std::move(name), std::move(init)});
  return *this;
}
Sequence& Sequence::run(std::function<Result<int>()> event_loop) {
  run_ = std::move(event_loop);
  return *this;
}

int Sequence::execute(std::ostream& errors) const {
  if (context_) {
    const auto built = run_on_large_stack(context_);
    if (!built) {
      // A thread that did not start gets no prefix, since the build never ran.
      if (built.error().kind == ContextFailure::build_failed) {
        errors << "the compiled-in context failed during creation: ";
      }
      errors << built.error().text << '\n';
      return kFailureStatus;
    }
  }

  // Building the application runs the start-up steps in their order; the
  // single-instance step comes first and may end the process here.
  for (const auto& step : steps_) {
    const auto next = step.init();
    if (!next) {
      errors << "error while building the application: " << step.name << ": " << next.error() << '\n';
      return kFailureStatus;
    }
    // Ending early counts as success and skips both the remaining steps and the event loop.
    if (*next == Next::ExitNow) return 0;
  }

  if (!run_) return 0;
  const auto status = run_();
  if (!status) {
    errors << "Failed to setup app: " << status.error() << '\n';
    return kFailureStatus;
  }
  return *status;
}

}  // namespace corvane::app::startup
