/*
 * Turns the JSON bodies of the script list and of one script into typed values, then reduces them
 * to what the picker and a live call need. Each decode() parses the body and hands nested objects
 * to the helpers; TX_READ returns the first failing field's error from the function it stands in,
 * so a caller gets a whole value or one error text. toListItem() and toRuntimeContext() work on
 * values already decoded and report no errors.
 */
#include "Backend/Scripts.h"

#include "Backend/WireRead.h"

#include <algorithm>

namespace tx {

using namespace Qt::StringLiterals;

namespace {

json::Result<ScriptPhaseResponse> phaseFromJson(const QJsonObject& o) {
    TX_READ(name, json::string(o, "name"_L1));
    TX_READ(orderIndex, json::integer(o, "order_index"_L1));
    return ScriptPhaseResponse{name, orderIndex};
}

json::Result<DiscoveryRubricItemResponse> rubricItemFromJson(const QJsonObject& o) {
    TX_READ(id, json::string(o, "id"_L1));
    TX_READ(key, json::optionalString(o, "key"_L1));
    TX_READ(label, json::string(o, "label"_L1));
    TX_READ(orderIndex, json::integer(o, "order_index"_L1));
    // A missing key becomes an empty string here, so later code cannot tell it from a key sent as
    // "".
    return DiscoveryRubricItemResponse{id, key.value_or(QString()), label, orderIndex};
}

json::Result<ScriptContextVariables> contextFromJson(const QJsonObject& o) {
    TX_READ(thisCallObject, json::optionalObject(o, "this_call"_L1));
    // A context object without "this_call" is still accepted, with thisCall unset;
    // toRuntimeContext() therefore tests both levels.
    if (!thisCallObject) return ScriptContextVariables{};
    // within() puts the outer key in front of the error. With the wrapper in decode(), a bad
    // rep_name is told as "context_variables: this_call: …".
    TX_READ(repName, wire::within("this_call"_L1, json::optionalString(*thisCallObject, "rep_name"_L1)));
    TX_READ(customerName, wire::within("this_call"_L1, json::optionalString(*thisCallObject, "customer_name"_L1)));
    return ScriptContextVariables{ThisCallContext{repName, customerName}};
}

template <typename T>
QList<T> sortedByOrderIndex(QList<T> items) {
    // Stable, so entries with equal indexes keep the order they arrived in: A2, B1, C1 becomes B1,
    // C1, A2. The list is a by-value parameter, so the response's own list keeps its order.
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.orderIndex < b.orderIndex; });
    return items;
}

}  // namespace

json::Result<ScriptResponseWire> ScriptResponseWire::fromJson(const QJsonObject& o) {
    TX_READ(id, json::uuid(o, "id"_L1));
    TX_READ(name, json::string(o, "name"_L1));
    TX_READ(callType, json::string(o, "call_type"_L1));
    TX_READ(language, json::string(o, "language"_L1));
    TX_READ(version, json::integer(o, "version"_L1));
    TX_READ(methodologyID, json::optionalUuid(o, "methodology_id"_L1));
    TX_READ(objectionCatalogID, json::optionalUuid(o, "objection_catalog_id"_L1));
    // Filled by position: name, callType and language are all strings, so swapping two of them
    // would still compile.
    return ScriptResponseWire{id, name, callType, language, version, methodologyID, objectionCatalogID};
}

ScriptListItem ScriptResponseWire::toListItem() const {
    return ScriptListItem{id, name, callType, language, version, methodologyID, objectionCatalogID};
}

json::Result<PaginatedScriptsResponse> PaginatedScriptsResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(array, json::array(o, "items"_L1));
    TX_READ(items, json::objectList<ScriptResponseWire>(array, "items"_L1, &ScriptResponseWire::fromJson));
    return PaginatedScriptsResponse{items};
}

json::Result<ScriptHydratedResponse> ScriptHydratedResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(phasesArray, json::optionalArray(o, "phases"_L1));
    TX_READ(phases, json::objectList<ScriptPhaseResponse>(phasesArray.value_or(QJsonArray()), "phases"_L1, &phaseFromJson));
    TX_READ(rubricArray, json::array(o, "discovery_rubric"_L1));
    TX_READ(rubric, json::objectList<DiscoveryRubricItemResponse>(rubricArray, "discovery_rubric"_L1, &rubricItemFromJson));
    TX_READ(contextObject, json::optionalObject(o, "context_variables"_L1));
    std::optional<ScriptContextVariables> context;
    // TX_READ declares its variables in the block it stands in, hence the result is carried out
    // through `context`. The macro is several statements, so the braces are needed.
    if (contextObject) {
        TX_READ(read, wire::within("context_variables"_L1, contextFromJson(*contextObject)));
        context = read;
    }
    TX_READ(language, json::optionalString(o, "language"_L1));
    return ScriptHydratedResponse{phases, rubric, context, language};
}

ScriptRuntimeContext ScriptHydratedResponse::toRuntimeContext() const {
    ScriptRuntimeContext context;
    if (contextVariables && contextVariables->thisCall) {
        context.repName = contextVariables->thisCall->repName;
        context.customerName = contextVariables->thisCall->customerName;
    }
    // The entries carry no order index, so their place in the list is the only order left after
    // this.
    for (const auto& item : sortedByOrderIndex(discoveryRubric))
        context.rubricItems.append(DiscoveryRubricEntry{item.id, item.key, item.label});
    for (const auto& phase : sortedByOrderIndex(phases)) context.phaseNames.append(phase.name);
    // Only an absent language falls back; an empty string from the backend is kept.
    context.language = language.value_or(u"en"_s);
    return context;
}

}  // namespace tx
