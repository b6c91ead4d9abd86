/*
 * Decodes the health answer from a JSON object, failing unless both status and version can be read
 * as strings.
 */
#include "Backend/HealthzResponse.h"

#include "Backend/WireRead.h"

namespace tx {

using namespace Qt::StringLiterals;

json::Result<HealthzResponse> HealthzResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(version, json::string(o, "version"_L1));
    return HealthzResponse{status, version};
}

}  // namespace tx
