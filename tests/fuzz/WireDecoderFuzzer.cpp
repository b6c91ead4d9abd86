// Feeds arbitrary bytes to one wire decoder and uses every result, so that a
// decoder may fail but never crash or misbehave. One binary serves every
// decoder (a small build): TX_FUZZ_DECODER names the one to run, and the
// value "list" prints the names.
#include "Backend/AnalysisRequest.h"
#include "Backend/Appointments.h"
#include "Backend/CalcomConnection.h"
#include "Backend/CallWireTypes.h"
#include "Backend/ConsentPolicy.h"
#include "Backend/HealthzResponse.h"
#include "Backend/HttpStatus.h"
#include "Backend/Scripts.h"
#include "Backend/SeatWireTypes.h"
#include "LiveStream/InboundDecoding.h"
#include "Platform/SoftwareUpdate/UpdateFeed.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>

namespace {

using namespace tx;

// Volatile, so the compiler must carry out each write and cannot drop the work that produced the
// value. Updates are spelled out as a read and an assignment because C++20 deprecates compound
// assignment on volatile objects.
volatile std::size_t g_sink;

// Reads only the length, not the characters.
void use(const QString& text) { g_sink = g_sink + static_cast<std::size_t>(text.size()); }

// Reads the error text of a failed result. A successful value is left alone here, so entries that
// want its fields exercised do so themselves after this call.
template <typename T>
void consume(const json::Result<T>& result) {
    if (!result) use(result.error());
}

// A status from the first two bytes, the rest as the body.
std::pair<int, QByteArray> statusAndBody(const QByteArray& input) {
    // Too short to hold a status: the whole input becomes the body, with status 0.
    if (input.size() < 2) return {0, input};
    // High byte first, reduced to 0..999. Bytes 01 F4 give 500, and FF FF gives 65535 % 1000 =
    // 535. The unsigned casts stop a byte of 0x80 or more from being sign-extended to a negative
    // number.
    const int status = (static_cast<unsigned char>(input[0]) << 8 | static_cast<unsigned char>(input[1])) % 1000;
    return {status, input.mid(2)};
}

// Built on the first call and kept until the process exits, so a pointer to one of its functions
// stays valid between runs. The keys are views of string literals, which live as long. A new
// decoder needs only an entry here: both the lookup and the printed list read this table.
const std::map<std::string_view, std::function<void(const QByteArray&)>>& decoders() {
    static const std::map<std::string_view, std::function<void(const QByteArray&)>> table{
        {"error_envelope", [](const QByteArray& b) { consume(ErrorEnvelopeDTO::decode(b)); }},
        {"create_call_response",
         [](const QByteArray& b) {
             const auto r = CreateCallResponse::decode(b);
             consume(r);
             // Carries a decoded URL on into the parser, which plain decoding would not reach. The
             // bool adds 0 or 1.
             if (r) g_sink = g_sink + parseWebSocketURL(r->wsURL).has_value();
         }},
        {"create_pre_flight_response", [](const QByteArray& b) { consume(CreatePreFlightResponse::decode(b)); }},
        {"pre_flight_latest", [](const QByteArray& b) { consume(PreFlightLatestInfo::decodeOptional(b)); }},
        {"seat_me", [](const QByteArray& b) { consume(SeatMeResponse::decode(b)); }},
        {"credit_balance", [](const QByteArray& b) { consume(CreditBalanceResponse::decode(b)); }},
        {"call_history", [](const QByteArray& b) { consume(CallHistoryEnvelope::decode(b)); }},
        {"today_stats", [](const QByteArray& b) { consume(TodayStatsEnvelope::decode(b)); }},
        {"scripts_page",
         [](const QByteArray& b) {
             const auto r = PaginatedScriptsResponse::decode(b);
             consume(r);
             // Runs the conversion for each decoded item, since an accepted page may still hold
             // values that the later step handles differently.
             if (r)
                 for (const auto& item : r->items) g_sink = g_sink + item.toListItem().isCoachable();
         }},
        {"script_hydrated",
         [](const QByteArray& b) {
             const auto r = ScriptHydratedResponse::decode(b);
             consume(r);
             if (r) use(r->toRuntimeContext().language);
         }},
        {"analysis_answer",
         [](const QByteArray& b) {
             // The mapping depends on the status as well as the body, so the input supplies both.
             const auto [status, body] = statusAndBody(b);
             const AnalysisAnswerMapping mapped = mapAnalysisAnswer(status, body);
             if (mapped.result) use(mapped.result->reason);
         }},
        {"booked_appointment", [](const QByteArray& b) { consume(BookedAppointmentDTO::decode(b)); }},
        {"booked_appointment_list", [](const QByteArray& b) { consume(BookedAppointmentListResponse::decode(b)); }},
        {"proposed_appointment",
         [](const QByteArray& b) {
             const auto r = ProposedAppointmentResponseDTO::decode(b);
             consume(r);
             // Two checks: decoding can succeed while the appointment itself is absent.
             if (r && r->proposedAppointment) use(r->proposedAppointment->identityKey());
         }},
        {"consent_policy",
         [](const QByteArray& b) {
             const auto r = ConsentPolicyResponse::decode(b);
             consume(r);
             if (r) g_sink = g_sink + consentLineToShow(*r).has_value();
         }},
        {"healthz", [](const QByteArray& b) { consume(HealthzResponse::decode(b)); }},
        {"calcom_validate",
         [](const QByteArray& b) {
             const auto r = CalcomValidateResponseDTO::decode(b);
             consume(r);
             if (r) g_sink = g_sink + static_cast<std::size_t>(r->toOptions().size());
         }},
        {"calcom_status", [](const QByteArray& b) { consume(CalcomConnectionStatusDTO::decode(b)); }},
        {"calcom_error",
         [](const QByteArray& b) {
             const auto [status, body] = statusAndBody(b);
             // The same body goes through two readers, the error mapping and the plain message
             // lookup.
             use(CalcomConnectionError::from(status, body).message);
             use(bodyMessage(body));
         }},
        {"ws_url", [](const QByteArray& b) { g_sink = g_sink + parseWebSocketURL(QString::fromUtf8(b)).has_value(); }},
        {"inbound_event",
         [](const QByteArray& b) {
             const auto event = decodeInboundEvent(b);
             if (event) g_sink = g_sink + event->index();
         }},
        {"update_feed",
         [](const QByteArray& b) {
             const auto item = platform::parseUpdateFeed(b);
             consume(item);
             // Both uses below dereference the item, so a failed parse ends here, after its error
             // was read.
             if (!item) return;
             use(item->releasePage.toString());
             // The version compared against is fixed, so the outcome depends on the input alone
             // and a saved input replays the same way.
             if (const auto newer = platform::newerThan(*item, QVersionNumber(1, 4, 2))) use(newer->displayVersion);
         }},
    };
    return table;
}

}  // namespace

namespace {
// Points into the static table; set once by LLVMFuzzerInitialize and dereferenced unchecked for
// every input.
const std::function<void(const QByteArray&)>* g_decode = nullptr;
}

// libFuzzer calls this once before the first input. It either leaves g_decode set or ends the
// process: status 0 after printing the list, 2 when the name matches no entry.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* chosen = std::getenv("TX_FUZZ_DECODER");
    // getenv returns null for an unset variable, and a string_view must not be built from a null
    // pointer.
    const std::string_view name = chosen ? chosen : "";
    if (name == "list") {
        // A string_view need not end in a null character, so the length is passed as the
        // precision, which printf expects as an int.
        for (const auto& [decoder, run] : decoders()) std::printf("%.*s\n", int(decoder.size()), decoder.data());
        std::exit(0);
    }
    const auto it = decoders().find(name);
    if (it == decoders().end()) {
        std::fprintf(stderr, "TX_FUZZ_DECODER must name a decoder (TX_FUZZ_DECODER=list prints them)\n");
        std::exit(2);
    }
    g_decode = &it->second;
    // The live decoder logs every message it cannot read: keep the runs quiet and fast.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

// Copies the input into a QByteArray, so the decoder works on its own buffer and not on
// libFuzzer's memory. A rejected input is still a normal run and returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (*g_decode)(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
