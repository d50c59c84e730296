#include "platform/postgres/session.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "platform/postgres/explanation.h"
#include "platform/postgres/session_opening.h"
#include "platform/text.h"

namespace stockbook {
namespace {

using Clock = std::chrono::steady_clock;

// How long the second session of a check waits for its answer. A pooler in session mode whose every server
// connection is taken never answers it; one in transaction mode hands it at once the backend that was given back last.
constexpr std::chrono::milliseconds second_patience{2000};

std::optional<std::string> option(const PGconn* connection, std::string_view keyword) {
    const std::unique_ptr<PQconninfoOption, Release> options(PQconninfo(const_cast<PGconn*>(connection)));
    for (const PQconninfoOption* each = options.get(); each && each->keyword; ++each) {
        if (keyword == each->keyword && each->val) return each->val;
    }
    return {};
}

// The numeric address and port of a socket's end, as the server writes them; nothing for a Unix socket.
std::optional<std::pair<std::string, std::string>> end_of(int socket, bool own) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if ((own ? getsockname(socket, generic, &length) : getpeername(socket, generic, &length)) != 0) return {};
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return {};
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> port{};
    if (getnameinfo(generic, length, host.data(), host.size(), port.data(), port.size(),
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    return std::pair{std::string(host.data()), std::string(port.data())};
}

// A second session to the address that `session` reached, as the same role, or nothing where none can be had.
std::unique_ptr<PGconn, Release> second_session(PGconn* session) {
    const std::unique_ptr<PQconninfoOption, Release> options(PQconninfo(session));
    const std::array<std::pair<std::string_view, const char*>, 4> chosen{{{"host", PQhost(session)},
                                                                          {"hostaddr", PQhostaddr(session)},
                                                                          {"port", PQport(session)},
                                                                          {"application_name", "stockbook"}}};
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const PQconninfoOption* each = options.get(); each && each->keyword; ++each) {
        const bool replaced =
            std::ranges::any_of(chosen, [&](const auto& pair) { return pair.first == each->keyword; });
        if (each->val && !replaced) {
            keywords.push_back(each->keyword);
            values.push_back(each->val);
        }
    }
    for (const auto& [keyword, value] : chosen) {
        if (!value || !*value) continue;
        keywords.push_back(keyword.data());
        values.push_back(value);
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<PGconn, Release> other(PQconnectdbParams(keywords.data(), values.data(), 0));
    if (PQstatus(other.get()) != CONNECTION_OK) return {};
    return other;
}

// The number of the backend that answers the second session, unless the answer takes longer than `second_patience`.
std::optional<long> backend_of(PGconn* other) {
    if (!PQsendQuery(other, "select pg_catalog.pg_backend_pid()")) return {};
    const auto deadline = Clock::now() + second_patience;
    while (PQisBusy(other)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd socket{.fd = PQsocket(other), .events = POLLIN};
        if (left <= 0 || poll(&socket, 1, static_cast<int>(left)) < 0 || !PQconsumeInput(other)) return {};
    }
    const std::unique_ptr<PGresult, Release> result(PQgetResult(other));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) return {};
    return std::strtol(PQgetvalue(result.get(), 0, 0), nullptr, 10);
}

// Whether the session's backend serves other clients between its statements, as a pooler does in transaction mode:
// the statements of one session then find another backend than the one before, or a second session finds the
// backend that the first has just been given. A session of its own keeps its backend, which no other session meets.
// Where the server sees the very ends of the connection that the workstation sees, nothing is between them.
bool is_shared(PGconn* session, const Ask& ask, const Record& facts, Waits& waits) {
    const auto own = end_of(PQsocket(session), true);
    const auto server = end_of(PQsocket(session), false);
    if (own && server && facts[1].text() == own->first && facts[2].text() == own->second &&
        facts[3].text() == server->first && facts[4].text() == server->second)
        return false;

    const auto backend = [&] { return ask("select pg_catalog.pg_backend_pid()").at(0).at(0); };
    const Waits::Scope wait(waits);
    waits.tell();
    const auto other = second_session(session);
    const Value again = backend();
    if (again != facts[0]) return true;
    if (!other) return false;
    const auto theirs = backend_of(other.get());
    return theirs && Value(*theirs) == again;
}

std::string literal(PGconn* session, const std::string& text) {
    const std::unique_ptr<char, Release> quoted(PQescapeLiteral(session, text.c_str(), text.size()));
    if (!quoted) throw DatabaseError(first_line(PQerrorMessage(session)));
    return quoted.get();
}

}  // namespace

PGconn* connected(const char* const* keywords, const char* const* values) {
    // The library gives the server's code with its words only in its verbose form, and only to a connection that has
    // been given that form before it connects: this one starts, takes the form, and starts again.
    std::unique_ptr<PGconn, Release> connection(PQconnectStartParams(keywords, values, 1));
    const auto began = Clock::now();
    if (PQstatus(connection.get()) != CONNECTION_BAD) {
        PQsetErrorVerbosity(connection.get(), PQERRORS_VERBOSE);
        PQreset(connection.get());
    }
    PGconn* made = connection.get();
    if (PQstatus(made) == CONNECTION_OK) return connection.release();

    const auto [code, words] = code_of_connection_failure(PQerrorMessage(made));
    const auto limit =
        std::chrono::seconds(std::strtol(option(made, "connect_timeout").value_or("0").c_str(), nullptr, 10));
    const char* role = PQuser(made);
    throw DatabaseUnavailable(explained({.sqlstate = code,
                                         .lost = true,
                                         .needs_password = PQconnectionNeedsPassword(made) != 0,
                                         .timed_out = limit.count() > 0 && Clock::now() - began >= limit,
                                         .words = first_line(words),
                                         .role = role ? role : ""}));
}

void throw_failure(const PGconn* connection, const PGresult* result, std::string_view role) {
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    // A connection that the server ended leaves its code in the connection's message alone.
    const auto [found, words] = code ? std::pair{std::string(code), std::string(primary ? primary : "")}
                                     : code_of_connection_failure(primary ? primary : PQerrorMessage(connection));
    const bool lost = PQstatus(connection) != CONNECTION_OK;
    const std::string line = explained({.sqlstate = found,
                                        .had_connected = true,
                                        .lost = lost,
                                        .needs_password = PQconnectionNeedsPassword(connection) != 0,
                                        .words = first_line(words),
                                        .role = role});
    if (lost) throw DatabaseUnavailable(line);
    throw DatabaseError(line);
}

std::string checked_session(PGconn* session, const Ask& ask, Waits& waits, std::string& schema) {
    // The first session finds the schema that holds the tables, or the one where a first start would create them.
    const std::string found =
        schema.empty() ? "coalesce((select n.nspname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on "
                         "n.oid = c.relnamespace where c.relname = 'tschema' and c.relkind = 'r' and n.nspname = any "
                         "(pg_catalog.current_schemas(false)) order by pg_catalog.array_position("
                         "pg_catalog.current_schemas(false), n.nspname) limit 1), pg_catalog.current_schema())"
                       : literal(session, schema);
    // Every name is the catalogue's, and every value of its exact type: nothing here is found by the search path. A
    // role is trusted in the schema where it is a superuser, or a member of the schema's owner or of the tables'.
    const std::string trusted =
        "(r.rolsuper or pg_catalog.pg_has_role(r.oid, n.nspowner, 'MEMBER') or "
        "pg_catalog.pg_has_role(r.oid, owner.oid, 'MEMBER'))";
    const std::vector<Record> rows = ask(
        "select pg_catalog.pg_backend_pid(), pg_catalog.host(pg_catalog.inet_client_addr()), "
        "pg_catalog.inet_client_port(), pg_catalog.host(pg_catalog.inet_server_addr()), "
        "pg_catalog.inet_server_port(), pg_catalog.pg_is_in_recovery(), "
        "pg_catalog.current_setting('transaction_read_only'), books.name, pg_catalog.quote_ident(books.name), "
        "exists (select from pg_catalog.pg_roles r where pg_catalog.has_schema_privilege(r.oid, n.oid, 'CREATE') and "
        "not " +
        trusted +
        "), "
        "exists (select from (select proowner from pg_catalog.pg_proc where pronamespace = n.oid union all select "
        "oprowner from pg_catalog.pg_operator where oprnamespace = n.oid) as made (by) join pg_catalog.pg_roles r on "
        "r.oid = made.by where not " +
        trusted +
        ") "
        "from (select cast(" +
        found +
        " as name) as name) books "
        "left join pg_catalog.pg_namespace n on n.nspname = books.name "
        "left join lateral (select coalesce((select c.relowner from pg_catalog.pg_class c where c.relnamespace = n.oid "
        "and c.relname = 'tschema' and c.relkind = 'r'), (select o.oid from pg_catalog.pg_roles o where o.rolname = "
        "session_user)) as oid) owner on true");
    const Record& facts = rows.at(0);
    const char* role = PQuser(session);

    if (is_shared(session, ask, facts, waits)) throw DatabaseError(shared_session_explained());
    if (facts[5] == 1) throw DatabaseError(standby_explained());
    if (facts[6] == "on") throw DatabaseError(read_only_explained(role ? role : ""));
    if (facts[7].is_null()) return "";
    if (facts[9] == 1) throw DatabaseError(open_schema_explained(facts[7].text()));
    if (facts[10] == 1) throw DatabaseError(others_functions_explained(facts[7].text()));
    schema = facts[7].text();
    return "set search_path = " + facts[8].text();
}

}  // namespace stockbook
