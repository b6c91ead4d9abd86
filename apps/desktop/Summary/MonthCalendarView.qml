import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// The compact month calendar: a header with paging, the weekday row and a
// Monday-first six-week grid. A tapped day keeps the selection's time of day.
// From the keyboard the grid is one Tab stop, the key day: the arrows move it
// (paging at the month's edges), Space chooses it, Return chooses it and
// reports `confirmed`.
ColumnLayout {
    id: root
    property alias selection: month.selection
    property alias minDate: month.minDate
    property alias frozenToday: month.frozenToday
    readonly property MonthCalendar model: month
    // The ISO date of the key day.
    property string keyDay: ""
    readonly property font dayFont: TalvoranexFonts.monospacedDigits(TalvoranexFonts.calendarDay)
    signal chosen(date day)
    signal confirmed()

    objectName: "monthCalendar"
    spacing: 10
    implicitWidth: 7 * TalvoranexMetrics.calendarCellSize + 6 * TalvoranexMetrics.calendarGridGap

    MonthCalendar { id: month }

    // Choosing rebuilds the grid, so this runs here rather than in the tapped cell.
    function choose(day) {
        month.choose(day)
        root.chosen(month.selection)
    }

    function dayIndex(iso) { return month.days.findIndex(d => d.isoDate === iso) }
    // Keeps the key day on the grid and open: the one it was, else the selected day, else the month's first open day.
    function settleKeyDay() {
        const days = month.days
        const open = d => !d.isDisabled
        const pick = days.find(d => d.isoDate === root.keyDay && open(d)) || days.find(d => d.isSelected && open(d))
                     || days.find(d => d.isInMonth && open(d))
        root.keyDay = pick ? pick.isoDate : ""
    }
    // The keyboard goes to the day first, so the day it leaves can stop being a Tab stop.
    function focusDay(iso) {
        const cell = dayRepeater.itemAt(root.dayIndex(iso))
        if (cell) cell.forceActiveFocus()
        root.keyDay = iso
    }
    function focusKeyDay() { root.focusDay(root.keyDay) }
    function moveKeyDay(by) {
        const from = month.days[root.dayIndex(root.keyDay)]
        if (!from) return
        const next = new Date(from.day.getFullYear(), from.day.getMonth(), from.day.getDate() + by)
        const iso = Qt.formatDate(next, "yyyy-MM-dd")
        const leaves = i => i < 0 || !month.days[i].isInMonth
        if (leaves(root.dayIndex(iso)) && (by > 0 || month.canPageBack)) month.page(by > 0 ? 1 : -1)
        const target = month.days[root.dayIndex(iso)]
        if (target && !target.isDisabled) root.focusDay(iso)
    }
    // After the grid is rebuilt (a new selection, a page): the key day is
    // settled again, and keeps the keyboard if a day had it.
    function settleGrid() {
        root.settleKeyDay()
        if (dayScope.activeFocus) root.focusKeyDay()
    }
    function followSelection() {
        root.keyDay = Qt.formatDate(month.selection, "yyyy-MM-dd")
        root.settleGrid()
    }
    Component.onCompleted: root.settleKeyDay()
    Connections {
        target: month
        // A selection made elsewhere (a new card, a tap) moves the key day to it.
        function onSelectionChanged() { Qt.callLater(root.followSelection) }
        function onGridChanged() { Qt.callLater(root.settleGrid) }
    }

    component PagerButton: Item {
        id: pager
        property string systemName
        property bool disabled: false
        property bool isHovering: false
        signal clicked()
        implicitWidth: TalvoranexMetrics.calendarPagerButtonSize
        implicitHeight: TalvoranexMetrics.calendarPagerButtonSize
        enabled: !pager.disabled
        Accessible.role: Accessible.Button
        // Only the hover eases; a page that disables the button greys it at once.
        property real hover: pager.isHovering ? 1 : 0
        Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        Rectangle {
            objectName: "pagerOutline"
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: TalvoranexColors.warmBorder
            opacity: pager.disabled ? 0 : pager.hover
        }
        SymbolIcon {
            objectName: "pagerSymbol"
            anchors.centerIn: parent
            symbol: pager.systemName
            size: 10
            font.weight: Font.DemiBold
            color: pager.disabled ? TalvoranexColors.warmLabel
                                  : Qt.tint(TalvoranexColors.warmInkSecondary,
                                            Qt.rgba(TalvoranexColors.warmInk.r, TalvoranexColors.warmInk.g,
                                                    TalvoranexColors.warmInk.b, pager.hover))
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onContainsMouseChanged: pager.isHovering = containsMouse
            onClicked: pager.clicked()
        }
        // A page that disables the button under the keyboard: the key day takes it.
        signal disabledFromKeyboard()
        WarmKeyAction {
            id: pagerKey
            onActivated: {
                pager.clicked()
                if (pager.disabled) pager.disabledFromKeyboard()
            }
        }
        ToolTip.text: pager.Accessible.name
        ToolTip.visible: pager.isHovering || pagerKey.focusShown
    }

    RowLayout {
        Layout.preferredWidth: root.implicitWidth
        spacing: 6
        TxText {
            objectName: "monthTitle"
            text: month.title
            font: TalvoranexFonts.calendarTitle
            color: TalvoranexColors.warmInk
        }
        Item { Layout.fillWidth: true }
        PagerButton {
            objectName: "previousMonth"
            systemName: "chevron.left"
            disabled: !month.canPageBack
            Accessible.name: "Previous month"
            onClicked: month.page(-1)
            onDisabledFromKeyboard: Qt.callLater(root.focusKeyDay)
        }
        PagerButton {
            objectName: "nextMonth"
            systemName: "chevron.right"
            Accessible.name: "Next month"
            onClicked: month.page(1)
        }
    }

    Row {
        spacing: TalvoranexMetrics.calendarGridGap
        Repeater {
            model: ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]
            TxText {
                required property string modelData
                width: TalvoranexMetrics.calendarCellSize
                horizontalAlignment: Text.AlignHCenter
                text: modelData.toUpperCase()
                font: TalvoranexFonts.calendarWeekday
                color: TalvoranexColors.warmLabel
            }
        }
    }

    FocusScope {
        id: dayScope
        implicitWidth: dayGrid.implicitWidth
        implicitHeight: dayGrid.implicitHeight
        Grid {
            id: dayGrid
            objectName: "dayGrid"
            columns: 7
            spacing: TalvoranexMetrics.calendarGridGap
            Repeater {
                id: dayRepeater
                model: month.days
                Item {
                    id: cell
                    required property var modelData
                    property bool isHovering: false
                    property real hover: cell.isHovering ? 1 : 0
                    Behavior on hover { NumberAnimation { duration: 120; easing.type: Easing.InOutQuad } }
                    objectName: "day-" + modelData.isoDate
                    width: TalvoranexMetrics.calendarCellSize
                    height: TalvoranexMetrics.calendarCellSize
                    enabled: !modelData.isDisabled
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessibleName
                    Accessible.selected: modelData.isSelected
                    Accessible.onPressAction: tap()
                    signal clicked()
                    onClicked: tap()
                    function tap() { root.choose(cell.modelData.day) }

                    activeFocusOnTab: cell.modelData.isoDate === root.keyDay
                    Keys.onPressed: event => {
                        const step = { [Qt.Key_Left]: -1, [Qt.Key_Right]: 1, [Qt.Key_Up]: -7, [Qt.Key_Down]: 7 }[event.key]
                        const confirms = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        if (step !== undefined) {
                            root.moveKeyDay(step)
                        } else if (confirms || event.key === Qt.Key_Space) {
                            // Choosing rebuilds the grid and ends this cell: keep what is needed after.
                            const calendar = root
                            const iso = cell.modelData.isoDate
                            cell.tap()
                            calendar.focusDay(iso)
                            if (confirms) calendar.confirmed()
                        } else {
                            return
                        }
                        event.accepted = true
                    }

                    Rectangle {
                        objectName: "dayCircle"
                        anchors.fill: parent
                        radius: width / 2
                        // Muted at the hover's share of opacity, so it fades in rather than through grey.
                        color: cell.modelData.isSelected ? TalvoranexColors.warmChrome
                               : Qt.rgba(TalvoranexColors.warmSurfaceMuted.r, TalvoranexColors.warmSurfaceMuted.g,
                                         TalvoranexColors.warmSurfaceMuted.b, cell.hover)
                        border.width: cell.modelData.isToday && !cell.modelData.isSelected ? 1 : 0
                        border.color: TalvoranexColors.warmAccent
                    }
                    WarmFocusRing {
                        showing: cell.activeFocus
                        cornerRadius: cell.width / 2
                    }
                    TxText {
                        objectName: "dayNumber"
                        anchors.centerIn: parent
                        text: String(cell.modelData.number)
                        font: cell.modelData.isSelected ? TalvoranexFonts.calendarDaySelected : root.dayFont
                        color: cell.modelData.isSelected ? TalvoranexColors.warmSurface
                               : cell.modelData.isDisabled || !cell.modelData.isInMonth ? TalvoranexColors.warmLabel
                                                                                        : TalvoranexColors.warmInk
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onContainsMouseChanged: cell.isHovering = containsMouse && !cell.modelData.isDisabled
                        onClicked: cell.clicked()
                    }
                }
            }
        }
    }
}
