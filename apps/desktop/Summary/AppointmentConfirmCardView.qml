import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.SignIn
import Talvoranex.Summary

// The booking card's three faces: the collapsed invitation, the form, and the booked row.
// When the control with the keyboard hides (its face goes) or is disabled, the
// card hands the keyboard on: to the next control, or back to the one given.
FocusScope {
    id: root
    property AppointmentConfirmCard card
    readonly property string face: !root.card ? "" : root.card.isBooked ? "booked" : root.card.isExpanded ? "form" : "collapsed"

    implicitHeight: faces.implicitHeight
    implicitWidth: faces.implicitWidth

    function passFocus(to) {
        const current = FocusMoves.focusedItem(root.Window.window)
        if (!FocusMoves.isWithin(root) || (current !== root && current.visible && current.enabled)) return
        if (to && to.visible && to.activeFocusOnTab) FocusMoves.moveTo(to)
        else if (!root.focusFirstControl()) FocusMoves.moveTo(root.nextItemInFocusChain(true))
    }
    // The face's first control whose activation neither dismisses, sends nor
    // leaves: the form's Type choice (not its close button), the collapsed
    // row. False when the face has none.
    function focusFirstControl() {
        if (root.focusForm()) return true
        if (root.face !== "collapsed") return false
        FocusMoves.moveTo(collapsedKey)
        return true
    }
    // The form's Type choice; false when the form does not show.
    function focusForm() {
        if (root.face !== "form") return false
        typeChoice.focusChoice()
        return true
    }
    onFaceChanged: Qt.callLater(root.passFocus, null)
    Connections {
        target: root.card
        function onIsSubmittingChanged() { if (!root.card.isSubmitting) Qt.callLater(root.passFocus, confirmKey) }
    }

    component FieldSurface: Rectangle {
        radius: TalvoranexMetrics.summaryMetricCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
    }
    component FieldLabel: WarmEyebrow {
        tracking: 0.8
        font: TalvoranexFonts.warmEyebrow
    }
    // One choice of a group: Tab reaches the group at its selected pill, the
    // arrow keys step through the group as in a radio group.
    component Pill: Item {
        id: pill
        property string title
        property bool isSelected: false
        signal clicked()
        signal stepped(int by)
        function takeFocus() { FocusMoves.moveTo(pillKey) }
        implicitWidth: pillText.implicitWidth + 24
        implicitHeight: pillText.implicitHeight + 12
        Accessible.role: Accessible.Button
        Accessible.name: pill.title
        Accessible.checked: pill.isSelected
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: pill.isSelected ? Qt.rgba(TalvoranexColors.warmChrome.r, TalvoranexColors.warmChrome.g, TalvoranexColors.warmChrome.b, 0.18) : TalvoranexColors.warmSurface
            border.width: 1
            border.color: pill.isSelected ? Qt.rgba(TalvoranexColors.warmChrome.r, TalvoranexColors.warmChrome.g, TalvoranexColors.warmChrome.b, 0.55) : TalvoranexColors.warmBorder
        }
        TxText {
            id: pillText
            anchors.centerIn: parent
            text: pill.title
            font: TalvoranexFonts.summarySecondaryButtonLabel
            color: pill.isSelected ? TalvoranexColors.warmInk : TalvoranexColors.warmLabel
        }
        MouseArea { anchors.fill: parent; onClicked: pill.clicked() }
        WarmKeyAction {
            id: pillKey
            activeFocusOnTab: pill.enabled && pill.isSelected
            cornerRadius: pill.height / 2
            onActivated: pill.clicked()
        }
        Keys.onPressed: event => {
            const by = { [Qt.Key_Left]: -1, [Qt.Key_Up]: -1, [Qt.Key_Right]: 1, [Qt.Key_Down]: 1 }[event.key]
            if (by === undefined) return
            pill.stepped(by)
            event.accepted = true
        }
    }
    component PillRow: ColumnLayout {
        id: pillRow
        property string title
        property var options: []      // [{id, label}]
        property string selection
        property bool locked: false
        signal select(string id)
        spacing: 6
        // Where the keyboard enters the group: the selected pill, else the first.
        function focusChoice() {
            const selected = pillRow.options.findIndex(option => option.id === pillRow.selection)
            pills.itemAt(Math.max(0, selected)).takeFocus()
        }
        // The keyboard goes first, so the pill it leaves can stop being a Tab stop.
        function step(from, by) {
            const next = (from + by + pillRow.options.length) % pillRow.options.length
            pills.itemAt(next).takeFocus()
            pillRow.select(pillRow.options[next].id)
        }
        FieldLabel { text: pillRow.title }
        Row {
            spacing: 8
            Repeater {
                id: pills
                model: pillRow.options
                Pill {
                    required property var modelData
                    required property int index
                    objectName: "pill-" + modelData.id
                    title: modelData.label
                    isSelected: modelData.id === pillRow.selection
                    enabled: !pillRow.locked
                    onClicked: pillRow.select(modelData.id)
                    onStepped: by => pillRow.step(index, by)
                }
            }
        }
    }

    // The faces are alternatives: only the shown one takes space.
    Item {
        id: faces
        width: parent.width
        implicitHeight: root.face === "booked" ? sentFace.implicitHeight
                        : root.face === "form" ? formFace.implicitHeight : collapsedFace.implicitHeight

        // Collapsed
        Item {
            id: collapsedFace
            objectName: "collapsedRow"
            visible: root.face === "collapsed"
            width: parent.width
            implicitHeight: collapsedContent.implicitHeight + 22
            Accessible.role: Accessible.Button
            Accessible.name: root.card && root.card.isDetecting
                             ? "Checking the call for an appointment. You can also book manually"
                             : "Book an appointment from this call"
            Accessible.onPressAction: clicked()
            signal clicked()
            onClicked: {
                root.card.engage()
                root.card.isExpanded = true
            }
            FieldSurface { anchors.fill: parent }
            RowLayout {
                id: collapsedContent
                x: 14; width: parent.width - 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                SmallSpinner {
                    visible: !!root.card && root.card.isDetecting
                    color: TalvoranexColors.warmChrome
                }
                SymbolIcon {
                    visible: !(root.card && root.card.isDetecting)
                    symbol: "calendar.badge.plus"
                    size: 13
                    font.weight: Font.Medium
                    color: TalvoranexColors.warmChrome
                }
                TxText {
                    text: root.card && root.card.isDetecting ? "Checking the call for an appointment\u2026" : "Book an appointment"
                    font: TalvoranexFonts.summarySecondaryButtonLabel
                    color: TalvoranexColors.warmInk
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                TxText {
                    text: root.card && root.card.isDetecting ? "or book manually" : "from this call"
                    font: TalvoranexFonts.summaryCaption
                    color: TalvoranexColors.warmLabel
                }
                SymbolIcon { symbol: "chevron.right"; size: 11; font.weight: Font.DemiBold; color: TalvoranexColors.warmLabel }
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: parent.clicked() }
            WarmKeyAction { id: collapsedKey; cornerRadius: TalvoranexMetrics.summaryMetricCornerRadius; onActivated: parent.clicked() }
        }

        // Form
        Item {
            id: formFace
            objectName: "bookingForm"
            visible: root.face === "form"
            width: parent.width
            implicitHeight: form.implicitHeight + 28
            FieldSurface { anchors.fill: parent }
            ColumnLayout {
                id: form
                x: 14; y: 14
                width: parent.width - 28
                spacing: 13
                readonly property bool locked: root.card ? root.card.isSubmitting : false

                RowLayout {
                    Layout.fillWidth: true
                    TxText {
                        objectName: "formHeader"
                        Layout.fillWidth: true
                        text: (root.card && root.card.initiallyDetected ? "Detected from this call \u2014 check & confirm"
                                                                       : "Book an appointment").toUpperCase()
                        font: TalvoranexFonts.tracked(TalvoranexFonts.summaryEyebrow, 1.4)
                        color: TalvoranexColors.warmLabel
                        wrapMode: Text.Wrap
                    }
                    SymbolIcon {
                        objectName: "closeForm"
                        symbol: "xmark"; size: 11; font.weight: Font.DemiBold
                        color: TalvoranexColors.warmLabel
                        enabled: !form.locked
                        Accessible.ignored: false
                        Accessible.role: Accessible.Button
                        Accessible.name: "Cancel \u2014 not an appointment"
                        ToolTip.text: "Not an appointment"
                        ToolTip.visible: closeArea.containsMouse || closeKey.focusShown
                        signal clicked()
                        onClicked: root.card.isExpanded = false
                        MouseArea { id: closeArea; anchors.fill: parent; anchors.margins: -6; hoverEnabled: true; onClicked: parent.clicked() }
                        WarmKeyAction { id: closeKey; anchors.margins: -3; onActivated: parent.clicked() }
                    }
                }
                TxText {
                    objectName: "inferredNotice"
                    visible: root.card && root.card.inferredFields.length > 0
                    Layout.fillWidth: true
                    text: "Some details were inferred \u2014 please verify."
                    font: TalvoranexFonts.summaryCaption
                    color: TalvoranexColors.warmLabel
                    wrapMode: Text.Wrap
                }
                PillRow {
                    id: typeChoice
                    title: "Type"
                    options: [{id: "demo", label: "Demo"}, {id: "follow_up_call", label: "Follow-up call"},
                              {id: "proposal", label: "Proposal"}]
                    selection: root.card ? root.card.kind : ""
                    locked: form.locked
                    onSelect: id => root.card.kind = id
                }
                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    FieldLabel { text: "When" }
                    Item {
                        id: whenRow
                        objectName: "whenRow"
                        Layout.fillWidth: true
                        enabled: !form.locked
                        implicitHeight: whenText.implicitHeight + 2 * TalvoranexMetrics.signInFieldPaddingVertical
                        Accessible.role: Accessible.Button
                        Accessible.name: "When: " + whenText.text + ". " + "Opens the date and time picker"
                        Accessible.onPressAction: clicked()
                        ToolTip.text: "Change date and time"
                        ToolTip.visible: whenArea.containsMouse || whenKey.focusShown
                        signal clicked()
                        onClicked: root.card.showWhenPicker = true
                        Rectangle {
                            anchors.fill: parent
                            radius: TalvoranexMetrics.signInFieldCornerRadius
                            color: TalvoranexColors.warmSurface
                            border.width: 1
                            border.color: TalvoranexColors.warmBorder
                        }
                        RowLayout {
                            x: TalvoranexMetrics.signInFieldPaddingHorizontal
                            width: parent.width - 2 * TalvoranexMetrics.signInFieldPaddingHorizontal
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            TxText {
                                id: whenText
                                objectName: "whenText"
                                text: root.card ? root.card.whenLabel : ""
                                font: TalvoranexFonts.warmSignInFieldValue
                                color: TalvoranexColors.warmInk
                            }
                            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                            SymbolIcon { symbol: "calendar"; size: 12; font.weight: Font.Medium; color: TalvoranexColors.warmLabel }
                        }
                        MouseArea { id: whenArea; anchors.fill: parent; hoverEnabled: true; onClicked: parent.clicked() }
                        WarmKeyAction {
                            id: whenKey
                            cornerRadius: TalvoranexMetrics.signInFieldCornerRadius
                            onActivated: whenRow.clicked()
                        }

                        WhenPickerPopover {
                            id: whenPicker
                            card: root.card
                            y: whenRow.height + 6
                        }
                    }
                }
                SignInField {
                    objectName: "withField"
                    Layout.fillWidth: true
                    label: "With"
                    text: root.card ? root.card.withName : ""
                    isEnabled: !form.locked
                    onEdited: value => root.card.withName = value
                }
                SignInField {
                    objectName: "emailField"
                    Layout.fillWidth: true
                    label: "Email"
                    text: root.card ? root.card.email : ""
                    contentType: Qt.ImhEmailCharactersOnly
                    isEnabled: !form.locked
                    onEdited: value => root.card.email = value
                }
                PillRow {
                    title: "Where"
                    options: [{id: "google_meet", label: "Google Meet"}, {id: "phone", label: "Phone"}, {id: "zoom", label: "Zoom"}]
                    selection: root.card ? root.card.location : ""
                    locked: form.locked
                    onSelect: id => root.card.location = id
                }

                // The status line: the connect prompt first, else the error.
                RowLayout {
                    objectName: "connectPrompt"
                    readonly property bool shown: !!root.card && (root.card.calcomConnected === false || root.card.lateBlocked)
                    visible: shown
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "Connect your Cal.com in Settings to send invites. Open Settings."
                    SymbolIcon {
                        Layout.alignment: Qt.AlignTop
                        symbol: "calendar.badge.exclamationmark"; size: 13; font.weight: Font.Medium
                        color: TalvoranexColors.warmCautionText
                    }
                    TxText {
                        Layout.fillWidth: true
                        text: "Connect your Cal.com in Settings to send invites"
                        font: TalvoranexFonts.summaryCaption
                        color: TalvoranexColors.warmLabel
                        wrapMode: Text.Wrap
                    }
                    TxText {
                        objectName: "openSettings"
                        Layout.alignment: Qt.AlignTop
                        text: "Open Settings"
                        font: TalvoranexFonts.summarySecondaryButtonLabel
                        color: TalvoranexColors.warmChrome
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        signal clicked()
                        onClicked: root.card.connectCalcom()
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: parent.clicked() }
                        WarmKeyAction { anchors.margins: -2; onActivated: parent.clicked() }
                    }
                }
                TxText {
                    objectName: "bookingError"
                    visible: !!root.card && !connectPromptShown() && root.card.errorText !== ""
                    function connectPromptShown() { return root.card.calcomConnected === false || root.card.lateBlocked }
                    Layout.fillWidth: true
                    text: root.card ? root.card.errorText : ""
                    font: TalvoranexFonts.summaryCaption
                    color: TalvoranexColors.warmAccentInk
                    wrapMode: Text.Wrap
                }

                Item {
                    objectName: "confirmButton"
                    Layout.fillWidth: true
                    enabled: !!root.card && root.card.canConfirm && !root.card.isSubmitting
                    implicitHeight: confirmLabel.implicitHeight + 2 * TalvoranexMetrics.summaryButtonPaddingVertical
                    Accessible.role: Accessible.Button
                    Accessible.name: "Request calendar booking"
                    Accessible.onPressAction: clicked()
                    signal clicked()
                    onClicked: root.card.submit()
                    Rectangle {
                        anchors.fill: parent
                        radius: TalvoranexMetrics.summaryButtonCornerRadius
                        color: TalvoranexColors.warmChrome
                        opacity: root.card && root.card.canConfirm ? 1.0 : 0.4
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 7
                        SmallSpinner {
                            visible: !!root.card && root.card.isSubmitting
                            anchors.verticalCenter: parent.verticalCenter
                            color: "white"
                        }
                        TxText {
                            id: confirmLabel
                            text: root.card && root.card.isSubmitting ? "Booking\u2026" : "Request calendar booking"
                            font: TalvoranexFonts.summaryPrimaryButtonLabel
                            color: "white"
                        }
                    }
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: parent.clicked() }
                    WarmKeyAction {
                        id: confirmKey
                        cornerRadius: TalvoranexMetrics.summaryButtonCornerRadius
                        onActivated: parent.clicked()
                    }
                }
                TxText {
                    Layout.fillWidth: true
                    text: "Requests a Cal.com booking. Confirmation and invitation delivery may take time; check its status under Booked."
                    font: TalvoranexFonts.summaryCaption
                    color: TalvoranexColors.warmLabel
                    wrapMode: Text.Wrap
                }
            }
        }

        // Booked
        Item {
            id: sentFace
            objectName: "sentRow"
            visible: root.face === "booked"
            width: parent.width
            implicitHeight: sentContent.implicitHeight + 24
            FieldSurface { anchors.fill: parent }
            RowLayout {
                id: sentContent
                x: 14; y: 12
                width: parent.width - 28
                spacing: 10
                readonly property bool succeeded: !!root.card && root.card.bookedHeadline !== "" && root.card.deliverySucceeded
                SymbolIcon {
                    objectName: "sentSymbol"
                    Layout.alignment: Qt.AlignTop
                    symbol: sentContent.succeeded ? "checkmark.circle.fill" : "calendar.badge.checkmark"
                    size: 15; font.weight: Font.DemiBold
                    color: sentContent.succeeded ? TalvoranexColors.warmPositiveText : TalvoranexColors.warmLabel
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    TxText {
                        objectName: "bookedHeadline"
                        Layout.fillWidth: true
                        text: root.card ? root.card.bookedHeadline : ""
                        font: TalvoranexFonts.summaryPrimaryButtonLabel
                        color: TalvoranexColors.warmInk
                        wrapMode: Text.Wrap
                    }
                    TxText {
                        Layout.fillWidth: true
                        text: root.card ? root.card.bookedDetail : ""
                        font: TalvoranexFonts.summaryCaption
                        color: TalvoranexColors.warmLabel
                        wrapMode: Text.Wrap
                    }
                    TxText {
                        text: "Shows on your Home under Booked."
                        font: TalvoranexFonts.summaryCaption
                        color: TalvoranexColors.warmLabel
                    }
                }
            }
        }
    }
}
