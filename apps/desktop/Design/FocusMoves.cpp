#include "Design/FocusMoves.h"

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

// Destroyed, or taken out of the window: a Loader lets go of its old item
// before it deletes it. A control only hidden or disabled has not gone.
bool isGone(const QQuickItem* item, const QQuickWindow* window) { return !item || item->window() != window; }

bool canTakeKeyboard(const QQuickItem* item, const QQuickWindow* window) {
    return !isGone(item, window) && item->isVisible() && item->isEnabled();
}

bool isTabStop(const QQuickItem* item) { return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled(); }

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// The shown, enabled Tab stops under `item`, in Tab order.
void collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops) {
    if (!item->isVisible() || !item->isEnabled()) return;
    if (item->activeFocusOnTab()) stops.append(item);
    for (auto* child : item->childItems()) collectTabStops(child, stops);
}

// Where `window`'s keyboard is: its active focus item or, while another
// window is active, the end of its focus chain, which it gets back then.
QQuickItem* focusChainEnd(const QQuickWindow* window) {
    if (auto* active = window->activeFocusItem(); active && active != window->contentItem()) return active;
    QQuickItem* item = window->contentItem();
    while (item && item->isFocusScope()) {
        QQuickItem* next = item->scopedFocusItem();
        if (!next || !next->isVisible() || !next->isEnabled()) break;
        item = next;
    }
    return item;
}

// A popup's opener: where it was, what held it and the screen it was on, to
// find what took its place once it has gone.
struct ControlPlace {
    QPointer<QQuickItem> control;
    QRectF rect;
    // Up to the popup it sits in, if any: a closed popup offers no stand-in.
    QList<QPointer<QQuickItem>> ancestors;
    // What the window's outermost Loader showed around it (a window swaps its
    // screens there), else its topmost container.
    QPointer<QQuickItem> screen;

    static ControlPlace of(QQuickItem* control) {
        ControlPlace place{control, {}, {}, nullptr};
        // The keyboard on no control: nothing stands in for where it was.
        if (!control || !control->activeFocusOnTab()) return place;
        place.rect = sceneRect(control);
        QQuickItem* below = control;
        for (auto* ancestor = control->parentItem(); ancestor && !ancestor->inherits("QQuickOverlay");
             ancestor = ancestor->parentItem()) {
            place.ancestors.append(ancestor);
            if (ancestor->inherits("QQuickLoader")) place.screen = below;
            below = ancestor;
        }
        if (!place.screen) place.screen = below;
        return place;
    }

    // The control that took this one's place once it has gone, only from the
    // same pane of the same screen: the Tab stop covering most of where it
    // was, else the first, in its nearest container still in the window.
    QQuickItem* standIn(const QQuickWindow* window) const {
        if (isGone(screen, window) || !screen->isVisible()) return nullptr;
        const auto pane = std::find_if(ancestors.cbegin(), ancestors.cend(),
                                       [window](const QPointer<QQuickItem>& ancestor) { return !isGone(ancestor, window); });
        if (pane == ancestors.cend() || !(*pane)->isVisible()) return nullptr;
        QList<QQuickItem*> stops;
        collectTabStops(*pane, stops);
        if (stops.isEmpty()) return nullptr;
        const auto overlap = [this](QQuickItem* stop) {
            const QRectF shared = sceneRect(stop).intersected(rect);
            return shared.width() * shared.height();
        };
        auto* closest = *std::max_element(stops.cbegin(), stops.cend(),
                                          [&](QQuickItem* a, QQuickItem* b) { return overlap(a) < overlap(b); });
        return overlap(closest) > 0 ? closest : stops.first();
    }
};

struct OpenPopup {
    QPointer<QObject> popup;
    ControlPlace opener;

    // Where the keyboard goes back to as it closes: the opener, even while it
    // is hidden or disabled, or what took its place once it has gone.
    QQuickItem* returnTo(const QQuickWindow* window) const {
        return isGone(opener.control, window) ? opener.standIn(window) : opener.control.data();
    }
};

// One window's open popups, the move waiting for them and a return waiting
// for its control; a child of the window, so that it goes with it.
class WindowPopups : public QObject {
    Q_OBJECT
public:
    static WindowPopups* of(const QQuickWindow* window) {
        return window ? window->findChild<WindowPopups*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static WindowPopups& ensure(QQuickWindow& window) {
        if (auto* popups = of(&window)) return *popups;
        return *new WindowPopups(window);
    }

    bool holdKeyboard() const {
        return std::any_of(m_open.cbegin(), m_open.cend(), [this](const OpenPopup& open) { return stillHolds(open); });
    }
    void opening(OpenPopup popup) {
        take(popup.popup);
        // A popup can go without closing: destroyed, or left behind with its
        // screen or its window.
        connect(popup.popup, &QObject::destroyed, this, &WindowPopups::releaseGone, Qt::UniqueConnection);
        if (auto* parent = parentOf(popup.popup)) {
            connect(parent, &QQuickItem::visibleChanged, this, &WindowPopups::releaseGone, Qt::UniqueConnection);
            connect(parent, &QQuickItem::windowChanged, this, &WindowPopups::releaseGone, Qt::UniqueConnection);
        }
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
    // Where the screen's keyboard goes once the popups close.
    QQuickItem* afterPopups() const {
        if (canTakeKeyboard(waiting, window())) return waiting;
        const auto first =
            std::find_if(m_open.cbegin(), m_open.cend(), [this](const OpenPopup& open) { return stillHolds(open); });
        return first == m_open.cend() ? nullptr : first->returnTo(window());
    }
    // Where the keyboard is with no popup open, or the control it waits to go
    // back to while it has not moved since.
    QQuickItem* current() const {
        QQuickItem* focused = focusChainEnd(window());
        return focused == m_returnFrom && !isGone(m_return, window()) ? m_return.data() : focused;
    }

    // The keyboard goes back to `control` once it shows and is enabled again,
    // unless it has moved on by then.
    void returnWhenAble(QQuickItem* control) {
        cancelReturn();
        m_return = control;
        m_returnFrom = focusChainEnd(window());
        m_returnWatch = {connect(control, &QQuickItem::visibleChanged, this, &WindowPopups::returnIfAble),
                         connect(control, &QQuickItem::enabledChanged, this, &WindowPopups::returnIfAble)};
    }
    void cancelReturn() {
        for (const auto& connection : m_returnWatch) disconnect(connection);
        m_returnWatch.clear();
        m_return = nullptr;
        m_returnFrom = nullptr;
    }

    QPointer<QQuickItem> waiting;

private:
    explicit WindowPopups(QQuickWindow& window) : QObject(&window) {
        connect(&window, &QWindow::visibleChanged, this, &WindowPopups::releaseGone);
    }
    QQuickWindow* window() const { return static_cast<QQuickWindow*>(parent()); }
    static QQuickItem* parentOf(const QObject* popup) { return popup ? popup->property("parent").value<QQuickItem*>() : nullptr; }
    bool stillHolds(const OpenPopup& open) const {
        const QQuickItem* parent = parentOf(open.popup);
        return open.popup && !isGone(parent, window()) && parent->isVisible() && window()->isVisible();
    }

    // Popups gone without closing hold nothing any more; once none holds,
    // the move that waited is made if its control still shows.
    void releaseGone() {
        if (m_open.isEmpty()) return;
        m_open.removeIf([this](const OpenPopup& open) { return !stillHolds(open); });
        if (!m_open.isEmpty()) return;
        const QPointer<QQuickItem> move = std::exchange(waiting, nullptr);
        if (canTakeKeyboard(move, window())) move->forceActiveFocus();
    }
    void returnIfAble() {
        if (!canTakeKeyboard(m_return, window()) || holdKeyboard()) return;
        const bool moved = focusChainEnd(window()) != m_returnFrom;
        QQuickItem* control = m_return;
        cancelReturn();
        if (!moved) control->forceActiveFocus();
    }

    QList<OpenPopup> m_open;
    QPointer<QQuickItem> m_return;
    QPointer<QQuickItem> m_returnFrom;
    QList<QMetaObject::Connection> m_returnWatch;
};

}  // namespace

void FocusMoves::moveTo(QQuickItem* item) {
    if (!item) return;
    if (auto* popups = WindowPopups::of(item->window())) {
        popups->cancelReturn();
        const bool held = popups->holdKeyboard();
        if (held && !inPopupLayer(item)) {
            popups->waiting = item;
            return;
        }
        if (!held) popups->waiting = nullptr;
    }
    item->forceActiveFocus();
}

QQuickItem* FocusMoves::focusedItem(QQuickWindow* window) {
    if (!window) return nullptr;
    auto* popups = WindowPopups::of(window);
    if (!popups) return focusChainEnd(window);
    return popups->holdKeyboard() ? popups->afterPopups() : popups->current();
}

bool FocusMoves::isWithin(QQuickItem* scope) {
    const auto* focused = scope ? focusedItem(scope->window()) : nullptr;
    return focused && (focused == scope || scope->isAncestorOf(focused));
}

QQuickItem* FocusMoves::popupOpening(QObject* popup, QQuickWindow* window) {
    if (!popup || !window) return nullptr;
    auto& popups = WindowPopups::ensure(*window);
    QQuickItem* opener = popups.current();
    popups.cancelReturn();
    popups.opening({popup, ControlPlace::of(opener)});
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
    QQuickItem* to = canTakeKeyboard(waiting, window) ? waiting.data() : closed->returnTo(window);
    if (canTakeKeyboard(to, window))
        to->forceActiveFocus();
    else if (to)
        popups->returnWhenAble(to);
}

}  // namespace tx

#include "FocusMoves.moc"
