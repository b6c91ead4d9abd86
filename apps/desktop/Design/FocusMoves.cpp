#include "Design/FocusMoves.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace tx {

namespace {

// Popup content lives in the window's overlay layer, above its screen.
bool inPopupLayer(const QQuickItem* item) {
    for (const auto* ancestor = item ? item->parentItem() : nullptr; ancestor; ancestor = ancestor->parentItem())
        if (ancestor->inherits("QQuickOverlay")) return true;
    return false;
}

bool canTakeKeyboard(const QQuickItem* item, const QQuickWindow* window) {
    return item && item->window() == window && item->isVisible() && item->isEnabled();
}

bool isTabStop(const QQuickItem* item) { return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled(); }

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The shown, enabled Tab stops under `item`, in Tab order.
void collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops) {
    if (!item->isVisible() || !item->isEnabled()) return;
    if (item->activeFocusOnTab()) stops.append(item);
    for (auto* child : item->childItems()) collectTabStops(child, stops);
}

// A control that had the keyboard: where it was and what held it, to find
// what took its place once it has gone.
struct ControlPlace {
    QPointer<QQuickItem> control;
    QRectF rect;
    // Up to the popup it sits in, if any: a closed popup offers no stand-in.
    QList<QPointer<QQuickItem>> ancestors;

    static ControlPlace of(QQuickItem* control) {
        ControlPlace place{control, control ? sceneRect(control) : QRectF(), {}};
        for (auto* ancestor = control ? control->parentItem() : nullptr; ancestor && !ancestor->inherits("QQuickOverlay");
             ancestor = ancestor->parentItem())
            place.ancestors.append(ancestor);
        return place;
    }
    bool isHeldBy(const QQuickItem* item) const { return item && ancestors.contains(item); }

    // The control that took this one's place: the Tab stop covering most of
    // where it was, in the nearest container still shown, else that
    // container's first Tab stop.
    QQuickItem* standIn() const {
        for (const auto& ancestor : ancestors) {
            if (!ancestor || !ancestor->isVisible()) continue;
            QList<QQuickItem*> stops;
            collectTabStops(ancestor, stops);
            if (stops.isEmpty()) continue;
            const auto overlap = [this](QQuickItem* stop) {
                const QRectF shared = sceneRect(stop).intersected(rect);
                return shared.width() * shared.height();
            };
            auto* closest = *std::max_element(stops.cbegin(), stops.cend(),
                                              [&](QQuickItem* a, QQuickItem* b) { return overlap(a) < overlap(b); });
            return overlap(closest) > 0 ? closest : stops.first();
        }
        return nullptr;
    }
};

struct OpenPopup {
    QPointer<QObject> popup;
    ControlPlace opener;
};

// One window's open popups and the move waiting for them, a child of the
// window so that it goes with it.
class WindowPopups : public QObject {
    Q_OBJECT
public:
    static WindowPopups* of(const QQuickWindow* window) {
        return window ? window->findChild<WindowPopups*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static WindowPopups& ensure(QQuickWindow& window) {
        if (auto* popups = of(&window)) return *popups;
        return *new WindowPopups(&window);
    }
    // A popup destroyed while open holds nothing any more.
    bool holdKeyboard() {
        m_open.removeIf([](const OpenPopup& open) { return !open.popup; });
        return !m_open.isEmpty();
    }
    void opening(OpenPopup popup) {
        take(popup.popup);
        m_open.append(std::move(popup));
    }
    std::optional<OpenPopup> take(const QObject* popup) {
        const auto found =
            std::find_if(m_open.begin(), m_open.end(), [popup](const OpenPopup& open) { return open.popup == popup; });
        if (found == m_open.end()) return std::nullopt;
        OpenPopup taken = std::move(*found);
        m_open.erase(found);
        return taken;
    }
    // The item that had the keyboard in the screen when the first popup opened.
    QQuickItem* screenOpener() const { return m_open.isEmpty() ? nullptr : m_open.first().opener.control.data(); }

    QPointer<QQuickItem> waiting;
    // The last Tab stop that had the keyboard: when it goes, Qt leaves the
    // keyboard on the container that held it.
    ControlPlace lastControl;

private:
    using QObject::QObject;
    QList<OpenPopup> m_open;
};

// Sees each control that takes the keyboard, to know its place once it goes.
class FocusWatcher : public QObject {
    Q_OBJECT
public:
    static void installOn(QCoreApplication& application) {
        if (application.findChild<FocusWatcher*>(QString(), Qt::FindDirectChildrenOnly)) return;
        application.installEventFilter(new FocusWatcher(&application));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        auto* item = qobject_cast<QQuickItem*>(watched);
        auto* window = item ? item->window() : nullptr;
        if (window && window->activeFocusItem() == item && isTabStop(item))
            WindowPopups::ensure(*window).lastControl = ControlPlace::of(item);
        return false;
    }

private:
    using QObject::QObject;
};

}  // namespace

void FocusMoves::install(QCoreApplication& application) { FocusWatcher::installOn(application); }

void FocusMoves::moveTo(QQuickItem* item) {
    if (!item) return;
    auto* popups = WindowPopups::of(item->window());
    if (popups && popups->holdKeyboard() && !inPopupLayer(item)) {
        popups->waiting = item;
        return;
    }
    item->forceActiveFocus();
}

QQuickItem* FocusMoves::focusedItem(QQuickWindow* window) {
    if (!window) return nullptr;
    if (auto* popups = WindowPopups::of(window); popups && popups->holdKeyboard())
        return popups->waiting ? popups->waiting.data() : popups->screenOpener();
    return window->activeFocusItem();
}

bool FocusMoves::isWithin(QQuickItem* scope) {
    const auto* focused = scope ? focusedItem(scope->window()) : nullptr;
    return focused && (focused == scope || scope->isAncestorOf(focused));
}

QQuickItem* FocusMoves::popupOpening(QObject* popup, QQuickWindow* window) {
    if (!popup || !window) return nullptr;
    auto* opener = window->activeFocusItem();
    auto& popups = WindowPopups::ensure(*window);
    // A control gone since it asked (its pane swapped it for another) left
    // the keyboard on its container: the popup goes back to its place.
    const ControlPlace& last = popups.lastControl;
    const bool openerWent = !isTabStop(opener) && !canTakeKeyboard(last.control, window) && last.isHeldBy(opener);
    popups.opening({popup, openerWent ? last : ControlPlace::of(opener)});
    return opener;
}

void FocusMoves::popupClosed(QObject* popup, QQuickWindow* window) {
    auto* popups = WindowPopups::of(window);
    const auto closed = popups ? popups->take(popup) : std::nullopt;
    if (!closed) return;
    QQuickItem* opener = closed->opener.control;
    if (popups->holdKeyboard()) {
        // Back into the popup beneath when it was opened from there.
        if (canTakeKeyboard(opener, window) && inPopupLayer(opener)) opener->forceActiveFocus();
        return;
    }
    const QPointer<QQuickItem> waiting = std::exchange(popups->waiting, nullptr);
    // Qt hands the keyboard back to the screen's focus chain. A click outside
    // the popup may have put it on another control: that choice stands.
    const auto* current = window->activeFocusItem();
    if (current != opener && isTabStop(current) && !inPopupLayer(current)) return;
    QQuickItem* to = canTakeKeyboard(waiting, window)  ? waiting.data()
                     : canTakeKeyboard(opener, window) ? opener
                                                       : closed->opener.standIn();
    if (to) to->forceActiveFocus();
}

}  // namespace tx

#include "FocusMoves.moc"
