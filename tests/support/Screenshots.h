#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace tx::test {

// Saves a view's frame as <build>/screenshots/<subsystem>/<name>.png, for a
// person to look at.
inline void saveScreenshot(const QImage& frame, const QString& subsystem, const QString& name) {
    const QString directory = QStringLiteral(TX_SCREENSHOT_ROOT "/") + subsystem;
    ASSERT_TRUE(QDir().mkpath(directory));
    EXPECT_TRUE(frame.save(directory + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace tx::test
