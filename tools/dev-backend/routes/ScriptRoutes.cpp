/*
 * Lists the scripts as short summaries and returns the detailed parts of a single one, both copied
 * from the state's script objects. Each route passes on a fixed set of keys, so a new script field
 * stays invisible to clients until it is named here.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// Sales scripts: the listing and one hydrated script.
void DevBackend::addScriptRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/scripts"), Method::Get, [&s](const QHttpServerRequest& request) {
        const auto limit = queryInt(request, QStringLiteral("limit"));
        const auto offset = queryInt(request, QStringLiteral("offset"));
        if (!limit || !offset || *limit < 0 || *offset < 0)
            return invalidRequest(QStringLiteral("limit and offset must be whole numbers of at least 0."));
        QJsonArray items;
        // With 4 scripts, offset 3 and limit 2 give only the script at index 3. An offset past the
        // end or a limit of 0 gives an empty list, not an error.
        for (qsizetype i = *offset; i < s.scripts.size() && items.size() < *limit; ++i) {
            const QJsonObject script = s.scripts.at(i).toObject();
            QJsonObject item;
            // Keys the script lacks are left out, so a client can tell from the listing that one
            // of the ids required for a call is absent.
            for (const char* key : {"id", "name", "call_type", "language", "version", "methodology_id", "objection_catalog_id"})
                if (script.contains(QLatin1StringView(key)))
                    item.insert(QLatin1StringView(key), script.value(QLatin1StringView(key)));
            items.append(item);
        }
        return json({{QStringLiteral("items"), items}});
    });

    addRoute(QStringLiteral("/v1/scripts/<arg>"), Method::Get, [&s](const QString& scriptID, const QHttpServerRequest&) {
        const auto script = s.findScript(scriptID);
        if (!script) return refusal(Status::NotFound, QStringLiteral("script_not_found"), QStringLiteral("No such script."));
        QJsonObject hydrated;
        for (const char* key : {"phases", "discovery_rubric", "context_variables", "language"})
            if (script->contains(QLatin1StringView(key)))
                hydrated.insert(QLatin1StringView(key), script->value(QLatin1StringView(key)));
        return json(hydrated);
    });
}

}  // namespace tx::dev
