#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace stockbook {

// What is known of a failure, from the server's code and from libpq's state of the connection.
struct Failure {
    // The server's code (SQLSTATE), or empty where it sent none, as when the network failed.
    std::string_view sqlstate;
    // Whether the connection had been made before: otherwise it is this connection that failed.
    bool had_connected = false;
    // Whether the connection has gone.
    bool lost = false;
    // Whether the server asked for a password that libpq did not have.
    bool needs_password = false;
    // Whether a connection that could not be made failed for want of an answer within libpq's time-out.
    bool timed_out = false;
    // The words of the server or of the library.
    std::string_view words;
    // The role that logged in, when it is known.
    std::string_view role;
};

// A failure as one line for whoever meets it, the clerk in the status line or the administrator at the start: what
// happened and what to do about it, then in brackets the words of the server or of the library. Words that it has no
// case for are passed on as they are.
std::string explained(const Failure& failure);

// The connection was given up after `reply_patience` without a word from the server.
std::string silence_explained();

// The refusals of a session at its start: one that a pooler shares with other clients between its statements, one of
// a standby, one that is read-only for the role, one whose schema other roles than the owner may create in, and one
// whose schema holds functions or operators of other roles.
std::string shared_session_explained();
std::string standby_explained();
std::string read_only_explained(std::string_view role);
std::string open_schema_explained(std::string_view schema);
std::string others_functions_explained(std::string_view schema);

// The server's code that a failed connection gave, taken from a message in libpq's verbose form ("FATAL:  28P01:
// …"), and the message without it. Nothing where the message has none.
std::pair<std::string, std::string> code_of_connection_failure(std::string_view message);

}  // namespace stockbook
