/*
 * Checks the typed readers of JSON object fields, which return either a value or an error text
 * that names the key. Required readers refuse null and wrong types; optional ones turn null or an
 * absent key into an empty value but still refuse a wrong type. Further tests cover the limits of
 * 64-bit integers and the path reported for a bad list element.
 */
#include "Core/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tx;

TEST(Json, RequiredAndOptionalFieldsAreStrict) {
    const auto o = *json::parseObject(R"({"s":"x","n":null,"i":3,"f":2.5,"b":true,"u":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
    EXPECT_EQ(*json::string(o, QLatin1StringView("s")), "x");
    EXPECT_EQ(json::string(o, QLatin1StringView("n")).error(), "key 'n': missing string");
    EXPECT_EQ(json::string(o, QLatin1StringView("i")).error(), "key 'i': expected string");
    EXPECT_EQ(*json::optionalString(o, QLatin1StringView("n")), std::nullopt);
    EXPECT_EQ(*json::optionalString(o, QLatin1StringView("absent")), std::nullopt);
    EXPECT_FALSE(json::optionalString(o, QLatin1StringView("b")));
    EXPECT_EQ(*json::integer(o, QLatin1StringView("i")), 3);
    EXPECT_EQ(json::integer(o, QLatin1StringView("f")).error(), "key 'f': expected integer");
    EXPECT_EQ(*json::number(o, QLatin1StringView("i")), 3.0);
    EXPECT_TRUE(*json::boolean(o, QLatin1StringView("b")));
    EXPECT_EQ(json::uuid(o, QLatin1StringView("u"))->toString(QUuid::WithoutBraces), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST(Json, IntegersOutsideTheRangeFail) {
    EXPECT_EQ(json::toInteger(QJsonValue(9007199254740992.0)), 9007199254740992LL);
    // The largest qint64 is about 9.22e18, so this double does not fit.
    EXPECT_EQ(json::toInteger(QJsonValue(9.3e18)), std::nullopt);
    const auto big = *json::parseObject(R"({"id":9007199254740993,"max":9223372036854775807,"over":9223372036854775808})");
    // 2^53 + 1 has no exact double, so this passes only if the number is read without going
    // through one.
    EXPECT_EQ(*json::integer(big, QLatin1StringView("id")), 9007199254740993LL);
    EXPECT_EQ(*json::integer(big, QLatin1StringView("max")), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(json::integer(big, QLatin1StringView("over")));
    EXPECT_EQ(json::toInteger(QJsonValue(-1.5)), std::nullopt);
    EXPECT_EQ(json::toInteger(QJsonValue("1")), std::nullopt);
}

TEST(Json, ListReportsTheFailingElement) {
    const auto a = *json::parseArray(R"([{"k":1},{"k":"x"}])");
    // Element 0 converts; element 1 fails, and the list name and its zero-based index go in front
    // of the reader's own error.
    auto result = json::objectList<qint64>(a, QLatin1StringView("items"),
                                           [](const QJsonObject& o) { return json::integer(o, QLatin1StringView("k")); });
    EXPECT_EQ(result.error(), "items[1]: key 'k': expected integer");
    EXPECT_FALSE(json::parseObject("[1]"));
    EXPECT_FALSE(json::parseObject("{"));
}
