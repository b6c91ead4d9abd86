#include "Platform/SoftwareUpdate/UpdateFeed.h"

#include "Core/Json.h"

namespace tx::platform {

tl::expected<UpdateItem, QString> parseUpdateFeed(const QByteArray& body) {
    const auto object = json::parseObject(body);
    if (!object) return tl::unexpected(object.error());
    const auto version = json::string(*object, QLatin1StringView("version"));
    if (!version) return tl::unexpected(version.error());
    const auto page = json::string(*object, QLatin1StringView("release_page"));
    if (!page) return tl::unexpected(page.error());

    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(*version, &suffix);
    if (number.isNull() || suffix != version->size())
        return tl::unexpected(QStringLiteral("version: not a dotted version number"));
    const QUrl url(*page, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return tl::unexpected(QStringLiteral("release_page: not an https address"));
    return UpdateItem{*version, number, url};
}

std::optional<UpdateItem> newerThan(const UpdateItem& item, const QVersionNumber& running) {
    if (QVersionNumber::compare(item.version, running) > 0) return item;
    return std::nullopt;
}

}  // namespace tx::platform
