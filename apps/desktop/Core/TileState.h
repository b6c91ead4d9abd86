#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace tx {

// A loaded value's state on a screen tile: loading, loaded with the value, or
// failed with a short message for the user.
template <typename T>
class TileState {
public:
    enum class Kind { Loading, Loaded, Failed };

    static TileState loading() { return TileState(Kind::Loading, std::nullopt, {}); }
    static TileState loaded(T value) { return TileState(Kind::Loaded, std::move(value), {}); }
    static TileState failed(QString message) { return TileState(Kind::Failed, std::nullopt, std::move(message)); }

    Kind kind() const { return m_kind; }
    bool isLoading() const { return m_kind == Kind::Loading; }
    bool isLoaded() const { return m_kind == Kind::Loaded; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    const std::optional<T>& value() const { return m_value; }
    const QString& message() const { return m_message; }

    bool operator==(const TileState&) const = default;

private:
    TileState(Kind kind, std::optional<T> value, QString message)
        : m_kind(kind), m_value(std::move(value)), m_message(std::move(message)) {}

    Kind m_kind;
    std::optional<T> m_value;
    QString m_message;
};

}  // namespace tx
