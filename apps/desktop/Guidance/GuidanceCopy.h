#pragma once

#include "GuidanceTypes.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tx {

// English and German texts of the guidance engine's machine keys.
class GuidanceCopy {
public:
    using Table = QHash<QString, QHash<GuidanceLanguage, QString>>;

    GuidanceCopy() = delete;

    static const Table& directionLabels();
    static const Table& statusLabels();
    static const Table& goalStatusLabels();
    static const Table& interventionKindLabels();

    // The text of `key` (exact match) in `language`, if the table has one.
    static std::optional<QString> text(const Table& table, const QString& key, GuidanceLanguage language);

    // "explore_pain" and "explore-pain" read "Explore pain"; a key with no
    // words is returned unchanged.
    static QString humanised(const QString& key);
};

// Upper-cases the first user-perceived character of `text` (full mapping,
// locale-independent) and leaves the rest unchanged.
QString capitalisedFirstCharacter(const QString& text);

}  // namespace tx

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tx {

// The copy tables for the views: each lookup gives the text of a key in a
// language, or the key humanised when the table has none.
class GuidanceCopyTables : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(GuidanceCopy)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString directionLabel(const QString& kind, tx::Coaching::GuidanceLanguage language) const;
    Q_INVOKABLE QString statusLabel(const QString& status, tx::Coaching::GuidanceLanguage language) const;
    Q_INVOKABLE QString goalStatusLabel(const QString& status, tx::Coaching::GuidanceLanguage language) const;
    Q_INVOKABLE QString interventionKindLabel(const QString& kind, tx::Coaching::GuidanceLanguage language) const;
    Q_INVOKABLE QString humanised(const QString& key) const { return GuidanceCopy::humanised(key); }
};

}  // namespace tx
