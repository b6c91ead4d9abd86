#pragma once

#include "Core/Json.h"

namespace tx {

// The health endpoint's answer; both fields required.
struct HealthzResponse {
    QString status;  // not interpreted
    QString version;

    static json::Result<HealthzResponse> decode(const QByteArray& body);
};

}  // namespace tx
