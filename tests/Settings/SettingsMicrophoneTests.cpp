/*
 * Reads the microphone menu through the settings model from a sound server started for the test,
 * adding and removing sources with pactl. The chosen device is kept in a preferences file inside a
 * temporary folder, so the user's own settings stay untouched.
 */
#include "Settings/SettingsViewModel.h"

#include "PulseServer.h"
#include "ScriptedCalcomService.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::PulseServer;
using Item = SettingsPanes::MicMenuItem;

// The microphone choices as the settings window reads them from a private
// sound server with two microphones.
TEST(SettingsMicrophone, MenuListsTheServersSourcesAndMarksNothingForAGoneDevice) {
    PulseServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    // The description contains a space, so it needs its own quotes inside the quoted property
    // list; otherwise the module would read it as two arguments.
    ASSERT_TRUE(server.pactl({"load-module", "module-remap-source", "master=headset.monitor", "source_name=mic2",
                              "source_properties='device.description=\"USB Headset\"'"}));

    QTemporaryDir dir;
    QSettings settings(dir.filePath("prefs.conf"), QSettings::IniFormat);
    UserDefaultsPreferencesStore store(settings);
    // Stored before the model is built, because the model starts from the stored choice. No source
    // has this id: the name falls back to "System Default", but no menu row is marked, not even
    // the default one.
    store.setRepMicDeviceUID(QString("usb-mic-unplugged"));
    test::ScriptedCalcomService calcom;
    SettingsNavigator navigator;
    SettingsViewModel model({.preferences = store, .calcomService = calcom, .navigator = navigator});

    model.windowShown();
    const QList<AudioInputDevice> expected{{"mic", "Test Microphone"}, {"mic2", "USB Headset"}};
    EXPECT_EQ(model.inputDevices(), expected);
    EXPECT_EQ(model.selectedMicName(), "System Default");
    EXPECT_EQ(SettingsPanes::micMenu(model.selectedMicUID(), model.inputDevices()),
              (QList<Item>{{"", "System Default", false}, {"mic", "Test Microphone", false}, {"mic2", "USB Headset", false}}));

    model.setSelectedMicUID("mic2");
    EXPECT_EQ(model.selectedMicName(), "USB Headset");
    EXPECT_EQ(settings.value(userDefaults::kRepMicDeviceUID), "mic2");

    // The list is read when the window is shown, not while it stays open.
    ASSERT_TRUE(server.pactl({"unload-module", "module-remap-source"}));
    EXPECT_EQ(model.inputDevices(), expected);
    model.windowShown();
    // Unloading by module name removes each instance of it, and the server's first microphone goes
    // along with the second.
    EXPECT_TRUE(model.inputDevices().isEmpty());
    EXPECT_EQ(model.selectedMicName(), "System Default");
}
