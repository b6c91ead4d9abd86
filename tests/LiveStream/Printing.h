/*
 * Lets GoogleTest print a connection state in words; PrintTo must stay in namespace tx, where
 * argument-dependent lookup finds it.
 */
#pragma once

#include "LiveStream/WebSocketClient.h"

#include <ostream>

namespace tx {

// Readable test failures for connection states.
inline void PrintTo(const WSConnectionState& state, std::ostream* out) {
    // Indexed by kind, so the order must match the enum.
    static const char* const kinds[] = {"disconnected", "connecting", "connected", "reconnecting", "failed"};
    *out << kinds[static_cast<int>(state.kind)];
    if (state.kind == WSConnectionState::Kind::Reconnecting) *out << '(' << state.attempt << ')';
    if (state.error) *out << '(' << describe(*state.error).toStdString() << ')';
}

}  // namespace tx
