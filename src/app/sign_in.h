#pragma once

#include "module/host/host.h"

namespace stockbook {

struct SignInError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

SignInError unknown_user(const std::string& userid);

// The user's values and the settings. Throws SignInError for a user that Tuser lacks or a setting that makes no sense.
Globals sign_in(Transaction& sqlca, const std::string& userid);

// Takes a setting's text. False for an unknown name; throws SignInError for a text that the setting cannot have.
bool apply_setting(Globals& globals, std::string_view name, const std::string& text);

}  // namespace stockbook
