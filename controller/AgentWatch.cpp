#include "AgentWatch.h"

void AgentWatch::Watch(UniqueHandle process) {
    // Waits for a callback under way, so that it never outlives what it posts for.
    if (wait_) UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
    wait_ = nullptr;
    process_ = std::move(process);
    if (process_ && !RegisterWaitForSingleObject(&wait_, process_.get(), Ended, this, INFINITE,
                                                 WT_EXECUTEONLYONCE))
        wait_ = nullptr;
}

void CALLBACK AgentWatch::Ended(void* self, BOOLEAN) {
    const auto* watch = static_cast<AgentWatch*>(self);
    PostMessageW(watch->window_, watch->message_, 0, 0);
}
