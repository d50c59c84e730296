#pragma once

#include "platform/definition.h"
#include "platform/text.h"
#include "platform/transaction.h"

namespace stockbook {

// The DataWidget objects that are asked for by name.
TextMap<Definition> make_dataobjects(Transaction& sqlca);

}  // namespace stockbook
