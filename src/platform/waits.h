#pragma once

#include <chrono>
#include <utility>

namespace stockbook {

// How long anything waits for a lock before it gives up.
inline constexpr std::chrono::milliseconds lock_patience{4000};

// How long a statement or COMMIT may wait for its server without hearing from it before it fails, and the connection
// is given up, since nobody knows what state it is in. A server that works on a statement says nothing until it is
// done, so this must outlast the longest one: a document's 20,000 lines written at once, on a busy server, after a wait
// for its lock. An adapter that can tell a server which has stopped working gives up sooner.
inline constexpr std::chrono::seconds reply_patience{30};

// How long a wait on the database goes unremarked. A press that is answered sooner shows nothing of it, so that quick
// work does not flicker.
inline constexpr std::chrono::milliseconds noticeable_wait{300};

// Whoever shows the clerk that the program waits on its database. Both are called from inside the wait, on the one
// thread, while a window's work is half done: they may draw, but neither read the windows nor take any input.
class WaitWatcher {
public:
    virtual ~WaitWatcher() = default;
    // A wait has lasted `noticeable_wait`, or is one that cannot be looked up from, such as a connect.
    virtual void waiting() noexcept = 0;
    // The wait that it was told of is over.
    virtual void waited() noexcept = 0;
};

// The waits of one connection that last long enough for the clerk to notice. The adapter glances whenever it looks up
// from a wait, at least every few hundred milliseconds, and says when the wait is over.
class Waits {
public:
    using Clock = std::chrono::steady_clock;

    // Null tells nobody.
    void watch(WaitWatcher* watcher) {
        over();
        watcher_ = watcher;
    }

    void glance(Clock::time_point since) {
        if (!told_ && watcher_ && Clock::now() - since >= noticeable_wait) tell();
    }
    // For a wait that blocks and so cannot be glanced at.
    void tell() {
        if (told_ || !watcher_) return;
        told_ = true;
        watcher_->waiting();
    }
    void over() {
        if (!std::exchange(told_, false)) return;
        watcher_->waited();
    }

    // Ends the wait that began with it, however it ends.
    class Scope {
    public:
        explicit Scope(Waits& waits) : waits_(waits) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { waits_.over(); }

    private:
        Waits& waits_;
    };

private:
    WaitWatcher* watcher_ = nullptr;
    bool told_ = false;
};

}  // namespace stockbook
