import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design

// Hour and minute of a date, each an editable field with up and down steps.
RowLayout {
    id: root
    property date when
    signal edited(date value)

    spacing: 2

    function withTime(hours, minutes) {
        const next = new Date(root.when.getTime())
        next.setHours(hours, minutes, next.getSeconds(), 0)
        return next
    }

    SpinBox {
        objectName: "hourStepper"
        implicitWidth: 84
        from: 0; to: 23
        editable: true
        wrap: true
        value: root.when.getHours()
        textFromValue: (value) => (value < 10 ? "0" : "") + value
        valueFromText: (text) => Number.fromLocaleString(Qt.locale("C"), text)
        font: TalvoranexFonts.jakarta(13, TalvoranexFonts.Medium)
        palette.highlight: TalvoranexColors.warmChrome
        Accessible.name: "Hour"
        onValueModified: root.edited(root.withTime(value, root.when.getMinutes()))
    }
    TxText { text: ":"; font: TalvoranexFonts.jakarta(13, TalvoranexFonts.Medium); color: TalvoranexColors.warmInk }
    SpinBox {
        objectName: "minuteStepper"
        implicitWidth: 84
        from: 0; to: 59
        editable: true
        wrap: true
        value: root.when.getMinutes()
        textFromValue: (value) => (value < 10 ? "0" : "") + value
        valueFromText: (text) => Number.fromLocaleString(Qt.locale("C"), text)
        font: TalvoranexFonts.jakarta(13, TalvoranexFonts.Medium)
        palette.highlight: TalvoranexColors.warmChrome
        Accessible.name: "Minute"
        onValueModified: root.edited(root.withTime(root.when.getHours(), value))
    }
}
