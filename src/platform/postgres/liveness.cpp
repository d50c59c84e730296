/*
 * Waits for a statement's result without blocking in libpq, and finds out during a long silence
 * whether the backend still reads. `await_result` polls the statement's socket together with that
 * of a question, if one is out, and after each glance hands what it saw to `Liveness::stopped`.
 * That starts, advances and drops the `Probe`, which puts the question on a second session. `sent`
 * must be called before each statement's wait, or the mark and the settled state of the statement
 * before would still hold.
 */
#include "platform/postgres/liveness.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "platform/postgres/statement_text.h"

namespace stockbook {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at what has left for the server, and at the server's answer about its backend.
constexpr std::chrono::milliseconds glance{100};

// The bytes that have left for the server and that its machine has not acknowledged yet.
int unacknowledged(PGconn* session) {
    int bytes = 0;
    // Where the socket cannot tell, 0 stands for the count, and libpq's own buffer alone decides
    // whether the statement has left.
    return ioctl(PQsocket(session), TIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

}  // namespace

// The address that the statement's connection found, so that no name is looked up.
Probe::Probe(const Whereabouts& where, std::string_view mark)
    : where_(where),
      mark_(mark),
      session_(open_session(
          where_.url,
          {{"host", where_.host.c_str()}, {"hostaddr", where_.address.c_str()}, {"port", where_.port.c_str()}}, false)),
      failed_(PQstatus(session_.get()) == CONNECTION_BAD) {}

// Goes as far as it can without blocking and leaves in `events_` what to poll for next. Nothing
// returned means either that more is to come or that the question has failed, which `failed` tells
// apart.
std::optional<Probe::Answer> Probe::step() {
    PGconn* session = session_.get();
    if (connecting_) {
        switch (PQconnectPoll(session)) {
            case PGRES_POLLING_READING: events_ = POLLIN; return {};
            case PGRES_POLLING_WRITING: events_ = POLLOUT; return {};
            case PGRES_POLLING_OK: break;
            default: failed_ = true; return {};
        }
        connecting_ = false;
        // In the order of the question marks: the statement's mark for `query`, then the
        // connection's mark for `marked_backend`.
        const std::array<const char*, 2> values{mark_.c_str(), where_.connection_mark.c_str()};
        // Testing only the start of the state also takes in "idle in transaction", where a backend
        // likewise waits for a statement.
        const std::string question =
            with_numbered_parameters("select pg_catalog.starts_with(state, 'idle'), pg_catalog.starts_with(query, ?)" +
                                     std::string(marked_backend));
        failed_ = PQsetnonblocking(session, 1) != 0 ||
                  !PQsendQueryParams(session, question.c_str(), 2, nullptr, values.data(), nullptr, nullptr, 0);
    }
    const int unsent = PQflush(session);
    failed_ = failed_ || unsent < 0 || !PQconsumeInput(session);
    events_ = static_cast<short>(unsent > 0 ? POLLIN | POLLOUT : POLLIN);
    if (failed_ || unsent > 0 || PQisBusy(session)) return {};

    // The question ends here either way, so it counts as failed unless the result is one row
    // without nulls. No row, two rows or a hidden state prove nothing about the backend.
    failed_ = true;
    const Result result(PQgetResult(session));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1 ||
        PQgetisnull(result.get(), 0, 0) || PQgetisnull(result.get(), 0, 1))
        return {};
    return Answer{.idle = *PQgetvalue(result.get(), 0, 0) == 't', .begun = *PQgetvalue(result.get(), 0, 1) == 't'};
}

Liveness::Liveness(const std::string& url, const PGconn* session, const std::string& connection_mark)
    : where_{.url = url,
             .host = PQhost(session),
             .address = PQhostaddr(session),
             .port = PQport(session),
             .connection_mark = connection_mark} {}

void Liveness::sent(std::string_view mark) {
    mark_ = mark;
    probe_.reset();
    // The clock's epoch stands for no question yet, so that the silence alone holds back the first
    // one.
    asked_at_ = {};
    settled_ = false;
}

void Liveness::answered() {
    probe_.reset();
    settled_ = true;
}

std::optional<pollfd> Liveness::waits() const {
    if (!probe_) return {};
    return probe_->waits();
}

bool Liveness::stopped(Clock::duration silence, bool delivered, short ready) {
    const auto now = Clock::now();
    if (probe_ && ready != 0) {
        if (const auto answer = probe_->step()) {
            probe_.reset();
            // A busy backend is working, and one that is idle but has begun the statement has its
            // reply on the way. Only idle and not begun means stopped.
            if (!answer->idle || answer->begun) {
                settled_ = true;
                return false;
            }
            return true;
        }
    }
    // A question asked at 2 s that fails at 2.5 s is dropped at once, but the next waits until 4
    // s. One still unanswered at 4 s is dropped and replaced in this same call.
    if (probe_ && (probe_->failed() || now >= asked_at_ + silence_before_asking)) probe_.reset();
    if (!probe_ && !settled_ && delivered && silence >= silence_before_asking &&
        now >= asked_at_ + silence_before_asking) {
        probe_.emplace(where_, mark_);
        asked_at_ = now;
    }
    return false;
}

bool await_result(PGconn* session, std::chrono::milliseconds patience, Liveness& liveness, Waits& waits) {
    // A failed flush gives -1, which is not taken for unsent bytes. A failed connection ends the
    // wait too, since `PQgetResult` then has the error ready.
    const auto waiting = [session](int unsent) {
        return unsent > 0 || (PQisBusy(session) && PQstatus(session) != CONNECTION_BAD);
    };
    int unsent = PQflush(session);
    // A large result comes row by row, and most rows are here already.
    if (!waiting(unsent)) return true;
    const Waits::Scope wait(waits);
    const auto began = Clock::now();
    auto heard = began;
    int in_flight = unacknowledged(session);
    do {
        const auto question = liveness.waits();
        // `poll` passes over a descriptor of -1 and reports nothing for it, so without a question
        // `stopped` is told 0.
        std::array<pollfd, 2> sockets{
            pollfd{.fd = PQsocket(session), .events = static_cast<short>(unsent > 0 ? POLLIN | POLLOUT : POLLIN)},
            question.value_or(pollfd{.fd = -1})};
        // Rounded up, as a rest of 0.4 ms would otherwise become 0 and the loop would spin. The
        // clamp below keeps a negative rest from making `poll` wait for ever.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(heard + patience - Clock::now());
        const int ready = poll(sockets.data(), sockets.size(), static_cast<int>(std::clamp(left, {}, glance).count()));
        if (ready < 0 && errno != EINTR) return false;
        waits.glance(began);

        const auto now = Clock::now();
        const int still_in_flight = unacknowledged(session);
        // Anything but room to write, errors and hang-ups included, is read, for reading is how
        // libpq learns that the connection has failed.
        if ((sockets[0].revents & ~POLLOUT) != 0) {
            // True for a failed connection: the wait is over and the caller collects the error as
            // a result.
            if (!PQconsumeInput(session)) return PQstatus(session) == CONNECTION_BAD;
            liveness.answered();
        }
        // Room to write and a changed count of unacknowledged bytes also show life, so a long
        // upload does not use up `patience` while it moves.
        if (sockets[0].revents != 0 || still_in_flight != in_flight) {
            heard = now;
            in_flight = still_in_flight;
        } else if (now - heard >= patience) {
            return false;
        }
        if (liveness.stopped(now - heard, unsent == 0 && still_in_flight == 0, sockets[1].revents)) return false;
        // A connection that cannot send any more may still read why.
        if (unsent > 0) unsent = std::max(PQflush(session), 0);
    } while (waiting(unsent));
    return true;
}

}  // namespace stockbook
