#pragma once

// Private to the wire decoders: reads one field or returns its failure.
#define TX_READ(name, expr)                                                   \
    auto name##Read = (expr);                                                 \
    if (!name##Read) return tl::unexpected(std::move(name##Read).error());    \
    auto name = std::move(*name##Read)
