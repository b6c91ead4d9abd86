/*
 * Pins down how a signed-in user becomes a name to show, and how a machine ID file becomes a
 * stable hex digest. One table runs through the three name methods, and a second test covers the
 * step that builds an identity from the user's fields. The fingerprint test writes its own source
 * files in a temporary directory, so only its last two checks depend on the machine it runs on.
 */
#include "Shell/DeviceFingerprint.h"
#include "Shell/RepIdentity.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;

TEST(RepIdentity, NamesFromNameOrEmail) {
    struct Case {
        std::optional<QString> name, email;
        std::optional<QString> resolved;
        QString display, greeting;
    };
    // A name that is not blank after trimming wins; otherwise the part of the email before the @
    // is split at dots, underscores, hyphens and plus signs, and each word is capitalised. An
    // apostrophe does not split, and ß becomes two letters in upper case. The greeting is cut at a
    // space but not at a tab.
    const Case cases[] = {
        {"  Ada Lovelace \n", std::nullopt, "Ada Lovelace", "Ada Lovelace", "Ada"},
        {" \t", "first.last@example.com", "First Last", "First Last", "First"},
        {std::nullopt, "FIRST_last+sales@example.com", "First Last Sales", "First Last Sales", "First"},
        {std::nullopt, "...@example.com", std::nullopt, "Rep", "Rep"},
        {std::nullopt, "@example.com", std::nullopt, "Rep", "Rep"},
        {std::nullopt, "jo-ann.o'neil", "Jo Ann O'neil", "Jo Ann O'neil", "Jo"},
        {std::nullopt, "ßtefan@x", "SStefan", "SStefan", "SStefan"},
        {std::nullopt, std::nullopt, std::nullopt, "Rep", "Rep"},
        {"Ada\tLovelace", std::nullopt, "Ada\tLovelace", "Ada\tLovelace", "Ada\tLovelace"},
    };
    for (const auto& c : cases) {
        const RepIdentity identity{c.name, c.email};
        EXPECT_EQ(identity.resolvedName(), c.resolved) << c.display.toStdString();
        EXPECT_EQ(identity.displayName(), c.display);
        EXPECT_EQ(identity.greetingName(), c.greeting);
    }
}

TEST(RepIdentity, FromTheSignedInUser) {
    EXPECT_EQ(RepIdentity::from(std::nullopt), RepIdentity{});
    // The newline trims to nothing, so it adds neither text nor a trailing space to "Ada".
    EXPECT_EQ(RepIdentity::from(AuthUser{"u1", " Ada ", "\n", "ada@example.com"}), (RepIdentity{"Ada", "ada@example.com"}));
    EXPECT_EQ(RepIdentity::from(AuthUser{"u1", std::nullopt, "Lovelace", std::nullopt}), (RepIdentity{"Lovelace", std::nullopt}));
    EXPECT_EQ(repDisplayName(QString(" Ada "), QString(" Lovelace ")), QString("Ada Lovelace"));
    EXPECT_EQ(repDisplayName(QString(" "), std::nullopt), std::nullopt);
}

TEST(DeviceFingerprint, HashesTheFirstReadableMachineID) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty");
    const QString id = dir.filePath("machine-id");
    QFile(empty).open(QIODevice::WriteOnly);
    QFile file(id);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789abcdef0123456789abcdef\n");
    file.close();

    // Hashed without the newline the file ends with, so the match below needs the file's text
    // trimmed first. The missing and the empty source are both passed over.
    const QString expected = DeviceFingerprint::hash("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(DeviceFingerprint::fromSources({dir.filePath("missing"), empty, id}), expected);
    EXPECT_EQ(DeviceFingerprint::fromSources({dir.filePath("missing"), empty}),
              "e6fae08cefcec70139f951709607e490c5f3c7efd2aa0a8587e4d3b996810d9d");  // "unknown-device"
    // The well-known SHA-256 result for "abc", which fixes both the algorithm and the lower-case
    // hex form.
    EXPECT_EQ(DeviceFingerprint::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const QString current = DeviceFingerprint::current();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(current).hasMatch());
    EXPECT_EQ(current, DeviceFingerprint::current());
}
