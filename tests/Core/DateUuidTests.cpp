/*
 * Checks reading and writing of internet date-times and UUIDs against fixed texts. The date table
 * runs each text through the parser under a fraction policy and, where a value is expected, writes
 * it back with milliseconds to compare. The UUID test holds that either letter case reads to the
 * same value, while braces, missing hyphens and a non-hex digit are refused.
 */
#include "Core/IsoDate.h"
#include "Core/Uuid.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(InternetDate, ParsesByFractionPolicy) {
    struct Case {
        const char* text;
        Fraction fraction;
        const char* expectedUtc;  // nullptr: rejected
    };
    // The offset row is converted to UTC: 09:30 minus 01:30 is 08:00. Digits past the milliseconds
    // are cut, so .123456 comes back as .123.
    const Case cases[] = {
        {"2026-12-16T08:00:00Z", Fraction::Without, "2026-12-16T08:00:00.000Z"},
        {"2026-12-16T08:00:00.250Z", Fraction::Without, nullptr},
        {"2026-12-16T08:00:00.250Z", Fraction::With, "2026-12-16T08:00:00.250Z"},
        {"2026-12-16T08:00:00Z", Fraction::With, nullptr},
        {"2026-12-16T09:30:00+01:30", Fraction::Either, "2026-12-16T08:00:00.000Z"},
        {"2026-12-16T08:00:00.123456Z", Fraction::Either, "2026-12-16T08:00:00.123Z"},
        {"2026-12-16 08:00:00Z", Fraction::Either, nullptr},
        {"2026-02-30T08:00:00Z", Fraction::Either, nullptr},
        {"2026-12-16T08:00:00", Fraction::Either, nullptr},
        {"2026-12-16T08:00:00Z\n", Fraction::Either, nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = parseInternetDate(QString::fromLatin1(c.text), c.fraction);
        if (!c.expectedUtc) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(formatInternetDate(*parsed, Fraction::With), c.expectedUtc) << c.text;
    }
    // The 60 are milliseconds, which the default format drops.
    const QDateTime d(QDate(2026, 1, 2), QTime(3, 4, 5, 60), Qt::UTC);
    EXPECT_EQ(formatInternetDate(d), "2026-01-02T03:04:05Z");
}

TEST(Uuid, CanonicalTextOnly) {
    const auto u = parseUuid(u"0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(u);
    EXPECT_EQ(uuidUpper(*u), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(parseUuid(u"0F8FAD5B-D9CB-469F-A165-70867728950E"), u);
    EXPECT_EQ(uuidLower(*u), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_FALSE(parseUuid(u"{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_FALSE(parseUuid(u"0f8fad5bd9cb469fa16570867728950e"));
    EXPECT_FALSE(parseUuid(u"0f8fad5b-d9cb-469f-a165-70867728950g"));
}
