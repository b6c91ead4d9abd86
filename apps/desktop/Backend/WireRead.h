#pragma once

#include "Core/Json.h"

// Private to the wire decoders: reads one field or returns its failure.
#define TX_READ(name, expr)                                                \
    auto name##Read = (expr);                                              \
    if (!name##Read) return tl::unexpected(std::move(name##Read).error()); \
    auto name = std::move(*name##Read)

namespace tx::wire {

// A nested object's failure, told with the key it sits under ("data: key …").
template <typename T>
json::Result<T> within(QLatin1StringView key, json::Result<T> result) {
    if (!result) return tl::unexpected(QStringLiteral("%1: %2").arg(key, result.error()));
    return result;
}

// An array whose every element must be a string.
inline json::Result<QList<QString>> stringList(const QJsonArray& array, QLatin1StringView key) {
    return json::list<QString>(array, key, [](const QJsonValue& v) -> json::Result<QString> {
        if (!v.isString()) return tl::unexpected(QStringLiteral("expected string"));
        return v.toString();
    });
}

}  // namespace tx::wire
