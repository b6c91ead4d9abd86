#pragma once

#include <QVariant>

#include <optional>

namespace tx {

// An optional field as the views read it: the value, or undefined.
template <typename T>
QVariant optionalToVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace tx
