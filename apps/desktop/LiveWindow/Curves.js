.pragma library
// The standard ease-in-out curve (control points 0.42, 0 and 0.58, 1).
var inOut = [0.42, 0, 0.58, 1, 1, 1]
// The standard ease-out curve (control points 0, 0 and 0.58, 1).
var out = [0, 0, 0.58, 1, 1, 1]
