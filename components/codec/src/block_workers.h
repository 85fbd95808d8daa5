// A few threads kept for a writing thread that share the blocks of one job with it, so that
// a writer splitting every image into blocks pays no thread start and end per image.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace codec {

class BlockWorkers {
  public:
    using Body = std::function<void(size_t block)>;

    // The calling thread's workers, started on its first use.
    static BlockWorkers& shared();

    explicit BlockWorkers(size_t threads);
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    // Runs body(0) to body(count - 1), each once, on the caller and the workers, and returns
    // when all are done; body must not throw. While another caller's job runs, or when no
    // thread can be started, the caller runs all of its blocks itself.
    void run(size_t count, const Body& body);

  private:
    bool start();
    // Runs blocks of the current job until none is left to take.
    void takeBlocks();
    void work();

    size_t threadCount_;
    std::mutex jobMutex_;  // held by the caller whose job runs
    std::mutex mutex_;     // guards the job's state below
    std::condition_variable wake_;
    std::condition_variable done_;
    const Body* body_ = nullptr;
    size_t count_ = 0;
    size_t next_ = 0;     // next block to take
    size_t pending_ = 0;  // blocks not finished
    uint64_t job_ = 0;    // number of the current job
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace codec
