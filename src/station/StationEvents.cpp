/*
 * Implements the event queue that adapter threads feed and the main thread drains, and the unit
 * budget those threads share.
 */
#include "station/StationEvents.h"

namespace vt::cli {

void StationEventQueue::Push(StationEvent event) {
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    ready_.notify_one();
}

std::optional<StationEvent> StationEventQueue::Pop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !events_.empty(); })) return std::nullopt;
    StationEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

bool StationControl::TakeUnit() noexcept {
    if (stop_) return false;
    if (!counted_) return true;
    // Never below zero: a thread that finds the budget used up takes nothing.
    long left = left_.load();
    // On failure `left` is reloaded: when two threads both see 1, one stores 0 and the other
    // rereads 0 and returns false.
    while (left > 0 && !left_.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

}  // namespace vt::cli
