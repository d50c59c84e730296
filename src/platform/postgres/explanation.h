#pragma once

#include <string>
#include <string_view>

namespace stockbook {

// A failure as one line for whoever meets it, the clerk in the status line or the administrator at the start: what is
// wrong and what to do about it, then in brackets the words of the server or of the library. `sqlstate` is the
// server's code for a statement that failed; where there is none, as when the connection itself failed, the library's
// words tell what happened; `needs_password` when it failed for want of a password. `role` is the role that logged in,
// when it is known. Words that it does not know are passed on as they are.
std::string explained(const char* sqlstate, bool needs_password, std::string_view words, std::string_view role);

}  // namespace stockbook
