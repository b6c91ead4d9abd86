#include "Platform/BundleInfo.h"
#include "Platform/HostPolicy.h"

#include <gtest/gtest.h>

using namespace tx::platform;

TEST(BundleInfo, CarriesIdentifierAndVersionAndOnlyConfiguredKeys) {
    const QVariantMap info = mainBundleInfo();
    EXPECT_EQ(bundleIdentifier(info), "com.talvoranex.app");
    EXPECT_FALSE(info.value("CFBundleShortVersionString").toString().isEmpty());
    for (const auto& [key, value] : info.asKeyValueRange()) EXPECT_FALSE(value.toString().isEmpty()) << key.toStdString();
}

TEST(HostPolicy, PlainHttpOnlyToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/feed.json", true},
        {"HTTPS://example.com", true},
        {"http://127.0.0.1:8000", true},
        {"http://127.3.4.5", true},
        {"http://localhost:9", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:80/x", true},
        {"http://example.com", false},
        {"http://10.0.0.1", false},
        {"http://128.0.0.1", false},
        {"http://localhost.example.com", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isSecureOrLoopbackHttp(QUrl(QString::fromLatin1(text))), expected) << text;
}
