import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// The when row's popover: the month calendar and an hour and minute stepper,
// both writing the card's date at once. It closes when dismissed, or when a
// day is confirmed with Return. It takes the keyboard while open (the key day
// first), and gives it back to the control that had it when it closes.
Popup {
    id: root
    property AppointmentConfirmCard card
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: root }

    objectName: "whenPicker"
    visible: !!root.card && root.card.showWhenPicker
    focus: true
    onOpened: calendar.focusKeyDay()
    onClosed: if (root.card) root.card.showWhenPicker = false
    // Nothing before the moment the picker opens can be chosen.
    onAboutToShow: calendar.minDate = new Date()
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    padding: 14
    background: Rectangle {
        radius: TalvoranexMetrics.summaryMetricCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
    }

    contentItem: ColumnLayout {
        spacing: 12
        enabled: !!root.card && !root.card.isSubmitting

        MonthCalendarView {
            id: calendar
            selection: root.card ? root.card.when : new Date()
            onChosen: day => root.card.when = day
            onConfirmed: root.close()
        }
        RowLayout {
            spacing: 10
            TxText {
                text: "Time"
                font: TalvoranexFonts.summarySecondaryButtonLabel
                color: TalvoranexColors.warmLabel
            }
            TimeStepper {
                objectName: "timeStepper"
                Accessible.name: "Time"
                when: root.card ? root.card.when : new Date()
                onEdited: value => root.card.when = value
            }
        }
    }
}
