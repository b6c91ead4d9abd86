#pragma once

#include <QCoroTask>

namespace tx {

enum class AudioAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// The microphone permission as the capture and the screens ask for it.
// requestAccess() resumes on the caller's thread.
class AudioAuthorizationProviding {
public:
    virtual ~AudioAuthorizationProviding() = default;
    // Synchronous; may be called on the main thread.
    virtual AudioAuthorizationStatus authorizationStatus() = 0;
    // Asks again; resolves whether recording is allowed.
    virtual QCoro::Task<bool> requestAccess() = 0;
};

// The sound server's answer: the microphone is authorised when the server
// accepts a record stream on the default source; a refusal for lack of access
// is "denied", an unreachable server or any other refusal "restricted". The
// server never asks the user, so nothing is ever "not determined".
class AVCaptureDeviceAuthorizationProvider final : public AudioAuthorizationProviding {
public:
    AudioAuthorizationStatus authorizationStatus() override;
    QCoro::Task<bool> requestAccess() override;
};

// Access to a call application's audio: the sound server hands every
// client's output to whoever asks, so it is granted while the server answers.
bool callAudioAccessible();

}  // namespace tx
