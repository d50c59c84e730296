#pragma once

#include <libpq-fe.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace stockbook {

// Gives back what libpq made.
struct Release {
    void operator()(PGconn* connection) const { PQfinish(connection); }
    void operator()(PGresult* result) const { PQclear(result); }
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
    void operator()(char* text) const { PQfreemem(text); }
};

using Result = std::unique_ptr<PGresult, Release>;
using Session = std::unique_ptr<PGconn, Release>;
using Keywords = std::vector<std::pair<const char*, const char*>>;

// How either end of a connection finds that the network between them has gone: after 10 seconds of silence it sends
// a keepalive, again every 5 seconds, and it gives up once 15 seconds have passed without an answer, or without what it
// sent being acknowledged. The server's end matters most: a backend that nobody tells that its workstation has given
// up keeps its locks. These are the client's names; the server's begin with "tcp_".
inline constexpr std::array<std::pair<const char*, const char*>, 4> network_watch{{{"keepalives_idle", "10"},
                                                                                   {"keepalives_interval", "5"},
                                                                                   {"keepalives_count", "3"},
                                                                                   {"tcp_user_timeout", "15000"}}};

// What the URL says overrides the keywords before it, and `overriding` overrides the URL. Blocks until connected only
// when `wait`; otherwise `PQconnectPoll` goes on.
Session open_session(const std::string& url, const Keywords& overriding, bool wait);

}  // namespace stockbook
