#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace stockbook {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database as a whole cannot be written now: its file is locked, or its server is away.
struct DatabaseUnavailable : DatabaseError {
    using DatabaseError::DatabaseError;
};

// The server went away during a COMMIT and has not come back to say how it ended. `took_effect` tells later.
struct CommitInDoubt : DatabaseUnavailable {
    // What the adapter needs to ask about this COMMIT.
    struct Ticket {
        std::string transaction;
        std::string witness;
    };

    CommitInDoubt(const std::string& what, Ticket its_ticket)
        : DatabaseUnavailable(what), ticket(std::move(its_ticket)) {}

    Ticket ticket;
};

}  // namespace stockbook
