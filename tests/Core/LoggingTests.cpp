#include "Core/Logging.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(Logging, CapturesExactLinesAndRedactsPrivateArguments) {
    LogCapture capture;
    const Logger log("audio-pipeline");
    Log::setPrivateLoggingEnabled(false);
    log.error(QStringLiteral("start failed: %1").arg(Log::priv(QStringLiteral("secret"))));
    log.info(QStringLiteral("frames=%1").arg(3));
    Log::setPrivateLoggingEnabled(true);
    log.debug(QStringLiteral("detail %1").arg(Log::priv(QStringLiteral("shown"))));
    Log::setPrivateLoggingEnabled(false);

    EXPECT_EQ(capture.records(), (QList<LogRecord>{
                                     {"audio-pipeline", LogLevel::Error, "start failed: <private>"},
                                     {"audio-pipeline", LogLevel::Info, "frames=3"},
                                     {"audio-pipeline", LogLevel::Debug, "detail shown"},
                                 }));
    EXPECT_EQ(QString::fromUtf8(log.qtCategory().categoryName()), "com.talvoranex.app.audio-pipeline");
}
