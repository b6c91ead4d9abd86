#pragma once

#include "Platform/Auth/AuthClient.h"
#include "Platform/Auth/SecretStore.h"

#include "DevBackend.h"
#include "SignInStandIn.h"

#include <QNetworkAccessManager>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace tx::test {

// The stand-in's password for every seeded account.
inline const QString kPassword = QStringLiteral("talvoranex-dev");

// The first item of that name in the visual tree under `root`, repeated
// items included; with `shownOnly`, the first one that is visible.
inline QQuickItem* findItem(QQuickItem* root, QLatin1StringView name, bool shownOnly = false) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && (!shownOnly || child->isVisible())) return child;
        if (QQuickItem* found = findItem(child, name, shownOnly)) return found;
    }
    return nullptr;
}

// A client of the authentication service's stand-in, listening on a free
// port. The client is not started: a test starts it once whatever listens
// to it is in place.
class SignInStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.loadError().isEmpty());
        standIn = dev::SignInStandIn::attach(backend);
        ASSERT_NE(backend.start(0), 0);
        client = std::make_unique<AuthClient>(
            AuthClient::Options{.publishableKey = standIn->publishableKey(), .network = &nam, .secrets = &store});
    }

    dev::DevBackend backend;
    dev::SignInStandIn* standIn = nullptr;
    QNetworkAccessManager nam;
    MemorySecretStore store;
    std::unique_ptr<AuthClient> client;
};

}  // namespace tx::test
