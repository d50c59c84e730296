#pragma once

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/postgres/session_opening.h"
#include "platform/waits.h"

namespace stockbook {

// Each statement begins with one of two marks, the other one than the statement before it, so that the server's view
// of a backend tells whether it has read the last statement sent: it shows the text of the last one that it began.
// Comparing marks needs no clock, and the server's may be corrected at any moment.
inline constexpr std::array<std::string_view, 2> statement_marks{"/*0*/ ", "/*1*/ "};

// Picks, from the server's view of its backends, the one that carries a connection's mark, the statement's last
// argument. Any role may read a mark, and take it for a session of its own, so the role tells this workstation's.
inline constexpr std::string_view marked_backend =
    " from pg_catalog.pg_stat_activity where application_name = ? and usename = session_user";

// Where a connection's backend is asked about: the URL and the address that the connection reached, so that no name
// is looked up again, and the mark that its session carries.
struct Whereabouts {
    std::string url;
    std::string host;
    std::string address;
    std::string port;
    std::string connection_mark;
};

// Asks the server, on a connection of its own, about the backend that carries the connection's mark: whether it is
// idle, and whether it has begun the statement that carries `mark`. No step of it blocks; `step` goes on whenever its
// socket is ready for `waits()`.
class Probe {
public:
    // What the server says of the backend.
    struct Answer {
        // It waits for a statement.
        bool idle;
        // The last statement that it began carries the mark.
        bool begun;
    };

    Probe(const Whereabouts& where, std::string_view mark);

    pollfd waits() const { return {.fd = PQsocket(session_.get()), .events = events_}; }
    bool failed() const { return failed_; }

    // The answer, once it has come.
    std::optional<Answer> step();

private:
    Whereabouts where_;
    std::string mark_;
    Session session_;
    bool failed_;
    bool connecting_ = true;
    short events_ = POLLOUT;
};

// Tells, for each statement of a connection, a backend that has stopped from one that works on it. A backend that
// works says nothing until it is done, so silence alone tells them apart only after `reply_patience`. A backend,
// though, that is idle without having begun the statement, while all of the statement has left the workstation, has
// stopped reading: a live one takes a statement at once, and one that has answered has begun it, so that its reply may
// still be on its way. Only when nothing else can be is the backend taken for stopped. After some silence the client
// asks the server, on a connection of its own, and goes on waiting for the reply meanwhile.
//
// That all has left is known from the workstation's socket, whose every byte the next machine has acknowledged. Behind
// a proxy or a pooler that machine is not the server's, and a network gone between them and the server is noticed
// only after `reply_patience`.
//
// It holds copies of what it asks by, and nothing of the connection itself. For the statement last `sent`, it is in
// one of four states:
// 1. Silent: no question is out. It asks once all of the statement has left, the server has been silent for
//    `silence_before_asking`, and as long has passed since the last question.
// 2. Asking: one question is out, and its socket is among those that the wait watches. A question that fails, or that
//    goes unanswered for `silence_before_asking`, is dropped, which makes it silent again.
// 3. Settled: the server has sent something, or has answered that the backend is busy or has begun the statement. The
//    backend has read the statement, so nothing more is asked about it.
// 4. Stopped: the server has answered that the backend is idle without having begun the statement. `stopped` says so
//    once, and the owner gives the connection up.
// Its invariants:
// 1. At most one question is out, and none once it has settled.
// 2. A question is asked no sooner than `silence_before_asking` after the one before.
// 3. Only an answer to a question that was asked once all of the statement had left can find the backend stopped.
// 4. `sent` begins each statement in the silent state, with nothing kept of the one before.
class Liveness {
public:
    using Clock = std::chrono::steady_clock;

    // After this long a silence the client asks the server about its backend, and asks again if it gets no answer.
    static constexpr std::chrono::seconds silence_before_asking{2};

    // For the connection `session`, which `url` reached, and whose session carries `connection_mark`; the session is
    // only read here, for its address.
    Liveness(const std::string& url, const PGconn* session, const std::string& connection_mark);

    // A statement that begins with `mark`, one of `statement_marks`, is about to leave.
    void sent(std::string_view mark);

    // The server has sent something, so the backend has read the statement.
    void answered();

    // The socket of the question, while one is asked.
    std::optional<pollfd> waits() const;

    // Looks at the backend after a glance of the wait, in which the question's socket was ready for `ready`; the
    // server has said nothing for `silence`. `delivered` when all of the statement has left the workstation.
    bool stopped(Clock::duration silence, bool delivered, short ready);

private:
    Whereabouts where_;
    // One of `statement_marks`, which last for good.
    std::string_view mark_;
    std::optional<Probe> probe_;
    Clock::time_point asked_at_;
    // The backend has read the statement, so nothing more can be learnt of it.
    bool settled_ = false;
};

// Libpq's non-blocking pattern: flushes until all has left, reading input meanwhile, then reads until a result is
// whole or the connection has failed, so that `PQgetResult` answers at once. False when the server has said nothing
// for `patience`, when `liveness` finds that its backend has stopped, or when waiting itself fails. `waits` hears of it
// at each glance.
bool await_result(PGconn* session, std::chrono::milliseconds patience, Liveness& liveness, Waits& waits);

}  // namespace stockbook
