import QtQuick

// A containment mask for an item drawn as a capsule: presses land only on
// the capsule, not in the corners of the item's rectangle beyond its round ends.
QtObject {
    required property Item item

    function contains(point: point) : bool {
        const w = item.width
        const h = item.height
        const r = Math.min(w, h) / 2
        // Nearest point of the capsule's straight middle, then the round ends' distance.
        const dx = point.x - Math.max(r, Math.min(w - r, point.x))
        const dy = point.y - Math.max(r, Math.min(h - r, point.y))
        return dx * dx + dy * dy <= r * r
    }
}
