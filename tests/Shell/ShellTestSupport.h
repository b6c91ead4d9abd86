#pragma once

#include "Shell/AppFlowState.h"

#include <QDateTime>

namespace tx::test {

inline QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The session's "passed the pre-flight check" flag, in memory.
struct SessionFlag : PreFlightFlagHolding {
    bool passed = false;
    bool hasPassedPreFlight() const override { return passed; }
    void setHasPassedPreFlight(bool value) override { passed = value; }
};

// A pre-flight run whose outcome the test sets.
struct FakeRun : PreFlightRun {
    bool passed = false;
    std::optional<QString> seat;
    bool overallPassed() const override { return passed; }
    std::optional<QString> preFlightSeatID() const override { return seat; }
};

}  // namespace tx::test
