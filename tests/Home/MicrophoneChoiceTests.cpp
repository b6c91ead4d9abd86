/*
 * Checks how the microphone menu is built from a device list and how a pick reaches the stored
 * preferences. The fixture chains one INI file through a preferences store into the choice, and
 * gives the choice a callback over the fixture's device list. Tests edit that list, call
 * reloadDevices(), then compare the menu, the shown name and the stored key.
 */
#include "Core/UserDefaults.h"
#include "Home/MicrophoneChoice.h"
#include "Shell/PreferencesStore.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tx {
namespace {

class MicrophoneChoiceTest : public ::testing::Test {
protected:
    std::unique_ptr<MicrophoneChoice> makeChoice() {
        // The callback captures the fixture and copies its list at call time, so edits to devices
        // reach the next call and the choice must not outlive the fixture.
        return std::make_unique<MicrophoneChoice>(preferences, [this] { return devices; });
    }
    QVariant storedUID() const { return settings.value(QLatin1String(userDefaults::kRepMicDeviceUID)); }
    static QStringList titles(const MicrophoneChoice& choice) {
        QStringList out;
        for (const auto& item : choice.menuItems()) out << item.toMap().value("title").toString();
        return out;
    }
    // An empty result means that no row is marked as selected, which is different from "System
    // Default" being checked.
    static QString checked(const MicrophoneChoice& choice) {
        for (const auto& item : choice.menuItems())
            if (item.toMap().value("selected").toBool()) return item.toMap().value("title").toString();
        return {};
    }

    // Declaration order matters: the settings file lives in dir and the store is built on
    // settings, and destruction in reverse closes the file before its directory goes.
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    UserDefaultsPreferencesStore preferences{settings};
    QList<AudioInputDevice> devices{{"alsa_input.usb-headset", "USB Headset"}, {"alsa_input.pci-builtin", "Built-in Audio"}};
};

TEST_F(MicrophoneChoiceTest, MenuOffersSystemDefaultFirstThenDevicesInOrder) {
    auto choice = makeChoice();
    choice->reloadDevices();
    EXPECT_EQ(titles(*choice), QStringList({"System Default", "USB Headset", "Built-in Audio"}));
    EXPECT_EQ(checked(*choice), "System Default");
    EXPECT_EQ(choice->selectedMicName(), "System Default");

    devices.clear();
    choice->reloadDevices();
    EXPECT_EQ(titles(*choice), QStringList({"System Default"}));
}

TEST_F(MicrophoneChoiceTest, ChoosingStoresTheUIDAndSystemDefaultRemovesIt) {
    auto choice = makeChoice();
    choice->reloadDevices();
    choice->selectMic("alsa_input.pci-builtin");
    EXPECT_EQ(choice->selectedMicName(), "Built-in Audio");
    EXPECT_EQ(checked(*choice), "Built-in Audio");
    EXPECT_EQ(storedUID().toString(), "alsa_input.pci-builtin");
    EXPECT_EQ(preferences.repMicDeviceUID(), std::optional<QString>("alsa_input.pci-builtin"));

    choice->selectMic(QString());
    EXPECT_EQ(choice->selectedMicName(), "System Default");
    // Tests for a missing key, so storing an empty string would fail here.
    EXPECT_FALSE(settings.contains(QLatin1String(userDefaults::kRepMicDeviceUID)));
}

TEST_F(MicrophoneChoiceTest, StoredChoiceIsReadOnceAndAnUnlistedOneShowsSystemDefaultUnchanged) {
    preferences.setRepMicDeviceUID(QStringLiteral("alsa_input.usb-headset"));
    auto choice = makeChoice();
    choice->reloadDevices();
    EXPECT_EQ(choice->selectedMicName(), "USB Headset");

    // Another writer does not move this card's own copy.
    preferences.setRepMicDeviceUID(QStringLiteral("alsa_input.pci-builtin"));
    EXPECT_EQ(choice->selectedMicUID(), "alsa_input.usb-headset");

    // The choice still holds the headset UID, which is now unlisted: the name falls back, no row
    // is checked, and the other writer's value stays in the store.
    devices.removeFirst();
    choice->reloadDevices();
    EXPECT_EQ(choice->selectedMicName(), "System Default");
    EXPECT_EQ(checked(*choice), QString());
    EXPECT_EQ(preferences.repMicDeviceUID(), std::optional<QString>("alsa_input.pci-builtin"));
}

}  // namespace
}  // namespace tx
