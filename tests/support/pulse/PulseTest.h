#pragma once

#include "PulseServer.h"

#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tx::test {

// The one server of this test process, started on first use, with an
// application root for CallApp and a desktop entry ("com.example.CallApp",
// "Example Call") for it. Tests that fail to reach it are failed by PulseTest.
PulseServer& pulseServer();
QString appRoot();
// Stops the server and starts a fresh one in its place.
PulseServer& restartPulseServer();

class PulseTest : public ::testing::Test {
protected:
    void SetUp() override;
    PulseServer& server() { return pulseServer(); }
};

}  // namespace tx::test
