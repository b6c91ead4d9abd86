import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Summary

// The compact month calendar: a header with paging, the weekday row and a
// Monday-first six-week grid. A tapped day keeps the selection's time of day.
ColumnLayout {
    id: root
    property alias selection: month.selection
    property alias minDate: month.minDate
    property alias frozenToday: month.frozenToday
    readonly property MonthCalendar model: month
    signal chosen(date day)

    objectName: "monthCalendar"
    spacing: 10
    implicitWidth: 7 * TalvoranexMetrics.calendarCellSize + 6 * TalvoranexMetrics.calendarGridGap

    MonthCalendar { id: month }

    // Choosing rebuilds the grid, so this runs here rather than in the tapped cell.
    function choose(day) {
        month.choose(day)
        root.chosen(month.selection)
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
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: pager.isHovering && !pager.disabled ? TalvoranexColors.warmBorder : "transparent"
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: pager.systemName
            size: 10
            font.weight: Font.DemiBold
            color: pager.disabled ? TalvoranexColors.warmLabel : pager.isHovering ? TalvoranexColors.warmInk
                                                                                 : TalvoranexColors.warmInkSecondary
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onContainsMouseChanged: pager.isHovering = containsMouse
            onClicked: pager.clicked()
        }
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

    Grid {
        objectName: "dayGrid"
        columns: 7
        spacing: TalvoranexMetrics.calendarGridGap
        Repeater {
            model: month.days
            Item {
                id: cell
                required property var modelData
                property bool isHovering: false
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

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: cell.modelData.isSelected ? TalvoranexColors.warmChrome
                           : cell.isHovering ? TalvoranexColors.warmSurfaceMuted : "transparent"
                    border.width: cell.modelData.isToday && !cell.modelData.isSelected ? 1 : 0
                    border.color: TalvoranexColors.warmAccent
                }
                TxText {
                    anchors.centerIn: parent
                    text: String(cell.modelData.number)
                    font: cell.modelData.isSelected ? TalvoranexFonts.calendarDaySelected : TalvoranexFonts.calendarDay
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
