import QtQuick
import Talvoranex.Design

// A system symbol by name ("checkmark", "gearshape", …) drawn from the
// bundled icon font at `size` pixels in `color`. Its glyph is a private-use
// character, so screen readers skip it; the control around it carries the label.
Text {
    id: root

    property string symbol
    property real size: 13

    text: SymbolGlyphs.glyph(root.symbol)
    textFormat: Text.PlainText
    font.family: SymbolGlyphs.fontFamily
    font.pixelSize: Math.round(root.size)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
