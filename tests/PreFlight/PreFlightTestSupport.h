/*
 * Shared support for the pre-flight tests: scripted permission objects, a development backend with
 * a client already signed in, preferences kept in a temporary folder, and a generator for test
 * audio. The scripted objects are plain public fields, which a test sets before a call and reads
 * afterwards. The two fixtures rely on the order of their members, since later ones use earlier
 * ones.
 */
#pragma once

#include "Backend/CallSessionService.h"
#include "DevBackend.h"
#include "PreFlight/PreFlightSeams.h"
#include "PreFlightStreamEndpoint.h"
#include "Shell/PreferencesStore.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tx::test {

// The system's microphone answer, scripted.
class ScriptedMicAuthorization final : public AudioAuthorizationProviding {
public:
    AudioAuthorizationStatus status = AudioAuthorizationStatus::Authorized;
    bool answer = true;
    int requests = 0;
    AudioAuthorizationStatus authorizationStatus() override { return status; }
    // Counts refused requests too. A refusal leaves status as the test set it, and with no
    // suspension on the way the task is finished when the call returns.
    QCoro::Task<bool> requestAccess() override {
        ++requests;
        if (answer) status = AudioAuthorizationStatus::Authorized;
        co_return answer;
    }
};

class ScriptedScreenCapture final : public platform::ScreenCaptureAccessProviding {
public:
    bool granted = true;
    bool grantOnRequest = true;
    bool preflight() override { return granted; }
    bool request() override {
        // Once granted it stays granted, even if grantOnRequest is turned off later.
        granted = granted || grantOnRequest;
        return granted;
    }
};

// The development backend on an OS-picked loopback port, its pre-flight
// socket, and a REST client signed in as the dev seat.
class DevBackendFixture {
public:
    // The order matters: the backend must be listening before baseUrl() can name the port the
    // system picked, and the client is built from that address.
    DevBackendFixture() {
        port = backend.start(0);
        stream = dev::PreFlightStreamEndpoint::attach(backend);
        stream->setScenario(dev::PreFlightScenario::Pass);
        service = std::make_unique<CallSessionService>(backend.baseUrl(), token(QStringLiteral("dev-session-token")), &nam);
    }
    static CallSessionService::TokenProvider token(std::optional<QString> value) {
        return [value]() -> QCoro::Task<std::optional<QString>> { co_return value; };
    }
    QString seatID() { return backend.state().seatID(); }

    dev::DevBackend backend;
    quint16 port = 0;
    dev::PreFlightStreamEndpoint* stream = nullptr;
    QNetworkAccessManager nam;
    // Declared after nam, whose address it is given, so it is destroyed first.
    std::unique_ptr<CallSessionService> service;
};

// A preferences store over a settings file of its own.
class ScratchPreferences {
public:
    // The folder must exist before the settings file is placed in it, and the store works on those
    // settings; the order of declaration below sees to that.
    ScratchPreferences() : settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), store(settings) {}
    QTemporaryDir dir;
    QSettings settings;
    UserDefaultsPreferencesStore store;
};

// `seconds` of a 440 Hz tone at half scale, 16 kHz mono s16le.
inline QByteArray tone(double seconds, double amplitude = 0.5) {
    // A fraction of a sample is cut off. tone(12) has 192000 samples, or 384000 bytes.
    const int samples = int(seconds * 16000);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / 16000.0)));
        // Written byte by byte as little-endian, so the result is the same on any host.
        qToLittleEndian(value, pcm.data() + 2 * i);
    }
    return pcm;
}

}  // namespace tx::test
