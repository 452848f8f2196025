#pragma once

#include <future>

namespace rt {

// Work that start-up can begin early on a worker thread, so that it runs
// beside other work: Take gives its result where the work is needed, or
// does the work (or the given stand-in) then when it was not begun; Drop
// waits for a result never taken.
template <typename Result>
class EarlyWork {
public:
    explicit EarlyWork(Result (*work)()) : work_(work) {}

    void Begin() {
        if (!pending_.valid())
            pending_ = std::async(std::launch::async, work_);
    }
    Result Take() { return Take(work_); }
    Result Take(Result (*inTurn)()) { return pending_.valid() ? pending_.get() : inTurn(); }
    void Drop() {
        if (pending_.valid())
            pending_.get();
    }

private:
    Result (*work_)();
    std::future<Result> pending_;
};

}  // namespace rt
