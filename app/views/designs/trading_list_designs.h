#pragma once
// The trees of the order window's lists as the window designs them: columns (captions, widths,
// display order, alignment), font, heights and options. Called by the window when it builds its
// trees, and by the tests.

namespace platform::qt {
class TVirtualStringTree;
}

// The order-book ladder "HogaVST": eight columns shown in the order 6, 0, 1, 2, 5, 3, 4, 7, the
// font "굴림체", rows 24 pixels high; no sorting, no focus or selection drawn.
void DesignHogaVST(platform::qt::TVirtualStringTree& tree);
