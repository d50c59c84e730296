/*
 * Lines up connection keywords from weakest to strongest in two parallel, null-ended arrays for
 * libpq, and hands the resulting connection to an owning Session.
 */
#include "platform/postgres/session_opening.h"

#include "platform/postgres/session.h"

namespace stockbook {

Session open_session(const std::string& url, const Keywords& overriding, bool wait) {
    Keywords chosen{{"connect_timeout", "5"}, {"fallback_application_name", "stockbook"}};
    chosen.insert(chosen.end(), network_watch.begin(), network_watch.end());
    // UTF8 follows the URL, which therefore cannot change it, while a connect_timeout=20 in the
    // URL replaces the 5 above.
    chosen.insert(chosen.end(), {{"dbname", url.c_str()}, {"client_encoding", "UTF8"}});
    chosen.insert(chosen.end(), overriding.begin(), overriding.end());
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& [keyword, value] : chosen) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The 1 makes libpq expand the URL in dbname. Without `wait`, a failure shows only in the
    // connection's status.
    return Session(wait ? connected(keywords.data(), values.data())
                        : PQconnectStartParams(keywords.data(), values.data(), 1));
}

}  // namespace stockbook
