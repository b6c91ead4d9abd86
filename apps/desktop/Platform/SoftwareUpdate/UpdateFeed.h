#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <tl/expected.hpp>

#include <optional>

namespace tx::platform {

// One release announced by the update feed, a JSON object:
//   {"version": "1.4.2", "release_page": "https://…/releases/1.4.2"}
// Installing means opening the release page; nothing is downloaded or run.
struct UpdateItem {
    QString displayVersion;
    QVersionNumber version;
    QUrl releasePage;
    bool operator==(const UpdateItem&) const = default;
};

// Fails with a short reason (no feed values in it) on anything malformed:
// not an object, a missing member, a version that is not dotted numbers,
// a release page that is not an https address.
tl::expected<UpdateItem, QString> parseUpdateFeed(const QByteArray& body);

// The item when it is newer than the running version, else none.
std::optional<UpdateItem> newerThan(const UpdateItem& item, const QVersionNumber& running);

}  // namespace tx::platform
