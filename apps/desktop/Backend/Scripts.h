#pragma once

#include "Core/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tx {

// One entry of the script picker.
struct ScriptListItem {
    QUuid id;
    QString name;
    QString callType;
    QString language;
    qint64 version = 0;
    std::optional<QUuid> methodologyID;
    std::optional<QUuid> objectionCatalogID;
    bool operator==(const ScriptListItem&) const = default;

    // Coachable only when bound to both a methodology and an objection catalogue.
    bool isCoachable() const { return methodologyID.has_value() && objectionCatalogID.has_value(); }
};

struct DiscoveryRubricEntry {
    QString id;
    QString key;
    QString label;
    bool operator==(const DiscoveryRubricEntry&) const = default;
};

// The condensed context of one script that a live call needs.
struct ScriptRuntimeContext {
    std::optional<QString> repName;
    std::optional<QString> customerName;
    QList<DiscoveryRubricEntry> rubricItems;  // ascending order index
    QList<QString> phaseNames;                // ascending order index
    QString language = QStringLiteral("en");
    bool operator==(const ScriptRuntimeContext&) const = default;
};

struct ScriptResponseWire {
    QUuid id;
    QString name;
    QString callType;
    QString language;
    qint64 version = 0;
    std::optional<QUuid> methodologyID;
    std::optional<QUuid> objectionCatalogID;

    static json::Result<ScriptResponseWire> fromJson(const QJsonObject& o);
    ScriptListItem toListItem() const;
};

struct PaginatedScriptsResponse {
    QList<ScriptResponseWire> items;

    static json::Result<PaginatedScriptsResponse> decode(const QByteArray& body);
};

struct ScriptPhaseResponse {
    QString name;
    qint64 orderIndex = 0;
};

struct DiscoveryRubricItemResponse {
    QString id;
    QString key;  // empty when absent or null
    QString label;
    qint64 orderIndex = 0;
};

struct ThisCallContext {
    std::optional<QString> repName;
    std::optional<QString> customerName;
};

struct ScriptContextVariables {
    std::optional<ThisCallContext> thisCall;
};

struct ScriptHydratedResponse {
    QList<ScriptPhaseResponse> phases;  // empty when absent or null
    QList<DiscoveryRubricItemResponse> discoveryRubric;
    std::optional<ScriptContextVariables> contextVariables;
    std::optional<QString> language;

    static json::Result<ScriptHydratedResponse> decode(const QByteArray& body);
    // Rubric and phases stably sorted by order index; language "en" when absent.
    ScriptRuntimeContext toRuntimeContext() const;
};

}  // namespace tx
