/*
 * Checks what reaches the log and in what form. One test collects records with a LogCapture and
 * compares them whole, with private arguments hidden or shown by a static switch. The other calls
 * the escaping of outside text directly: control characters and line separators become visible
 * escapes, and long text is cut with a note of its full size.
 */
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
    // The switch is static, so it is turned off again to keep private text hidden in tests that
    // run later in the same process.
    Log::setPrivateLoggingEnabled(false);

    EXPECT_EQ(capture.records(), (QList<LogRecord>{
                                     {"audio-pipeline", LogLevel::Error, "start failed: <private>"},
                                     {"audio-pipeline", LogLevel::Info, "frames=3"},
                                     {"audio-pipeline", LogLevel::Debug, "detail shown"},
                                 }));
    EXPECT_EQ(QString::fromUtf8(log.qtCategory().categoryName()), "com.talvoranex.app.audio-pipeline");
}

TEST(Logging, OutsideTextIsEscapedAndCutShort) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("card.update"), QStringLiteral("card.update")},
        {QStringLiteral("a\nforged line"), QStringLiteral("a\\nforged line")},
        {QStringLiteral("\r\t\\"), QStringLiteral("\\r\\t\\\\")},
        {QString(QChar(0x1b)) + QStringLiteral("[31m") + QChar(0x7f) + QChar(0x85) + QChar(0x2028),
         QStringLiteral("\\u001b[31m\\u007f\\u0085\\u2028")},
        {QStringLiteral("café ✓"), QStringLiteral("café ✓")},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Log::outside(text), shown) << text.toStdString();

    const QString huge(5'000'000, u'x');
    EXPECT_EQ(Log::outside(huge), QString(Log::kOutsideTextLimit, u'x') + QStringLiteral("…[5000000 characters]"));
    // Escapes count towards the limit; a surrogate pair is never split.
    const QString lines = QString(200, u'\n');
    // Each newline becomes two characters, so half the limit's number of them fit, yet the note
    // counts the 200 characters of the input.
    EXPECT_EQ(Log::outside(lines),
              QStringLiteral("\\n").repeated(Log::kOutsideTextLimit / 2) + QStringLiteral("…[200 characters]"));
    const QString emoji = QStringLiteral("x") + QStringLiteral("😀").repeated(150);
    const QString cut = Log::outside(emoji);
    // The x and 99 emoji make 199 UTF-16 units; a cut at 200 would fall inside the next pair, so
    // that pair is left out whole.
    EXPECT_TRUE(cut.startsWith(QStringLiteral("x") + QStringLiteral("😀").repeated(99) + QStringLiteral("…[")));

    // Bytes: only the start is decoded, and the full size is noted.
    const QByteArray body(100'000'000, 'y');
    EXPECT_EQ(Log::outside(QByteArrayView(body)), QString(Log::kOutsideTextLimit, u'y') + QStringLiteral("…[100000000 bytes]"));
    EXPECT_EQ(Log::outside(QByteArrayView("ok\n")), QStringLiteral("ok\\n"));
}
