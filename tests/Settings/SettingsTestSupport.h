#pragma once

#include "Platform/Auth/AuthState.h"
#include "Settings/SettingsNavigator.h"
#include "Settings/SettingsPanes.h"
#include "Shell/PreferencesStore.h"

#include "ScriptedCalcomService.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tx::test {

class FakeAuth : public AuthStateProviding {
public:
    bool isLoaded() const override { return true; }
    std::optional<AuthUser> currentUser() const override { return user; }
    void setUser(std::optional<AuthUser> next) {
        user = std::move(next);
        emit currentUserChanged();
    }
    std::optional<AuthUser> user;
};

class FakeCredits : public CreditsTileProviding {
public:
    TileState<CreditBalanceResponse> credits() const override { return tile; }
    void set(TileState<CreditBalanceResponse> next) {
        tile = std::move(next);
        emit creditsChanged();
    }
    TileState<CreditBalanceResponse> tile = TileState<CreditBalanceResponse>::loading();
};

// Points the autostart folders at temporary ones for the life of the object.
class TemporaryAutostart {
public:
    TemporaryAutostart() {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir.filePath("system").toUtf8());
    }
    ~TemporaryAutostart() {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }
    QString userEntry() const { return dir.filePath("config/autostart/com.talvoranex.app.desktop"); }
    QString systemEntry() const { return dir.filePath("system/autostart/com.talvoranex.app.desktop"); }

    QTemporaryDir dir;
};

// What the settings model works with: preferences in a file of their own, a
// scripted calendar service, fakes for the account and credits, temporary
// autostart folders and two microphones.
struct SettingsCollaborators {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.conf"), QSettings::IniFormat};
    UserDefaultsPreferencesStore store{settings};
    ScriptedCalcomService calcom;
    SettingsNavigator navigator;
    FakeAuth auth;
    FakeCredits credits;
    TemporaryAutostart autostart;
    QList<AudioInputDevice> devices{{"mic", "Test Microphone"}, {"mic2", "USB Headset"}};
};

}  // namespace tx::test
