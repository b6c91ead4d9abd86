/*
 * Checks that one record type can hold dates with different fraction rules, each applied on
 * reading and on writing. Stamped's fields() list ties each JSON key to a member and its rule;
 * decode() turns text into a record or an error, and encodeRecord turns the record back into JSON.
 * The same decoded record feeds both the value checks and the final comparison of text.
 */
#include "Core/RecordCodec.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// Dates of three kinds side by side, as a backend answer mixes them.
struct Stamped {
    QDateTime plain;
    QDateTime precise;
    std::optional<QDateTime> tolerant;
    static constexpr auto fields() {
        return std::tuple(field("plain", &Stamped::plain), dateField("precise", &Stamped::precise, Fraction::With),
                          dateField("tolerant", &Stamped::tolerant, Fraction::Either));
    }
};

// The text must be a valid JSON object, since the parse result is dereferenced at once; only
// errors of the record itself come back.
json::Result<Stamped> decode(const char* text) { return decodeRecord<Stamped>(*json::parseObject(text)); }

}  // namespace

TEST(RecordCodec, EachDateFieldReadsAndWritesWithItsOwnFractionRule) {
    const auto both = decode(R"({"plain":"2025-03-01T10:15:30Z","precise":"2025-03-01T10:15:30.250Z",)"
                             R"("tolerant":"2025-03-01T10:15:31.5+01:00"})");
    ASSERT_TRUE(both) << both.error().toStdString();
    EXPECT_EQ(both->plain, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC));
    EXPECT_EQ(both->precise, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30, 250), Qt::UTC));
    // 10:15:31.5 at +01:00 is 09:15:31.500 UTC.
    EXPECT_EQ(both->tolerant, QDateTime(QDate(2025, 3, 1), QTime(9, 15, 31, 500), Qt::UTC));
    EXPECT_TRUE(decode(R"({"plain":"2025-03-01T10:15:30Z","precise":"2025-03-01T10:15:30.250Z",)"
                       R"("tolerant":"2025-03-01T10:15:31Z"})"));

    const std::pair<const char*, const char*> refused[] = {
        {R"({"plain":"2025-03-01T10:15:30.1Z","precise":"2025-03-01T10:15:30.250Z"})",
         "key 'plain': expected internet date-time"},
        {R"({"plain":"2025-03-01T10:15:30Z","precise":"2025-03-01T10:15:30Z"})", "key 'precise': expected internet date-time"},
        {R"({"plain":"2025-03-01T10:15:30Z","precise":"2025-03-01T10:15:30.250Z","tolerant":"soon"})",
         "key 'tolerant': expected internet date-time"},
    };
    for (const auto& [text, reason] : refused) {
        const auto result = decode(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), QString::fromLatin1(reason));
    }

    const auto written = encodeRecord(*both);
    ASSERT_TRUE(written);
    // A field that reads either form writes without a fraction, so the .5 s of tolerant is gone
    // here.
    EXPECT_EQ(json::compact(*written),
              R"({"plain":"2025-03-01T10:15:30Z","precise":"2025-03-01T10:15:30.250Z","tolerant":"2025-03-01T09:15:31Z"})");
}
