import QtQuick
import QtQuick.Layouts
import Talvoranex.Summary

// The follow-up slot: builds the slot model over the session and shows its
// card; a new card (a new proposal) replaces the face at once.
Item {
    id: root
    property QtObject session
    property var initialProposed
    property var initiallyResolved
    signal formVisibilityChange(bool visible)
    signal connectCalcom()

    property AppointmentSlot slot: null
    implicitHeight: face.implicitHeight
    implicitWidth: face.implicitWidth

    Component.onCompleted: {
        root.slot = AppointmentSlots.make(root.session, root.initialProposed, root.initiallyResolved, root)
        root.slot.formVisibilityChanged.connect(visible => root.formVisibilityChange(visible))
        root.slot.connectCalcomRequested.connect(() => root.connectCalcom())
        root.slot.start()
        root.reportForm()
    }

    // A new card reports whether its form shows, as the first report of every card does.
    function reportForm() {
        const card = root.slot ? root.slot.card : null
        root.formVisibilityChange(!!card && card.isExpanded && !card.isBooked)
    }
    Connections {
        target: root.slot
        function onCardChanged() { root.reportForm() }
    }

    // Puts the keyboard on the open form's Type choice; false when no form shows.
    function focusForm() { return face.focusForm() }

    AppointmentConfirmCardView {
        id: face
        width: parent.width
        card: root.slot ? root.slot.card : null
    }
}
