/*
 * Checks the building blocks of the wire format apart from any socket: the names of event types,
 * the scalar JSONValue, and encodeRecord and decodeRecord for the two records ClientEvent and
 * AudioChunk. Records are mostly sent through an encode and a decode and compared with the
 * original. Text comparisons pin the exact output where a round trip alone couldn't notice a
 * change.
 */
#include "LiveStream/LiveMessages.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace tx;

namespace {

// Wraps the text in an array and takes element 0, so that bare scalars can be parsed through
// QJsonDocument, which is built around arrays and objects.
QJsonValue parseValue(const char* json) { return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0); }

QJsonObject parseObject(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

TEST(WSEventType, EveryWireNameRoundTripsAndLookupIsExact) {
    // The cast relies on the enum values running from 0 without gaps up to kWSEventTypeCount.
    for (int i = 0; i < kWSEventTypeCount; ++i) {
        const auto type = static_cast<WSEventType>(i);
        EXPECT_EQ(wsEventTypeFromRawValue(QString(rawValue(type))), type) << rawValue(type).data();
    }
    // A misspelt name would still round-trip, so some names are compared with literals.
    EXPECT_EQ(rawValue(WSEventType::AudioQueuePressure), QLatin1StringView("audio.queue_pressure"));
    EXPECT_EQ(rawValue(WSEventType::TranscriptDelta), QLatin1StringView("transcript.delta"));
    EXPECT_EQ(wsEventTypeFromRawValue(u"audio.chunk"), WSEventType::AudioChunk);
    EXPECT_FALSE(wsEventTypeFromRawValue(u"Audio.Chunk"));
    EXPECT_FALSE(wsEventTypeFromRawValue(u" audio.chunk"));
}

TEST(JSONValue, DecodesScalarsInTheirOrderOfAttempts) {
    struct Case {
        const char* json;
        JSONValue expected;
    };
    // Integers are tried before doubles: 3.0 becomes the integer 3, whereas 1e19 is above the
    // qint64 maximum of about 9.22e18 and stays a double. 0 isn't taken for false, nor the text
    // "true" for a bool.
    const Case cases[] = {
        {"true", JSONValue{true}},
        {"0", JSONValue{qint64(0)}},
        {"2.5", JSONValue{2.5}},
        {"3.0", JSONValue{qint64(3)}},
        {"1e19", JSONValue{1e19}},
        {"-9223372036854775808", JSONValue{std::numeric_limits<qint64>::min()}},
        {"\"true\"", JSONValue{QStringLiteral("true")}},
        {"null", JSONValue{nullptr}},
    };
    for (const auto& c : cases) {
        auto decoded = JSONValue::decode(parseValue(c.json));
        ASSERT_TRUE(decoded) << c.json;
        EXPECT_EQ(*decoded, c.expected) << c.json;
    }
    for (const char* unsupported : {"[]", "{}"}) {
        auto decoded = JSONValue::decode(parseValue(unsupported));
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), QStringLiteral("Unsupported JSON value"));
    }
    // The held type is part of equality, so an integer 1 differs from a double 1.0.
    EXPECT_NE(JSONValue{qint64(1)}, JSONValue{1.0});
}

TEST(ClientEvent, EncodesPayloadAlwaysAndRefusesNonFiniteNumbers) {
    // The 450 ms are there to show that encoding drops them: the expected text ends the time at
    // 09Z.
    const QDateTime at(QDate(2025, 3, 1), QTime(14, 5, 9, 450), Qt::UTC);
    ClientEvent event{QStringLiteral("client.event"), 1, at, QStringLiteral("extend_call"), {}};
    auto object = encodeRecord(event);
    ASSERT_TRUE(object);
    // QJsonObject keeps its keys sorted, which makes a byte comparison of the compact form stable.
    EXPECT_EQ(
        QJsonDocument(*object).toJson(QJsonDocument::Compact),
        QByteArray(
            R"({"action":"extend_call","payload":{},"timestamp":"2025-03-01T14:05:09Z","type":"client.event","version":1})"));

    event.payload = {{QStringLiteral("note"), JSONValue{nullptr}}, {QStringLiteral("n"), JSONValue{qint64(2)}}};
    auto back = decodeRecord<ClientEvent>(*encodeRecord(event));
    ASSERT_TRUE(back);
    // Only the payload is compared, since the decoded timestamp has lost its milliseconds.
    EXPECT_EQ(back->payload, event.payload);

    event.payload = {{QStringLiteral("x"), JSONValue{std::numeric_limits<double>::quiet_NaN()}}};
    // JSON has no NaN; encoding fails instead of putting null in its place.
    EXPECT_FALSE(encodeRecord(event));
    EXPECT_FALSE(decodeRecord<ClientEvent>(parseObject(
        R"({"type":"client.event","version":1,"timestamp":"2025-03-01T14:05:09Z","action":"a","payload":{"x":[1]}})")));
}

TEST(AudioChunk, TraceparentIsLeftOutWhenAbsentAndStrictWhenPresent) {
    // A time in whole seconds, so the full record can equal its decoded copy.
    const AudioChunk chunk{QStringLiteral("audio.chunk"),
                           1,
                           QDateTime(QDate(2025, 1, 31), QTime(9, 15, 2), Qt::UTC),
                           QStringLiteral("rep"),
                           QStringLiteral("AAAA"),
                           7,
                           std::nullopt};
    auto object = encodeRecord(chunk);
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->contains(QLatin1StringView("traceparent")));
    EXPECT_EQ(object->value(QLatin1StringView("timestamp")).toString(), QStringLiteral("2025-01-31T09:15:02Z"));
    EXPECT_EQ(decodeRecord<AudioChunk>(*object), chunk);

    QJsonObject withNull = *object;
    withNull.insert(QLatin1StringView("traceparent"), QJsonValue::Null);
    // A null traceparent decodes as absent, giving a record equal to the original.
    EXPECT_EQ(decodeRecord<AudioChunk>(withNull), chunk);

    QJsonObject withNumber = *object;
    withNumber.insert(QLatin1StringView("traceparent"), 5);
    auto failed = decodeRecord<AudioChunk>(withNumber);
    ASSERT_FALSE(failed);
    // This is the bare reason; the prefix with the event type appears only in what
    // decodeInboundEvent logs.
    EXPECT_EQ(failed.error(), QStringLiteral("key 'traceparent': expected string"));
}
