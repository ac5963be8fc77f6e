#pragma once
// Making the results of a batch on a few threads and taking them in order. make(index, worker) is run
// once for every index in [0, count), by the thread numbered worker, so each worker may keep state of
// its own; results are taken in index order by one consumer. At most `ahead` results are made before
// they are taken, so the memory a batch holds does not grow with its length.
//
// With no threads (none asked for, or none could be started), each result is made by the consumer
// when it takes it, as worker 0.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace dithora::cli {

template <typename Result> class OrderedPool {
public:
    // make must not throw: a result carries its own failure.
    using Maker = std::function<Result(std::size_t index, std::size_t worker)>;

    OrderedPool(std::size_t count, std::size_t threads, std::size_t ahead, Maker make)
        : count_(count), make_(std::move(make)), slots_(std::max<std::size_t>(ahead, 1)) {
        for (std::size_t worker = 0; worker < threads; ++worker) {
            try {
                threads_.emplace_back([this, worker] { Work(worker); });
            } catch (const std::system_error&) {
                break; // the threads started so far make every result; with none, the consumer does
            }
        }
    }
    // Waits for the results being made; those not taken are dropped.
    ~OrderedPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        canStart_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Whether the next result is ready, waiting for it until the deadline. Always true without threads,
    // where taking it makes it.
    bool WaitNext(std::chrono::steady_clock::time_point deadline) {
        if (threads_.empty()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        return ready_.wait_until(lock, deadline, [this] { return Slot(taken_).has_value(); });
    }

    // The result of the next index in order, waiting as long as it takes. Only while some remain.
    Result TakeNext() {
        if (threads_.empty()) {
            return make_(taken_++, 0);
        }
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return Slot(taken_).has_value(); });
        Result result = std::move(*Slot(taken_));
        Slot(taken_).reset();
        ++taken_;
        lock.unlock();
        canStart_.notify_all();
        return result;
    }

private:
    std::optional<Result>& Slot(std::size_t index) { return slots_[index % slots_.size()]; }

    void Work(std::size_t worker) {
        std::unique_lock lock(mutex_);
        for (;;) {
            canStart_.wait(lock,
                           [this] { return stopping_ || next_ == count_ || next_ < taken_ + slots_.size(); });
            if (stopping_ || next_ == count_) {
                return;
            }
            const std::size_t index = next_++;
            lock.unlock();
            Result result = make_(index, worker);
            lock.lock();
            // The slot is free: index is less than `ahead` past the next to be taken.
            Slot(index) = std::move(result);
            ready_.notify_all();
        }
    }

    const std::size_t count_;
    const Maker make_;
    std::mutex mutex_;
    std::condition_variable canStart_;         // a slot was freed, or stopping
    std::condition_variable ready_;            // a result was made
    std::vector<std::optional<Result>> slots_; // index % size: results made and not yet taken
    std::size_t next_ = 0;                     // the next index to be made
    std::size_t taken_ = 0;                    // the next index to be taken
    bool stopping_ = false;
    std::vector<std::thread> threads_; // last: started once everything else is set up
};

} // namespace dithora::cli
