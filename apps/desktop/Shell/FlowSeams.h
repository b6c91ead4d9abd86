#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tx {

// The session controller's pre-flight flag, the start gate's pre-flight input.
class PreFlightFlagHolding {
public:
    virtual ~PreFlightFlagHolding() = default;
    virtual bool hasPassedPreFlight() const = 0;
    virtual void setHasPassedPreFlight(bool passed) = 0;
};

// What the screen flow reads of one pre-flight run. The run itself is the
// pre-flight screen's model; it is a QObject so the screen can observe it.
class PreFlightRun : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool overallPassed() const = 0;
    // The seat for which the backend created the run's record.
    virtual std::optional<QString> preFlightSeatID() const = 0;
};

}  // namespace tx
