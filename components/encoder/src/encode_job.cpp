// The encode job: a worker thread and the queue its events wait in.
#include <exception>

#include "job_shared.hpp"

namespace encoder {

// Overwrites a progress event that is still queued at the back rather than adding one per frame. A
// consumer that falls behind then sees only the latest count. A status event in between starts a
// new entry.
void EncodeJob::Shared::Progress(std::int64_t done, std::int64_t total) {
    {
        std::lock_guard lock(mutex);
        if (!events.empty() && std::holds_alternative<ProgressEvent>(events.back())) {
            events.back() = ProgressEvent{done, total};
        } else {
            events.emplace_back(ProgressEvent{done, total});
        }
    }
    wake.notify_all();
}

void EncodeJob::Shared::Final(StatusEvent status) {
    {
        std::lock_guard lock(mutex);
        events.emplace_back(std::move(status));
        // Set under the same lock as the queued status, so a thread that sees workerEnded also
        // finds the status in events.
        workerEnded = true;
    }
    wake.notify_all();
}

EncodeJob::EncodeJob(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

std::shared_ptr<EncodeJob> EncodeJob::Start(EncodePlan plan) {
    std::shared_ptr<EncodeJob> job(new EncodeJob(std::make_shared<Shared>(std::move(plan))));
    // The thread holds its own reference to Shared, not to the job.
    job->worker_ = std::thread([shared = job->shared_] {
        StatusEvent status;
        try {
            status = detail::RunEncoding(*shared);
        } catch (const std::exception& error) {
            // Turns an exception into a failed status, so Final still runs and waiters wake.
            status = {kStatusFailed, true, std::string("Encoding failed: ") + error.what(), {}};
        }
        shared->Final(std::move(status));
    });
    return job;
}

// Blocks until the worker returns; the stop request lets it end early.
EncodeJob::~EncodeJob() {
    RequestStop();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void EncodeJob::RequestStop() {
    shared_->stop.store(true, std::memory_order_relaxed);
}

void EncodeJob::InputComplete() {
    shared_->inputGrowing.store(false, std::memory_order_release);
}

bool EncodeJob::WaitForEvents(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->wake.wait_for(lock, timeout, [&] { return !shared_->events.empty(); });
}

bool EncodeJob::WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->wake.wait_for(lock, timeout, [&] { return shared_->workerEnded; });
}

std::vector<EncoderEvent> EncodeJob::TakeEvents() {
    std::lock_guard lock(shared_->mutex);
    std::vector<EncoderEvent> taken(std::make_move_iterator(shared_->events.begin()),
                                    std::make_move_iterator(shared_->events.end()));
    shared_->events.clear();
    if (shared_->workerEnded) {
        // Marked only when the worker has ended; by then the final status was already queued, so
        // this take includes it.
        shared_->finalTaken = true;
    }
    return taken;
}

bool EncodeJob::Finished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->finalTaken;
}

StatusEvent RunUntilFinished(EncodeJob& job, const std::function<void(const EncoderEvent&)>& fire,
                             const std::function<void()>& pump, std::chrono::milliseconds wait) {
    // Each batch is fired whole before the final status is returned, and pump runs at least once
    // per wait interval.
    for (;;) {
        std::optional<StatusEvent> final;
        for (const EncoderEvent& event : job.TakeEvents()) {
            if (const auto* status = std::get_if<StatusEvent>(&event)) {
                final = *status;
            }
            if (fire) {
                fire(event);
            }
        }
        if (final) {
            return *final;
        }
        if (pump) {
            pump();
        }
        // A timeout just loops, giving pump another turn.
        job.WaitForEvents(wait);
    }
}

}  // namespace encoder
