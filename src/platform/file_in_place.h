#pragma once

#include <functional>
#include <string>

namespace stockbook {

// Has `write` write a new file under a name of its own beside `path`, and puts it in place of `path` once `write` has
// returned true. Otherwise, and when `write` throws, `path` is as it was and nothing is left beside it. False when
// the file was not put in place. A link is followed, so that the file that it names is the one replaced.
bool write_in_place(const std::string& path, const std::function<bool(const std::string& beside)>& write);

}  // namespace stockbook
