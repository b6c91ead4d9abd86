/*
 * Drives the running application by the names of its on-screen items and then checks the call
 * against what the backend's journal recorded. The first test walks a single call from sign-in to
 * its booking; the second starts the application anew for each way of quitting and ends a live
 * call by it. Both take the same road: speakers, startApp(), sign-in, Home, startCall(). Steps
 * that later ones build on are ASSERTs, so a screen that never appears stops the test there. The
 * closing journal checks come after the call's end, when its counts have settled.
 */
#include "EndToEndFixture.h"

using namespace tx;
using namespace tx::test;
using namespace tx::test::endtoend;

namespace {

// One call from sign-in to a booked follow-up, with a call application
// speaking as the customer and a voice in the microphone.
TEST_F(EndToEndTest, OneCallFromSignInToABookedFollowUp) {
    // The customer speaks through the call application; the rep into the microphone.
    const Conversation voices = conversation(server(), dir.path());
    // Both speakers are locals of the test, so they exist before the application starts and last
    // until the test returns, through the pre-flight capture and the call.
    const Speaker customerVoice(server(), installCallApp(), QStringLiteral("speakers"), voices.customer);
    const Speaker repVoice(server(), QStringLiteral("paplay"), QStringLiteral("micsink"), voices.rep);
    // A fatal assertion inside a helper returns only from that helper. The wrapper makes it stop
    // the test as well, instead of letting the steps below run without an application.
    ASSERT_NO_FATAL_FAILURE(startApp());

    // Sign-in with the seeded user, then the welcome.
    ASSERT_TRUE(shows(QStringLiteral("signInCard"), kStartTimeoutMs));
    screenshot(QStringLiteral("signInCard"), QStringLiteral("01-sign-in"));
    ASSERT_TRUE(type(QStringLiteral("emailField"), QStringLiteral("rep@talvoranex.dev")));
    ASSERT_TRUE(type(QStringLiteral("passwordField"), QStringLiteral("talvoranex-dev")));
    ASSERT_TRUE(click(QStringLiteral("signInButton")));
    ASSERT_TRUE(shows(QStringLiteral("getStartedButton")));
    ASSERT_TRUE(shows(QStringLiteral("consentLine")));
    screenshot(QStringLiteral("getStartedButton"), QStringLiteral("02-welcome"));
    ASSERT_TRUE(click(QStringLiteral("getStartedButton")));

    // Home: no call before a passed pre-flight check.
    ASSERT_TRUE(shows(QStringLiteral("greeting")));
    // An EXPECT, as a wrong greeting does not keep the walk from going on.
    EXPECT_TRUE(property(QStringLiteral("greeting"), QStringLiteral("text")).contains(QLatin1String("Alex")));
    screenshot(QStringLiteral("greeting"), QStringLiteral("03-home-first-time"));
    ASSERT_TRUE(click(QStringLiteral("startButton")));

    // The pre-flight check, each step to the end.
    ASSERT_TRUE(shows(QStringLiteral("permissionsCard")));
    screenshot(QStringLiteral("permissionsCard"), QStringLiteral("04-pre-flight-permissions"));
    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    ASSERT_TRUE(click(QStringLiteral("processRow_Example Call")));
    screenshot(QStringLiteral("processList"), QStringLiteral("05-pre-flight-call-app"));
    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    ASSERT_TRUE(shows(QStringLiteral("customerMeter")));
    screenshot(QStringLiteral("customerMeter"), QStringLiteral("06-pre-flight-capture"));
    // The capture's 30 seconds, then the playback or the reason it failed.
    waitUntil([&] { return isShown(QStringLiteral("playerCard")) || isShown(QStringLiteral("troubleCard")); }, 60000);
    // The wait above drops its result and ends on either card, so this decides which one came. The
    // timeout of 0 adds no second wait. On failure the message carries the screen's own reason and
    // the speakers' restart counts, which tell a broken player from a broken capture.
    ASSERT_TRUE(shows(QStringLiteral("playerCard"), 0))
        << property(QStringLiteral("messageLine"), QStringLiteral("text")).toStdString() << " (players restarted "
        << customerVoice.restarts() << " and " << repVoice.restarts() << " times)";
    ASSERT_TRUE(click(QStringLiteral("playButton")));
    screenshot(QStringLiteral("playerCard"), QStringLiteral("07-pre-flight-playback"));
    ASSERT_TRUE(click(QStringLiteral("yesButton")));
    // Given 60 seconds explicitly, like the capture, instead of the default step timeout.
    ASSERT_TRUE(shows(QStringLiteral("verifiedGroup"), 60000));
    screenshot(QStringLiteral("verifiedGroup"), QStringLiteral("08-pre-flight-server"));
    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    ASSERT_TRUE(shows(QStringLiteral("balance")));
    screenshot(QStringLiteral("balance"), QStringLiteral("09-pre-flight-credits"));
    ASSERT_TRUE(click(QStringLiteral("continueButton")));
    ASSERT_TRUE(shows(QStringLiteral("recapCard")));
    screenshot(QStringLiteral("recapCard"), QStringLiteral("10-pre-flight-verdict"));
    ASSERT_TRUE(click(QStringLiteral("startButton")));

    // Settings: the rep's calendar, so that a follow-up can be booked.
    ASSERT_TRUE(click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(click(QStringLiteral("sidebar_Calendar")));
    ASSERT_TRUE(type(QStringLiteral("apiKeyField"), QStringLiteral("cal_live_dev_key")));
    ASSERT_TRUE(click(QStringLiteral("connectButton")));
    // The entry is picked in the dropdown but read back from another item, the title's text. The
    // rows on Home below name themselves for both.
    ASSERT_TRUE(choose(QStringLiteral("eventTypeDropdown"), QStringLiteral("30 min demo"), QStringLiteral("eventTypeTitle"),
                       QStringLiteral("text")));
    ASSERT_TRUE(click(QStringLiteral("saveButton")));
    ASSERT_TRUE(shows(QStringLiteral("disconnectRow")));
    screenshot(QStringLiteral("calendarContent"), QStringLiteral("11-settings-calendar"));
    // The window is designated by an item inside it, not by a name of its own; the window-closing
    // case of the next test does the same with the End call button.
    ASSERT_TRUE(run({QStringLiteral("close"), QStringLiteral("calendarContent")}));

    // Home: a script, the call application, the consent; then the call.
    ASSERT_TRUE(choose(QStringLiteral("scriptRow"), QStringLiteral("Discovery call"), QStringLiteral("scriptRow"),
                       QStringLiteral("value")));
    ASSERT_TRUE(choose(QStringLiteral("captureRow"), QStringLiteral("Example Call"), QStringLiteral("captureRow"),
                       QStringLiteral("value")));
    ASSERT_TRUE(tick(QStringLiteral("consent-attestation-toggle")));
    screenshot(QStringLiteral("greeting"), QStringLiteral("12-home"));
    ASSERT_TRUE(startCall());

    // The live call: the scenario's transcript and guidance, the customer heard.
    ASSERT_TRUE(showsProperty(QStringLiteral("interventionPhrase"), QStringLiteral("phrase"),
                              QStringLiteral("Ask who else signs off on a tool like this.")));
    EXPECT_TRUE(showsProperty(QStringLiteral("directionDetail"), QStringLiteral("text"),
                              QStringLiteral("Ask what budget they have set aside.")));
    // The call must not be ended before this holds: the final check wants at least 40 voiced
    // chunks, and ending early would leave fewer. Each poll fetches the call again, so the count
    // is fresh.
    ASSERT_TRUE(
        waitUntil([&] { return channel(onlyCall(), "customer").value(QStringLiteral("voiced_chunks")).toInt() >= 40; }, 40000))
        << QJsonDocument(onlyCall()).toJson().toStdString();
    screenshot(QStringLiteral("endCallButton"), QStringLiteral("13-live-call"));
    ASSERT_TRUE(click(QStringLiteral("endCallButton")));

    // The summary: the analysis asked for, the proposed follow-up booked.
    ASSERT_TRUE(shows(QStringLiteral("summaryCard")));
    // Faded in, so that its pictures show it rather than the window through it.
    ASSERT_TRUE(showsProperty(QStringLiteral("summaryLayer"), QStringLiteral("opacity"), QStringLiteral("1")));
    // This button and the confirm button below are clicked once each, which is why the journal
    // must hold exactly one analysis request and one appointment operation at the end.
    ASSERT_TRUE(click(QStringLiteral("sendButton")));
    ASSERT_TRUE(shows(QStringLiteral("analysisConfirmation")));
    ASSERT_TRUE(shows(QStringLiteral("bookingForm")));
    screenshot(QStringLiteral("summaryCard"), QStringLiteral("14-summary"));
    ASSERT_TRUE(click(QStringLiteral("confirmButton")));
    ASSERT_TRUE(shows(QStringLiteral("sentRow")));
    screenshot(QStringLiteral("summaryCard"), QStringLiteral("15-summary-booked"));

    // What the backend recorded of it.
    const QJsonObject recorded = journal();
    const QJsonObject call = onlyCall();
    const QString callID = call.value(QStringLiteral("call_id")).toString();
    // The id is what ties an appointment to this call further down, so nothing after this makes
    // sense without it.
    ASSERT_FALSE(callID.isEmpty()) << QJsonDocument(recorded).toJson().toStdString();
    // Lowercased first because the hexadecimal digits of a UUID may come in either case while the
    // string comparison is exact.
    EXPECT_EQ(call.value(QStringLiteral("script_id")).toString().toLower(),
              QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b"));
    EXPECT_TRUE(call.contains(QStringLiteral("ended_at")));
    // An exact count: 0 would mean the end was never requested, 2 that one click asked twice.
    EXPECT_EQ(call.value(QStringLiteral("end_requests")).toInt(), 1);
    const QJsonObject customer = channel(call, "customer");
    // Chunks alone would also arrive from a silent channel, so the customer's must have been loud
    // enough and voiced. The rep's channel only has to have delivered something.
    EXPECT_GT(customer.value(QStringLiteral("peak_rms")).toDouble(), 0.05);
    EXPECT_GE(customer.value(QStringLiteral("voiced_chunks")).toInt(), 40);
    EXPECT_GT(channel(call, "rep").value(QStringLiteral("chunks")).toInt(), 0);
    EXPECT_EQ(recorded.value(QStringLiteral("analysis_request_ids")).toArray().size(), 1);
    EXPECT_EQ(recorded.value(QStringLiteral("appointment_operation_ids")).toArray().size(), 1);
    // Only appointments with this call's id are counted; others in the journal neither satisfy nor
    // break the check.
    QJsonArray booked;
    for (const QJsonValue& appointment : recorded.value(QStringLiteral("appointments")).toArray())
        if (appointment.toObject().value(QStringLiteral("call_id")) == callID) booked.append(appointment);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(booked.size(), 1) << QJsonDocument(recorded).toJson().toStdString();
    EXPECT_EQ(booked.first().toObject().value(QStringLiteral("attendee_name")), QStringLiteral("Jordan Lee"));

    // Nothing of our screens went wrong on the way (Qt's own controls may warn of their own layouts).
    const QRegularExpression qmlWarning(QStringLiteral("^.*(qrc|file):\\S*/Talvoranex/\\S*\\.qml\\b.*$"),
                                        QRegularExpression::MultilineOption);
    // With the multiline option ^ and $ match at each line's ends, so captured(0) is the whole
    // offending line. Only the first such line is reported. A .qml path outside the application's
    // own directory does not match.
    const QRegularExpressionMatch warning = qmlWarning.match(tail(app->log(), -1));
    EXPECT_FALSE(warning.hasMatch()) << warning.captured(0).toStdString();
}

// Closing the window, a terminating signal and the window destroyed by
// another client during a call each end the call as "End call" does before
// the application goes.
TEST_F(EndToEndTest, QuittingDuringACallEndsTheCallFirst) {
    // Set up once outside the loop: the same two voices serve all the runs of the application.
    const Conversation voices = conversation(server(), dir.path());
    const Speaker customerVoice(server(), installCallApp(), QStringLiteral("speakers"), voices.customer);
    const Speaker repVoice(server(), QStringLiteral("paplay"), QStringLiteral("micsink"), voices.rep);
    // Must come before the first start. It lets every run go from sign-in straight to Home and
    // into a call without walking the check.
    rememberPassedPreFlight(home);

    enum class Ending { WindowClosed, Signal, WindowDestroyed };
    // Empty when the tool is not installed; only the last case needs it.
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // Every pass is a full run from start to exit against the same server, so the journal can hold
    // calls of earlier passes. That is why this test looks at the last call, then finds it again
    // by id, instead of using onlyCall().
    for (const Ending ending : {Ending::WindowClosed, Ending::Signal, Ending::WindowDestroyed}) {
        const bool bySignal = ending == Ending::Signal;
        // Names the ending in every failure reported during this pass.
        SCOPED_TRACE(bySignal ? "SIGTERM" : ending == Ending::WindowClosed ? "main window closed" : "main window destroyed");
        // A missing tool fails the test instead of silently skipping the case. The other two
        // endings have already run by then, this one being last.
        if (ending == Ending::WindowDestroyed && (displayName.isEmpty() || xdotool.isEmpty())) {
            ADD_FAILURE() << "destroying the window needs Xvfb and xdotool";
            continue;
        }
        // Mesa's software OpenGL can crash by itself when the window it draws
        // into is destroyed mid-frame; what is tested here is the application.
        ASSERT_NO_FATAL_FAILURE(startApp(ending == Ending::WindowDestroyed ? QStringLiteral("software") : QString()));
        ASSERT_TRUE(type(QStringLiteral("emailField"), QStringLiteral("rep@talvoranex.dev")));
        ASSERT_TRUE(type(QStringLiteral("passwordField"), QStringLiteral("talvoranex-dev")));
        ASSERT_TRUE(click(QStringLiteral("signInButton")));
        ASSERT_TRUE(shows(QStringLiteral("greeting")));
        const char* const shot[] = {"16-home-passed", "17-home-again", "18-home-before-the-window-is-destroyed"};
        // The enumerator's value is the index: WindowClosed is 0 and gives 16-home-passed,
        // WindowDestroyed is 2 and gives the 18 picture. Reordering the enum or adding to it means
        // changing the array too.
        screenshot(QStringLiteral("greeting"), QLatin1String(shot[int(ending)]));
        // The remembered script, once the list has loaded.
        ASSERT_TRUE(showsProperty(QStringLiteral("scriptRow"), QStringLiteral("value"), QStringLiteral("Discovery call")));
        // Unlike the script, the call application is chosen and the consent ticked again in every
        // run.
        ASSERT_TRUE(choose(QStringLiteral("captureRow"), QStringLiteral("Example Call"), QStringLiteral("captureRow"),
                           QStringLiteral("value")));
        ASSERT_TRUE(tick(QStringLiteral("consent-attestation-toggle")));
        ASSERT_TRUE(startCall());

        // The call is live and its audio flows.
        QJsonObject call;
        // The lambda writes into the outer variable, so on success it holds the very snapshot that
        // passed. Until the new call is recorded, the last entry is the previous pass's call; its
        // ended_at keeps it from being taken for the live one.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QJsonArray calls = journal().value(QStringLiteral("calls")).toArray();
                call = calls.isEmpty() ? QJsonObject() : calls.last().toObject();
                return !call.contains(QStringLiteral("ended_at")) &&
                       channel(call, "customer").value(QStringLiteral("chunks")).toInt() > 0;
            },
            kStepTimeoutMs))
            << QJsonDocument(journal()).toJson().toStdString();
        // Kept from before the ending, to find this call in the journal once the application is
        // gone.
        const QString callID = call.value(QStringLiteral("call_id")).toString();

        switch (ending) {
            case Ending::WindowClosed: ASSERT_TRUE(run({QStringLiteral("close"), QStringLiteral("endCallButton")})); break;
            case Ending::Signal: app->terminate(); break;
            case Ending::WindowDestroyed: {
                // As a misbehaving client would: the X window goes, the process is not asked.
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                // Points the tool at the display the application is on; only the child process
                // gets this environment, not the test's own.
                environment.insert(QStringLiteral("DISPLAY"), displayName);
                // Runs the tool to its end and returns its trimmed output, or an empty string on
                // failure. It uses EXPECT because a fatal assertion cannot return from a lambda
                // that yields a value; callers that need the result check it themselves.
                const auto xdo = [&](const QStringList& arguments) {
                    QProcess process;
                    process.setProcessEnvironment(environment);
                    process.start(xdotool, arguments);
                    // The exit code is read only once the process has finished; a tool that fails
                    // to start or runs out of time counts as failed.
                    const bool done = process.waitForFinished(kStepTimeoutMs) && process.exitCode() == 0;
                    EXPECT_TRUE(done) << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                                      << process.readAllStandardError().toStdString();
                    return done ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
                };
                // Restricted to visible windows of this process, so that other clients' windows on
                // the display are left alone.
                const QString shown = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                           QString::number(app->processId())});
                ASSERT_FALSE(shown.isEmpty());
                xdo({QStringLiteral("windowclose"), shown});
                break;
            }
        }
        // Common to all three endings. The journal is read only after the exit, so the call's end
        // must have reached the backend before the process went.
        ASSERT_TRUE(app->exitsCleanly(10000)) << tail(app->log()).toStdString();

        // Stays empty if the call is not found; end_requests then reads as 0 and the first check
        // below fails.
        QJsonObject ended;
        for (const QJsonValue& value : journal().value(QStringLiteral("calls")).toArray())
            if (value.toObject().value(QStringLiteral("call_id")).toString() == callID) ended = value.toObject();
        EXPECT_EQ(ended.value(QStringLiteral("end_requests")).toInt(), 1) << QJsonDocument(ended).toJson().toStdString();
        EXPECT_TRUE(ended.contains(QStringLiteral("ended_at")));
        // The whole array is compared, so one close with this code is required: an empty list, a
        // different code or a second close all fail.
        EXPECT_EQ(ended.value(QStringLiteral("close_codes")).toArray(), QJsonArray{1000});
        const QString log = tail(app->log(), -1);
        // The journal shows that the call ended; the log shows how the application came to quit.
        // The message of an orderly quit must be there, and the one below must not, even if the
        // journal looks right.
        EXPECT_TRUE(log.contains(QLatin1String("Call ended; quitting"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("quitting anyway"))) << log.toStdString();
    }
}

}  // namespace
