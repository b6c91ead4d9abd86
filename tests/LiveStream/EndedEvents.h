#pragma once

#include "LiveStream/InboundDecoding.h"

namespace tx::test {

// A call-ended event carrying `name` as its reason, so a consumer can tell events apart.
inline WSInboundEvent ended(const char* name) { return CallEnded{{}, 1, {}, QString::fromLatin1(name)}; }

}  // namespace tx::test
