#pragma once

#include "module/document/document_kind.h"

namespace stockbook {

// Stock transfers: an audit takes each line out of the source depot and adds it to the destination.
extern const DocumentKind transfer;

}  // namespace stockbook
