/*
 * Pure helpers that turn account, credit and microphone data into what the settings panes show,
 * plus a device query with a time limit. The credit helpers read the same loaded tile, and the
 * microphone helpers the same UID and device list, where an empty UID means the system default.
 * Only the device query starts a thread; the others compute their result from their arguments.
 */
#include "Settings/SettingsPanes.h"

#include "Design/DesignTokens.h"

#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tx::SettingsPanes {

QString initials(const QString& name) {
    // Repeated spaces make no empty words, so "north  sea team" gives "NS"; the third word is
    // ignored.
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString letters;
    for (const QString& word : words.mid(0, 2)) {
        // The first character as the reader sees it: a letter with its accents.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        // The boundary is counted in UTF-16 units, so a letter followed by a combining accent
        // takes two units and stays whole.
        letters += word.left(graphemes.toNextBoundary());
    }
    // A name that is empty or only spaces yields a middle dot, so the result is never empty.
    return letters.isEmpty() ? QStringLiteral("\u00B7") : letters.toUpper();
}

QString balanceText(const TileState<CreditBalanceResponse>& credits) {
    const auto& balance = credits.value();
    // A dash stands for an unknown balance, whether not loaded, loaded without a value, or not
    // provisioned.
    if (!credits.isLoaded() || !balance || balance->thresholdState == CreditThresholdState::Unprovisioned)
        return QStringLiteral("\u2014");
    // The threshold state outranks the number: a depleted account shows 0 even if its balance is
    // below zero.
    if (balance->thresholdState == CreditThresholdState::Depleted) return QStringLiteral("0");
    static const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    // The fixed locale keeps the grouping the same on every system: 12500 shows as "12,500".
    return enUS.toString(balance->balance);
}

std::optional<CreditsPill> pillContent(const TileState<CreditBalanceResponse>& credits) {
    const auto& balance = credits.value();
    if (!credits.isLoaded() || !balance) return std::nullopt;
    namespace C = TalvoranexColors;
    switch (balance->thresholdState) {
        case CreditThresholdState::Ok:
            return CreditsPill{QStringLiteral("Healthy"), C::warmPositiveText.toQColor(), C::warmPositiveTint.toQColor(),
                               C::warmPositiveBorder.toQColor()};
        case CreditThresholdState::Low:
            return CreditsPill{QStringLiteral("Low"), C::warmCautionText.toQColor(), C::warmCautionTint.toQColor(),
                               C::warmCautionBorder.toQColor()};
        case CreditThresholdState::Depleted:
            return CreditsPill{QStringLiteral("Depleted"), C::warmAccentInk.toQColor(), C::warmAccentTint.toQColor(),
                               C::warmAccentDeep.toQColor()};
        // No pill here, matching the dash that balanceText gives for the same state.
        case CreditThresholdState::Unprovisioned: break;
    }
    return std::nullopt;
}

QString selectedMicName(const QString& selectedMicUID, const QList<AudioInputDevice>& devices) {
    if (!selectedMicUID.isEmpty()) {
        for (const AudioInputDevice& device : devices) {
            if (device.id == selectedMicUID) return device.name;
        }
    }
    // Also reached when the chosen device is not in the list, for example after it was unplugged.
    return QStringLiteral("System Default");
}

QList<MicMenuItem> micMenu(const QString& selectedMicUID, const QList<AudioInputDevice>& devices) {
    QList<MicMenuItem> items{{QString(), QStringLiteral("System Default"), selectedMicUID.isEmpty()}};
    // Starts true when the default entry is already marked, so no device can be marked as well.
    // For UID "b" and devices a, b, b the marks are false, true, false.
    bool marked = selectedMicUID.isEmpty();
    for (const AudioInputDevice& device : devices) {
        // Two devices may share a UID only in a broken list; mark the first.
        const bool isSelected = !marked && device.id == selectedMicUID;
        marked = marked || isSelected;
        items.append({device.id, device.name, isSelected});
    }
    return items;
}

QString trimmedBackendAddress(const QString& text) {
    // Only spaces and tabs count as blank, so a line break at either end stays, unlike with
    // QString::trimmed(). For " \thost " begin stops at 2 and end at 6, leaving "host"; blank text
    // leaves an empty string.
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Blocks the caller for about the limit at most. A timeout returns an empty list, the same as an
// answer with no devices. The query may still be running after the return, so whatever it captures
// must stay valid that long.
QList<AudioInputDevice> boundedDeviceQuery(std::function<QList<AudioInputDevice>()> query, std::chrono::milliseconds limit) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<QList<AudioInputDevice>> devices;
    };
    // Owned by both sides, so the mutex and the result outlive whichever finishes first.
    auto shared = std::make_shared<Shared>();
    // Detached: a stalled query finishes (or not) on its own, and its late
    // answer goes nowhere.
    std::thread([shared, query = std::move(query)] {
        // Runs without the lock: wait_for must take the mutex again before it can return, so a
        // stalled query holding it would defeat the limit.
        auto devices = query();
        const std::lock_guard lock(shared->mutex);
        shared->devices = std::move(devices);
        shared->answered.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    shared->answered.wait_for(lock, limit, [&] { return shared->devices.has_value(); });
    // The lock is still held here, so a late answer cannot be written while the list is copied.
    return shared->devices.value_or(QList<AudioInputDevice>{});
}

}  // namespace tx::SettingsPanes
